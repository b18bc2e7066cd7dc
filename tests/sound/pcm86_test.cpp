// 86-PCM generator: rates, playback and resampling, under-runs, the
// reconciliation of the fill levels and the threshold interrupt.
#include <cmath>

#include "machine_fixture.h"
#include "sound/pcm86.h"
#include "sound_testutil.h"

namespace {

// Sets the state of the global g_pcm86 directly, as port writes would, then renders frames or
// moves the clock and checks what was consumed and signalled. Two fill levels matter: realbuf
// counts the bytes the generator can still read, and virbuf is the program's view, which the
// interrupt threshold is compared with. The generator drains the first and reconciles the two,
// while a scheduled event watches the second. After pcm86_reset the volume has to be set again and
// followed by pcm86gen_update.
class Pcm86Test : public SoundMachine {
protected:
    PCM86 p = &g_pcm86;
    void SetUp() override {
        SoundMachine::SetUp();
        pcm86_reset();
        g_pcm86.vol5 = 15;
        pcm86gen_update();
    }
    // Fills the ring with 16-bit big-endian frames as the data port would.
    void push16(SINT16 v) {
        // The high byte goes first, so 1000 is stored as 03h, E8h. The position wraps with the
        // mask, but nothing checks for a full ring. A stereo frame takes two calls, left then
        // right.
        p->buffer[p->wrtpos] = (UINT8)(v >> 8);
        p->buffer[(p->wrtpos + 1) & PCM86_BUFMSK] = (UINT8)v;
        p->wrtpos = (p->wrtpos + 2) & PCM86_BUFMSK;
        p->realbuf += 2;
        p->virbuf += 2;
    }
    void play(UINT8 rate, UINT8 dactrl) {
        p->dactrl = dactrl;
        // Bit 7 starts playback and the low bits select the rate. Storing the byte does not set up
        // the divisors, hence the separate call.
        p->fifo = (UINT8)(0x80 | rate);
        pcm86_setpcmrate(rate);
    }
};

TEST_F(Pcm86Test, ResetValues) {
    EXPECT_EQ(p->dactrl, 0x32);
    EXPECT_EQ(p->fifosize, 128);
    EXPECT_EQ(p->stepbit, 2);
    EXPECT_EQ(p->stepmask, 3U);
    EXPECT_EQ(p->rescue, 2560);
    EXPECT_EQ(p->irq, 0xff);
    EXPECT_EQ(p->rateval, 352800U);
}

TEST_F(Pcm86Test, RateTable) {
    // The rates are held times 8 so that 5501.25 Hz becomes the whole number 44010. div counts
    // source frames per output frame in 1/1024 (768 for 33075 Hz), and div2 is the inverse ratio.
    const UINT rate8[8] = {352800, 264600, 176400, 132300, 88200, 66150, 44010, 33075};
    for (UINT8 i = 0; i < 8; i++) {
        pcm86_setpcmrate(i);
        EXPECT_EQ(p->rateval, rate8[i]);
        EXPECT_EQ(p->div, (SINT32)(rate8[i] * 128 / RATE));
        EXPECT_EQ(p->div2, (SINT32)((UINT64)RATE * 8192 / rate8[i]));
        EXPECT_EQ(p->stepclock, ((UINT64)PCBASECLOCK25 * 64 / rate8[i]) * (10 * 8));
    }
    pcm86_setpcmrate(0);
    EXPECT_EQ(p->div, 1024);
    pcm86_setpcmrate(2);
    EXPECT_EQ(p->div, 512);
}

// The FIFO drains at the source rate: consumed frames per output frame.
TEST_F(Pcm86Test, PlaybackConsumesAtTheSourceRate) {
    const double src[8] = {44100, 33075, 22050, 16537.5, 11025, 8268.75, 5501.25, 4134.375};
    for (UINT8 r = 0; r < 8; r++) {
        pcm86_reset();
        p->vol5 = 15;
        pcm86gen_update();
        // This makes 24000 bytes. The fastest rate uses 4410 x 4 = 17640, so the ring cannot run
        // dry during the measurement.
        for (int i = 0; i < 12000; i++) {
            push16((SINT16)(i * 5));
        }
        play(r, 0x30);   // 16-bit stereo
        const SINT32 before = p->realbuf;
        render(pcm86gen_getpcm, p, 4410);
        const double frames = (before - p->realbuf) / 4.0;
        // At the equal rate div is 1024, which takes the div2 side and gives one source frame per
        // output frame.
        const double model = (p->div < 1024) ? 4410.0 * p->div / 1024 : 4410.0 * 1024 / p->div2;
        EXPECT_NEAR(frames, model, 1.5) << (int)r;
        EXPECT_NEAR(frames, src[r] / 10, src[r] / 10 * 0.01) << (int)r;
    }
}

TEST_F(Pcm86Test, SameRatePlaysEachFrame) {
    for (SINT16 v : {1000, -2000, 3000, 32767}) {
        push16(v);
        push16((SINT16)-v);
    }
    play(0, 0x30);
    auto pcm = render(pcm86gen_getpcm, p, 4);
    const SINT32 vol = p->volume;
    const SINT16 expect[4] = {1000, -2000, 3000, 32767};
    for (int i = 0; i < 4; i++) {
        // A frame at the same rate has the full weight 1024, so 1000 becomes 16000 before the
        // volume is applied.
        EXPECT_EQ(pcm[i * 2], (SINT32)((SINT64)vol * (((SINT64)expect[i] * 1024) >> 6) >> 14)) << i;
        EXPECT_EQ(pcm[i * 2 + 1], (SINT32)((SINT64)vol * (((SINT64)-expect[i] * 1024) >> 6) >> 14)) << i;
    }
}

TEST_F(Pcm86Test, MonoFormatsChooseTheirSide) {
    // Bit 4 enables the right side, bit 5 the left, and bit 6 selects 8-bit data. Sixteen frames
    // therefore use 32 bytes in 16-bit mono and 16 in 8-bit mono.
    struct { UINT8 dactrl; bool left, right; int bytes; } cases[] = {
        {0x10, false, true, 2}, {0x20, true, false, 2}, {0x50, false, true, 1}, {0x60, true, false, 1}};
    for (const auto& c : cases) {
        pcm86_reset();
        p->vol5 = 15;
        pcm86gen_update();
        for (int i = 0; i < 64; i++) {
            p->buffer[i] = 0x40;
        }
        p->realbuf = p->virbuf = 64;
        play(0, c.dactrl);
        auto pcm = render(pcm86gen_getpcm, p, 16);
        EXPECT_EQ(peak(channel(pcm, 0)) > 0, c.left) << std::hex << (int)c.dactrl;
        EXPECT_EQ(peak(channel(pcm, 1)) > 0, c.right) << std::hex << (int)c.dactrl;
        EXPECT_EQ(p->realbuf, 64 - 16 * c.bytes) << std::hex << (int)c.dactrl;
    }
}

TEST_F(Pcm86Test, EmptyRingStopsAtTheFirstFrame) {
    // Leftovers of an earlier sound are planted here. An empty ring has to clear them, or the old
    // level would leak into the output.
    p->smp_l = p->lastsmp_l = 1234;
    p->divremain = 100;
    play(0, 0x30);
    auto pcm = render(pcm86gen_getpcm, p, 8);
    EXPECT_EQ(peak(channel(pcm, 0)), 0);
    EXPECT_EQ(p->smp_l, 0);
    EXPECT_EQ(p->lastsmp_l, 0);
    EXPECT_EQ(p->divremain, 0);
    EXPECT_EQ(p->realbuf, 0);
}

TEST_F(Pcm86Test, NoChannelStillReconciles) {
    p->realbuf = 40;
    p->virbuf = 100;   // the program's view is ahead of the real data
    play(0, 0x40);
    render(pcm86gen_getpcm, p, 16);
    EXPECT_EQ(p->virbuf, 40);
    EXPECT_EQ(p->realbuf, 40);
}

TEST_F(Pcm86Test, LaggingPlaybackSkipsBeyondTheLatencyLimit) {
    p->realbuf = 5000;
    p->virbuf = 1000;
    play(0, 0x30);
    p->realbuf = 5000;
    render(pcm86gen_getpcm, p, 1);
    // 5000 - 4 read - 1000 = 3996 behind; everything beyond 2560 is skipped
    EXPECT_EQ(p->realbuf - p->virbuf, 2560 + ((3996 - 2560) & 3));
}

TEST_F(Pcm86Test, NextInterruptFromTheFillLevel) {
    p->virbuf = 300;
    p->fifo = 0x80;
    pcm86_setnextintr();
    // 300 - 128 leaves 172 bytes, or 43 stereo frames at 44100 Hz, to play before the level
    // reaches the threshold.
    EXPECT_EQ(nevent_getremain(NEVENT_86PCM), 23960);
    nevent_reset(NEVENT_86PCM);
    p->virbuf = 128;   // at the threshold: nothing scheduled
    pcm86_setnextintr();
    EXPECT_FALSE(nevent_iswork(NEVENT_86PCM));
}

TEST_F(Pcm86Test, EventRaisesTheInterruptWhenTheLevelFell) {
    p->irq = 12;
    p->virbuf = 300;
    p->fifo = 0xa0;
    p->reqirq = 1;
    pcm86_setnextintr();
    // The level has to be below 128 when the event fires. 30000 clocks are enough, as the event is
    // due after 23960.
    p->virbuf = 100;
    run(30000);
    EXPECT_EQ(p->irqflag, 1);
    EXPECT_EQ(p->reqirq, 0);
    EXPECT_TRUE(irqpending(12));
}

TEST_F(Pcm86Test, StalledLevelGetsItsInterruptFromTheCounter) {
    p->irq = 12;
    p->fifo = 0x80;   // playing at 44100 Hz, 16-bit stereo
    p->dactrl = 0x30;
    p->realbuf = 0;
    // 64 is already below the threshold and the clock is not moved, so the interrupt has to come
    // from rendering itself.
    p->virbuf = 64;   // the program stopped with 64 bytes left
    int calls = 0;
    while (!p->irqflag && calls < 100) {
        render(pcm86gen_getpcm, p, 8);
        calls++;
    }
    EXPECT_EQ(p->irqflag, 1);
    EXPECT_TRUE(irqpending(12));
    EXPECT_LT(calls, 100);
}

TEST_F(Pcm86Test, StatusReadOfThePendingFlag) {
    p->fifo = 0x00;
    EXPECT_FALSE(pcm86gen_intrq());   // interrupt flag bit 5 clear
    p->fifo = 0x20;
    p->virbuf = 200;
    EXPECT_FALSE(pcm86gen_intrq());
    p->virbuf = 100;
    EXPECT_TRUE(pcm86gen_intrq());
    // Asking for the state also latches it in irqflag.
    EXPECT_EQ(p->irqflag, 1);
}

TEST_F(Pcm86Test, MultipleChangeRescalesTheCurrentSample) {
    CPU_CLOCK = 100000;
    p->lastclock = (UINT64)90000 * 64;
    setclock(PCBASECLOCK25, 20);
    pcm86_changeclock(10);
    // lastclock is in 1/64 clocks. The 10000 clocks since the last sample become 20000 when the
    // multiple doubles, which moves lastclock back to 80000 x 64.
    EXPECT_EQ(p->lastclock, (UINT64)100000 * 64 - (UINT64)10000 * 64 * 20 / 10);
    EXPECT_EQ(p->stepclock, ((UINT64)PCBASECLOCK25 * 64 / p->rateval) * (20 * 8));
}

} // namespace
