// EGC: register gating, the bit shifter's copies in every direction and
// shift kind, raster operations, sources and masks.
#include "display_fixture.h"

#include <random>

#include "mem/memegc.h"
#include "vram/le.h"

namespace {

class EgcTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        out(0x6a, 0x07);
        out(0x6a, 0x05);    // EGC mode
        out(0x7c, 0x80);    // GRCG on: the EGC row of the access table
        out(0x6a, 0x01);    // fourth plane
    }

    static void reg(UINT port, UINT16 v) { egc_w16(port, v); }

    static int bit(UINT32 plane, int y, int x) {
        return (mem[plane + (UINT)y * 80 + (UINT)x / 8] >> (7 - (x & 7))) & 1;
    }

    // Copies len bits of row sy from bit sx to row dy at bit dx, as a guest
    // does: one read and one write per byte, with a first extra read when
    // the source offset is the larger one. Byte accesses use the byte lane
    // of their address, so reads and writes pair at addresses of one parity.
    static void copy(int sy, int sx, int dy, int dx, int len, bool desc) {
        int soff;
        int doff;
        int sbyte;
        int dbyte;
        if (!desc) {
            soff = sx & 7;
            doff = dx & 7;
            sbyte = sx / 8;
            dbyte = dx / 8;
        } else {
            const int se = sx + len - 1;
            const int de = dx + len - 1;
            soff = 7 - (se & 7);
            doff = 7 - (de & 7);
            sbyte = se / 8;
            dbyte = de / 8;
        }
        reg(0x4ac, (UINT16)(soff | (doff << 4) | (desc ? 0x1000 : 0)));
        reg(0x4ae, (UINT16)(len - 1));
        const int step = desc ? -1 : 1;
        const int dbytes = (doff + len + 7) / 8;
        const int first = sbyte + ((soff > doff) ? step : 0);
        EXPECT_EQ(first & 1, dbyte & 1) << "a case whose reads and writes fall in different lanes";
        int s = sbyte;
        if (soff > doff) {
            rd8(0xa8000 + (UINT)sy * 80 + (UINT)s);
            s += step;
        }
        for (int i = 0; i < dbytes; i++, s += step) {
            rd8(0xa8000 + (UINT)sy * 80 + (UINT)s);
            wr8(0xa8000 + (UINT)dy * 80 + (UINT)(dbyte + i * step), 0);
        }
    }
};

TEST_F(EgcTest, PortsNeedEgcMode) {
    out(0x6a, 0x04);
    out(0x4a6, 0x05);
    EXPECT_EQ(egc.fg, 0);
    out(0x6a, 0x05);
    out(0x4a6, 0x05);
    EXPECT_EQ(egc.fg, 5);
    EXPECT_EQ(egc.fgc.w[0], 0xffff);
    EXPECT_EQ(egc.fgc.w[1], 0x0000);
    EXPECT_EQ(egc.fgc.w[2], 0xffff);
    out(0x4a7, 0x0f);
    EXPECT_EQ(egc.fg, 0x0f05);
    EXPECT_EQ(egc.fgc.w[3], 0x0000) << "a high-byte write does not expand";
    reg(0x4a2, 0x2000);
    reg(0x4a8, 0x1234);
    EXPECT_EQ(egc.mask.w, 0xffff) << "mask writes ignored while fgbg selects a colour";
    iocore_out16(0x4a8, 0xffff);
}

TEST_F(EgcTest, ResetState) {
    egc_reset(&vq7cfg);
    EXPECT_EQ(egc.access, 0xfff0);
    EXPECT_EQ(egc.fgbg, 0x00ff);
    EXPECT_EQ(egc.mask.w, 0xffff);
    EXPECT_EQ(egc.leng, 0x000f);
    EXPECT_EQ(egc.remain, 16u);
    EXPECT_EQ(egc.srcmask.w, 0xffff);
}

