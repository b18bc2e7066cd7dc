// DIP-switch pictures: each drawing is compared pixel by pixel with the
// board picture plus the knobs and caps that the settings call for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/bmpdata.h"
#include "generic/dipswbmp.h"
#include "generic/dipswres.h"

namespace {

// The pictures are released with free, so the default delete of unique_ptr would not match their
// allocation.
struct Freer {
    void operator()(UINT8 *p) const { free(p); }
};
using Image = std::unique_ptr<UINT8, Freer>;

UINT32 le32(const UINT8 *p)
{
    // Assembled byte by byte, so p needs no alignment. The top byte is widened before the shift,
    // since 128 << 24 doesn't fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<UINT32>(p[3]) << 24);
}

// A 4-bit bottom-up BMP file as a top-down grid of colour indexes.
struct Picture {
    int width = 0;
    int height = 0;
    // One colour index per pixel, row by row from the top.
    std::vector<UINT8> px;
    std::vector<UINT32> palette;

    // Not range-checked; rect tests its coordinates before it comes here.
    UINT8 &at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
};

// Reads the fixed BMP header positions: pixel data offset at 10, width at 18, height at 22, depth
// at 28, palette at 54. The checks don't abort, because ASSERT macros can't be used in a function
// that returns a value.
Picture decode(const UINT8 *file)
{
    Picture p;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    p.width = static_cast<int>(le32(file + 18));
    // Read as signed, because a negative height marks a top-down file.
    const int h = static_cast<int>(le32(file + 22));
    EXPECT_GT(h, 0) << "stored bottom-up";
    EXPECT_EQ(file[28], 4) << "4 bits per pixel";
    p.height = h;
    const UINT8 *bits = file + le32(file + 10);
    // Rows are padded to four bytes: 235 pixels are 940 bits, which round up to 30 words or 120
    // bytes.
    const int stride = ((p.width * 4 + 31) / 32) * 4;
    p.px.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; y++) {
        // The file's last row is the top of the picture.
        const UINT8 *row = bits + (p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; x++) {
            // The left pixel of each pair is in the high half of the byte.
            p.at(x, y) = (x & 1) ? (row[x / 2] & 15) : (row[x / 2] >> 4);
        }
    }
    for (int i = 0; i < 16; i++) {
        // Palette entries are stored blue, green, red and a reserved byte; the mask drops the last
        // and leaves RRGGBB.
        p.palette.push_back(le32(file + 54 + 4 * i) & 0xffffff);
    }
    return p;
}

// The unpacked file is freed on return; the Picture holds its own copy of the pixels.
Picture board(const UINT8 *packed)
{
    Image base(bmpdata_solvedata(packed));
    EXPECT_NE(base, nullptr);
    return decode(base.get());
}

// Both corners are included. A rectangle that leaves the picture fails the test instead of being
// clipped, so wrong coordinates in the expected drawing are noticed.
void rect(Picture &p, int x0, int y0, int x1, int y1, UINT8 c)
{
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            ASSERT_TRUE(x >= 0 && x < p.width && y >= 0 && y < p.height) << x << "," << y;
            p.at(x, y) = c;
        }
    }
}

// Caps as the settings describe them: lines two pixels thick, colour 0.
void vcap(Picture &p, int cx, int cy)
{
    // Positions count in cells of 9 pixels. The cap spans 10 by 19 pixels, so cell 1,4 covers x 9
    // to 18 and y 36 to 54, and caps in neighbouring cells share a column.
    const int a = 9 * cx, b = 9 * cy;
    for (int r : {b, b + 1, b + 17, b + 18}) {
        rect(p, a, r, a + 8, r, 0);
    }
    for (int c : {a, a + 1, a + 8, a + 9}) {
        rect(p, c, b, c, b + 18, 0);
    }
}

void hcap(Picture &p, int cx, int cy)
{
    // The same outline lying down, 19 by 10 pixels. The rows run the full width, so the columns
    // can stop one pixel early.
    const int a = 9 * cx, b = 9 * cy;
    for (int r : {b, b + 1, b + 8, b + 9}) {
        rect(p, a, r, a + 18, r, 0);
    }
    for (int c : {a, a + 1, a + 17, a + 18}) {
        rect(p, c, b, c, b + 8, 0);
    }
}

