// INT 18h: CRT modes, text screen, fonts, palette and graphic drawing, and
// the queued forms for a virtual-8086 guest.
#include <cstring>

#include "bios/bios.h"
#include "bios/bios18.h"
#include "bios/biosioemu.h"
#include "bios_fixture.h"
#include "cpucore.h"
#include "io/crtc.h"
#include "io/gdc.h"

namespace {

// Tests start after the INIT and REINIT traps and call bios0x18 directly; arguments go into the
// CPU registers, results come from registers, mem and device state.
class Int18 : public BiosTest {
protected:
    void SetUp() override
    {
        BiosTest::SetUp();
        biosfunc(BIOS_TRAP_INIT);
        biosfunc(BIOS_TRAP_REINIT);
    }

    static void call(UINT8 ah)
    {
        CPU_AH = ah;
        bios0x18();
    }

    // A graphic parameter block at 3000:0000h.
    static void ucw(UINT16 x1, UINT16 y1, UINT16 x2, UINT16 y2, UINT8 type, UINT8 dotu)
    {
        std::memset(mem + 0x30000, 0, 42);
        mem[0x30000 + 2] = dotu;
        bios_put16(0x30008, x1);
        bios_put16(0x3000A, y1);
        bios_put16(0x30016, x2);
        bios_put16(0x30018, y2);
        mem[0x30020] = 0xFF;  // solid line pattern
        mem[0x30021] = 0xFF;
        mem[0x30028] = type;
        CPU_DS = 0x3000;
        CPU_DS_BASE = 0x30000;
        CPU_BX = 0;
    }

    static void bios_put16(UINT32 a, UINT16 v)
    {
        mem[a] = (UINT8)v;
        mem[a + 1] = (UINT8)(v >> 8);
    }
};

}  // namespace

// Bit 0 of the DIP switch byte picks 8-line or 16-line characters (CL), and bit 7 of the mode byte
// records it. PL is a 5-bit signed start line: 1Eh is -2, and lines -2 to BL 11h (17) make 20, one
// more than raster 13h.
TEST_F(Int18, CrtModeSetsTheWorkAreaAndTheCrtc)
{
    struct CASE {
        UINT8 dipsw0;
        UINT8 mode;
        UINT8 crtmode;
        UINT8 raster;
        UINT8 pl;
        UINT8 bl;
        UINT8 cl;
        UINT8 mode1;  // bits 0, 2, 3, 5 of the mode flip-flops
    };
    const CASE cases[] = {
        {0x01, 0x00, 0x00, 0x07, 0x00, 0x07, 0x08, 0x00}, {0x01, 0x01, 0x01, 0x09, 0x1F, 0x08, 0x08, 0x00},
        {0x00, 0x00, 0x80, 0x0F, 0x00, 0x0F, 0x10, 0x08}, {0x00, 0x01, 0x81, 0x13, 0x1E, 0x11, 0x10, 0x08},
        {0x00, 0x0E, 0x8E, 0x0F, 0x00, 0x0F, 0x10, 0x2D},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.dipsw0 << " " << (int)c.mode);
        pccore.dipsw[0] = c.dipsw0;
        CPU_AL = c.mode;
        call(0x0A);
        EXPECT_EQ(mem[0x053C], c.crtmode);
        EXPECT_EQ(mem[0x053B], c.raster);
        EXPECT_EQ(crtc.reg.pl, c.pl);
        EXPECT_EQ(crtc.reg.bl, c.bl);
        EXPECT_EQ(crtc.reg.cl, c.cl);
        EXPECT_EQ(gdc.mode1 & 0x2D, c.mode1);
        call(0x0B);
        EXPECT_EQ(CPU_AL, c.crtmode);
    }
}

// DL = 41h fills the character cells as the word 0041h, DH = E1h the attributes. The switches
// share the end of the attribute area, so the fill has to stop before A3FE2h.
TEST_F(Int18, ClearTextScreenKeepsTheMemorySwitches)
{
    const UINT8 msw = mem[0xA3FE2];
    CPU_DX = 0xE141;
    call(0x16);
    EXPECT_EQ(rd16(0xA0000), 0x0041);
    EXPECT_EQ(rd16(0xA1FFE), 0x0041);
    EXPECT_EQ(mem[0xA2000], 0xE1);
    EXPECT_EQ(mem[0xA3FDE], 0xE1);
    EXPECT_EQ(mem[0xA3FE2], msw);
}

