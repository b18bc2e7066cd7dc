// INT 1Ch: calendar, interval timer and the high-resolution timer count.
#include <cstring>

#include "bios/bios.h"
#include "bios/biosioemu.h"
#include "bios/biosmem.h"
#include "calendar.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "io/pit.h"
#include "pccore.h"
#include "tests/bios/bios_fixture.h"

namespace {

// Calls the INT 1Ch trap with the registers each test has loaded, then checks guest memory and the
// timer and interrupt hardware state. call() sets AH alone, so pointers and counts must be in
// place first.
class Int1c : public BiosTest {
protected:
    static void call(UINT8 ah)
    {
        CPU_AH = ah;
        ASSERT_EQ(inttrap(BIOS_TRAP_INT1C), 1u);
    }
};

TEST_F(Int1c, SetThenReadTheCalendar)
{
    vq7cfg.calendar = 0;  // the virtual clock keeps what is set
    const UINT8 bcd[6] = {0x97, 0x52, 0x28, 0x23, 0x59, 0x58};
    std::memcpy(mem + 0x2000, bcd, 6);
    CPU_ES = 0x0200;
    CPU_BX = 0x0000;
    call(0x01);
    EXPECT_EQ(mem[0xA3FFE], 0x97);  // memory switch 8 keeps the year
    EXPECT_EQ(cal.dt.year, 1997);

    std::memset(mem + 0x3000, 0, 8);
    CPU_ES = 0x0300;
    // The odd offset leaves one zero byte on either side of the six written, and those two bytes
    // show that the read does not spill over.
    CPU_BX = 0x0001;
    call(0x00);
    EXPECT_EQ(std::memcmp(mem + 0x3001, bcd, 6), 0);
    EXPECT_EQ(mem[0x3000], 0x00);
    EXPECT_EQ(mem[0x3007], 0x00);
}

TEST_F(Int1c, IntervalTimerSetsTheVectorAndStartsCounter0)
{
    struct CASE {
        BOOL base8mhz;
        UINT16 count;
    };
    // Both counts last 10 ms: 6000h = 24576 at 2.4576 MHz and 4E00h = 19968 at 1.9968 MHz.
    for (const CASE &c : {CASE{FALSE, 0x6000}, CASE{TRUE, 0x4E00}}) {
        SCOPED_TRACE(c.base8mhz);
        mem[0x0501] = (UINT8)(c.base8mhz ? (mem[0x0501] | 0x80) : (mem[0x0501] & ~0x80));
        pic.pi[0].imr = 0xFF;
        pit.ch[0].ctrl = 0;
        pit.ch[0].value = 0x1234;
        CPU_ES = 0x1234;
        CPU_BX = 0x5678;
        CPU_CX = 0x0010;
        call(0x02);
        // Vector 07h lives at 4 * 7 = 1Ch, offset first and then segment.
        EXPECT_EQ(rd16(0x001C), 0x5678);
        EXPECT_EQ(rd16(0x001E), 0x1234);
        EXPECT_EQ(rd16(0x058A), 0x0010);
        EXPECT_EQ(pit.ch[0].ctrl & (PIT_CTRL_RL | PIT_CTRL_MODE), PIT_RL_ALL | 0x06);
        EXPECT_EQ(pit.ch[0].value, c.count);
        EXPECT_EQ(pic.pi[0].imr, 0xFE);
    }
}

TEST_F(Int1c, RestartTheTimerOnly)
{
    // 36h selects counter 0, low byte then high byte, mode 3. The restart is checked for the count
    // alone, so the counter must already be in this mode.
    iocore_out8(0x77, 0x36);  // as a first AH=02h left it
    // ES:BX below holds another address, so a restart that stored the vector would overwrite this
    // marker.
    bios_wr16(0x001C, 0xAAAA);
    pic.pi[0].imr = 0xFF;
    pit.ch[0].value = 0x1234;
    CPU_ES = 0x1234;
    CPU_BX = 0x5678;
    call(0x03);
    EXPECT_EQ(rd16(0x001C), 0xAAAA);
    EXPECT_EQ(pit.ch[0].value, (mem[0x0501] & 0x80) ? 0x4E00 : 0x6000);
    EXPECT_EQ(pic.pi[0].imr, 0xFE);
}

TEST_F(Int1c, HighResolutionCount)
{
    struct CASE {
        UINT8 b4f3;
        UINT8 al;
        UINT16 cx;
    };
    // the top two bits hold the day count plus one
    const CASE cases[] = {{0x40, 0, 0x00}, {0x7F, 0, 0x3F}, {0xC5, 2, 0x05}, {0x05, 3, 0x05}};
    // C5h has top bits 3, so AL is 2 and the low six bits give CX=5. With 05h the top bits are 0,
    // and taking one off wraps within two bits to 3.
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.b4f3);
        mem[0x04F1] = 0x34;
        mem[0x04F2] = 0x12;
        mem[0x04F3] = c.b4f3;
        call(0x80);
        EXPECT_EQ(CPU_AL, c.al);
        EXPECT_EQ(CPU_CX, c.cx);
        EXPECT_EQ(CPU_DX, 0x1234);
    }

    CPU_AL = 0x02;
    CPU_CX = 0xFFC7;  // only the low 6 bits count
    CPU_DX = 0xBEEF;
    call(0x81);
    EXPECT_EQ(mem[0x04F1], 0xEF);
    EXPECT_EQ(mem[0x04F2], 0xBE);
    // AL=2 goes to the top two bits as 80h, and C7h masked to six bits is 07h, together 87h.
    EXPECT_EQ(mem[0x04F3], 0x87);
}

TEST_F(Int1c, OtherFunctionsLeaveEverythingAlone)
{
    const UINT8 before = mem[0x04F3];
    pic.pi[0].imr = 0xFF;
    // The numbers sit just outside the served ranges 00h to 03h and 80h to 81h, plus the far end.
    for (UINT8 ah : {0x04, 0x7F, 0x82, 0xFF}) {
        SCOPED_TRACE(ah);
        CPU_BX = 0x1111;
        call(ah);
        EXPECT_EQ(CPU_BX, 0x1111);
        EXPECT_EQ(mem[0x04F3], before);
        EXPECT_EQ(pic.pi[0].imr, 0xFF);
    }
}

TEST_F(Int1c, RealModeCallWithReplayStubGoesToItsIret)
{
    // with the I/O emulation on the stub after the trap is OUT, trap, IRET;
    // a real-mode call queues nothing and must not run that OUT
    reset([](VQ7CFG &c) { c.biosioemu = 1; });
    // EEh is the OUT opcode, so this confirms the replay stub is installed before the call.
    ASSERT_EQ(mem[BIOS_TRAP_INT1C + 1], 0xEE);
    pic.pi[0].imr = 0xFF;
    CPU_AH = 0x03;
    ASSERT_EQ(inttrap(BIOS_TRAP_INT1C), 1u);
    // The trap is at +0, the OUT at +1, the second trap at +2 and the IRET at +3. Subtracting the
    // segment base FD800h turns that address into an IP.
    EXPECT_EQ(CPU_IP, BIOS_TRAP_INT1C + 3 - 0xFD800);
    EXPECT_EQ(mem[0xFD800 + CPU_IP], 0xCF);
    EXPECT_EQ(biosioemu.count, 0);
    EXPECT_EQ(pic.pi[0].imr, 0xFE);
}

}  // namespace
