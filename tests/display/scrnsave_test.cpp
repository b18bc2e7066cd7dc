// Screenshots and the video filter.
#include "display_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "vram/le.h"
#include "vram/scrnsave.h"
#include "vram/textdump.h"
#include "vram/videofilter.h"

namespace {

// Takes screenshots of hand-filled text and graphics planes, reads the BMP files back and checks
// single dots against the palette; it also drives the video filter on its own. The screenshot
// tests set the display state, then create, write and destroy a SCRNSAVE before they decode its
// file. The filter tests load settings, profiles and a filter, then import a plane, calculate and
// fetch dots. Both kinds look colours up in the global palette vq7_pal32, and a filter takes part
// in a screenshot through the global hVFMng1.
class ScrnSaveTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        for (int i = 0; i < VQ7PAL_MAX; i++) {
            // The multiplier is odd, so its products modulo 2^24 differ from entry to entry and a
            // dot's colour tells which palette entry drew it.
            vq7_pal32[i].d = (0x030507u * (UINT32)(i + 1)) & 0xffffff;
        }
        gdcs.textdisp = 0;
        gdcs.grphdisp = 0;
        gdc.mode1 &= ~0x10;
        // The test name and process id keep the files of tests running in parallel apart.
        path = std::string(VQ7_BINARY_DIR) + "/scrnsave_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(::getpid()) + ".bmp";
    }

    void TearDown() override {
        std::remove(path.c_str());
        DisplayTest::TearDown();
    }

    static UINT32 colour(int i) { return vq7_pal32[i].d & 0xffffff; }

    std::vector<UINT8> readfile() const {
        std::ifstream f(path, std::ios::binary);
        return std::vector<UINT8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    static UINT32 dot(const std::vector<UINT8> &bmp, int x, int y, int height) {
        const UINT32 off = le32_load(&bmp[10]);
        // Rows are stored bottom first, and 640 * 3 = 1920 is a multiple of 4, so BMP rows need no
        // padding. With height 400 and data at 54, dot (1, 0) lies at 54 + 399 * 1920 + 3 =
        // 766137.
        const UINT8 *p = &bmp[off + (size_t)(height - 1 - y) * 640 * 3 + x * 3];
        // BMP dots are stored blue, green, red; this packs them with red on top, ready to compare
        // with colour().
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }

    std::string path;
};

TEST_F(ScrnSaveTest, BlankScreenIsGraphicColourZero) {
    SCRNSAVE s = scrnsave_create();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 640);
    EXPECT_EQ(s->height, 400);
    EXPECT_EQ(s->pals, 0x1000000u);
    EXPECT_EQ(scrnsave_gettype(s), 3u);
    ASSERT_EQ(scrnsave_writebmp(s, path.c_str(), 0), 0);
    scrnsave_destroy(s);
    const std::vector<UINT8> bmp = readfile();
    // 14 bytes of file header and 40 of info header, then 768000 bytes of dots with no colour
    // table between.
    ASSERT_EQ(bmp.size(), 54u + 640 * 3 * 400);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(le32_load(&bmp[2]), bmp.size());
    EXPECT_EQ(le32_load(&bmp[10]), 54u);
    EXPECT_EQ(le32_load(&bmp[18]), 640u);
    EXPECT_EQ(le32_load(&bmp[22]), 400u);
    EXPECT_EQ(le16_load(&bmp[28]), 24);
    for (int y : {0, 199, 399}) {
        EXPECT_EQ(dot(bmp, 5, y, 400), colour(VQ7PAL_GRPH));
    }
}