// The source of codes 2A21h and 3021h is 110000h + low byte * 1000h + (high byte - 20h) * 16:
// 3021h gives 131100h. The size word holds the width in bytes and the height in units of 8 lines,
// so 0202h means 2 * 16 = 32 bytes.
TEST_F(Int18, ReadFontSizes)
{
    struct CASE {
        UINT16 code;
        UINT16 size;
        UINT32 source;  // font area of the first pattern byte
        UINT len;
    };
    const CASE cases[] = {
        {0x0041, 0x0101, 0x192000 + 0x41 * 16, 8},
        {0x2A21, 0x0102, 0x110000 + 0x21000 + 0x0A0, 16},
        {0x8041, 0x0102, 0x190000 + 0x410, 16},
        {0x3021, 0x0202, 0x110000 + 0x21000 + 0x100, 32},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.code);
        for (UINT i = 0; i < 16; i++) {
            mem[c.source + i] = (UINT8)(0x10 + i);
            // The right half lies 800h above the left; single-width codes must not return it.
            mem[c.source + 0x800 + i] = (UINT8)(0x80 + i);
        }
        std::memset(mem + 0x20000, 0, 40);
        CPU_BX = 0x2000;
        CPU_CX = 0x0000;
        CPU_DX = c.code;
        call(0x14);
        EXPECT_EQ(rd16(0x20000), c.size);
        if (c.len == 32) {
            EXPECT_EQ(mem[0x20002], 0x10);  // left and right halves interleaved
            EXPECT_EQ(mem[0x20003], 0x80);
            EXPECT_EQ(mem[0x20021], 0x8F);
        } else {
            EXPECT_EQ(mem[0x20002], 0x10);
            EXPECT_EQ(mem[0x20002 + c.len - 1], 0x10 + c.len - 1);
        }
    }
}

// The pattern follows a two-byte size word, as function 14h returns it; even bytes go to the left
// half and odd ones to the right, so row 15 is made of bytes 30 and 31.
TEST_F(Int18, UserCharacter)
{
    for (UINT i = 0; i < 32; i++) {
        mem[0x20002 + i] = (UINT8)i;
    }
    CPU_BX = 0x2000;
    CPU_CX = 0x0000;
    CPU_DX = 0x7621;
    call(0x1A);
    const UINT32 font = 0x110000 + 0x21000 + 0x560 + 1;
    EXPECT_EQ(mem[font], 0);
    EXPECT_EQ(mem[font + 0x800], 1);
    EXPECT_EQ(mem[font + 15], 30);
    EXPECT_EQ(mem[font + 0x800 + 15], 31);
    // only the user rows 76h and 77h
    CPU_DX = 0x3021;
    // The buffer still begins with 0, so a write to this cell would replace EEh.
    mem[0x110000 + 0x21000 + 0x100 + 1] = 0xEE;
    call(0x1A);
    EXPECT_EQ(mem[0x110000 + 0x21000 + 0x100 + 1], 0xEE);
}

TEST_F(Int18, Palette)
{
    // The high nibble of each byte comes first. degpal[n] keeps entry n in its high nibble and
    // entry n + 4 in its low one: entries 0 = 7 and 4 = 3 give 73h.
    const UINT8 pal[4] = {0x12, 0x34, 0x56, 0x78};
    std::memcpy(mem + 0x30004, pal, 4);
    CPU_DS = 0x3000;
    CPU_BX = 0;
    call(0x43);
    // entries 6 = 1, 7 = 2, 4 = 3, 5 = 4, 2 = 5, 3 = 6, 0 = 7, 1 = 8
    EXPECT_EQ(gdc.degpal[0], 0x73);  // entries 0 and 4
    EXPECT_EQ(gdc.degpal[1], 0x84);  // 1 and 5
    EXPECT_EQ(gdc.degpal[2], 0x51);  // 2 and 6
    EXPECT_EQ(gdc.degpal[3], 0x62);  // 3 and 7
}

