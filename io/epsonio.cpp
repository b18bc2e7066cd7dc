/*
 * Handles the EPSON machine ports, which are attached only for models with the PCMODEL_EPSON flag.
 * Writes to 43Dh switch CPU_ITFBANK, partly under a permission bit set through 43Fh, and writes to
 * C07h copy blocks between fixed areas of mem. The mode byte read at C03h is set at reset and by
 * cpuio_of0.
 */
#include "io/epsonio.h"

#include <cstring>

#include "cpucore.h"
#include "io/iocore.h"
#include "pccore.h"

_EPSONIO epsonio;

void epsonio_o043d(UINT port, UINT8 dat)
{
    switch (dat) {
    // 10h and 12h always switch the bank; 02h and 00h do so only while bit 0 of bankioen is set.
    case 0x10:
        CPU_ITFBANK = 1;
        break;
    case 0x12:
        CPU_ITFBANK = 0;
        break;
    case 0x02:
        if (epsonio.bankioen & 0x01) {
            epsonio.bankioen |= 0x02;
            CPU_ITFBANK = 1;
        }
        break;
    case 0x00:
        if (epsonio.bankioen & 0x01) {
            epsonio.bankioen &= ~0x02;
            CPU_ITFBANK = 0;
        }
        break;
    default:
        break;
    }
}

void epsonio_o043f(UINT port, UINT8 dat)
{
    if (dat == 0x40) {
        epsonio.bankioen &= ~0x01;
    } else if (dat == 0x42) {
        epsonio.bankioen |= 0x01;
    }
}

void epsonio_oc07(UINT port, UINT8 dat)
{
    switch (dat) {
    case 0x2A:
    case 0x2B:
        // Copies all 96 KB from 1C8000h up, the area that command A6h fills, to 1E8000h.
        std::memcpy(mem + 0x1E8000, mem + 0x1C8000, 0x18000);
        break;
    case 0xA6:
        // A6h fills the area at 1C8000h, then falls through to fill the one at 1E8000h from the
        // same sources.
        std::memcpy(mem + 0x1C8000, mem + 0xE8000, 0x10000);
        std::memcpy(mem + 0x1D8000, mem + 0x1C0000, 0x8000);
        [[fallthrough]];
    case 0x2C:
    case 0x2D:
        std::memcpy(mem + 0x1E8000, mem + 0xE8000, 0x10000);
        std::memcpy(mem + 0x1F8000, mem + 0x1C0000, 0x8000);
        break;
    case 0xE6:
        // Refreshes only the last 32 KB of both areas.
        std::memcpy(mem + 0x1D8000, mem + 0x1C0000, 0x8000);
        std::memcpy(mem + 0x1F8000, mem + 0x1C0000, 0x8000);
        break;
    default:
        break;
    }
}

UINT8 epsonio_ic03(UINT port)
{
    return epsonio.cpumode;
}

UINT8 epsonio_ic13(UINT port)
{
    return 0x00;
}

void epsonio_reset(const VQ7CFG *cfg)
{
    epsonio.cpumode = 0x52;
}

void epsonio_bind(void)
{
    if (pccore.model & PCMODEL_EPSON) {
        iocore_attachout(0x043D, epsonio_o043d);
        iocore_attachout(0x043F, epsonio_o043f);
        iocore_attachout(0x0C07, epsonio_oc07);
        iocore_attachinp(0x0C03, epsonio_ic03);
        iocore_attachinp(0x0C13, epsonio_ic13);
        iocore_attachinp(0x0C14, epsonio_ic13);
    }
}
