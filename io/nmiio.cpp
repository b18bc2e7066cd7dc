// NMI enable ports.
#include "io/nmiio.h"

#include "io/iocore.h"

_NMIIO nmiio;

// The access itself is the command: whatever value is written, port 50h clears enable and port 52h
// sets it.
void nmiio_o50(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    nmiio.enable = 0;
}

void nmiio_o52(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    nmiio.enable = 1;
}

void nmiio_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    nmiio.enable = 0;
}

void nmiio_bind(void)
{
    static const IOOUT outs[2] = {nmiio_o50, nmiio_o52};
    iocore_attachsysoutex(0x50, 0xf1, outs, 2);
}
