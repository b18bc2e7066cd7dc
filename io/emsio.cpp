// EMS window ports.
#include "io/emsio.h"

#include "cpucore.h"
#include "pccore.h"
#include "io/iocore.h"

_EMSIO emsio;
static_assert(sizeof(_EMSIO) == 20);

void emsio_o08e1(UINT port, UINT8 dat)
{
    const UINT w = (port >> 1) & 3;
    // A megabyte beyond the installed memory leaves the window as it was.
    if (emsio.target > emsio.maxmem) {
        return;
    }
    if (emsio.target == 0) {
        emsio.addr[w] = 0xc0000 + w * 0x4000;
    } else {
        // The upper six bits pick one of 64 pages of 16 KB, so a window stays inside the chosen
        // megabyte: target 1 with 0Ch gives 10C000h.
        emsio.addr[w] = (UINT32)emsio.target * 0x100000 + (UINT32)(dat >> 2) * 0x4000;
    }
    CPU_SETEMM(w, emsio.addr[w]);
}

void emsio_o08e9(UINT port, UINT8 dat)
{
    (void)port;
    emsio.target = dat & 0x0f;
}

UINT8 emsio_i08e9(UINT port)
{
    (void)port;
    // FFh means that no extended megabyte is selected or the selected one is not present.
    return (emsio.target == 0 || emsio.target > emsio.maxmem) ? 0xff : 0x00;
}

void emsio_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    emsio.target = 0;
    emsio.padding = 0;
    emsio.maxmem = (UINT8)((pccore.extmem < 255) ? pccore.extmem : 255);
    for (UINT w = 0; w < 4; w++) {
        emsio.addr[w] = 0xc0000 + w * 0x4000;
    }
}

// Extended memory may differ from when the state was saved, so maxmem comes from the present
// configuration and any window that no longer fits goes back to its own page.
void emsio_restore(void)
{
    emsio.maxmem = (UINT8)((pccore.extmem < 255) ? pccore.extmem : 255);
    emsio.target &= 0x0f;
    emsio.padding = 0;
    // a window shows its own page of the frame or a 16 KB page of the mappable megabytes
    for (UINT w = 0; w < 4; w++) {
        const UINT32 a = emsio.addr[w];
        const bool own = a == 0xc0000 + w * 0x4000;
        const bool mapped = !(a & 0x3fff) && a >= 0x100000 && (a >> 20) <= emsio.maxmem && (a >> 20) <= 0x0f;
        if (!own && !mapped) {
            emsio.addr[w] = 0xc0000 + w * 0x4000;
        }
    }
}

void emsio_bind(void)
{
    for (UINT w = 0; w < 4; w++) {
        // Reset and restore change only the record; the CPU learns the window addresses here, so
        // bind must follow them.
        CPU_SETEMM(w, emsio.addr[w]);
    }
    if (emsio.maxmem != 0) {
        for (UINT port = 0x08e1; port <= 0x08e7; port += 2) {
            iocore_attachout(port, emsio_o08e1);
        }
        iocore_attachout(0x08e9, emsio_o08e9);
        iocore_attachinp(0x08e9, emsio_i08e9);
    }
}
