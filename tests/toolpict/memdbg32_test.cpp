// Memory map view: the page classes of the grid, its labels and caption, and
// when a paint happens, against pictures built from the view's rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpucore.h"
#include "generic/cmndraw.h"
#include "generic/memdbg32.h"
#include "pccore.h"

namespace {

constexpr UINT32 md32pal[7] = {0x333333, 0x000000, 0xffaa00, 0xff0000, 0x118811, 0x00ff00, 0xffffff};
constexpr int W = 392, H = 200;

void cnv32(CMNPAL *dst, const RGB32 *src, UINT pals, UINT bpp)
{
    for (UINT i = 0; i < pals; i++) {
        dst[i].pal32 = src[i];
    }
}

int conversions;
void countingcnv(CMNPAL *dst, const RGB32 *src, UINT pals, UINT bpp)
{
    conversions++;
    cnv32(dst, src, pals, bpp);
}

struct Surface {
    std::vector<UINT32> px;
    CMNVRAM vram;
    explicit Surface(int w = W, int h = H) : px(static_cast<size_t>(w) * h, 0xdeadbeef)
    {
        vram = {reinterpret_cast<UINT8 *>(px.data()), w, h, 4, w * 4, 32};
    }
    UINT32 at(int x, int y) const { return px[static_cast<size_t>(y) * vram.width + x] & 0xffffff; }
};

// The expected picture: black, the cells of the page classes, and the texts
// drawn by the mini font.
Surface reference(const std::vector<UINT8> &classes, const char *caption)
{
    Surface s;
    for (auto &p : s.px) {
        p = 0;
    }
    for (int page = 0; page < 4096; page++) {
        const int r = page / 128, c = page % 128;
        for (int y = 6 * r; y < 6 * r + 5; y++) {
            for (int x = 8 + 3 * c; x < 10 + 3 * c; x++) {
                s.px[static_cast<size_t>(y) * W + x] = md32pal[classes[page]];
            }
        }
    }
    CMNPAL white;
    white.pal32.d = 0xffffff;
    const char *labels[16] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 16; i++) {
        cmddraw_text8(&s.vram, 0, 12 * i, labels[i], white);
    }
    cmddraw_text8(&s.vram, 0, H - 8, caption, white);
    return s;
}

void expect_picture(const Surface &got, const Surface &want, const char *what)
{
    int wrong = 0;
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            if (got.at(x, y) != want.at(x, y) && wrong++ < 5) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << got.at(x, y)
                              << ", want " << want.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

class MemoryMap : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pccore_init();
        pccore_reset();
    }
    void SetUp() override
    {
        memdbg32_initialize();
        CPU_STAT_PM = 0;
        CPU_STAT_VM86 = 0;
        CPU_STAT_PAGING = 0;
        saved_extmem = pccore.extmem;
        std::memset(mem + 0x10000, 0, 0x8000);
    }
    void TearDown() override
    {
        CPU_STAT_PM = 0;
        CPU_STAT_VM86 = 0;
        CPU_STAT_PAGING = 0;
        pccore.extmem = saved_extmem;
    }
    static void put32(UINT32 addr, UINT32 v) { std::memcpy(mem + addr, &v, 4); }

    // Classes without paging: the first 1 MB and the top 384 KB, then the
    // extended memory in protected mode.
    static std::vector<UINT8> flat(bool pm, UINT extmem)
    {
        std::vector<UINT8> c(4096, 0);
        for (int p = 0; p < 4096; p++) {
            if (p < 256 || p >= 4000) {
                c[p] = 2;
            }
            if (pm && p >= 256 && static_cast<UINT>(p - 256) < extmem * 256) {
                c[p] = 3;
            }
        }
        return c;
    }

    UINT16 saved_extmem;
};

TEST_F(MemoryMap, SizeAndProcess)
{
    int w = 0, h = 0;
    memdbg32_getsize(&w, &h);
    EXPECT_EQ(w, 392);
    EXPECT_EQ(h, 200);
    memdbg32_getsize(nullptr, nullptr);
    EXPECT_TRUE(memdbg32_process());
}

TEST_F(MemoryMap, RealModeShowsNoExtendedMemory)
{
    pccore.extmem = 4;
    Surface s;
    ASSERT_TRUE(memdbg32_paint(&s.vram, cnv32, TRUE));
    expect_picture(s, reference(flat(false, 4), "Real Mode"), "real mode");
    // nothing can have changed: no paint
    Surface again;
    EXPECT_FALSE(memdbg32_paint(&again.vram, cnv32, FALSE));
    EXPECT_EQ(again.px[0], 0xdeadbeefu);
}

TEST_F(MemoryMap, ProtectedModeExtendedMemory)
{
    const struct {
        UINT16 extmem;
        UINT shown;
    } cases[] = {{1, 1}, {13, 13}, {15, 15}, {16, 15}, {230, 15}};
    for (const auto &c : cases) {
        memdbg32_initialize();
        pccore.extmem = c.extmem;
        CPU_STAT_PM = 1;
        Surface s;
        ASSERT_TRUE(memdbg32_paint(&s.vram, cnv32, FALSE)) << "the mode changed";
        expect_picture(s, reference(flat(true, c.shown), "Protected Mode"), "protected mode");
    }
    pccore.extmem = 0;
    Surface s;
    ASSERT_TRUE(memdbg32_paint(&s.vram, cnv32, TRUE));
    expect_picture(s, reference(flat(true, 0), "Protected Mode"), "no extended memory");
}

