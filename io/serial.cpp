// Built-in serial port.
#include "io/serial.h"

#include <cstring>

#include "pccore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "io/pit.h"
#include "io/sysport.h"

_RS232C rs232c;
_RS232CFIFO rs232cfifo;
COMMNG cm_rs232c;

namespace {

UINT8 rs232c_buf[64];
UINT rs232c_buf_rpos;
UINT rs232c_buf_wpos;
UINT8 rs232c_fifo_writebuf[256];
UINT rs232c_fifo_rpos;
UINT rs232c_fifo_wpos;
// Set while a refused byte is outstanding. In FIFO mode new bytes are then only queued, and
// rs232c_writeretry gets them moving again.
bool rs232c_writefailed;
// Counts callbacks that found an unread received byte. Reading the data port sets it back to zero.
int rs232c_removecounter;
UINT8 rs232c_lastmodem;

const UINT32 fastspeeds[16] = {0, 115200, 57600, 38400, 28800, 0, 19200, 0,
                               14400, 0, 0, 0, 9600, 0, 0, 0};

inline UINT ring_count(void)
{
    // Equal indexes mean empty, so the 64-byte ring holds at most 63 bytes. The mask handles
    // wrap-around: write index 2 and read index 60 give (2 - 60) & 63 = 6.
    return (rs232c_buf_wpos - rs232c_buf_rpos) & 63;
}

inline UINT fifo_count(void)
{
    return (rs232c_fifo_wpos - rs232c_fifo_rpos) & 255;
}

inline bool fifomode(void)
{
    return (rs232cfifo.port138 & 1) != 0;
}

inline bool txint_enabled(void)
{
    return (sysport.c & 0x06) != 0;
}

// Records cause 1 for port 136h and clears send, so the callback does not raise the same transmit
// interrupt again until a finished write or a port C change sets send.
void raise_tx(void)
{
    rs232cfifo.irqflag = 1;
    rs232c.send = 0;
    pic_setirq(4);
}

intptr_t portmsg(UINT msg, intptr_t param)
{
    return cm_rs232c ? cm_rs232c->msg(cm_rs232c, msg, param) : 0;
}

// Drains the FIFO while the port takes bytes; false when it stalled.
bool fifo_drain(void)
{
    while (fifo_count() != 0) {
        cm_rs232c->write(cm_rs232c, rs232c_fifo_writebuf[rs232c_fifo_rpos]);
        if (!cm_rs232c->lastwritesuccess(cm_rs232c)) {
            return false;
        }
        // The read index moves only after the port has taken the byte, so a refused byte stays at
        // the head and rs232c_writeretry can account for it later.
        rs232c_fifo_rpos = (rs232c_fifo_rpos + 1) & 255;
        if (fifo_count() <= 192) {
            rs232c.result |= RS232C_TXRDY;
        }
    }
    cm_rs232c->endblocktranster(cm_rs232c);
    return true;
}

void rs232c_writeretry(void)
{
    // TXEMPTY means no output is outstanding, so there is nothing to retry.
    if ((rs232c.result & RS232C_TXEMPTY) || cm_rs232c == nullptr) {
        return;
    }
    cm_rs232c->writeretry(cm_rs232c);
    if (!cm_rs232c->lastwritesuccess(cm_rs232c)) {
        return;
    }
    if (fifomode() && fifo_count() != 0) {
        // The byte that just went through is still at the head, because fifo_drain stopped on it.
        // It must be stepped over before draining further, or it would be sent twice.
        rs232c_fifo_rpos = (rs232c_fifo_rpos + 1) & 255;
        if (!fifo_drain()) {
            return;
        }
    }
    rs232c_writefailed = false;
    rs232c.result |= RS232C_TXRDY | RS232C_TXEMPTY;
    if (txint_enabled()) {
        raise_tx();
    } else {
        // Remembers the completion, so that the callback can raise the interrupt once the program
        // enables it in port C.
        rs232c.send = 1;
    }
}

// A success that follows a failed write interrupts at once if transmit interrupts are enabled.
// Otherwise it sets send and leaves the interrupt to the next callback. A failure is only
// recorded, for rs232c_writeretry to resolve.
void tx_done(bool success)
{
    if (success) {
        if (rs232c_writefailed && txint_enabled()) {
            raise_tx();
        } else {
            rs232c.send = 1;
        }
        rs232c_writefailed = false;
    } else {
        rs232c_writefailed = true;
    }
}

}  // namespace

void rs232c_construct(void)
{
    commng_destroy(cm_rs232c);
    cm_rs232c = nullptr;
}

