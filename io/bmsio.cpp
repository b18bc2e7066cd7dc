// Bank-memory port.
#include "io/bmsio.h"

#include <cstdlib>

#include "io/iocore.h"

// Sizes a block of 128 KB banks and holds the selected bank number; bmsio_set must run first,
// because reset and bind work from the configuration copy it makes.
_BMSIO bmsio;
_BMSIOCFG bmsiocfg = {FALSE, 0x00ec, 0xffff, 16};
_BMSIOWORK bmsiowork;

void bmsio_set(void)
{
    bmsio.cfg = bmsiocfg;
}

void bmsio_setnumbanks(UINT8 banks)
{
    const UINT32 size = (UINT32)banks * 0x20000;
    if (size != bmsiowork.bmsmemsize) {
        std::free(bmsiowork.bmsmem);
        bmsiowork.bmsmem = nullptr;
        bmsiowork.bmsmemsize = 0;
        if (size != 0) {
            bmsiowork.bmsmem = static_cast<UINT8 *>(std::calloc(size, 1));
            if (bmsiowork.bmsmem != nullptr) {
                bmsiowork.bmsmemsize = size;
            }
        }
    }
    // Taken from the size really allocated: after a failed calloc it is 0, and every bank then
    // counts as missing.
    bmsio.cfg.numbanks = (UINT8)(bmsiowork.bmsmemsize / 0x20000);
}

void bmsio_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    bmsio_setnumbanks(bmsio.cfg.enabled ? bmsio.cfg.numbanks : 1);
    bmsio.bank = 0;
    bmsio.nomem = (bmsio.cfg.numbanks == 0) ? 1 : 0;
}

void bmsio_o00ec(UINT port, UINT8 dat)
{
    (void)port;
    bmsio.bank = dat;
    // Banks count from 0, so with 16 the last valid one is 15.
    bmsio.nomem = (dat >= bmsio.cfg.numbanks) ? 1 : 0;
}

UINT8 bmsio_i00ec(UINT port)
{
    (void)port;
    return bmsio.bank;
}

void bmsio_bind(void)
{
    if (bmsio.cfg.enabled) {
        iocore_attachout(bmsio.cfg.port, bmsio_o00ec);
        iocore_attachinp(bmsio.cfg.port, bmsio_i00ec);
    }
}
