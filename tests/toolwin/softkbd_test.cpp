// The software keyboard: the picture, the hit test that presses keys of the
// emulated keyboard, and the lock lamps.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "generic/softkbd.h"
#include "io/keyboard.h"
#include "keystat.h"
#include "pccore.h"
#include "surface.h"
#include "tests/common/keysent.h"
#include "tests/common/testtmp.h"

namespace {

class SoftKbd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration and the key state are shared by the whole program, so each test starts
        // from defaults. The path then points into the test's own directory.
        vq7cfg = vq7cfg_default;
        std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s/", tmp.dir().c_str());
        keystat_initialize();
        keyboard_reset(&vq7cfg);
        softkbd_initialize();
        // Reading the sent codes also empties the list, so whatever the reset sent does not show
        // up in the first check.
        keysent();
    }

    void TearDown() override
    {
        // Releases a key a failed test may have left pressed, before the keyboard is taken down.
        softkbd_up();
        softkbd_deinitialize();
    }

    TestTmpDir tmp;
    typedef std::vector<UINT8> B;
};

void cnv32(CMNPAL *dst, const RGB32 *src, UINT pals, UINT bpp)
{
    // Fills entries only for 32 bits; at another depth the caller's palette is left as it was.
    for (UINT i = 0; i < pals && bpp == 32; i++) {
        dst[i].pal32 = src[i];
    }
}

TEST_F(SoftKbd, PictureSizeAndColours)
{
    int w = 0, h = 0;
    ASSERT_EQ(softkbd_getsize(&w, &h), (UINT)SUCCESS);
    EXPECT_EQ(w, 308);
    EXPECT_EQ(h, 94);
    // 308 pixels of 4 bits take 154 bytes, rounded up to a multiple of four: 156. The sign is
    // negative because the rows run upwards in memory.
    EXPECT_EQ(softkbd.bmp.align, -156) << "4 bits, bottom-up rows";
    const UINT32 pal[10] = {0x303030, 0x525252, 0x7b7b7b, 0x949494, 0xa5adad,
                            0xb5b5b5, 0xe7e7e7, 0xffffff, 0x303030, 0x118811};
    ASSERT_EQ(softkbd.bmp.pals, 10u);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(softkbd.bmp.paltbl[i].d, (i < 10) ? pal[i] : 0u) << i;
    }
    // the picture uses only the colours it lists
    Surface s(308, 94, 32, 0xee);
    ASSERT_TRUE(softkbd_paint(&s.vram, cnv32, TRUE));
    for (int y = 0; y < 94; y++) {
        for (int x = 0; x < 308; x++) {
            // The surface starts as eeeeeeeeh, which is not in the list, so a pixel left unpainted
            // fails as well.
            const UINT32 p = s.pixel(x, y);
            EXPECT_TRUE(std::find(pal, pal + 10, p) != pal + 10) << x << "," << y;
        }
    }
}