void rs232c_destruct(void)
{
    commng_destroy(cm_rs232c);
    cm_rs232c = nullptr;
}

void rs232c_open(void)
{
    if (cm_rs232c == nullptr) {
        cm_rs232c = commng_create(COMCREATE_SERIAL, FALSE);
        if (cm_rs232c != nullptr) {
            // The channel can be opened long after the program set its command byte, so the DTR
            // and RTS bits (0x22) are handed over here.
            cm_rs232c->msg(cm_rs232c, COMMSG_SETRSFLAG, rs232c.cmd & 0x22);
        }
    }
}

UINT8 rs232c_stat(void)
{
    rs232c_open();
    return cm_rs232c ? cm_rs232c->getstat(cm_rs232c) : 0xf0;
}

UINT8 rs232c_geterror(void)
{
    UINT err = 0;
    portmsg(COMMSG_GETERROR, (intptr_t)&err);
    return (UINT8)err;
}

void rs232c_clearerror(void)
{
    portmsg(COMMSG_CLRERROR, 0);
}

void rs232c_midipanic(void)
{
    portmsg(COMMSG_MIDIRESET, 0);
}

UINT32 rs232c_fastspeed(void)
{
    return fastspeeds[rs232cfifo.vfast & 0x0f];
}

// The value is only tested for zero. The speed comes from the low four bits of vfast: 0x84 selects
// entry 4, 28800. A code whose entry is 0 falls back to the count of timer channel 2.
void rs232c_vfast_setrs232cspeed(UINT16 value)
{
    if (value == 0 || !(rs232cfifo.vfast & 0x80) || cm_rs232c == nullptr) {
        return;
    }
    UINT32 speed = rs232c_fastspeed();
    if (speed != 0) {
        cm_rs232c->msg(cm_rs232c, COMMSG_CHANGESPEED, (intptr_t)&speed);
    } else {
        pit_setrs232cspeed(pit.ch[2].value);
    }
}

// One step of the port: it retries outstanding output, moves at most one received byte into the
// ring, presents the oldest byte in rs232c.data and then decides on IRQ 4. The early returns in
// FIFO mode skip the transmit interrupt as well.
void rs232c_callback(void)
{
    rs232c_open();
    rs232c_writeretry();
    bool intr = false;
    const bool rxenable = (rs232c.cmd & 0x04) != 0;
    if (ring_count() != 0 || rxenable) {
        bool discarded = false;
        if (fifomode()) {
            rs232c_removecounter = 0;
            // While a cause is waiting to be read, no more input is taken. Reading port 136h
            // clears irqflag and lets reception go on.
            if (rs232cfifo.irqflag) {
                return;
            }
            if (ring_count() >= 63) {
                rs232cfifo.irqflag = 2;
                pic_setirq(4);
                return;
            }
        } else if (ring_count() != 0) {
            rs232c_removecounter++;
            // Without the FIFO, a program that does not read must not block the line, so the
            // oldest byte is dropped when the ring is full or the count reaches 16. A byte that
            // arrived in an empty ring starts at 1 and goes on the fifteenth callback after that.
            if (ring_count() >= 63 || rs232c_removecounter >= 16) {
                if (rs232c_removecounter >= 16) {
                    rs232c_removecounter = 0;
                }
                rs232c_buf_rpos = (rs232c_buf_rpos + 1) & 63;
                discarded = true;
            }
        } else {
            rs232c_removecounter = 1;
        }
        if (rxenable && cm_rs232c != nullptr) {
            UINT8 data;
            if (cm_rs232c->read(cm_rs232c, &data) && ring_count() < 63) {
                rs232c_buf[rs232c_buf_wpos] = data;
                rs232c_buf_wpos = (rs232c_buf_wpos + 1) & 63;
            }
        }
        if (ring_count() != 0) {
            rs232c.data = rs232c_buf[rs232c_buf_rpos];
            // An interrupt is due only when the program has something new to see: RXRDY was off,
            // or a drop has put a different byte into rs232c.data.
            if (!(rs232c.result & RS232C_RXRDY) || discarded) {
                rs232c.result |= RS232C_RXRDY;
                if (fifomode()) {
                    rs232cfifo.irqflag = 2;
                    intr = true;
                } else if (sysport.c & 0x01) {
                    intr = true;
                }
            }
        }
    }
    if (sysport.c & 0x06) {
        if (rs232c.send) {
            raise_tx();
        } else if (sysport.c & 0x02) {
            pic_setirq(4);
        }
    } else if (intr) {
        pic_setirq(4);
    }
}

