// Interval timer. Counters are not stepped: a running channel is an event
// due when its count would reach zero, and a read derives the count from it.
#include "io/pit.h"

#include <climits>
#include <cstring>

#include "cpucore.h"
#include "pccore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "io/serial.h"
#include "cbus/board14.h"
#include "sound/beep.h"

// Emulates the timer channels through scheduled events. A control word at pit_o77 sets the mode
// and byte order that pit_setcount needs, so it comes before the count; once the count is
// complete, the port handler schedules the channel's event. Channel 0 raises IRQ 0, channel 1
// drives the beeper and channel 2 paces the serial port, and their event handlers schedule the
// next run themselves. Beeper count writes are also logged with their CPU clock.
_PIT pit;

// A ring shared with g_beep's load and current positions; beep_time holds the clock for the same
// index. Indexes are wrapped with BEEP_DATA_MAX - 1, so the size must be a power of two.
UINT16 beep_data[BEEP_DATA_MAX];
UINT32 beep_time[BEEP_DATA_MAX];
// Byte order of logged counts: 0 low byte, 1 high byte, 2 low then high.
int beep_mode_bit;
// Set while a logged low byte waits for its high byte.
int beep_mode_bit_c;

namespace {

// The mode sits in bits 1 to 3 of ctrl: the reset value 16h masks to 04h and is mode 3.
inline bool mode_is_2or3(const _PITCH *p)
{
    return (p->ctrl & 0x0c) == 0x04;
}

inline bool mode_is_1or5(const _PITCH *p)
{
    return (p->ctrl & 0x06) == 0x02;
}

// Event clocks of a count on a channel; counts up to lowest mean 65536.
SINT32 count_clocks(UINT value, UINT lowest)
{
    // Zero stands for 65536 on this timer. Callers raise the limit per channel, so a channel 0
    // count of 8 also runs as 65536.
    if (value <= lowest) {
        value = 0x10000;
    }
    return (SINT32)(value * pccore.multiple);
}

// Event times are signed 32-bit, and a larger product would turn negative.
SINT32 clamp_clocks(UINT64 clk)
{
    return (clk > (UINT64)INT32_MAX) ? INT32_MAX : (SINT32)clk;
}

UINT getcount(const _PITCH *p)
{
    SINT32 remain;
    switch (p->ch) {
        case 0:
            remain = nevent_getremain(NEVENT_ITIMER);
            return (remain > 0) ? (UINT)remain / pccore.multiple : 0;
        case 1:
            // Mode 2 reads back the programmed value and mode 3 its even part, without consulting
            // the event.
            if ((p->ctrl & 0x06) == 0x04) {
                return p->value;
            }
            if ((p->ctrl & 0x06) == 0x06) {
                return p->value & ~1u;
            }
            remain = nevent_getremain(NEVENT_BEEP);
            if (remain < 0) {
                return 0;
            } else {
                const UINT c = (UINT)remain / pccore.multiple;
                // beeponeshot may stretch its event to a power-of-two multiple of the count; the
                // remainder brings the reading back into one period. Counts up to 2 run as 65536,
                // hence the 16-bit mask.
                return (p->value > 2) ? (c % p->value) : (c & 0xffff);
            }
        case 2:
            remain = nevent_getremain(NEVENT_RS232C);
            return (remain > 0) ? (UINT)remain / pccore.multiple : 0;
        case 3:
            return board14_pitcount();
        default:
            return 0;
    }
}

void latch_count(_PITCH *p)
{
    p->latch = (UINT16)getcount(p);
    p->flag = (UINT8)((p->flag & ~PIT_FLAG_L) | PIT_FLAG_C);
}

void beep_log(UINT8 value)
{
    if (g_beep.mode != 0) {
        return;
    }
    const UINT loc = g_beep.beep_data_load_loc & (BEEP_DATA_MAX - 1);
    switch (beep_mode_bit) {
        case 0:
        case 1:
            beep_data[loc] = (beep_mode_bit == 0) ? value : (UINT16)(value << 8);
            break;
        case 2:
            // The low byte is stored without advancing the ring; the high byte completes the same
            // entry. CDh followed by 04h becomes 04CDh, or 1229.
            if (!beep_mode_bit_c) {
                beep_data[loc] = value;
                beep_time[loc] = CPU_CLOCK;
                beep_mode_bit_c = 1;
                return;
            }
            beep_data[loc] = (UINT16)(beep_data[loc] + (value << 8));
            beep_mode_bit_c = 0;
            break;
        default:
            return;
    }
    beep_time[loc] = CPU_CLOCK;
    g_beep.beep_laskclk = CPU_CLOCK;
    g_beep.beep_data_load_loc = (loc + 1) & (BEEP_DATA_MAX - 1);
}

void rs232c_start(void)
{
    const _PITCH *p = &pit.ch[2];
    // Widened to 64 bits because the serial multiplier can push the product past 32 bits.
    const UINT64 clk = (UINT64)(UINT)count_clocks(p->value, 1) * rs232c.mul;
    nevent_set(NEVENT_RS232C, clamp_clocks(clk), rs232ctimer, NEVENT_ABSOLUTE);
}

}  // namespace