// Takes ownership of got and frees it, so callers pass the result of a drawing function directly.
void expect_same(UINT8 *got, const Picture &want, const char *what)
{
    ASSERT_NE(got, nullptr) << what;
    Image hold(got);
    const Picture g = decode(got);
    ASSERT_EQ(g.width, want.width) << what;
    ASSERT_EQ(g.height, want.height) << what;
    int wrong = 0;
    for (int y = 0; y < g.height; y++) {
        for (int x = 0; x < g.width; x++) {
            const UINT8 a = g.px[static_cast<size_t>(y) * g.width + x];
            const UINT8 b = want.px[static_cast<size_t>(y) * want.width + x];
            // Counts every difference but describes only the first five, so a shifted picture
            // doesn't flood the output.
            if (a != b && wrong++ < 5) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << int(a) << ", want " << int(b);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(DipswPictures, BoardPicturesHaveTheirSizesAndColours)
{
    const struct {
        const UINT8 *packed;
        int width, height;
        std::vector<UINT32> colours;
    } boards[] = {
        {bmp9861, 235, 91, {0xffffff, 0x808080, 0xc0c0c0}},
        {bmp26, 172, 37, {0x000000, 0x808080, 0xffffff}},
        {bmp86, 96, 38, {0x000000, 0x800000, 0xff0000, 0xffffff}},
        {bmpspb, 226, 37, {0x000000, 0x808080, 0xffffff}},
        {bmpmpu, 136, 37, {0x000000, 0x008080, 0x00ffff, 0xffffff}},
    };
    for (const auto &b : boards) {
        const Picture p = board(b.packed);
        EXPECT_EQ(p.width, b.width);
        EXPECT_EQ(p.height, b.height);
        for (size_t i = 0; i < 16; i++) {
            // Entries beyond the listed colours must be black.
            EXPECT_EQ(p.palette[i], i < b.colours.size() ? b.colours[i] : 0u) << b.width << " entry " << i;
        }
    }
}

TEST(DipswPictures, Pc9861kSwitchesAndJumpers)
{
    const struct {
        UINT8 s[3];
        UINT8 j[6];
    } cases[] = {
        {{0x00, 0x00, 0x00}, {0, 0, 0, 0, 0, 0}},
        {{0x3f, 0x0f, 0x3f}, {0x3f, 0x3f, 0x03, 0xff, 0x3f, 0x3f}},
        {{0x15, 0x0a, 0x21}, {0x01, 0x20, 0x02, 0x81, 0x12, 0x24}},
        // bits beyond each block stay off the picture
        {{0xff, 0xff, 0xff}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {{0xc0, 0xf0, 0xc0}, {0xc0, 0xc0, 0xfc, 0x00, 0xc0, 0xc0}},
    };
    // Cell column, cell row and number of switches for each block.
    const int sw[3][3] = {{1, 1, 6}, {10, 1, 4}, {17, 1, 6}};
    // The same for the jumper blocks; the third has only two positions and the fourth has eight.
    const int jp[6][3] = {{1, 4, 6}, {9, 4, 6}, {17, 4, 2}, {1, 7, 8}, {11, 7, 6}, {19, 7, 6}};
    for (const auto &c : cases) {
        Picture want = board(bmp9861);
        for (int k = 0; k < 3; k++) {
            for (int i = 0; i < sw[k][2]; i++) {
                const int x = 9 * (sw[k][0] + i);
                // A set bit puts the knob 4 pixels higher: from y 14 rather than 18 in this row of
                // switches.
                const int top = 9 * sw[k][1] + ((c.s[k] >> i) & 1 ? 5 : 9);
                rect(want, x + 1, top, x + 7, top + 2, 0);
            }
        }
        for (int k = 0; k < 6; k++) {
            for (int i = 0; i < jp[k][2]; i++) {
                // A clear bit means an open jumper, which leaves the board picture as it is.
                if ((c.j[k] >> i) & 1) {
                    vcap(want, jp[k][0] + i, jp[k][1]);
                }
            }
        }
        expect_same(dipswbmp_get9861(c.s, c.j), want, "PC-9861K");
    }
    const UINT8 s[3] = {};
    // Either array missing gives no picture.
    EXPECT_EQ(dipswbmp_get9861(nullptr, s), nullptr);
    EXPECT_EQ(dipswbmp_get9861(s, nullptr), nullptr);
}

TEST(DipswPictures, Pc9801_26Jumpers)
{
    // The values exercise each field alone and together, including 07h, where bit 2 competes with
    // the two bits below it.
    for (int cfg : {0x00, 0x01, 0x03, 0x04, 0x07, 0x10, 0x40, 0x80, 0xd2, 0xff}) {
        Picture want = board(bmp26);
        vcap(want, (cfg & 0x10) ? 16 : 15, 1);
        hcap(want, (cfg & 0x80) ? 9 : 10, 1);
        hcap(want, (cfg & 0x40) ? 9 : 10, 2);
        // Bit 2 overrides the low two bits: 3 puts the cap in column 5, but 4 and 7 both put it in
        // column 6.
        vcap(want, (cfg & 0x04) ? 6 : (cfg & 3) + 2, 1);
        expect_same(dipswbmp_getsnd26(static_cast<UINT8>(cfg)), want, "PC-9801-26");
    }
}

TEST(DipswPictures, Pc9801_86Switches)
{
    for (int cfg : {0x00, 0xff, 0x01, 0x80, 0x5a}) {
        Picture want = board(bmp86);
        for (int i = 0; i < 8; i++) {
            // Here a set bit moves the knob down, the reverse of the PC-9861K, and the knob has
            // colour 3.
            const int top = ((cfg >> i) & 1) ? 16 : 9;
            rect(want, 8 * i + 17, top, 8 * i + 22, top + 6, 3);
        }
        expect_same(dipswbmp_getsnd86(static_cast<UINT8>(cfg)), want, "PC-9801-86");
    }
}

TEST(DipswPictures, SpeakBoardJumpers)
{
    const struct {
        UINT8 cfg, vrc;
    } cases[] = {{0x00, 0}, {0xff, 3}, {0x20, 1}, {0x83, 2}, {0x54, 0}, {0x12, 3}};
    for (const auto &c : cases) {
        Picture want = board(bmpspb);
        hcap(want, (c.cfg & 0x80) ? 2 : 3, 1);
        hcap(want, (c.cfg & 0x40) ? 2 : 3, 2);
        vcap(want, (c.cfg & 0x10) ? 11 : 10, 1);
        // The low two bits choose columns 14 to 17, unless bit 2 forces column 18.
        vcap(want, (c.cfg & 0x04) ? 18 : (c.cfg & 3) + 14, 1);
        // The only cap on this board that can be absent; the others move between positions.
        if (c.cfg & 0x20) {
            vcap(want, 7, 1);
        }
        // The two bits of vrc place one cap each, bit 1 in the upper row and bit 0 in the lower.
        hcap(want, (c.vrc & 2) ? 21 : 22, 1);
        hcap(want, (c.vrc & 1) ? 21 : 22, 2);
        expect_same(dipswbmp_getsndspb(c.cfg, c.vrc), want, "Speak board");
    }
}

TEST(DipswPictures, MidiInterfacesReadTheirSwitchBits)
{
    for (int cfg : {0x00, 0xff, 0x80, 0x10, 0x93, 0x62}) {
        Picture mpu = board(bmpmpu);
        Picture smpu = board(bmpmpu);
        for (int i = 0; i < 4; i++) {
            const int x = 19 + 9 * i;
            // The first interface reads its switches from bit 7 downwards, the second from bit 4
            // upwards. With 80h the leftmost knob is up on the first and the rightmost on the
            // second.
            const int top_mpu = ((cfg >> (7 - i)) & 1) ? 14 : 18;
            const int top_smpu = ((cfg >> (4 + i)) & 1) ? 14 : 18;
            rect(mpu, x, top_mpu, x + 6, top_mpu + 2, 2);
            rect(smpu, x, top_smpu, x + 6, top_smpu + 2, 2);
        }
        // Higher values move the cap to the left: 0 is column 12 and 3 is column 9.
        vcap(mpu, 12 - (cfg & 3), 1);
        vcap(smpu, 12 - (cfg & 3), 1);
        expect_same(dipswbmp_getmpu(static_cast<UINT8>(cfg)), mpu, "MPU-PC98");
        expect_same(dipswbmp_getsmpu(static_cast<UINT8>(cfg)), smpu, "S-MPU");
    }
}

TEST(DipswPictures, Pc9801_118HasNoPicture)
{
    // Null is the expected answer both for a filled-in configuration and for all zeros, so a
    // caller has to cope with having no picture.
    EXPECT_EQ(dipswbmp_getsnd118(0x188, 3, 10, 12, 5, 1), nullptr);
    EXPECT_EQ(dipswbmp_getsnd118(0, 0, 0, 0, 0, 0), nullptr);
}

}  // namespace