// ---- ports -----------------------------------------------------------------------------

static void rs232c_o30(UINT port, UINT8 dat)
{
    // Command bit 0 is the transmit enable; while it is off, written bytes are ignored.
    if (!(rs232c.cmd & 0x01)) {
        return;
    }
    if (port == 0x130 && !fifomode()) {
        return;
    }
    if (cm_rs232c == nullptr) {
        return;
    }
    if (!fifomode()) {
        cm_rs232c->write(cm_rs232c, dat);
        if (cm_rs232c->lastwritesuccess(cm_rs232c)) {
            rs232c.result |= RS232C_TXRDY | RS232C_TXEMPTY;
            tx_done(true);
        } else {
            // Both flags stay off until rs232c_writeretry gets the byte through, which keeps a
            // program that polls them from sending more.
            rs232c.result &= ~(RS232C_TXRDY | RS232C_TXEMPTY);
            tx_done(false);
        }
        return;
    }
    rs232c.result &= ~(RS232C_TXRDY | RS232C_TXEMPTY);
    // The ring can hold 255 bytes, since equal indexes mean empty. At that count the oldest queued
    // byte gives way to the new one.
    if (fifo_count() >= 255) {
        rs232c_fifo_rpos = (rs232c_fifo_rpos + 1) & 255;
    }
    rs232c_fifo_writebuf[rs232c_fifo_wpos] = dat;
    rs232c_fifo_wpos = (rs232c_fifo_wpos + 1) & 255;
    // TXRDY goes off above 192 queued bytes, which leaves room for 63 more from a program that is
    // slow to notice.
    if (fifo_count() <= 192) {
        rs232c.result |= RS232C_TXRDY;
    } else {
        rs232c.result &= ~RS232C_TXRDY;
    }
    // An earlier byte is still waiting in the channel. Sending now would overtake it, so the new
    // byte stays queued until the retry succeeds.
    if (rs232c_writefailed) {
        return;
    }
    if (fifo_drain()) {
        rs232c.result |= RS232C_TXRDY | RS232C_TXEMPTY;
        tx_done(true);
        return;
    }
    if (fifo_count() > 128) {
        cm_rs232c->beginblocktranster(cm_rs232c);
    }
    // The port stalled, but the queue still has room, so the program is asked for more data
    // although this write counts as failed.
    if ((rs232c.result & RS232C_TXRDY) && txint_enabled()) {
        raise_tx();
    }
    tx_done(false);
}

static UINT8 rs232c_i30(UINT port)
{
    if (port == 0x130 && !fifomode()) {
        return 0xff;
    }
    // Taken first, because the code below may load the next byte into rs232c.data.
    const UINT8 ret = rs232c.data;
    rs232c_writeretry();
    if (ring_count() != 0) {
        rs232c_buf_rpos = (rs232c_buf_rpos + 1) & 63;
        if (ring_count() != 0) {
            rs232c.data = rs232c_buf[rs232c_buf_rpos];
        }
    } else if (fifomode() && port == 0x130 && cm_rs232c != nullptr) {
        // a byte the port offers now waits in the ring for the next read
        UINT8 dat;
        if (cm_rs232c->read(cm_rs232c, &dat)) {
            rs232c_buf[rs232c_buf_wpos] = dat;
            rs232c_buf_wpos = (rs232c_buf_wpos + 1) & 63;
            rs232c.data = dat;
            rs232c.result |= RS232C_RXRDY;
        }
    }
    if (!fifomode() || port != 0x130) {
        // Above 48 waiting bytes RXRDY stays on and another interrupt hurries the program. At 48
        // or fewer the flag is cleared, and the next callback that finds a byte sets it again and
        // interrupts if enabled.
        if (ring_count() > 48) {
            if (sysport.c & 0x01) {
                pic_setirq(4);
            }
        } else {
            rs232c.result &= ~RS232C_RXRDY;
        }
    } else if (ring_count() == 0) {
        rs232c.result &= ~RS232C_RXRDY;
        // Cause 3 tells the program that its reads have emptied the FIFO; port 136h shows it as 6
        // in the low four bits.
        rs232cfifo.irqflag = 3;
        pic_setirq(4);
    } else if (ring_count() > 48) {
        rs232cfifo.irqflag = 2;
        pic_setirq(4);
    }
    rs232c_removecounter = 0;
    return ret;
}