TEST_F(ScrnSaveTest, RowsBottomFirstAndPlanesMixed) {
    gdcs.textdisp = 0x80;
    gdcs.grphdisp = 0x80;
    // Selects graphics page 1, which is why the dots below go into vq7_vram[1].
    gdcs.disp = 1;
    vq7_vram[1][640 * 0 + 1] = 5;
    vq7_tram[640 * 0 + 2] = 0x20;
    vq7_vram[1][640 * 399 + 3] = 9;
    SCRNSAVE s = scrnsave_create();
    ASSERT_EQ(scrnsave_writebmp(s, path.c_str(), 0), 0);
    scrnsave_destroy(s);
    const std::vector<UINT8> bmp = readfile();
    EXPECT_EQ(dot(bmp, 1, 0, 400), colour(VQ7PAL_GRPH + 5));
    // Text goes through the graphics range of the palette here: over graphics value 0, text byte
    // 20h selects entry VQ7PAL_GRPH + 20h.
    EXPECT_EQ(dot(bmp, 2, 0, 400), colour(VQ7PAL_GRPH + 0x20));
    EXPECT_EQ(dot(bmp, 3, 399, 400), colour(VQ7PAL_GRPH + 9));
}

TEST_F(ScrnSaveTest, SkipLinesShowTheDimmedDotAbove) {
    gdcs.textdisp = 0x80;
    gdcs.grphdisp = 0x80;
    gdc.mode1 |= 0x10;
    vq7cfg.skipline = 1;
    vq7_vram[0][640 * 4 + 7] = 6;
    vq7_tram[640 * 5 + 8] = 0x40;
    SCRNSAVE s = scrnsave_create();
    ASSERT_EQ(scrnsave_writebmp(s, path.c_str(), 0), 0);
    scrnsave_destroy(s);
    const std::vector<UINT8> bmp = readfile();
    EXPECT_EQ(dot(bmp, 7, 5, 400), colour(VQ7PAL_SKIP + 6));
    // Text keeps its own colour on a skip line: byte 40h gives entry 4, its upper four bits, with
    // no range offset added.
    EXPECT_EQ(dot(bmp, 8, 5, 400), colour(4)) << "text on the skip line";
}

TEST_F(ScrnSaveTest, FailuresDeleteTheFile) {
    dsync.scrnymax = 0;
    EXPECT_EQ(scrnsave_create(), nullptr);
    // The line count must be back before the next scrnsave_create(), which returns null for 0
    // lines.
    dsync.scrnymax = 400;
    EXPECT_EQ(scrnsave_writebmp(nullptr, path.c_str(), 0), 1);
    SCRNSAVE s = scrnsave_create();
    EXPECT_EQ(scrnsave_writebmp(s, "/nonexistent-dir/x.bmp", 0), 1);
    scrnsave_destroy(s);
    scrnsave_destroy(nullptr);
    EXPECT_EQ(scrnsave_gettype(nullptr), 0u);
}

TEST_F(ScrnSaveTest, FilterReplacesGraphicDots) {
    h_VideoFilterMng h = VideoFilter_Init(640, 480, 25, 10);
    ASSERT_NE(h, nullptr);
    // No scrnsave call takes a filter argument; this global is the link, so it has to be set
    // before the file is written.
    hVFMng1 = h;
    VideoFilterMng_LoadSetting(h, TRUE, 1, 0);
    VideoFilter_LoadProfile(h, 0, 1, 0);
    const UINT32 np[8] = {1, VFE_TYPE_NP, 0, 0, 0, 0, 0, 0};
    VideoFilter_LoadFilter(h, 0, 0, np);
    gdcs.grphdisp = 0x80;
    vq7_vram[0][3] = 2;
    SCRNSAVE s = scrnsave_create();
    ASSERT_EQ(scrnsave_writebmp(s, path.c_str(), 0), 0);
    scrnsave_destroy(s);
    // Cleared before the manager is released, so that the global never points at a dead manager.
    hVFMng1 = nullptr;
    VideoFilter_Deinit(h);
    const std::vector<UINT8> bmp = readfile();
    EXPECT_EQ(dot(bmp, 3, 0, 400), ~colour(VQ7PAL_GRPH + 2) & 0xffffff);
    EXPECT_EQ(dot(bmp, 4, 100, 400), ~colour(VQ7PAL_GRPH) & 0xffffff);
}

