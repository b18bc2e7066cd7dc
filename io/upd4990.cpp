// uPD4990 calendar chip and the high-resolution timer.
#include "io/upd4990.h"

#include <cstring>

#include "calendar.h"
#include "cpucore.h"
#include "cpumem.h"
#include "pccore.h"
#include "io/iocore.h"
#include "io/pic.h"

_UPD4990 uPD4990;
_UPD4990HRT uPD4990HRT;
int io22value;

namespace {

// The shift position is part of a saved state: keep it inside the register.
inline UINT regbit(UINT pos)
{
    pos &= 63;
    // Position 0 is the top bit of reg[0] and position 63 the lowest bit of reg[7].
    return (uPD4990.reg[pos >> 3] >> (7 - (pos & 7))) & 1;
}

inline void setregbit(UINT pos, UINT bit)
{
    pos &= 63;
    const UINT8 m = (UINT8)(0x80 >> (pos & 7));
    if (bit) {
        uPD4990.reg[pos >> 3] |= m;
    } else {
        uPD4990.reg[pos >> 3] &= ~m;
    }
}

SINT32 hrtimer_period(void)
{
    // Sets the length of one tick. The handler counts 64 / div ticks per interrupt, so a divisor
    // of 32 interrupts on every second tick and 16 on every fourth.
    return (SINT32)(pccore_realclock64() >> 6);
}

}  // namespace

void upd4990_o20(UINT port, UINT8 dat)
{
    (void)port;
    // The previous byte is kept because the clock (bit 4) and the strobe (bit 3) act only when
    // they go from 0 to 1. Repeating a byte with either bit high does nothing more.
    const UINT8 prev = uPD4990.last;
    uPD4990.last = dat;
    const UINT din = (dat >> 5) & 1;
    if (!(dat & 0x08)) {
        if (!(dat & 0x10)) {
            uPD4990.parallel = dat & 7;
            if (uPD4990.parallel == 7) {
                // Parallel code 7 means that the command arrives serially. Each bit enters at bit
                // 4 and moves down one place per clock, so after four clocks the first bit is bit
                // 0 and the command fills the low four bits.
                uPD4990.serial = (UINT8)((uPD4990.serial & ~0x10) | (din << 4));
            }
            setregbit(uPD4990.pos, din);
        } else if (!(prev & 0x10)) {
            if (uPD4990.parallel == 7) {
                uPD4990.serial >>= 1;
            }
            // Shifting runs from position 63 down and stops at 0, so extra clocks keep returning
            // the last bit.
            if (uPD4990.regsft && (uPD4990.pos & 63) != 0) {
                uPD4990.pos = (uPD4990.pos & 63) - 1;
            }
            uPD4990.cdat = (UINT8)regbit(uPD4990.pos);
        }
    } else if (!(prev & 0x08)) {
        const UINT8 cmd = (uPD4990.parallel == 7) ? (uPD4990.serial & 0x0f) : uPD4990.parallel;
        uPD4990.cmd = cmd;
        switch (cmd) {
            case 0x00:
            case 0x02:
                uPD4990.regsft = 0;
                break;
            case 0x01:
                uPD4990.regsft = 1;
                // Output starts with the lowest bit of reg[7], which is put on the data line
                // before the first clock.
                uPD4990.pos = 63;
                uPD4990.cdat = uPD4990.reg[7] & 1;
                break;
            case 0x03:
                std::memset(uPD4990.reg, 0, sizeof(uPD4990.reg));
                // The time is only loaded here and shifting is off; command 1 is needed before the
                // clock steps through it.
                uPD4990.regsft = 0;
                calendar_get(&uPD4990.reg[2]);
                uPD4990.reg[1] = 0x01;
                uPD4990.cdat = uPD4990.reg[7] & 1;
                break;
            default:
                break;
        }
    }
}

void upd4990_o22(UINT port, UINT8 dat)
{
    (void)port;
    io22value = dat;
}

UINT8 upd4990_i22(UINT port)
{
    (void)port;
    return (UINT8)io22value;
}