// The meaning of a byte depends on pos: 0 swallows one byte, 1 takes the mode byte and 2 takes
// commands, where the port stays until a reset.
static void rs232c_o32(UINT port, UINT8 dat)
{
    (void)port;
    if (dat == 0x00 || dat == 0x02) {
        rs232c.dummyinst++;
    } else {
        // Three or more bytes of 00h or 02h followed by 40h force a restart from any state. The
        // 40h itself is then swallowed by state 0, so the next byte is taken as the mode.
        if (rs232c.dummyinst >= 3 && dat == 0x40) {
            rs232c.pos = 0;
        }
        rs232c.dummyinst = 0;
    }
    switch (rs232c.pos) {
        case 0:
            rs232c_clearerror();
            rs232c.pos = 1;
            break;
        case 1: {
            rs232c.rawmode = dat;
            if ((dat & 3) == 0) {
                rs232c.mul = 160;
            } else {
                // Counted in half bits, so that one and a half stop bits stay a whole number. Mode
                // 4Eh gives 2 * 8 + 2 = 18, and its 16 clocks per bit make mul 18 * 8 = 144.
                UINT t = 2 * (5 + ((dat >> 2) & 3));
                if (dat & 0x10) {
                    t += 2;
                }
                switch ((dat >> 6) & 3) {
                    case 2:
                        t += 3;
                        break;
                    case 3:
                        t += 4;
                        break;
                    default:
                        t += 2;
                        break;
                }
                switch (dat & 3) {
                    case 1:
                        rs232c.mul = t / 2;
                        break;
                    case 2:
                        rs232c.mul = t * 8;
                        break;
                    default:
                        rs232c.mul = t * 32;
                        break;
                }
            }
            // The period of the serial tick depends on mul, so the current count of channel 2 is
            // applied again.
            pit_setrs232cspeed(pit.ch[2].value);
            rs232c.pos = 2;
            break;
        }
        case 2:
            if (dat & 0x40) {
                rs232c.pos = 1;
                rs232c_clearerror();
            }
            if (dat & 0x10) {
                rs232c_clearerror();
            }
            // Input from before reception was enabled is thrown away. This must be tested before
            // cmd is overwritten, as it looks for the change from off to on.
            if ((dat & 0x04) && !(rs232c.cmd & 0x04)) {
                portmsg(COMMSG_PURGE, 0);
            }
            rs232c.cmd = dat;
            portmsg(COMMSG_SETCOMMAND, dat);
            break;
        default:
            break;
    }
}

static UINT8 rs232c_i32(UINT port)
{
    (void)port;
    // Retrying first lets the flags below include a byte that the port can take by now.
    rs232c_writeretry();
    UINT8 ret = (UINT8)(rs232c.result | ((rs232c_geterror() & 7) << 3));
    if (!(rs232c_stat() & 0x01)) {
        ret |= 0x80;
    }
    return ret;
}

// Holds the same facts as port 32h in another bit order, with four error bits instead of three. An
// idle transmitter, result 05h, reads as 03h here before the error and line bits are added.
static UINT8 rs232c_i132(UINT port)
{
    (void)port;
    rs232c_writeretry();
    UINT8 ret = 0;
    if (rs232c.result & RS232C_TXEMPTY) {
        ret |= 0x01;
    }
    if (rs232c.result & RS232C_TXRDY) {
        ret |= 0x02;
    }
    if (rs232c.result & RS232C_RXRDY) {
        ret |= 0x04;
    }
    ret |= (UINT8)((rs232c_geterror() & 0x0f) << 3);
    if (!(rs232c_stat() & 0x01)) {
        ret |= 0x80;
    }
    return ret;
}

static UINT8 rs232c_i134(UINT port)
{
    (void)port;
    const UINT8 stat = rs232c_stat();
    UINT8 modem = 0;
    if (!(stat & 0x20)) {
        modem |= 0x80;
    }
    if (!(stat & 0x80)) {
        modem |= 0x40;
    }
    if (!(stat & 0x01)) {
        modem |= 0x20;
    }
    if (!(stat & 0x40)) {
        modem |= 0x10;
    }
    // The low four bits mark lines that differ from the previous read: going from 20h to 30h
    // returns 31h. Each read becomes the new reference, so a change is reported once.
    const UINT8 changed = (UINT8)(((modem ^ rs232c_lastmodem) >> 4) & 0x0f);
    rs232c_lastmodem = modem;
    return (UINT8)(modem | changed);
}