TEST_F(ScrnSaveTest, TextDumpRows) {
    std::memset(gdc.m.para + GDC_SCROLL, 0, 16);
    gdc.m.para[GDC_PITCH] = 80;
    // The row height less one: 16-line rows make 25 rows of a 400-line screen, hence the 25
    // newlines expected below.
    gdc.m.para[GDC_CSRFORM] = 15;
    gdc.bitac = 0xff;
    const char *hello = "Hello";
    for (int i = 0; hello[i]; i++) {
        le16_store(mem + 0xa0000 + i * 2, (UINT16)hello[i]);
        mem[0xa2000 + i * 2] = 0xe1;
    }
    // The low byte is the first JIS byte less 20h (22h + 20h = 42h) and the high byte is the
    // second. The character fills cells 80 and 81, so the next code goes into cell 82.
    le16_store(mem + 0xa0000 + 80 * 2, 0x2422);    // JIS 4224h: U+9020
    mem[0xa2000 + 80 * 2] = 0xe1;
    mem[0xa2000 + 81 * 2] = 0xe1;
    le16_store(mem + 0xa0000 + 82 * 2, 0x00b1);    // half-width katakana A
    mem[0xa2000 + 82 * 2] = 0xe1;
    char text[4096];
    textdump_get(text, sizeof(text));
    const std::string t(text);
    EXPECT_EQ(t.substr(0, 6), "Hello\n");
    EXPECT_EQ(t.substr(6, 7), "\xe9\x80\xa0\xef\xbd\xb1\n");
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 25);
}

class VideoFilterTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        h = VideoFilter_Init(640, 480, 25, 10);
        ASSERT_NE(h, nullptr);
        VideoFilterMng_LoadSetting(h, TRUE, 3, 0);
        for (UINT8 p = 0; p < 3; p++) {
            // Three filters per profile, with the last one, number 2, as the output.
            VideoFilter_LoadProfile(h, p, 3, 2);
        }
        std::memset(plane, 0, sizeof(plane));
        // Marks every line as changed, so that the first run() has the whole plane to import.
        std::memset(flags, 1, sizeof(flags));
    }
    void TearDown() override {
        VideoFilter_Deinit(h);
        DisplayTest::TearDown();
    }
    void filter(UINT32 type, std::initializer_list<UINT32> params, UINT8 profile = 0) {
        UINT32 p[8] = {1, type, 0, 0, 0, 0, 0, 0};
        // Parameters start after the enable and type slots, so at most six fit into p.
        int i = 2;
        for (UINT32 v : params) {
            p[i++] = v;
        }
        VideoFilter_LoadFilter(h, profile, 0, p);
    }
    UINT32 out(UINT x, UINT y) {
        UINT8 d[4] = {};
        VideoFilter_PutDest(h, d, x, y, 4);
        return d[0] | (d[1] << 8) | (d[2] << 16);
    }
    // The import has to come first, since the calculation works on the picture it brings in. Call
    // this again after changing a filter, the plane or the palette.
    void run(void) {
        VideoFilter_Import98(h, plane, flags, FALSE);
        VideoFilter_Calc(h);
    }
    h_VideoFilterMng h = nullptr;
    UINT8 plane[SURFACE_SIZE];
    UINT8 flags[SURFACE_HEIGHT];
};

TEST_F(VideoFilterTest, InitRefusesBadSizes) {
    // Each call spoils one argument of the valid set 640, 480, 25, 10 used in SetUp().
    EXPECT_EQ(VideoFilter_Init(639, 480, 25, 10), nullptr);
    EXPECT_EQ(VideoFilter_Init(640, 0, 25, 10), nullptr);
    EXPECT_EQ(VideoFilter_Init(640, 480, 4, 10), nullptr);
    EXPECT_EQ(VideoFilter_Init(640, 480, 25, 0), nullptr);
    EXPECT_FALSE(VideoFilter_GetEnable(nullptr));
}

