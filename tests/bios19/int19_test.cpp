// INT 19h: RS-232C set-up, the receive control block and its buffer.
#include <cstring>

#include "bios/bios.h"
#include "bios/biosmem.h"
#include "cpucore.h"
#include "io/pic.h"
#include "io/pit.h"
#include "io/sysport.h"
#include "tests/bios/bios_fixture.h"

namespace {

constexpr UINT16 SEG = 0x1000;
constexpr UINT16 BLK = 0x0100;
// 1000h << 4 plus 0100h gives 10100h, the linear address where the tests look at the block. The
// block's own pointer fields hold 16-bit offsets inside SEG, so they are compared with BLK and not
// with LIN.
constexpr UINT32 LIN = ((UINT32)SEG << 4) + BLK;

// Drives the INT 19h trap directly: registers go in through init() or call(), and results are read
// from the registers, the control block at LIN, the PIT, the PIC mask and system port C. Functions
// after set-up find the block through the far pointer at 0556h, so init() has to come before
// call() unless a test wants the "no block" answer.
class Int19 : public BiosTest {
protected:
    static UINT16 blk16(UINT pos) { return rd16(LIN + pos); }

    // A failing ASSERT_EQ leaves this helper and not the test that called it, so the checks after
    // it still run.
    static void init(UINT8 ah, UINT8 al, UINT8 cl, UINT16 size, UINT16 bx = 0)
    {
        CPU_AH = ah;
        CPU_AL = al;
        CPU_CL = cl;
        CPU_DX = size;
        CPU_BX = bx;
        CPU_ES = SEG;
        CPU_DI = BLK;
        ASSERT_EQ(inttrap(BIOS_TRAP_INT19), 1u);
    }

    // CX, DX and the rest keep what the test or the previous call left in them. The checks that CX
    // is untouched depend on this.
    static void call(UINT8 ah, UINT8 al = 0)
    {
        CPU_AH = ah;
        CPU_AL = al;
        ASSERT_EQ(inttrap(BIOS_TRAP_INT19), 1u);
    }
};

TEST_F(Int19, InitProgramsTheBaudDivisor)
{
    struct CASE {
        UINT8 al;
        BOOL base8mhz;
        UINT16 divisor;
    };
    // In the lower range each step of AL halves the divisor: 0800h >> 7 = 0010h, and at 8 MHz
    // 01A0h >> 5 = 000Dh. AL=08h and 09h are expected to give the divisor of step 4: 0800h >> 4 =
    // 0080h, and 01A0h >> 2 = 0068h.
    const CASE cases[] = {
        {0x00, FALSE, 0x0800}, {0x07, FALSE, 0x0010}, {0x08, FALSE, 0x0080},
        {0x09, TRUE, 0x0068},  {0x02, TRUE, 0x01A0},  {0x07, TRUE, 0x000D},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << "AL=" << (UINT)c.al << " 8MHz=" << c.base8mhz);
        if (c.base8mhz) {
            mem[0x0501] |= 0x80;
        } else {
            mem[0x0501] &= ~0x80;
        }
        // 1234h is none of the expected divisors, so a set-up that skips counter 2 is caught.
        pit.ch[2].value = 0x1234;
        init(0x00, c.al, 0x04, 64);
        EXPECT_EQ(pit.ch[2].value, c.divisor);
        EXPECT_EQ(pit.ch[2].ctrl & PIT_CTRL_MODE, 0x06);  // mode 3
        EXPECT_EQ(CPU_AH, 0x00);
    }
}