TEST_F(EgcTest, OneBitWriteOfProcessorData) {
    reg(0x4a0, 0xfff0);
    reg(0x4a2, 0x0000);
    reg(0x4a4, 0x0cf0);
    reg(0x4a8, 0xffff);
    reg(0x4ac, 0x0000);
    reg(0x4ae, 0x0000);
    wr8(0xa8000, 0xff);
    EXPECT_EQ(mem[VRAM_B], 0x80);
    EXPECT_EQ(mem[VRAM_E], 0x80);
    EXPECT_EQ(egc.remain, 1u) << "the shifter restarted";
    wr8(0xa8001, 0xff);
    EXPECT_EQ(mem[VRAM_B + 1], 0x80);
}

TEST_F(EgcTest, CopiesEveryShiftKind) {
    struct Case {
        int sx, dx, len;
        bool desc;
    };
    const Case cases[] = {
        {0, 16, 32, false},   {8, 24, 13, false},  // no shift
        {2, 21, 29, false},   {1, 7, 40, false},   // ascending right (s < d)
        {13, 3, 27, false},   {7, 8, 64, false},   // ascending left (s > d)
        {0, 16, 32, true},    {11, 43, 13, true},  // descending, no shift
        {3, 50, 30, true},    {20, 17, 41, true},  // descending either way
        {6, 29, 5, false},    {30, 10, 3, true},   // short strings inside one byte
    };
    std::mt19937 rng(7);
    reg(0x4a0, 0xfff0);
    reg(0x4a2, 0x0000);
    reg(0x4a4, 0x08f0);    // raster operation F0h on data read from VRAM
    reg(0x4a8, 0xffff);
    for (const Case &c : cases) {
        for (UINT i = 0; i < 80; i++) {
            mem[VRAM_B + i] = (UINT8)rng();
            mem[VRAM_R + i] = (UINT8)rng();
            mem[VRAM_B + 800 + i] = (UINT8)rng();
            mem[VRAM_R + 800 + i] = (UINT8)rng();
        }
        UINT8 before[2][80];
        std::memcpy(before[0], mem + VRAM_B + 800, 80);
        std::memcpy(before[1], mem + VRAM_R + 800, 80);
        copy(0, c.sx, 10, c.dx, c.len, c.desc);
        for (int x = 0; x < 640; x++) {
            const bool inside = x >= c.dx && x < c.dx + c.len;
            for (int p = 0; p < 2; p++) {
                const UINT32 plane = p ? VRAM_R : VRAM_B;
                const int want = inside ? bit(plane, 0, c.sx + (x - c.dx)) : (before[p][x / 8] >> (7 - (x & 7))) & 1;
                ASSERT_EQ(bit(plane, 10, x), want) << "sx " << c.sx << " dx " << c.dx << " len " << c.len
                                                   << (c.desc ? " desc" : " asc") << " x " << x << " plane " << p;
            }
        }
    }
}

TEST_F(EgcTest, WordCopyAscending) {
    reg(0x4a0, 0xfff0);
    reg(0x4a2, 0x0000);
    reg(0x4a4, 0x08f0);
    reg(0x4a8, 0xffff);
    for (UINT i = 0; i < 8; i++) {
        mem[VRAM_G + i] = (UINT8)(0x11 * (i + 1));
    }
    reg(0x4ac, 0x0040);    // source offset 0, destination offset 4
    reg(0x4ae, 31);
    for (int i = 0; i < 3; i++) {
        rd16(0xb8000 + i * 2);
        wr16(0xb8000 + 160 + i * 2, 0);
    }
    // 32 bits moved right by 4
    EXPECT_EQ(mem[VRAM_G + 160], 0x01);
    EXPECT_EQ(mem[VRAM_G + 161], 0x12);
    EXPECT_EQ(mem[VRAM_G + 162], 0x23);
    EXPECT_EQ(mem[VRAM_G + 163], 0x34);
    EXPECT_EQ(mem[VRAM_G + 164], 0x40);
}