// ---- generic channel access ----------------------------------------------------

void pit_setflag(PITCH p, UINT8 value)
{
    // Non-zero access bits make this a mode setting, and PIT_STAT_CMD then stays set until a count
    // is loaded. Zero access bits ask for the current count to be latched.
    if (value & PIT_CTRL_RL) {
        p->ctrl = (UINT8)((value & 0x3f) | PIT_STAT_CMD);
        p->flag &= 0xe0;
    } else {
        latch_count(p);
    }
}

BOOL pit_setcount(PITCH p, UINT8 value)
{
    switch (p->ctrl & PIT_CTRL_RL) {
        case PIT_RL_L:
            p->value = value;
            break;
        case PIT_RL_H:
            p->value = (UINT16)(value << 8);
            break;
        case PIT_RL_ALL:
            // The flag flips on each byte. Set means that the low byte has just arrived, and TRUE
            // tells the caller not to start the channel on half a count.
            p->flag ^= PIT_FLAG_W;
            if (p->flag & PIT_FLAG_W) {
                p->value = (UINT16)((p->value & 0xff00) | value);
                return TRUE;
            }
            p->value = (UINT16)((p->value & 0x00ff) | (value << 8));
            break;
        default:
            break;
    }
    p->ctrl &= ~PIT_STAT_CMD;
    // In modes 1 and 5 an armed channel keeps its running event; the new value is stored but the
    // caller must not restart it.
    if (mode_is_1or5(p) && (p->flag & PIT_FLAG_I)) {
        return TRUE;
    }
    return FALSE;
}

UINT8 pit_getstat(PITCH p)
{
    // A latched status is delivered once, ahead of any count.
    if (p->flag & PIT_FLAG_S) {
        p->flag &= ~PIT_FLAG_S;
        return p->stat;
    }
    UINT w;
    if (p->flag & (PIT_FLAG_C | PIT_FLAG_L)) {
        w = p->latch;
        p->flag &= ~PIT_FLAG_C;
        // For two-byte reads PIT_FLAG_L keeps the latch in use for the second byte, so both halves
        // come from the same moment.
        if ((p->ctrl & PIT_CTRL_RL) == PIT_RL_ALL) {
            p->flag ^= PIT_FLAG_L;
        }
    } else {
        w = getcount(p);
    }
    switch (p->ctrl & PIT_CTRL_RL) {
        case PIT_RL_L:
            return (UINT8)w;
        case PIT_RL_H:
            return (UINT8)(w >> 8);
        default:
            // Flips between the halves: low byte first, then high.
            p->flag ^= PIT_FLAG_R;
            return (p->flag & PIT_FLAG_R) ? (UINT8)w : (UINT8)(w >> 8);
    }
}