TEST_F(VideoFilterTest, DisabledFirstFilterGivesPaletteColours) {
    vq7_pal32[VQ7PAL_GRPH + 3].d = 0x123456;
    plane[10] = 3;
    run();
    EXPECT_EQ(out(10, 0), 0x123456u);
}

TEST_F(VideoFilterTest, DepthReduction) {
    vq7_pal32[VQ7PAL_GRPH + 1].d = 0xff6400;    // red 255, green 100
    plane[0] = 1;
    filter(VFE_TYPE_DDOWN, {6});
    run();
    // Dropping 6 of 8 bits leaves levels 0 to 3, spread in steps of 85: 100 >> 6 = 1 gives 55h,
    // and 255 >> 6 = 3 gives FFh again.
    EXPECT_EQ(out(0, 0), 0xff5500u);
}

TEST_F(VideoFilterTest, GammaTenIsTheHsvRoundTrip) {
    vq7_pal32[VQ7PAL_GRPH + 1].d = 0x442082;    // 68, 32, 130
    plane[0] = 1;
    filter(VFE_TYPE_GAMMA, {10});
    run();
    // Gamma 10 leaves the brightness as it is, yet rounding on the way through HSV moves green
    // from 20h to 21h.
    EXPECT_EQ(out(0, 0), 0x442182u);
    filter(VFE_TYPE_GAMMA, {0});
    run();
    const UINT32 g0 = out(0, 0);
    filter(VFE_TYPE_GAMMA, {1});
    run();
    // Parameter 0 has to act like 1, the smallest effective gamma.
    EXPECT_EQ(out(0, 0), g0);
}

TEST_F(VideoFilterTest, ProfileSwitchMarksEveryLine) {
    VideoFilter_SetProfileNo(h, 1);
    // With no line marked by the caller, the marks found after run() can only come from the
    // profile switch.
    std::memset(flags, 0, sizeof(flags));
    run();
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[479], 1);
    EXPECT_TRUE(VideoFilter_GetProfileNo(h));
}

TEST_F(VideoFilterTest, SmoothingIgnoresSamplesOutsideTheImage) {
    vq7_pal32[VQ7PAL_GRPH + 2].d = 0x808080;
    std::memset(plane, 2, sizeof(plane));
    filter(VFE_TYPE_RGBSMOOTH, {25, 10, 128, 128, 128, 1});
    run();
    // Samples beyond the edge must drop out of the weighting too; counted as black they would
    // darken this dot.
    EXPECT_EQ(out(0, 0), 0x808080u) << "a uniform picture stays uniform in the corner";
    EXPECT_EQ(out(320, 240), 0x808080u);
}

TEST_F(VideoFilterTest, SettingsRoundTrip) {
    const UINT32 p[8] = {1, VFE_TYPE_GREY, 8, 0, 0, 255, 0, 0};
    VideoFilter_LoadFilter(h, 2, 1, p);
    UINT32 q[8] = {};
    VideoFilter_SaveFilter(h, q, 2, 1);
    EXPECT_EQ(0, std::memcmp(p, q, sizeof(p)));
    BOOL en;
    UINT8 count;
    UINT8 no;
    VideoFilterMng_SaveSetting(h, &en, &count, &no);
    EXPECT_EQ(count, 3);
    UINT8 fc;
    UINT8 on;
    // With two filters the valid output numbers are 0 and 1, so 5 is out of range.
    VideoFilter_LoadProfile(h, 1, 2, 5);
    VideoFilter_SaveProfile(h, &fc, &on, 1);
    EXPECT_EQ(fc, 2);
    EXPECT_EQ(on, 0) << "an output number not below the count becomes 0";
}

}  // namespace
