// The OPN timers: periods, register writes, starting and stopping, expiry
// and the board interrupt.
#include <map>
#include <vector>

#include "check.h"
#include "io/pic.h"
#include "pccore.h"
#include "sound/pcm86.h"
#include "thirdcfg/fmtimer.h"

// Drives the timer code through register writes and its two expiry callbacks, with the event
// scheduler, interrupt controller and 86-PCM replaced by recorders. setup() starts a case from a
// chosen clock and empty records; what the timers then do is read back from sets, resets, irqs and
// the fmtimer fields. No time passes here: a test plays an expiry itself with fire() and looks at
// the flags and at what was scheduled again.
PCCORE pccore;

namespace {

struct Set {
    NEVENTID id;
    SINT32 clock;
    NEVENTCB proc;
    NEVENTPOSITION pos;
};
std::vector<Set> sets;
std::vector<NEVENTID> resets;
// Scheduled state by event id. It is kept apart from sets and resets because tests clear those in
// mid-case, while nevent_iswork must still report a running timer.
std::map<int, bool> pending;
std::vector<int> irqs;      // +line raised, -line lowered
bool pcmirq;

} // namespace

void nevent_set(NEVENTID id, SINT32 eventclock, NEVENTCB proc, NEVENTPOSITION absolute)
{
    sets.push_back({id, eventclock, proc, absolute});
    pending[id] = true;
}

void nevent_reset(NEVENTID id)
{
    resets.push_back(id);
    pending[id] = false;
}

BOOL nevent_iswork(NEVENTID id)
{
    return pending[id] ? 1 : 0;
}

void pic_setirq(UINT8 irq)
{
    irqs.push_back(irq);
}

void pic_resetirq(UINT8 irq)
{
    irqs.push_back(-static_cast<int>(irq));
}

BOOL pcm86gen_intrq()
{
    return pcmirq ? 1 : 0;
}

namespace {

void setup(UINT multiple, bool eightmhz, UINT jumper = 0x00)
{
    pccore = {};
    pccore.multiple = multiple;
    pccore.cpumode = eightmhz ? CPUMODE_8MHZ : 0;
    sets.clear();
    resets.clear();
    pending.clear();
    irqs.clear();
    pcmirq = false;
    // Reset runs last so that it sees the new pccore, and anything it records stays visible to the
    // test.
    fmtimer_reset(jumper);
}

void settimera(UINT v)
{
    // Timer A is 10 bits wide: 24h takes the upper eight and 25h the lower two, so 1023 is written
    // as FFh and 3.
    fmtimer_setreg(0x24, v >> 2);
    fmtimer_setreg(0x25, v & 3);
}

// Plays one expiry. Clearing sets first means that afterwards it holds only what this callback
// scheduled; pending, irqs and the status carry over between calls.
void fire(NEVENTCB cb, bool onschedule = true)
{
    _NEVENTITEM item{};
    item.flag = onschedule ? NEVENT_SETEVENT : 0;
    sets.clear();
    cb(&item);
}

} // namespace

TEST(FmTimer, Periods)
{
    // multiple x ((1024 - A) x K / 625) and multiple x ((256 - B) x K / 625)
    const struct {
        bool eightmhz;
        UINT timera;
        UINT timerb;
        SINT32 a;
        SINT32 b;
    } rows[] = {
        {true, 1023, 255, 35, 575},
        {false, 1023, 255, 44, 707},
        {true, 0, 0, 36805, 147220},
        {false, 0, 0, 45298, 181193},
        {true, 512, 128, 18402, 73610},
    };
    for (const auto &r : rows) {
        for (UINT multiple : {1u, 4u, 20u}) {
            setup(multiple, r.eightmhz);
            settimera(r.timera);
            fmtimer_setreg(0x26, r.timerb);
            CHECK_EQ(fmtimer.timera, r.timera);
            fmtimer_setreg(0x27, 0x03);
            CHECK_EQ(sets.size(), 2u);
            if (sets.size() == 2) {
                CHECK_EQ(sets[0].id, NEVENT_FMTIMERA);
                // The division truncates before the multiplication: at 8 MHz one step of A is
                // 35.94, cut to 35, so multiple 20 gives 700 and not 718.
                CHECK_EQ(sets[0].clock, r.a * static_cast<SINT32>(multiple));
                CHECK_EQ(sets[0].pos, NEVENT_ABSOLUTE);
                CHECK(sets[0].proc == fmport_a);
                CHECK_EQ(sets[1].id, NEVENT_FMTIMERB);
                CHECK_EQ(sets[1].clock, r.b * static_cast<SINT32>(multiple));
                CHECK(sets[1].proc == fmport_b);
            }
        }
    }
}

TEST(FmTimer, TimerARegisters)
{
    setup(1, true);
    fmtimer_setreg(0x25, 0xff);
    fmtimer_setreg(0x24, 0xab);
    CHECK_EQ(fmtimer.timera, 0xab * 4 + 3);
    fmtimer_setreg(0x25, 0x02);
    CHECK_EQ(fmtimer.timera, 0xab * 4 + 2);
    fmtimer_setreg(0x28, 0x55);
    fmtimer_setreg(0x23, 0x55);
    CHECK_EQ(fmtimer.timera, 0xab * 4 + 2);
    CHECK(sets.empty());
}

