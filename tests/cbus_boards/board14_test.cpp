// PC-9801-14: the key strobe protocol, the channel mask and the timer on
// interval-timer channel 3.
#include "boards_fixture.h"
#include "cbus/board14.h"
#include "io/pic.h"
#include "io/pit.h"

namespace {

// Exercises the -14 through its ports, with g_musicgen as the record behind them and
// NEVENT_MUSICGEN as its timer. Key codes enter one channel at a time through 08Ch, the mask
// through 18Ah and the timer count through 18Ch after a control byte at 18Eh. Timer tests call
// setclock() before loading a count, because the event length is computed from the clock at that
// moment.
class Board14 : public BoardMachine {
protected:
    void SetUp() override {
        BoardMachine::SetUp();
        install(SOUNDID_PC_9801_14);
    }
};

TEST_F(Board14, KeyStrobeLoadsChannelsInTurn) {
    iocore_out8(0x08c, 0x00);
    iocore_out8(0x08c, 0x80);          // rising bit 7: a sequence starts, nothing loaded
    EXPECT_EQ(g_musicgen.key[0], 0x00);
    for (UINT i = 0; i < 9; i++) {
        // Bit 7 stays high through all three writes, since dropping it would end the sequence. The
        // stored key keeps bit 7 but not bit 6: code 12h ends up as 92h in channel 2.
        iocore_out8(0x08c, (UINT8)(0x80 | (0x10 + i)));
        iocore_out8(0x08c, (UINT8)(0xc0 | (0x10 + i)));   // bit 6 pulse
        iocore_out8(0x08c, (UINT8)(0x80 | (0x10 + i)));
    }
    // the ninth code wraps to channel 0
    EXPECT_EQ(g_musicgen.key[0], 0x98);
    for (UINT ch = 1; ch < 8; ch++) {
        EXPECT_EQ(g_musicgen.key[ch], 0x90 + ch) << ch;
    }
    // Nine loads over eight channels leave channel 1 as the next one.
    EXPECT_EQ(g_musicgen.ch, 1);
    // bit 7 clear: only stored
    iocore_out8(0x08c, 0x05);
    EXPECT_EQ(iocore_inp8(0x08c), 0x05);
}

TEST_F(Board14, PortsThatReadFixedValuesAndTheMask) {
    iocore_out8(0x088, 0x12);
    iocore_out8(0x08a, 0x34);
    EXPECT_EQ(iocore_inp8(0x088), 0x12);
    EXPECT_EQ(iocore_inp8(0x08a), 0x34);
    EXPECT_EQ(iocore_inp8(0x08e), 0x08);
    iocore_out8(0x18e, 0x00);
    EXPECT_EQ(iocore_inp8(0x18e), 0x80);
    iocore_out8(0x18a, 0xa5);
    EXPECT_EQ(g_musicgen.mask, 0xa5);
    // The mask is written at 18Ah but reads back at 188h.
    EXPECT_EQ(iocore_inp8(0x188), 0xa5);
    EXPECT_EQ(iocore_inp8(0x1188), 0xa5);   // alias
}

TEST_F(Board14, TimerCountsAtAnEighthOfTheBaseClock) {
    setclock(PCBASECLOCK20, 4);
    iocore_out8(0x18e, 0x36);     // channel 3, both bytes, mode 3
    iocore_out8(0x18c, 100);
    iocore_out8(0x18c, 0);
    // 100 counts x clock multiple 4 x 8 = 3200 CPU clocks.
    EXPECT_EQ(nevent_getremain(NEVENT_MUSICGEN), 3200);
    // No time runs between loading and latching, so the full count is still there.
    iocore_out8(0x18e, 0x00);     // latch
    EXPECT_EQ(iocore_inp8(0x18c) | (iocore_inp8(0x18c) << 8), 100);
    // counts 0 to 4 behave as 65536
    for (UINT n : {0u, 1u, 4u}) {
        iocore_out8(0x18c, (UINT8)n);
        iocore_out8(0x18c, 0);
        EXPECT_EQ(nevent_getremain(NEVENT_MUSICGEN), 65536 * 4 * 8) << n;
    }
    // the 2.4576 MHz family scales by 16/13 to keep the same rate
    setclock(PCBASECLOCK25, 4);
    iocore_out8(0x18c, 130);
    iocore_out8(0x18c, 0);
    // 130 x 4 x 16 / 13 = 640, and x 8 = 5120 clocks. A count of 130 makes the division by 13
    // exact.
    EXPECT_EQ(nevent_getremain(NEVENT_MUSICGEN), 130 * 4 * 16 / 13 * 8);
}

TEST_F(Board14, PeriodicModesRepeatOthersFireOnce) {
    setclock(PCBASECLOCK20, 4);
    struct { UINT8 ctrl; int expect; } cases[] = {{0x36, 3}, {0x34, 3}, {0x30, 1}, {0x38, 1}};
    for (const auto& c : cases) {
        // A periodic timer from the row before would still be running and would add its interrupts
        // to this row.
        nevent_reset(NEVENT_MUSICGEN);
        iocore_out8(0x18e, c.ctrl);
        iocore_out8(0x18c, 100);
        iocore_out8(0x18c, 0);
        int irqs = 0;
        for (int i = 0; i < 3; i++) {
            // The request bit stays set once raised, so it is cleared before each run. A run lasts
            // 3200 clocks, one period of the count, and adds at most one to irqs.
            pic.pi[1].irr = 0;
            run(3200);
            irqs += irqpending(12);
        }
        EXPECT_EQ(irqs, c.expect) << std::hex << (int)c.ctrl;
    }
}

TEST_F(Board14, RestoredRecordIsReappliedAndBounded) {
    // The fields are set directly, as a loaded state would leave them, with ch and sync out of
    // range. board14_allkeymake() must bring both back into range and make the stored key sound.
    g_musicgen.key[0] = 0x01;
    g_musicgen.mask = 0x01;
    g_musicgen.ch = 99;
    g_musicgen.sync = 7;
    board14_allkeymake();
    EXPECT_EQ(g_musicgen.ch, 0);
    EXPECT_EQ(g_musicgen.sync, 1);
    StreamTap tap;
    tap.regist();
    const auto pcm = advance(tap, clocks_per_second() / 20);
    EXPECT_GT(peak(channel(pcm, 0)), 0.0);
}

TEST_F(Board14, OnlyItsIdentifierBinds) {
    install(SOUNDID_PC_9801_86);
    iocore_out8(0x08c, 0x80);
    EXPECT_EQ(g_musicgen.portc, 0x00);
}

} // namespace
