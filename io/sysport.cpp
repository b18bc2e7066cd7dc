// 8255 system port.
#include "io/sysport.h"

#include "pccore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "io/serial.h"
#include "io/upd4990.h"
#include "sound/beep.h"

_SYSPORT sysport;

UINT8 sysp_i31(UINT port)
{
    (void)port;
    return pccore.dipsw[1];
}

UINT8 sysp_i33(UINT port)
{
    (void)port;
    // Combines three sources: the top three bits come from the serial line status, bit 3 from a
    // DIP switch and bit 0 from the calendar chip's data output.
    UINT8 ret = rs232c_stat() & 0xe0;
    if (!(pccore.dipsw[0] & 0x01)) {
        ret |= 0x08;
    }
    ret |= uPD4990.cdat & 0x01;
    return ret;
}

UINT8 sysp_i35(UINT port)
{
    (void)port;
    return sysport.c;
}

void sysp_o35(UINT port, UINT8 dat)
{
    (void)port;
    // A change of bit 2 in either direction makes the transmitter due for an interrupt again.
    if ((sysport.c ^ dat) & 0x04) {
        rs232c.send = 1;
    }
    sysport.c = dat;
    beep_oneventset();
}

void sysp_o37(UINT port, UINT8 dat)
{
    (void)port;
    if (dat & 0xf0) {
        return;
    }
    // Bits 1 to 3 choose the port C bit and bit 0 its new value: 05h sets bit 2.
    const UINT8 bit = (UINT8)(1 << ((dat >> 1) & 7));
    if (dat & 0x01) {
        sysport.c |= bit;
    } else {
        sysport.c &= ~bit;
    }
    if (bit == 0x04) {
        rs232c.send = 1;
        if (rs232c.result & RS232C_RXRDY) {
            // A received byte that is still unread gets its interrupt again.
            pic_setirq(4);
        }
    } else if (bit == 0x08) {
        beep_oneventset();
    }
}

void systemport_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    // Bits 1 and 2 start clear, so transmit interrupts are off, while bit 0 enables receive
    // interrupts.
    sysport.c = 0xf9;
    beep_oneventset();
}

void systemport_bind(void)
{
    static const IOOUT outs[4] = {nullptr, nullptr, sysp_o35, sysp_o37};
    static const IOINP inps[4] = {sysp_i31, sysp_i33, sysp_i35, nullptr};
    iocore_attachsysoutex(0x31, 0xf1, outs, 4);
    iocore_attachsysinpex(0x31, 0xf1, inps, 4);
}