TEST_F(Int19, InitBuildsTheControlBlock)
{
    // The filler makes sure the bytes expected to be zero were really written.
    std::memset(mem + LIN, 0xEE, 20);
    // Port and mask start opposite to the expected result: bits 1 and 2 must be cleared here, and
    // IMR bit 4 must be unmasked.
    sysport.c = 0x07;
    pic.pi[0].imr = 0xFF;
    init(0x01, 0x04, 0x37, 1024);

    EXPECT_EQ(mem[LIN + 0], 0x00);
    EXPECT_EQ(mem[LIN + 1], 0x00);
    EXPECT_EQ(mem[LIN + 2], 0x90);  // XON/XOFF, initialised
    EXPECT_EQ(mem[LIN + 3], 0x37);
    EXPECT_EQ(mem[LIN + 4], 0x04);  // default send and receive waits
    EXPECT_EQ(mem[LIN + 5], 0x40);
    // The thresholds follow the buffer size: 1024 / 8 = 128 and 1024 * 3 / 8 = 384.
    EXPECT_EQ(blk16(6), 128);
    EXPECT_EQ(blk16(8), 384);
    // The buffer follows the 20-byte block, so it starts at 0114h and its end pointer, one past
    // the last byte, is 0514h. Both the put and get pointers start at the head.
    EXPECT_EQ(blk16(10), BLK + 20);
    EXPECT_EQ(blk16(12), BLK + 20 + 1024);
    EXPECT_EQ(blk16(14), 0);
    EXPECT_EQ(blk16(16), BLK + 20);
    EXPECT_EQ(blk16(18), BLK + 20);
    EXPECT_EQ(rd16(0x0556), BLK);
    EXPECT_EQ(rd16(0x0558), SEG);
    EXPECT_EQ(sysport.c & 0x07, 0x01);  // receive interrupt on
    EXPECT_EQ(pic.pi[0].imr & 0x10, 0x00);
    EXPECT_EQ(CPU_AH, 0x00);
}

TEST_F(Int19, InitWithInternalResetLeavesThePortOff)
{
    sysport.c = 0x07;
    pic.pi[0].imr = 0xFF;
    // CL=44h has bit 6, the internal reset, set. A non-zero BX replaces the default waits, BH
    // going to byte 4 and BL to byte 5.
    init(0x00, 0x04, 0x44, 256, 0x1122);
    EXPECT_EQ(mem[LIN + 2], 0x00);
    EXPECT_EQ(mem[LIN + 4], 0x11);
    EXPECT_EQ(mem[LIN + 5], 0x22);
    EXPECT_EQ(sysport.c & 0x07, 0x00);
    EXPECT_EQ(pic.pi[0].imr & 0x10, 0x10);
    // and the functions report the port as not set up
    call(0x02);
    EXPECT_EQ(CPU_AH, 0x01);
}

TEST_F(Int19, FunctionsWithoutAControlBlockReportIt)
{
    bios_wr16(0x0556, 0);
    bios_wr16(0x0558, 0);
    for (UINT8 ah = 0x02; ah <= 0x06; ah++) {
        SCOPED_TRACE(ah);
        // The marker shows that a refused call does not return a count or a word in CX.
        CPU_CX = 0x5555;
        call(ah, 0x41);
        EXPECT_EQ(CPU_AH, 0x01);
        EXPECT_EQ(CPU_CX, 0x5555);
    }
    // Function numbers outside 02h to 06h return 00h even with no block.
    call(0x07);
    EXPECT_EQ(CPU_AH, 0x00);
    call(0xFF);
    EXPECT_EQ(CPU_AH, 0x00);
}

TEST_F(Int19, ReceiveTakesWordsAndWrapsAtTheBufferEnd)
{
    init(0x01, 0x04, 0x04, 8);  // a buffer of four words
    const UINT32 buf = LIN + 20;
    for (UINT i = 0; i < 4; i++) {
        bios_wr16(buf + i * 2, (UINT16)(0x4100 + i));
    }
    bios_wr16(LIN + 14, 3);
    // GETP starts at 0118h and the end is 011Ch. Two reads bring it to the end, where it wraps to
    // 0114h for the third word, leaving 0116h.
    bios_wr16(LIN + 18, BLK + 20 + 4);  // GETP at the third word

    call(0x02);
    EXPECT_EQ(CPU_CX, 3);
    const UINT16 expect[] = {0x4102, 0x4103, 0x4100};
    for (UINT16 w : expect) {
        SCOPED_TRACE(w);
        call(0x04);
        EXPECT_EQ(CPU_AH, 0x00);
        EXPECT_EQ(CPU_CX, w);
    }
    EXPECT_EQ(blk16(14), 0);
    EXPECT_EQ(blk16(18), BLK + 20 + 2);

    // nothing held: nothing taken
    CPU_CX = 0x9999;
    call(0x04);
    EXPECT_EQ(CPU_CX, 0x9999);
    EXPECT_EQ(blk16(18), BLK + 20 + 2);
}

