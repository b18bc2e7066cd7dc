// The guest stub at F9900h: header, trap points and the glyph block.
#include <gtest/gtest.h>

#include <cstring>

#include "bios/bios.h"
#include "cpucore.h"
#include "lio/lio.h"
#include "lio_fixture.h"

// The tests check the guest stub after a reset, first as a whole against liostub_data, then piece
// by piece from guest memory: the vector table, the trap entries, the shared wait at 94h and the
// glyph rows. They only read the installed bytes, except the last test, which calls services
// through the fixture.
extern "C" const UINT8 liostub_data[];
extern "C" const UINT32 liostub_size;

namespace {

constexpr UINT32 STUB = 0xF9900;

UINT16 rd16(UINT32 a)
{
    return (UINT16)(mem[a] | (mem[a + 1] << 8));
}

}  // namespace

using LioStub = LioTest;

TEST_F(LioStub, InstalledUnchangedAtItsSegment)
{
    ASSERT_EQ(liostub_size, 1219u);
    EXPECT_EQ(std::memcmp(mem + STUB, liostub_data, liostub_size), 0);
    EXPECT_EQ((UINT32)LIO_SEGMENT << 4, STUB);
}

TEST_F(LioStub, HeaderListsTheEntryPoints)
{
    struct Entry {
        UINT16 vect;
        UINT16 off;
    };
    const Entry expect[17] = {
        {0xA0, 0x50}, {0xA1, 0x54}, {0xA2, 0x58}, {0xA3, 0x5C}, {0xA4, 0x60}, {0xA5, 0x64},
        {0xA6, 0x68}, {0xA7, 0x6C}, {0xA8, 0x70}, {0xA9, 0x74}, {0xAA, 0x78}, {0xAB, 0x7C},
        {0xAC, 0x80}, {0xAD, 0x4C0}, {0xAE, 0x88}, {0xAF, 0x8C}, {0xCE, 0x90}};
    EXPECT_EQ(rd16(STUB), 17);
    for (int i = 0; i < 17; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rd16(STUB + 2 + i * 4), expect[i].vect);
        EXPECT_EQ(rd16(STUB + 4 + i * 4), expect[i].off);
    }
}

TEST_F(LioStub, EntriesTrapThenJoinTheBusyWait)
{
    for (UINT n = 0; n < 17; n++) {
        SCOPED_TRACE(n);
        const UINT32 e = STUB + 0x50 + n * 4;
        EXPECT_EQ(mem[e], 0x90);      // trap
        EXPECT_EQ(mem[e + 1], 0xFB);  // STI
        ASSERT_EQ(mem[e + 2], 0xEB);  // JMP short
        // The displacement counts from the end of the four-byte entry: entry 0 ends at 54h and
        // needs 40h to reach 94h, while entry 16 ends at 94h and needs 0.
        EXPECT_EQ(0x54 + n * 4 + (SINT8)mem[e + 3], 0x94u);
    }
    EXPECT_EQ(mem[STUB + 0x94], 0x90);
    EXPECT_EQ(mem[STUB + 0x95], 0xCF);
    EXPECT_EQ(STUB + 0x94, (UINT32)BIOS_TRAP_GDCSLAVE);
    // INT ADh: near jump to service 13's entry
    ASSERT_EQ(mem[STUB + 0x4C0], 0xE9);
    // The sum is cut to 16 bits because the jump goes backwards: 4C3h plus FBC1h wraps to 84h,
    // which is 50h + 13 x 4.
    EXPECT_EQ((UINT16)(0x4C3 + rd16(STUB + 0x4C1)), 0x84);
}

TEST_F(LioStub, GlyphsForTheBarAndTheBlocks)
{
    // 7Ch is a vertical stroke; 87h (the 8/8 lower block) is solid
    const UINT8 *bar = mem + STUB + LIO_FONT;
    int rows = 0;
    for (int y = 0; y < 16; y++) {
        rows += bar[y] != 0;
    }
    EXPECT_GT(rows, 8);
    const UINT8 *full = mem + STUB + LIO_FONT + 0x20 + 7 * 16;
    for (int y = 0; y < 16; y++) {
        EXPECT_EQ(full[y], 0xFF) << y;
    }
}

TEST_F(LioStub, OtherServicesDoNothing)
{
    const auto before = work();
    for (UINT n : {9u, 10u, 14u, 16u}) {
        SCOPED_TRACE(n);
        // AH enters as 55h, so a result of 0 shows that the service wrote it.
        EXPECT_EQ(call(n, {}, 0x55), 0);
        EXPECT_EQ(work(), before);
    }
    for (int x = 0; x < 640; x++) {
        ASSERT_EQ(color(x, 0), 0);
    }
}
