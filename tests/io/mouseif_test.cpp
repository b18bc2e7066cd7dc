// Bus-mouse interface through its ports.
#include "io_fixture.h"

#include "io/mouseif.h"
#include "io/pic.h"

namespace {

class MouseTest : public IoFixture {
protected:
    // The bus clock is zeroed after the base class has set it, so port accesses take no time. The
    // interrupt controller is reset but not bound, because the tests look at its request bits
    // directly.
    void SetUp() override
    {
        IoFixture::SetUp();
        iocore.busclock = 0;
        pic_reset(&vq7cfg);
        mouseif_reset(&vq7cfg);
        mouseif_bind();
    }

    // Bit 7 stays set in both writes, so the second one makes no new latch and the two halves
    // belong to one sample. Bit 5 picks the high half and bit 6 the axis. A latched -5 is FBh: 0Bh
    // is read first, then 0Fh, and the signed cast restores -5.
    static int read_axis(bool y)
    {
        const UINT8 sel = y ? 0x40 : 0x00;
        iocore_out8(0x7fdd, (UINT8)(0x90 | sel));  // latched, interrupts off
        const UINT lo = iocore_inp8(0x7fd9) & 0x0f;
        iocore_out8(0x7fdd, (UINT8)(0xb0 | sel));
        const UINT hi = iocore_inp8(0x7fd9) & 0x0f;
        return (SINT8)(UINT8)((hi << 4) | lo);
    }
};

TEST_F(MouseTest, ResetStateAndDipSwitchBitsInPortC)
{
    EXPECT_EQ(mouseif.upd8255.mode, 0x93);
    pccore.dipsw[0] = 0x10;  // bits 4-5 read inverted in bits 0-1
    pccore.dipsw[2] = 0x80;
    EXPECT_EQ(iocore_inp8(0x7fdd), 0xf0 | 0x02 | 0x04 | 0x08);
    EXPECT_EQ(iocore_inp8(0x7fdb), 0x40);
}

TEST_F(MouseTest, LatchLimitsToASignedByteAndClears)
{
    mouseif_sync();  // buttons from the host: both released
    mouseif.x = 300;
    mouseif.y = -5;
    // Bit 7 has to go low first, or the next write would have no rising edge. The 300 is cut to
    // 127 and the other 173 are dropped, since the latch also clears the running total.
    iocore_out8(0x7fdd, 0x10);
    iocore_out8(0x7fdd, 0x90);  // rising bit 7 latches
    EXPECT_EQ(mouseif.latch_x, 127);
    EXPECT_EQ(mouseif.x, 0);
    EXPECT_EQ(read_axis(false), 127);
    EXPECT_EQ(read_axis(true), -5);
    EXPECT_EQ(iocore_inp8(0x7fd9) & 0xf0, 0xa0 | 0x40);  // released buttons
}

TEST_F(MouseTest, InterruptRateSelect)
{
    iocore_out8(0xbfdb, 2);
    iocore_out8(0x7fdf, 0x09);  // port C bit 4 set: interrupts off
    iocore_out8(0x7fdf, 0x08);  // and on again: the chain starts
    const UINT64 period = pccore_realclock64() / 30;
    EXPECT_NEAR((double)nevent_getremain(NEVENT_MOUSE), (double)period, 4.0);
    // Request bit 20h on the second controller is its input 5, which is IRQ 13.
    run(nevent_getremain(NEVENT_MOUSE));
    EXPECT_TRUE(pic.pi[1].irr & 0x20);
    EXPECT_TRUE(nevent_iswork(NEVENT_MOUSE));
    iocore_out8(0x7fdf, 0x09);
    pic_resetirq(13);
    // The event already queued still expires once, but with interrupts off it neither raises the
    // request nor queues a successor.
    run(period);
    EXPECT_FALSE(pic.pi[1].irr & 0x20);
    EXPECT_FALSE(nevent_iswork(NEVENT_MOUSE));
}

TEST_F(MouseTest, FrameMovementIsReleasedWithProcessorTime)
{
    mouseif.upd8255.portc = 0x10;
    mouseif_sync();
    mouseif.sx = 100;
    mouseif.rx = 100;
    const UINT64 frame = pccore_realclock64() / 56;
    int last = 0;
    // Each step is a tenth of a frame, rounded down, so the ten together do not exceed one frame.
    // The total may only grow, and the closing mouseif_sync hands over whatever is left of the
    // 100.
    for (int i = 1; i <= 10; i++) {
        run(frame / 10);
        iocore_inp8(0x7fd9);
        EXPECT_GE(mouseif.x, last);
        last = mouseif.x;
    }
    EXPECT_GT(last, 0);
    EXPECT_LE(last, 100);
    mouseif_sync();
    EXPECT_EQ(mouseif.x, 100);
}

}  // namespace
