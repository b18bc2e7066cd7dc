/*
 * Keeps the byte written to port 439h and bit 2 of the one written to 43Bh, and switches
 * CPU_ITFBANK through port 43Dh, where 10h sets it, 12h clears it and other values do nothing.
 */
#include "io/necio.h"

#include "cpucore.h"
#include "io/iocore.h"
#include "pccore.h"

_NECIO necio;

void necio_o0439(UINT port, UINT8 dat)
{
    necio.port0439 = dat;
}

void necio_o043b(UINT port, UINT8 dat)
{
    necio.port043b = dat & 0x04;
}

UINT8 necio_i043b(UINT port)
{
    return necio.port043b;
}

void necio_o043d(UINT port, UINT8 dat)
{
    switch (dat) {
    case 0x10:
        CPU_ITFBANK = 1;
        break;
    case 0x12:
        CPU_ITFBANK = 0;
        break;
    default:
        break;
    }
}

void necio_reset(const VQ7CFG *cfg)
{
    necio.port0439 = 0xFF;
}

void necio_bind(void)
{
    iocore_attachout(0x0439, necio_o0439);
    // Epson models get only port 439h from here.
    if (!(pccore.model & PCMODEL_EPSON)) {
        iocore_attachout(0x043B, necio_o043b);
        iocore_attachinp(0x043B, necio_i043b);
        iocore_attachout(0x043D, necio_o043d);
    }
}