TEST(FmTimer, StartStopAndFlags)
{
    setup(2, false, 0x80);
    CHECK_EQ(fmtimer.irq, 10);
    fmtimer_setreg(0x27, 0x03);
    CHECK_EQ(sets.size(), 2u);
    // a second start leaves running timers alone, and a new value waits for
    // the next period
    sets.clear();
    settimera(1000);
    fmtimer_setreg(0x27, 0x03);
    CHECK(sets.empty());
    fmtimer.status = 0x03;
    // 13h keeps both start bits and clears flag A alone, 3 becoming 2.
    fmtimer_setreg(0x27, 0x13);
    CHECK_EQ(fmtimer.status, 0x02);
    CHECK(irqs.empty());
    // 30h: both flags cleared, both timers stopped, the line lowered
    fmtimer.status = 0x03;
    fmtimer_setreg(0x27, 0x30);
    CHECK_EQ(fmtimer.status, 0x00);
    CHECK_EQ(resets.size(), 2u);
    CHECK(!pending[NEVENT_FMTIMERA] && !pending[NEVENT_FMTIMERB]);
    CHECK_EQ(irqs.size(), 1u);
    CHECK_EQ(irqs.empty() ? 0 : irqs[0], -10);
    // one timer stopped keeps the line
    irqs.clear();
    fmtimer_setreg(0x27, 0x01);
    // The start bits act as levels: 02h starts B and at the same time stops A, whose bit is now 0.
    fmtimer_setreg(0x27, 0x02);
    CHECK(!pending[NEVENT_FMTIMERA]);
    CHECK(pending[NEVENT_FMTIMERB]);
    CHECK(irqs.empty());
}

TEST(FmTimer, Expiry)
{
    setup(3, true, 0xc0);
    CHECK_EQ(fmtimer.irq, 12);
    settimera(1023);
    fmtimer_setreg(0x26, 255);
    // flag and IRQ only with the enable bit
    fmtimer_setreg(0x27, 0x01);
    fire(fmport_a);
    CHECK_EQ(fmtimer.status, 0);
    CHECK(irqs.empty());
    CHECK_EQ(sets.size(), 1u);
    if (!sets.empty()) {
        CHECK_EQ(sets[0].id, NEVENT_FMTIMERA);
        CHECK_EQ(sets[0].clock, 3 * 35);
        CHECK_EQ(sets[0].pos, NEVENT_RELATIVE);
    }
    // the 86-PCM shares the line
    pcmirq = true;
    fire(fmport_a);
    CHECK_EQ(fmtimer.status, 0);
    // The enable bit is still off, so this one IRQ comes from pcmirq alone and flag A stays clear.
    CHECK_EQ(irqs.size(), 1u);
    pcmirq = false;
    irqs.clear();
    // 0Fh adds both enable bits to both start bits; A is already running, so only B is newly
    // started.
    fmtimer_setreg(0x27, 0x0f);
    fire(fmport_a);
    fire(fmport_b);
    CHECK_EQ(fmtimer.status, 0x03);
    CHECK_EQ(irqs.size(), 2u);
    CHECK_EQ(irqs.empty() ? 0 : irqs[0], 12);
    CHECK_EQ(sets.size(), 1u);
    if (!sets.empty()) {
        CHECK_EQ(sets[0].id, NEVENT_FMTIMERB);
        CHECK_EQ(sets[0].clock, 3 * 575);
        CHECK_EQ(sets[0].pos, NEVENT_RELATIVE);
    }
    // a removed event does nothing
    fmtimer.status = 0;
    irqs.clear();
    fire(fmport_a, false);
    CHECK_EQ(fmtimer.status, 0);
    CHECK(irqs.empty());
    CHECK(sets.empty());
}

TEST(FmTimer, JumperAndReset)
{
    // Bits 6-7 pick the line and are kept in intr, bit 4 goes to irqbit: D3h gives IRQ 12, C0h and
    // 10h, its low bits dropped.
    const struct {
        UINT jumper;
        UINT8 irq;
        UINT8 intr;
        UINT8 irqbit;
    } rows[] = {{0x00, 3, 0x00, 0}, {0x40, 13, 0x40, 0}, {0x80, 10, 0x80, 0}, {0xc0, 12, 0xc0, 0},
                {0xd3, 12, 0xc0, 0x10}, {0x10, 3, 0x00, 0x10}};
    for (const auto &r : rows) {
        setup(1, true);
        // Nonzero leftovers, so that the zero checks below prove this reset and not the one in
        // setup().
        fmtimer.timera = 5;
        fmtimer.timerb = 6;
        fmtimer.status = 3;
        fmtimer.reg = 0x3f;
        pending[NEVENT_FMTIMERA] = true;
        fmtimer_reset(r.jumper);
        CHECK_EQ(fmtimer.irq, r.irq);
        CHECK_EQ(fmtimer.intr, r.intr);
        CHECK_EQ(fmtimer.irqbit, r.irqbit);
        CHECK_EQ(fmtimer.timera, 0);
        CHECK_EQ(fmtimer.timerb, 0);
        CHECK_EQ(fmtimer.status, 0);
        CHECK_EQ(fmtimer.reg, 0);
        // reset neither cancels events nor lowers the line
        CHECK(resets.empty());
        CHECK(irqs.empty());
    }
}

CHECK_MAIN