TEST_F(SoftKbd, PressesSendTheKeyUnderThePointer)
{
    struct Case {
        int x, y;
        int code;       // -1: nothing
    };
    const Case cases[] = {
        // function keys and their gaps
        {10, 10, 0x60}, {16, 10, -1}, {25, 10, 0x61}, {35, 10, -1}, {50, 10, 0x62},
        {124, 10, 0x66}, {127, 10, -1}, {140, 10, 0x67}, {214, 10, 0x6b}, {217, 10, -1},
        {230, 10, 0x52}, {304, 10, 0x56}, {305, 10, -1}, {1, 10, -1},
        // main block
        {3, 25, 0x00}, {18, 25, 0x00}, {19, 25, 0x01}, {200, 25, 0x0d}, {210, 25, 0x0e},
        {10, 40, 0x0f}, {26, 40, 0x10}, {200, 40, 0x1c},
        {10, 55, 0x74}, {20, 55, 0xf1}, {30, 55, 0x1d}, {200, 55, 0x1c},
        {10, 70, 0x70}, {36, 70, 0x29}, {190, 70, 0x7d},
        {10, 85, -1}, {20, 85, 0xf2}, {35, 85, 0x77}, {50, 85, 0x73}, {60, 85, 0x51},
        {100, 85, 0x34}, {170, 85, 0x35}, {195, 85, 0x78}, {210, 85, 0x79},
        // cursor block and numeric pad
        {220, 25, 0x38}, {240, 25, 0x39}, {240, 55, 0x3a}, {225, 70, 0x3b}, {240, 70, 0x3c},
        {248, 40, -1}, {250, 25, 0x3e}, {300, 40, 0x45}, {300, 85, 0x1c}, {307, 85, -1},
        // outside the keys
        {1, 30, -1}, {100, 3, -1}, {100, 93, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        softkbd_down(c.x, c.y);
        // ffh stands for no key, both in a gap and outside the keyboard.
        EXPECT_EQ(softkbd.key, (c.code < 0) ? 0xff : c.code);
        softkbd_up();
        if (c.code < 0) {
            EXPECT_EQ(keysent(), B{});
        } else if (c.code == 0xf1 || c.code == 0xf2) {
            // a lock key (71h, 72h) toggles: pressed now, released by the next press
            EXPECT_EQ(keysent(), B{(UINT8)(c.code & 0x7f)});
            // The second press sends the release code, 71h | 80h = f1h, and leaves the lock off
            // again for the cases that follow.
            softkbd_down(c.x, c.y);
            softkbd_up();
            EXPECT_EQ(keysent(), B{(UINT8)c.code});
        } else if (c.code < 0x70) {
            // An ordinary key sends its code on the press and the code with bit 7 set on the
            // release, for example 10h and 90h.
            EXPECT_EQ(keysent(), (B{(UINT8)c.code, (UINT8)(c.code | 0x80)}));
        } else {
            // The codes are not compared, but they must be taken out or the next case would find
            // them.
            keysent();     // the key-state module maps these keys its own way
        }
    }
}

TEST_F(SoftKbd, SecondPressReleasesTheFirst)
{
    softkbd_down(26, 40);   // Q
    softkbd_down(30, 55);   // A
    // A press while another key is down first releases that one, so no key stays stuck: 90h comes
    // before 1dh.
    EXPECT_EQ(keysent(), (B{0x10, 0x90, 0x1d}));
    softkbd_up();
    EXPECT_EQ(keysent(), (B{0x9d}));
    // With no key held, a further release sends nothing.
    softkbd_up();
    EXPECT_EQ(keysent(), B{});
}

TEST_F(SoftKbd, LampCommandRedrawsOnlyTheLamps)
{
    Surface s(308, 94, 32, 0xee);
    ASSERT_TRUE(softkbd_paint(&s.vram, cnv32, TRUE));
    EXPECT_EQ(s.pixel(6, 0), 0x303030u);
    EXPECT_EQ(s.pixel(15, 5), 0x303030u);
    // The full paint has already drawn the lamps, so no redraw is pending.
    EXPECT_EQ(softkbd_process(), 0);
    Surface blank(308, 94, 32, 0xee);
    blank.mem = s.mem;
    // A fill no lamp uses makes every pixel written by the partial paint visible.
    std::fill(blank.mem.begin(), blank.mem.end(), 0xee);
    // caps lock on: the keyboard reports the lamps
    keystat_senddata(0x71);
    // Bit 0 asks for a redraw after a lamp command arrived from the keyboard.
    EXPECT_NE(softkbd_process() & 1, 0);
    ASSERT_TRUE(softkbd_paint(&blank.vram, cnv32, FALSE));
    for (int y = 0; y < 94; y++) {
        for (int x = 0; x < 308; x++) {
            const bool caps = x >= 6 && x < 8 && y < 6;
            const bool kana = x >= 15 && x < 17 && y < 6;
            // Each lamp is 2 by 6 pixels. The kana lamp is drawn too, in its unlit colour;
            // everything else must keep the fill.
            const UINT32 want = caps ? 0x118811 : kana ? 0x303030 : 0xeeeeeeee;
            EXPECT_EQ(blank.pixel(x, y), want) << x << "," << y;
        }
    }
    // The change is reported once, and after the paint there is nothing left to draw.
    EXPECT_EQ(softkbd_process(), 0);
    EXPECT_FALSE(softkbd_paint(&blank.vram, cnv32, FALSE));
}

}  // namespace