TEST_F(MemoryMap, PagingShowsMappedAndAccessedPages)
{
    CPU_STAT_PM = 1;
    CPU_STAT_PAGING = 1;
    CPU_STAT_PDE_BASE = 0x10000;
    std::vector<UINT8> want(4096, 0);

    // no present directory entry: every cell is unmapped, painted each call
    Surface empty;
    ASSERT_TRUE(memdbg32_paint(&empty.vram, cnv32, FALSE));
    expect_picture(empty, reference(want, "Protected Mode"), "nothing mapped");
    Surface again;
    EXPECT_TRUE(memdbg32_paint(&again.vram, cnv32, FALSE));

    // two directory entries name the table at 11000h, one of them accessed;
    // a third, not accessed, names the table at 12000h
    put32(0x10000 + 0 * 4, 0x00011001);
    put32(0x10000 + 1 * 4, 0x00011021);
    put32(0x10000 + 2 * 4, 0x00012001);
    put32(0x10000 + 3 * 4, 0x00013000);        // not present
    put32(0x11000 + 0 * 4, 0x00000021);        // page 0, accessed: 5
    put32(0x11000 + 1 * 4, 0x00001001);        // page 1, not accessed: 4
    put32(0x11000 + 2 * 4, 0x00ffff21);        // page 4095, accessed: 5
    put32(0x11000 + 3 * 4, 0x01000021);        // above 16 MB: skipped
    put32(0x11000 + 4 * 4, 0x00005020);        // not present: skipped
    put32(0x12000 + 0 * 4, 0x00002021);        // accessed entry under a table not accessed: 4
    put32(0x12000 + 1 * 4, 0x00003001);        // 4
    put32(0x12000 + 2 * 4, 0x00000021);        // page 0 again through the other path: stays 5
    put32(0x12000 + 3 * 4, 0x00001021);        // page 1 again, still not accessed through this table: 4
    put32(0x13000 + 0 * 4, 0x00007021);        // under an absent entry: not walked
    want[0] = 5;
    want[1] = 4;
    want[4095] = 5;
    want[2] = 4;
    want[3] = 4;
    Surface s;
    ASSERT_TRUE(memdbg32_paint(&s.vram, cnv32, FALSE));
    expect_picture(s, reference(want, "Protected Mode"), "page tables");

    // the accessed path wins whatever the order: the accessed table walked last
    put32(0x10000 + 0 * 4, 0x00012001);
    put32(0x10000 + 1 * 4, 0x00012001);
    put32(0x10000 + 2 * 4, 0x00011021);
    Surface order;
    ASSERT_TRUE(memdbg32_paint(&order.vram, cnv32, FALSE));
    expect_picture(order, reference(want, "Protected Mode"), "order");

    CPU_STAT_VM86 = 1;
    Surface vm;
    ASSERT_TRUE(memdbg32_paint(&vm.vram, cnv32, FALSE));
    expect_picture(vm, reference(want, "Virtual86"), "virtual-8086");
}

TEST_F(MemoryMap, WhenItPaintsAndConvertsThePalette)
{
    conversions = 0;
    Surface s;
    // redraw without a converter paints nothing
    EXPECT_FALSE(memdbg32_paint(&s.vram, nullptr, TRUE));
    EXPECT_FALSE(memdbg32_paint(nullptr, cnv32, TRUE));
    EXPECT_EQ(s.px[0], 0xdeadbeefu);

    // a mode change without a converter keeps the new mode but paints nothing
    CPU_STAT_PM = 1;
    EXPECT_FALSE(memdbg32_paint(&s.vram, nullptr, FALSE));
    EXPECT_EQ(memdbg32.mode, 1u);
    EXPECT_FALSE(memdbg32_paint(&s.vram, countingcnv, FALSE)) << "paging off: nothing changed";
    CPU_STAT_PAGING = 1;
    CPU_STAT_PDE_BASE = 0x10000;
    EXPECT_TRUE(memdbg32_paint(&s.vram, countingcnv, FALSE));
    EXPECT_EQ(conversions, 1) << "new depth";
    EXPECT_TRUE(memdbg32_paint(&s.vram, countingcnv, FALSE));
    EXPECT_EQ(conversions, 1) << "same depth, palette kept";
    EXPECT_TRUE(memdbg32_paint(&s.vram, countingcnv, TRUE));
    EXPECT_EQ(conversions, 2) << "a redraw converts again";

    // a surface smaller than the view is not painted
    Surface small(200, 100);
    EXPECT_FALSE(memdbg32_paint(&small.vram, cnv32, TRUE));
    EXPECT_EQ(small.px[0], 0xdeadbeefu);
}

}  // namespace