TEST_F(EgcTest, RasterOperations) {
    // With S = F0h (processor data), D = CCh (the planes) and P = AAh (the
    // pattern register) every code writes itself: F0h copies S, CCh keeps D,
    // AAh is P, 3Ch is S xor D, and so on.
    for (int code = 0; code < 256; code++) {
        reg(0x4a0, 0xfff0);
        reg(0x4a2, 0x0000);
        reg(0x4a4, (UINT16)(0x0c00 | code));
        reg(0x4a8, 0xffff);
        reg(0x4ac, 0);
        reg(0x4ae, 7);
        for (int p = 0; p < 4; p++) {
            egc.patreg._b[p][0] = 0xaa;
        }
        mem[VRAM_B + 0x40] = mem[VRAM_R + 0x40] = mem[VRAM_G + 0x40] = mem[VRAM_E + 0x40] = 0xcc;
        wr8(0xa8040, 0xf0);
        ASSERT_EQ(mem[VRAM_B + 0x40], code) << std::hex << code;
        ASSERT_EQ(mem[VRAM_E + 0x40], code) << std::hex << code;
    }
}

TEST_F(EgcTest, ColourSourcesAndPlaneEnable) {
    reg(0x4a6, 0x0005);    // fg: planes 0 and 2
    reg(0x4aa, 0x000a);    // bg: planes 1 and 3
    reg(0x4a0, 0xfff4);    // plane 2 write-protected
    reg(0x4a4, 0x0800 | 0xaa);
    reg(0x4a8, 0xffff);
    reg(0x4a2, 0x6000);    // mixed: planes 0-1 from fg, 2-3 from bg
    reg(0x4ae, 0x0fff);
    wr16(0xa8100, 0);
    EXPECT_EQ(le16_load(mem + VRAM_B + 0x100), 0xffff) << "plane 0 from fg";
    EXPECT_EQ(le16_load(mem + VRAM_R + 0x100), 0x0000) << "plane 1 from fg";
    EXPECT_EQ(le16_load(mem + VRAM_G + 0x100), 0x0000) << "plane 2 protected";
    EXPECT_EQ(le16_load(mem + VRAM_E + 0x100), 0xffff) << "plane 3 from bg";

    reg(0x4a2, 0x2000);    // background colour as the written data
    reg(0x4a4, 0x1000);
    reg(0x4a0, 0xfff0);
    wr8(0xa8200, 0x00);
    EXPECT_EQ(mem[VRAM_B + 0x200], 0x00);
    EXPECT_EQ(mem[VRAM_R + 0x200], 0xff);
}

TEST_F(EgcTest, ProcessorDataModeMasks) {
    reg(0x4a0, 0xfff0);
    reg(0x4a2, 0x0000);
    reg(0x4a4, 0x0000);    // processor data
    reg(0x4a8, 0x0ff0);
    reg(0x4ac, 0x0000);
    reg(0x4ae, 3);         // a 4-bit string: srcmask covers only the first nibble
    wr8(0xa8300, 0xff);
    EXPECT_EQ(mem[VRAM_B + 0x300], 0xf0) << "byte writes ignore srcmask (mask low byte F0h)";
    wr16(0xa8302, 0xffff);
    EXPECT_EQ(le16_load(mem + VRAM_B + 0x302), 0x00f0) << "word writes feed the shifter and are masked by it";
}

TEST_F(EgcTest, OddWordOrderFollowsTheDirection) {
    reg(0x4a0, 0xfff0);
    reg(0x4a4, 0x2000);    // reads return the plain byte
    mem[VRAM_B + 0x11] = 0x11;
    mem[VRAM_B + 0x12] = 0x22;
    EXPECT_EQ(rd16(0xa8011), 0x2211);
    reg(0x4a4, 0x0cf0);
    reg(0x4ac, 0x1000);    // descending
    reg(0x4ae, 7);
    wr16(0xa8021, 0xff00);
    EXPECT_EQ(mem[VRAM_B + 0x22], 0xff) << "the higher byte is written first and takes the whole string";
    EXPECT_EQ(mem[VRAM_B + 0x21], 0x00);
}

TEST_F(EgcTest, CorruptShifterOffsetsStayInsideTheRecord) {
    egc.inptr = 0x7ffffff0;
    egc.outptr = 0xfffffff0;
    reg(0x4a4, 0x08f0);
    egc.inptr = 0x7ffffff0;
    egc.outptr = 0xfffffff0;
    egc.stack = 8;
    rd8(0xa8000);
    wr8(0xa8000, 0);
    SUCCEED();
}

}  // namespace