void upd4990_o128(UINT port, UINT8 dat)
{
    (void)port;
    switch (dat & 3) {
        case 0:
            uPD4990HRT.hrtimerdiv = 64;
            uPD4990HRT.hrtimerclock = pccore.baseclock >> 6;
            break;
        case 1:
            uPD4990HRT.hrtimerdiv = 32;
            uPD4990HRT.hrtimerclock = pccore.baseclock >> 5;
            break;
        case 2:
            uPD4990HRT.hrtimerdiv = 0;
            uPD4990HRT.hrtimerclock = 0;
            break;
        default:
            uPD4990HRT.hrtimerdiv = 16;
            uPD4990HRT.hrtimerclock = pccore.baseclock >> 4;
            break;
    }
}

UINT8 upd4990_i128(UINT port)
{
    (void)port;
    // Reading the port also acknowledges the timer interrupt. The result is 80h plus the code that
    // selects the current rate, so a divisor of 16 gives 83h.
    pic_resetirq(15);
    switch (uPD4990HRT.hrtimerdiv) {
        case 64:
            return 0x80;
        case 32:
            return 0x81;
        case 16:
            return 0x83;
        default:
            return 0x82;
    }
}

void upd4990_hrtimer_proc(NEVENTITEM item)
{
    (void)item;
    const UINT32 div = uPD4990HRT.hrtimerdiv;
    uPD4990HRT.clockcounter++;
    // The limits on div prevent a division by zero, and a quotient of zero that would interrupt on
    // every tick.
    if (div != 0 && div <= 64 && uPD4990HRT.clockcounter >= 64 / div) {
        pic_setirq(15);
        uPD4990HRT.clockcounter = 0;
    }
    if (uPD4990HRT.hrtimerclock32 != 0) {
        uPD4990HRT.clockcounter32++;
        if ((uPD4990HRT.clockcounter32 & 1) == 0) {
            // The counter lives in the machine's own memory, low byte first, so it is read afresh
            // each time and keeps any value a program has stored there.
            UINT32 count = (UINT32)mem[0x4f1] | ((UINT32)mem[0x4f2] << 8) |
                           ((UINT32)mem[0x4f3] << 16) | ((UINT32)mem[0x4f4] << 24);
            count++;
            // The low 22 bits run from 0 to 2764799. The next step clears them and advances the
            // two bits above, which wrap from 3 to 0; bits 24 to 31 become zero.
            if ((count & 0x003fffff) > 2764799) {
                count = ((((count >> 22) + 1) & 3) << 22);
            }
            mem[0x4f1] = (UINT8)count;
            mem[0x4f2] = (UINT8)(count >> 8);
            mem[0x4f3] = (UINT8)(count >> 16);
            mem[0x4f4] = (UINT8)(count >> 24);
        }
    }
    if (uPD4990HRT.hrtimerclock != 0) {
        // Each event queues the next one, so the timer runs on until hrtimerclock is 0.
        nevent_set(NEVENT_HRTIMER, hrtimer_period(), upd4990_hrtimer_proc, NEVENT_RELATIVE);
    }
}

void upd4990_hrtimer_count(void)
{
}

void uPD4990_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    std::memset(&uPD4990, 0, sizeof(uPD4990));
    uPD4990HRT.hrtimerclock32 = pccore.baseclock >> 5;
    uPD4990HRT.clockcounter = 0;
    uPD4990HRT.clockcounter32 = 0;
}

void uPD4990_bind(void)
{
    static const IOOUT outs[1] = {upd4990_o20};
    iocore_attachsysoutex(0x20, 0xf1, outs, 1);
    iocore_attachout(0x22, upd4990_o22);
    iocore_attachinp(0x22, upd4990_i22);
    iocore_attachout(0x128, upd4990_o128);
    iocore_attachinp(0x128, upd4990_i128);
    uPD4990HRT.hrtimerdiv = 32;
    uPD4990HRT.hrtimerclock = pccore.baseclock >> 5;
    // Below 32 the shifted clock above would be 0, so no event is started.
    if (pccore.baseclock >= 32) {
        nevent_set(NEVENT_HRTIMER, hrtimer_period(), upd4990_hrtimer_proc, NEVENT_ABSOLUTE);
    }
}