void pit_setrs232cspeed(UINT16 value)
{
    if (cm_rs232c == nullptr) {
        return;
    }
    // The zero test also guards the division below.
    if (value != 0 && !(rs232cfifo.vfast & 0x80) && (pccore.dipsw[0] & 0x30) == 0x30) {
        static const UINT factor[4] = {1, 1, 16, 64};
        const UINT32 base = (pccore.cpumode & CPUMODE_8MHZ) ? 1996800 : 2457600;
        // Base 2457600 with factor 16 and count 16 gives 9600. Results above 38400 are not passed
        // on, though the mode message still goes out.
        UINT32 speed = base / factor[rs232c.rawmode & 3] / value;
        if (speed <= 38400) {
            cm_rs232c->msg(cm_rs232c, COMMSG_CHANGESPEED, (intptr_t)&speed);
        }
    }
    cm_rs232c->msg(cm_rs232c, COMMSG_CHANGEMODE, (intptr_t)&rs232c.rawmode);
}

// ---- events --------------------------------------------------------------------

void systimer(NEVENTITEM item)
{
    if (!(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    _PITCH *p = &pit.ch[0];
    // The flag allows one interrupt. Modes 2 and 3 set it again below; in the others the event
    // goes on every 65536 counts, without interrupts, so that getcount still has something to
    // read.
    if (p->flag & PIT_FLAG_I) {
        p->flag &= ~PIT_FLAG_I;
        pic_setirq(0);
    }
    if (mode_is_2or3(p)) {
        p->flag |= PIT_FLAG_I;
        nevent_set(NEVENT_ITIMER, count_clocks(p->value, 8), systimer, NEVENT_RELATIVE);
    } else {
        nevent_set(NEVENT_ITIMER, count_clocks(0, 8), systimer, NEVENT_RELATIVE);
    }
}

void beeponeshot(NEVENTITEM item)
{
    if (!(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    const _PITCH *p = &pit.ch[1];
    if ((p->ctrl & 0x0c) == 0) {
        beep_lheventset(0);
    }
    if (mode_is_1or5(p)) {
        SINT32 clk = count_clocks(p->value, 2);
        // Doubling makes the event rarer while keeping it a multiple of the count, which getcount
        // depends on.
        while (clk < 0x100000) {
            clk <<= 1;
        }
        nevent_set(NEVENT_BEEP, clk, beeponeshot, NEVENT_RELATIVE);
    }
}

void rs232ctimer(NEVENTITEM item)
{
    if (!(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    const _PITCH *p = &pit.ch[2];
    // Unlike systimer, this leaves the flag set, so the callback runs every period.
    if (p->flag & PIT_FLAG_I) {
        rs232c_callback();
    }
    UINT64 period;
    if (rs232cfifo.vfast & 0x80) {
        UINT32 speed = rs232c_fastspeed();
        // Avoids dividing by zero when no speed is reported.
        if (speed == 0) {
            speed = 9600;
        }
        // Eight bit times at the given speed, in CPU clocks.
        period = pccore_realclock64() * 8 / speed;
    } else if (mode_is_2or3(p)) {
        period = (UINT64)rs232c.mul * (UINT)count_clocks(p->value, 1);
    } else {
        period = (UINT64)rs232c.mul * (UINT)count_clocks(0, 1);
    }
    nevent_set(NEVENT_RS232C, clamp_clocks(period), rs232ctimer, NEVENT_RELATIVE);
}

// ---- ports ---------------------------------------------------------------------

void pit_o71(UINT port, UINT8 dat)
{
    (void)port;
    _PITCH *p = &pit.ch[0];
    if (pit_setcount(p, dat)) {
        return;
    }
    // A complete count arms one interrupt and withdraws a request left from the previous count
    // before the new period starts.
    p->flag |= PIT_FLAG_I;
    pic_resetirq(0);
    nevent_set(NEVENT_ITIMER, count_clocks(p->value, 8), systimer, NEVENT_ABSOLUTE);
}

void pit_o73(UINT port, UINT8 dat)
{
    (void)port;
    _PITCH *p = &pit.ch[1];
    beep_log(dat);
    if (pit_setcount(p, dat)) {
        return;
    }
    nevent_set(NEVENT_BEEP, count_clocks(p->value, 2), beeponeshot, NEVENT_ABSOLUTE);
    beep_lheventset(1);
    if (p->ctrl & 0x0c) {
        beep_hzset(p->value);
    }
}

void pit_o75(UINT port, UINT8 dat)
{
    (void)port;
    _PITCH *p = &pit.ch[2];
    // Kept so that the serial speed is recomputed only when the write really changes the count.
    const UINT16 old = p->value;
    const BOOL hold = pit_setcount(p, dat);
    if (p->value != old) {
        pit_setrs232cspeed(p->value);
    }
    if (hold) {
        return;
    }
    p->flag |= PIT_FLAG_I;
    rs232c_open();
    rs232c_start();
}

void pit_o77(UINT port, UINT8 dat)
{
    (void)port;
    const UINT sc = (dat >> 6) & 3;
    const UINT rl = (dat >> 4) & 3;
    if (sc == 1) {
        // After 20 million clocks without a completed log entry, the ring starts afresh.
        if (CPU_CLOCK - g_beep.beep_laskclk > 19999999) {
            g_beep.beep_data_load_loc = 0;
            g_beep.beep_data_curr_loc = 0;
        }
        // Zero access bits are a latch command and leave the logging order as it was.
        if (rl != 0) {
            beep_mode_bit = (int)rl - 1;
        }
        beep_mode_bit_c = 0;
    }
    // Read-back command: bits 1 to 3 pick channels 0 to 2, and a clear bit 4 or 5 latches status
    // or count. E2h latches only the status of channel 0. It returns early because no mode
    // changes.
    if (sc == 3) {
        for (UINT ch = 0; ch < 3; ch++) {
            if (!(dat & (2 << ch))) {
                continue;
            }
            _PITCH *p = &pit.ch[ch];
            if (!(dat & 0x10)) {
                p->stat = p->ctrl;
                p->flag |= PIT_FLAG_S;
            }
            if (!(dat & 0x20)) {
                latch_count(p);
            }
        }
        return;
    }
    _PITCH *p = &pit.ch[sc];
    pit_setflag(p, dat);
    if (sc == 0) {
        if (rl != 0) {
            p->flag |= PIT_FLAG_I;
        }
        pic_resetirq(0);
    } else if (sc == 1) {
        beep_modeset();
    }
}

UINT8 pit_i71(UINT port)
{
    // Port bits 1 and 2 give the channel, so 73h and 3FDBh both reach channel 1.
    return pit_getstat(&pit.ch[(port >> 1) & 3]);
}

// ---- reset and binding ---------------------------------------------------------

void itimer_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    std::memset(&pit, 0, sizeof(pit));
    // getcount chooses its event by this number, which the memset has just cleared.
    for (UINT i = 0; i < PIT_MAXCH; i++) {
        pit.ch[i].ch = (UINT8)i;
    }
    pit.ch[0].ctrl = 0x16;
    pit.ch[0].flag = PIT_FLAG_I;
    // With the base clocks used in pit_setrs232cspeed, both values come to about 2000 Hz.
    pit.ch[1].value = (pccore.cpumode & CPUMODE_8MHZ) ? 998 : 1229;
    pit.ch[2].ctrl = 0x36;
    pit.ch[3].ctrl = 0x36;
    pit.ch[4].ctrl = 0x36;
    nevent_set(NEVENT_ITIMER, count_clocks(0, 8), systimer, NEVENT_ABSOLUTE);
    beep_lheventset(1);
    beep_hzset(pit.ch[1].value);
}

void itimer_bind(void)
{
    static const IOOUT outs[4] = {pit_o71, pit_o73, pit_o75, pit_o77};
    static const IOINP inps[4] = {pit_i71, pit_i71, pit_i71, nullptr};
    iocore_attachsysoutex(0x71, 0xf1, outs, 4);
    iocore_attachsysinpex(0x71, 0xf1, inps, 4);
    // A second set of addresses for the same handlers; the control port has no read handler, hence
    // the null test.
    static const UINT single[4] = {0x3fd9, 0x3fdb, 0x3fdd, 0x3fdf};
    for (UINT i = 0; i < 4; i++) {
        iocore_attachout(single[i], outs[i]);
        if (inps[i] != nullptr) {
            iocore_attachinp(single[i], inps[i]);
        }
    }
}