TEST_F(Int19, ReceiveSendsXonBelowTheThreshold)
{
    init(0x01, 0x04, 0x04, 64);  // XOFF threshold 8
    struct CASE {
        UINT16 cnt;
        BOOL xoffsent;
    };
    const CASE cases[] = {{9, TRUE}, {8, FALSE}};  // 9 -> 8: still sent; 8 -> 7: XON
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.cnt);
        bios_wr16(LIN + 14, c.cnt);
        // Bit 3 marks an XOFF as sent and bit 5 is the error flag. Receive clears bit 5 in both
        // cases, but bit 3 goes only when the new count is below 8.
        mem[LIN + 2] = 0x98 | 0x20;
        call(0x04);
        EXPECT_EQ(CPU_AH, 0x00);  // an error is not reported by receive
        EXPECT_EQ(mem[LIN + 2], c.xoffsent ? 0x98 : 0x90);
    }
}

TEST_F(Int19, ErrorFlagIsReportedOnceAndCleared)
{
    init(0x00, 0x04, 0x04, 64);
    bios_wr16(LIN + 14, 5);
    mem[LIN + 2] |= 0x20;
    call(0x02);
    EXPECT_EQ(CPU_AH, 0x02);
    EXPECT_EQ(CPU_CX, 5);
    EXPECT_EQ(mem[LIN + 2] & 0x20, 0x00);
    call(0x02);
    EXPECT_EQ(CPU_AH, 0x00);
}

TEST_F(Int19, CommandSwitchesTheReceiveInterrupt)
{
    struct CASE {
        UINT8 al;
        UINT8 flag;
        UINT8 portc;
        UINT8 imr;
    };
    const CASE cases[] = {
        {0x04, 0x80, 0x01, 0x00},
        {0x00, 0x80, 0x00, 0x10},
        {0x44, 0x00, 0x00, 0x10},  // internal reset: the block is no longer set up
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.al);
        // A fresh set-up for each case is needed because the internal reset drops the block's
        // ready bit.
        init(0x00, 0x04, 0x00, 64);
        // Port and mask start inverted, so the command has to change both to pass.
        sysport.c = (UINT8)(c.portc ^ 0x01);
        pic.pi[0].imr = (UINT8)(c.imr ^ 0x10);
        call(0x05, c.al);
        EXPECT_EQ(CPU_AH, 0x00);
        EXPECT_EQ(mem[LIN + 2], c.flag);
        EXPECT_EQ(mem[LIN + 3], c.al);
        EXPECT_EQ(sysport.c & 0x01, c.portc);
        EXPECT_EQ(pic.pi[0].imr & 0x10, c.imr);
    }
}

TEST_F(Int19, BlockNearTheSegmentEndStaysInItsSegment)
{
    // DI + 20 + size passes 64 KB: the pointers wrap in 16 bits and the
    // block is written inside the segment
    CPU_AH = 0x00;
    CPU_CL = 0x04;
    CPU_DX = 0x0100;
    CPU_BX = 0;
    CPU_ES = 0x2000;
    // HEADP lies at block offset 10: FFF8h + 10 wraps to 0002h. Its value wraps too, FFF8h + 20 =
    // 000Ch, and adding the size 0100h gives 010Ch for TAILP.
    CPU_DI = 0xFFF8;
    std::memset(mem + 0x30000, 0xEE, 16);
    ASSERT_EQ(inttrap(BIOS_TRAP_INT19), 1u);
    EXPECT_EQ(mem[0x2FFF8 + 2], 0x80);
    EXPECT_EQ(rd16(0x20000 + 2), 0x000C);    // HEADP at offset 0 of the segment
    EXPECT_EQ(rd16(0x20000 + 4), 0x010C);    // TAILP
    for (UINT i = 0; i < 16; i++) {
        EXPECT_EQ(mem[0x30000 + i], 0xEE) << i;  // nothing written past the segment
    }
}

}  // namespace