TEST_F(Int18, ExtendedModeRefusesBadArguments)
{
    struct CASE {
        UINT8 al;
        UINT8 bh;
    };
    const CASE refused[] = {{0x00, 0x01}, {0x08, 0x43}, {0x08, 0x03}, {0x08, 0x12}};
    for (const CASE &c : refused) {
        SCOPED_TRACE(testing::Message() << (int)c.al << " " << (int)c.bh);
        // Both registers are loaded again on each pass because a refusal overwrites them with 1.
        CPU_AL = c.al;
        CPU_BH = c.bh;
        call(0x30);
        EXPECT_EQ(CPU_AH, 0);
        EXPECT_EQ(CPU_AL, 1);
        EXPECT_EQ(CPU_BH, 1);
    }
    CPU_AL = 0x08;
    CPU_BH = 0x01;
    call(0x30);
    EXPECT_EQ(CPU_AH, 5);
    EXPECT_EQ(CPU_AL, 0);
    call(0x31);
    EXPECT_EQ(CPU_BH, 0x01);  // the mode just set
}

TEST_F(Int18, LineKeepsThePatternOutOfTheVectorTable)
{
    // Neither byte occurs in the line pattern F0h 0Fh, so a pattern stored here would show.
    mem[0x0014] = 0x66;  // INT 05h vector offset
    mem[0x0015] = 0x99;
    ucw(0, 10, 15, 10, 1, 3);
    mem[0x30020] = 0xF0;
    mem[0x30021] = 0x0F;
    CPU_CH = 0x80;
    call(0x47);
    EXPECT_EQ(mem[0x0014], 0x66);
    EXPECT_EQ(mem[0x0015], 0x99);
    EXPECT_EQ(mem[0x054E], 0xF0);
    EXPECT_EQ(mem[0x054F], 0x0F);
    EXPECT_EQ(mem[0x054D] & 3, 3);
}

TEST_F(Int18, DrawingPlanesAndRows)
{
    struct CASE {
        UINT8 ch;
        UINT32 plane;  // VRAM plane of the drawing
        UINT row;
    };
    const CASE cases[] = {{0x80, 0xA8000, 10}, {0x40, 0xA8000, 210}, {0x90, 0xB0000, 10}, {0xA0, 0xB8000, 10}};
    for (const CASE &c : cases) {
        SCOPED_TRACE((int)c.ch);
        // Clears all three planes, A8000h-BFFFFh, so the previous case's line cannot satisfy this
        // one.
        std::memset(mem + 0xA8000, 0, 0x18000);
        ucw(0, 10, 15, 10, 1, 3);
        CPU_CH = c.ch;
        call(0x47);
        // CH = 40h moves the line down 200 rows: 210 * 80 = 41A0h, address AC1A0h. x = 0 to 15
        // fills exactly two bytes.
        EXPECT_EQ(mem[c.plane + c.row * 80], 0xFF);
        EXPECT_EQ(mem[c.plane + c.row * 80 + 1], 0xFF);
        EXPECT_EQ(mem[c.plane + c.row * 80 + 2], 0x00);
    }
}

TEST_F(Int18, QueuedFormsInVirtual8086Mode)
{
    biosioemu.enable = 1;
    biosioemu.count = 0;
    // With the queue enabled and both flags set, port writes are recorded in biosioemu.data
    // instead of being carried out, which is why textdisp must not change.
    CPU_STAT_PM = 1;
    CPU_STAT_VM86 = 1;
    const UINT8 textdisp = gdcs.textdisp;
    call(0x0D);
    EXPECT_EQ(gdcs.textdisp, textdisp);
    ASSERT_EQ(biosioemu.count, 1);
    EXPECT_EQ(biosioemu.data[0].port, 0x62);
    EXPECT_EQ(biosioemu.data[0].data, 0x0Cu);
    // Reset so that the next call's entries start at index 0.
    biosioemu.count = 0;
    call(0x03);
    ASSERT_EQ(biosioemu.count, 3);
    EXPECT_EQ(biosioemu.data[2].data, 0x3Au);  // the first to run
    EXPECT_EQ(biosioemu.data[0].data, 0x16u);
    CPU_STAT_PM = 0;
    CPU_STAT_VM86 = 0;
}
