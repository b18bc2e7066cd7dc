// Interrupt controller pair through its ports.
#include "cpu_fixture.h"

#include "io/gdc.h"
#include "io/pic.h"
#include "io/pit.h"

namespace {

class PicTest : public CpuFixture {
protected:
    void SetUp() override
    {
        CpuFixture::SetUp();
        pic_reset(&vq7cfg);
        pic_bind();
    }
    // 20h is the non-specific end of interrupt, which clears the highest-ranking bit in service.
    static void eoi_master() { iocore_out8(0x00, 0x20); }
};

TEST_F(PicTest, ResetValues)
{
    // A set bit masks its input. 7Dh leaves IRQ 1 and the cascade input 7 open, and 71h leaves IRQ
    // 9, 10, 11 and 15 open; later tests rely on these defaults.
    EXPECT_EQ(iocore_inp8(0x02), 0x7d);
    EXPECT_EQ(iocore_inp8(0x0a), 0x71);
    const UINT8 m[4] = {0x11, 0x08, 0x80, 0x1d};
    const UINT8 s[4] = {0x11, 0x10, 0x07, 0x09};
    EXPECT_EQ(0, std::memcmp(pic.pi[0].icw, m, 4));
    EXPECT_EQ(0, std::memcmp(pic.pi[1].icw, s, 4));
    EXPECT_EQ(sizeof(_PIC), 24u);
}

TEST_F(PicTest, NothingIsDeliveredWithInterruptsDisabled)
{
    iocore_out8(0x02, 0x00);
    pic_setirq(0);
    pic_setirq(1);
    // Bit 9 of the flags is the interrupt enable. With it clear, pic_irq must leave both CS and
    // the in-service register untouched.
    CPU_FLAG &= ~0x0200;
    pic_irq();
    EXPECT_EQ(CPU_CS, 0);
    EXPECT_EQ(pic.pi[0].isr, 0);
}

TEST_F(PicTest, HigherPriorityFirstAndTheLowerOneWaitsForEndOfInterrupt)
{
    // 7Ch opens IRQ 0 beside IRQ 1. IRQ 0 is raised last yet delivered first as vector 08h, and
    // its in-service bit then holds IRQ 1 back until the end of interrupt.
    iocore_out8(0x02, 0x7c);
    pic_setirq(1);
    pic_setirq(0);
    pic_irq();
    EXPECT_EQ(delivered(), 0x08);
    pic_irq();
    EXPECT_EQ(delivered(), -1);
    eoi_master();
    pic_irq();
    EXPECT_EQ(delivered(), 0x09);
    EXPECT_EQ(pic.pi[0].isr, 0x02);
}

TEST_F(PicTest, RotatingEndOfInterruptMovesThePriority)
{
    iocore_out8(0x02, 0x00);
    pic_setirq(3);
    pic_irq();
    EXPECT_EQ(delivered(), 0x0b);
    // The finished IRQ 3 drops to the lowest rank, so the order becomes 4, 5, 6, 7, 0, 1, 2, 3.
    iocore_out8(0x00, 0xa0);  // non-specific EOI with rotate
    EXPECT_EQ(pic.pi[0].pry, 4);
    EXPECT_EQ(pic.pi[0].isr, 0);
    pic_setirq(0);
    pic_setirq(5);
    pic_setirq(4);
    pic_irq();
    EXPECT_EQ(delivered(), 0x0c);  // IRQ 4 now ranks first
}

TEST_F(PicTest, SlaveRequestCascadesThroughInputSeven)
{
    // IRQ 9 is input 1 of the second controller, so its vector is 10h + 1. Both controllers mark
    // it in service, and both request bits are gone after delivery.
    pic_setirq(9);
    pic_irq();
    EXPECT_EQ(delivered(), 0x11);
    EXPECT_EQ(pic.pi[0].isr, 0x80);
    EXPECT_EQ(pic.pi[1].isr, 0x02);
    EXPECT_EQ(pic.pi[1].irr, 0);
    EXPECT_EQ(pic.pi[0].irr & 0x80, 0);
}

TEST_F(PicTest, ReadRegisterSelectAndIcw1KeepsInService)
{
    iocore_out8(0x02, 0x00);
    pic_setirq(3);
    pic_irq();
    delivered();
    pic_setirq(5);
    // 0Bh makes reads of port 00h return the in-service register, here IRQ 3 as 08h; 0Ah switches
    // them to the requests, here IRQ 5 as 20h.
    iocore_out8(0x00, 0x0b);
    EXPECT_EQ(iocore_inp8(0x00), 0x08);
    iocore_out8(0x00, 0x0a);
    EXPECT_EQ(iocore_inp8(0x00), 0x20);
    iocore_out8(0x00, 0x11);  // ICW1
    EXPECT_EQ(pic.pi[0].isr, 0x08);
    EXPECT_EQ(pic.pi[0].irr, 0);
    EXPECT_EQ(pic.pi[0].imr, 0);
}

TEST_F(PicTest, InitialisationSequenceWithAndWithoutIcw4)
{
    iocore_out8(0x08, 0x11);
    iocore_out8(0x0a, 0x18);
    iocore_out8(0x0a, 0x07);
    // writeicw tells which initialisation word the next write to the odd-numbered register fills.
    // It returns to 0 after the last one, and from then on such a write sets the mask.
    EXPECT_EQ(pic.pi[1].writeicw, 3);
    iocore_out8(0x0a, 0x01);
    EXPECT_EQ(pic.pi[1].writeicw, 0);
    EXPECT_EQ(pic.pi[1].icw[1], 0x18);
    EXPECT_EQ(pic.pi[1].icw[3], 0x01);
    iocore_out8(0x0a, 0x55);  // now OCW1
    EXPECT_EQ(pic.pi[1].imr, 0x55);

    // Bit 0 clear ends the sequence after ICW3, so the fourth word keeps its reset value 1Dh.
    iocore_out8(0x00, 0x10);  // no ICW4 asked for
    iocore_out8(0x02, 0x20);
    iocore_out8(0x02, 0x80);
    EXPECT_EQ(pic.pi[0].writeicw, 0);
    EXPECT_EQ(pic.pi[0].icw[3], 0x1d);
}

TEST_F(PicTest, StepFromABrokenStateNeverIndexesPastTheRecord)
{
    pic.pi[0].writeicw = 200;
    // The copy is taken after the bad index is planted, so the comparisons show only what the port
    // write itself changed.
    const _PIC before = pic;
    iocore_out8(0x02, 0x42);
    EXPECT_EQ(pic.pi[0].writeicw, 0);
    EXPECT_EQ(0, std::memcmp(pic.pi[0].icw, before.pi[0].icw, 4));
    EXPECT_EQ(0, std::memcmp(&pic.pi[1], &before.pi[1], sizeof(_PICITEM)));
}

TEST_F(PicTest, MaskedPeriodicTimerRequestLastsAQuarterPeriod)
{
    pit.ch[0].ctrl = 0x36;
    pit.ch[0].value = 19968;
    pic_setirq(0);  // IRQ 0 is masked after reset
    // A count of 19968 at multiple 10 lasts 199680 clocks, and a quarter of that is 49920. The two
    // runs below check the last clock before expiry and the expiry itself.
    EXPECT_EQ(nevent_getremain(NEVENT_PICMASK), 49920);
    run(49919);
    EXPECT_EQ(pic.pi[0].irr & 1, 1);
    run(1);
    EXPECT_EQ(pic.pi[0].irr & 1, 0);

    pic_setirq(0);
    iocore_out8(0x02, 0x7c);  // unmasked before the quarter period ends
    // This goes well past the 49920 clocks, so the request survives because it was unmasked and
    // not because time was short.
    run(60000);
    EXPECT_EQ(pic.pi[0].irr & 1, 1);
}

TEST_F(PicTest, VsyncRaisedWhileInServiceIsPostponed)
{
    iocore_out8(0x02, 0x00);
    gdc.vsyncint = 0;
    pic_setirq(2);
    pic_irq();
    EXPECT_EQ(delivered(), 0x0a);
    // IRQ 2 is still in service, so the second request does not enter the request register; it is
    // left in gdc.vsyncint instead.
    pic_setirq(2);
    EXPECT_EQ(pic.pi[0].irr & 4, 0);
    EXPECT_EQ(gdc.vsyncint, 1);
}

TEST_F(PicTest, OpeningAMaskOnAPendingRequestEndsTheSlice)
{
    pic_setirq(3);
    CPU_BASECLOCK = 1000;
    CPU_REMAINCLOCK = 600;
    // 75h clears mask bit 3, where the pending IRQ 3 waits. The access charge takes the remaining
    // clocks from 600 to 590, and ending the slice subtracts those 590 from the base of 1000. Base
    // minus remainder stays 410, so the elapsed time is preserved.
    iocore_out8(0x02, 0x75);
    EXPECT_EQ(CPU_REMAINCLOCK, 0);
    EXPECT_EQ(CPU_BASECLOCK, 410);  // 390 run, plus the port access of 10
}

}  // namespace