static UINT8 rs232c_i136(UINT port)
{
    (void)port;
    UINT8 v = rs232cfifo.port136;
    // Bit 6 flips on every read.
    v ^= 0x40;
    if (rs232cfifo.irqflag == 0) {
        v |= 0x01;
    } else {
        // The cause moves to bits 1 to 3 with bit 0 clear to mark it as pending, so cause 2 reads
        // as 4. Reading consumes it.
        v = (UINT8)((v & 0xf0) | ((rs232cfifo.irqflag & 7) << 1));
        rs232cfifo.irqflag = 0;
    }
    rs232cfifo.port136 = v;
    pic_resetirq(4);
    return v;
}

static void rs232c_o138(UINT port, UINT8 dat)
{
    (void)port;
    rs232cfifo.port138 = dat;
}

static UINT8 rs232c_i138(UINT port)
{
    (void)port;
    return rs232cfifo.port138;
}

static void rs232c_o13a(UINT port, UINT8 dat)
{
    (void)port;
    const UINT8 old = rs232cfifo.vfast;
    rs232cfifo.vfast = dat;
    if (!(dat & 0x80)) {
        if (old & 0x80) {
            pit_setrs232cspeed(pit.ch[2].value);
        }
    } else {
        // Any nonzero argument will do, since the speed is taken from vfast.
        rs232c_vfast_setrs232cspeed(1);
    }
    rs232cfifo.irqflag &= ~0x07;
}

static UINT8 rs232c_i13a(UINT port)
{
    (void)port;
    return rs232cfifo.vfast;
}

void rs232c_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    commng_destroy(cm_rs232c);
    cm_rs232c = nullptr;
    rs232c.result = RS232C_TXRDY | RS232C_TXEMPTY;
    rs232c.data = 0xff;
    // Lets the first callback after transmit interrupts are enabled raise one without a byte
    // having been sent.
    rs232c.send = 1;
    rs232c.pos = 0;
    rs232c.cmd = 0;
    rs232c.cmdvalid = 1;
    rs232c.dummyinst = 0;
    rs232c.rawmode = 0;
    rs232c.mul = 160;
    std::memset(&rs232cfifo, 0, sizeof(rs232cfifo));
    rs232c_buf_rpos = rs232c_buf_wpos = 0;
    rs232c_fifo_rpos = rs232c_fifo_wpos = 0;
    rs232c_writefailed = false;
    rs232c_removecounter = 0;
    rs232c_lastmodem = 0;
    cm_rs232c = commng_create(COMCREATE_SERIAL, TRUE);
}

void rs232c_restore(void)
{
    // A larger value would match no state in rs232c_o32, and command bytes would be ignored.
    if (rs232c.pos > 2) {
        rs232c.pos = 2;
    }
    rs232c.result &= RS232C_TXRDY | RS232C_RXRDY | RS232C_TXEMPTY;
    rs232c.send = rs232c.send ? 1 : 0;
    rs232c.cmdvalid = rs232c.cmdvalid ? 1 : 0;
    // mul is the tick's period multiplier: keep it to what a mode byte gives
    if (rs232c.mul == 0 || rs232c.mul > 22 * 32) {
        // The limit of 704 comes from the longest setting: 16 half bits of data, 2 of parity and 4
        // of stop make 22, times 32.
        rs232c.mul = 160;
    }
    if (rs232cfifo.irqflag > 3) {
        rs232cfifo.irqflag = 0;
    }
    rs232c_buf_rpos = rs232c_buf_wpos = 0;
    rs232c_fifo_rpos = rs232c_fifo_wpos = 0;
    rs232c_writefailed = false;
    rs232c_removecounter = 0;
}

void rs232c_bind(void)
{
    static const IOOUT outs[2] = {rs232c_o30, rs232c_o32};
    static const IOINP inps[2] = {rs232c_i30, rs232c_i32};
    iocore_attachsysoutex(0x30, 0xf1, outs, 2);
    iocore_attachsysinpex(0x30, 0xf1, inps, 2);
    iocore_attachout(0x130, rs232c_o30);
    iocore_attachinp(0x130, rs232c_i30);
    iocore_attachout(0x132, rs232c_o32);
    iocore_attachinp(0x132, rs232c_i132);
    iocore_attachinp(0x134, rs232c_i134);
    iocore_attachinp(0x136, rs232c_i136);
    iocore_attachout(0x138, rs232c_o138);
    iocore_attachinp(0x138, rs232c_i138);
    iocore_attachout(0x13a, rs232c_o13a);
    iocore_attachinp(0x13a, rs232c_i13a);
    // Without a valid stored command the port is taken as already running: 27h enables both
    // directions and sets DTR and RTS.
    if (rs232c.cmdvalid == 0) {
        rs232c.cmdvalid = 1;
        rs232c.cmd = 0x27;
    }
}
