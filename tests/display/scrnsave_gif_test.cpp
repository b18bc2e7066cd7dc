// Screenshots as GIF: files decoded by a reader written from the GIF87a
// format alone and compared dot by dot with the capture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "vram/scrnsave.h"
#include "vram/scrnsave_data.h"

namespace {

typedef std::vector<UINT8> Bytes;

// What the reader found in the file. left and top start at 1, so a position that was never read
// cannot pass the later check for 0.
struct GIFIMAGE {
    UINT width = 0, height = 0;
    UINT tablebits = 0;          // global table of 2^tablebits entries
    std::vector<UINT32> table;   // 00RRGGBBh
    UINT mincode = 0;
    UINT left = 1, top = 1, iw = 0, ih = 0;
    Bytes dots;                  // one index per dot, row after row
    UINT clears = 0;             // clear codes seen
    UINT longestblock = 0;
    bool trailer = false;
};

// Reads one GIF87a file with a global table and one image; false with a
// reason on the first thing that does not fit the format.
bool decodegif(const Bytes &f, GIFIMAGE &g, std::string &why)
{
    size_t p = 0;
    // Every read of f is preceded by this check against the end of the file; u16 does no check of
    // its own and relies on it.
    auto need = [&](size_t n) { return p + n <= f.size(); };
    auto u16 = [&](size_t at) { return (UINT)(f[at] | (f[at + 1] << 8)); };
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor.
    if (!need(13) || std::string(f.begin(), f.begin() + 6) != "GIF87a") {
        why = "signature";
        return false;
    }
    g.width = u16(6);
    g.height = u16(8);
    const UINT flags = f[10];
    if (!(flags & 0x80)) {
        why = "no global colour table";
        return false;
    }
    g.tablebits = (flags & 7) + 1;
    p = 13;
    // Three bytes an entry: with 8 table bits that is 3 << 8 = 768 bytes.
    if (!need(3u << g.tablebits)) {
        why = "short colour table";
        return false;
    }
    for (UINT i = 0; i < (1u << g.tablebits); i++, p += 3) {
        g.table.push_back(((UINT32)f[p] << 16) | ((UINT32)f[p + 1] << 8) | f[p + 2]);
    }
    // The descriptor takes 10 bytes, and the eleventh is the minimum code size read after it.
    if (!need(11) || f[p] != 0x2c) {
        why = "no image descriptor";
        return false;
    }
    g.left = u16(p + 1);
    g.top = u16(p + 3);
    g.iw = u16(p + 5);
    g.ih = u16(p + 7);
    if (f[p + 9] & 0xc0) {
        why = "local table or interlace";
        return false;
    }
    p += 10;
    g.mincode = f[p++];
    // The format has no code size below 2, so a two-colour picture also uses 2.
    if (g.mincode < 2 || g.mincode > 8) {
        why = "minimum code size";
        return false;
    }
    // the data blocks joined
    Bytes data;
    for (;;) {
        if (!need(1)) {
            why = "blocks run past the end";
            return false;
        }
        const UINT len = f[p++];
        if (len == 0) {
            break;
        }
        if (!need(len)) {
            why = "short block";
            return false;
        }
        g.longestblock = std::max(g.longestblock, len);
        data.insert(data.end(), f.begin() + p, f.begin() + p + len);
        p += len;
    }
    // The trailer has to be the very last byte. A failure is just recorded here, and the caller
    // decides.
    g.trailer = need(1) && f[p] == 0x3b && p + 1 == f.size();

    // LZW: the table as whole strings
    const UINT clear = 1u << g.mincode;
    const UINT end = clear + 1;
    std::vector<Bytes> dict;
    UINT size = 0;
    auto reset = [&]() {
        // The two extra entries stay empty and hold the places of the clear and end codes, so the
        // first string learned gets code end + 1.
        dict.assign(clear + 2, Bytes());
        for (UINT i = 0; i < clear; i++) {
            dict[i] = Bytes(1, (UINT8)i);
        }
        size = g.mincode + 1;
    };
    reset();
    size_t bit = 0;
    bool havelast = false;
    Bytes last;
    for (;;) {
        if (bit + size > data.size() * 8) {
            why = "no end code";
            return false;
        }
        UINT code = 0;
        // Codes are packed from the lowest bit up and may cross byte and block borders, which is
        // why the blocks were joined first.
        for (UINT i = 0; i < size; i++, bit++) {
            code |= (UINT)((data[bit / 8] >> (bit % 8)) & 1) << i;
        }
        if (code == clear) {
            g.clears++;
            reset();
            // The first code after a clear has no predecessor and so adds no string.
            havelast = false;
            continue;
        }
        if (code == end) {
            break;
        }
        Bytes cur;
        if (code < dict.size() && (code < clear || code > end)) {
            cur = dict[code];
        } else if (code == dict.size() && havelast) {
            // The code may name the very string this step is about to add. That string is the
            // previous one followed by its own first dot: after A, the next free code means AA.
            cur = last;
            cur.push_back(last[0]);
        } else {
            why = "code " + std::to_string(code) + " not in the table";
            return false;
        }
        // Codes have at most 12 bits, so at 4096 entries the table stops growing until a clear
        // code arrives.
        if (havelast && dict.size() < 4096) {
            Bytes add = last;
            add.push_back(cur[0]);
            dict.push_back(add);
        }
        // The width grows as soon as the next free code no longer fits: with a minimum size of 2,
        // codes are 3 bits wide until the table holds 8 entries, then 4. This has to come after
        // the new string is added and before the next code is read.
        if (dict.size() == (1u << size) && size < 12) {
            size++;
        }
        g.dots.insert(g.dots.end(), cur.begin(), cur.end());
        last = cur;
        havelast = true;
    }
    return true;
}

Bytes readfile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Gives each test its own file name, removes a leftover before the test and cleans up after it.
// Test name and process number keep parallel runs apart.
class ScrnSaveGif : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = std::string(VQ7_BINARY_DIR) + "/scrnsave_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(::getpid()) + ".gif";
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }

    // A capture of `pals` colours with a palette of distinct colours.
    static std::unique_ptr<SCRNDATA> capture(UINT pals, int width, int height)
    {
        auto sd = std::make_unique<SCRNDATA>();
        sd->pub.width = width;
        sd->pub.height = height;
        sd->pub.pals = pals;
        // The depth follows from the colour count, as the writer gets both: 17 colours no longer
        // fit in 4 bits and are stored as 8-bit.
        sd->pub.type = (pals <= 2) ? SCRNSAVE_1BIT : (pals <= 16) ? SCRNSAVE_4BIT : SCRNSAVE_8BIT;
        for (UINT i = 0; i < VQ7PAL_MAX; i++) {
            // 37 is odd, so red alone already differs for any two of the first 256 entries, and a
            // swapped entry cannot go unnoticed.
            sd->pal[i].p.r = (UINT8)(i * 37 + 1);
            sd->pal[i].p.g = (UINT8)(i * 11 + 2);
            sd->pal[i].p.b = (UINT8)(255 - i);
        }
        return sd;
    }

    std::string path;
};

}  // namespace

// Runs of one colour, stripes and noise in one picture, so that the string
// table fills up and starts again several times.
TEST_F(ScrnSaveGif, DecodesToTheCapture)
{
    struct CASE {
        UINT pals;
        int width, height;
        UINT tablebits;
    };
    // The table is the smallest power of two that holds the colours: 17 need 5 bits, and a single
    // colour still gets 1.
    const CASE cases[] = {
        {2, 640, 400, 1}, {16, 640, 400, 4}, {17, 640, 480, 5}, {256, 640, 400, 8}, {256, 3, 1, 8}, {1, 1, 1, 1},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE("pals " + std::to_string(c.pals) + ", " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        std::unique_ptr<SCRNDATA> sd = capture(c.pals, c.width, c.height);
        UINT32 seed = 12345;
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                UINT v;
                if (y < 100) {
                    v = (x / 64) % c.pals;                      // wide stripes
                } else if (y < 150) {
                    v = 0;                                      // one long run
                } else {
                    // A fixed seed makes each run write the same picture. The value is taken from
                    // bit 16 up because the low bits of such a generator repeat after a few steps.
                    seed = seed * 1103515245u + 12345u;         // noise
                    v = (seed >> 16) % c.pals;
                }
                // Rows in the capture are SURFACE_WIDTH apart whatever the picture's width, while
                // the decoded dots are packed at c.width. The comparison below uses both steps.
                sd->dat[(size_t)y * SURFACE_WIDTH + x] = v;
            }
        }
        ASSERT_EQ(scrnsave_writegif(&sd->pub, path.c_str(), 0), 0);
        GIFIMAGE g;
        std::string why;
        ASSERT_TRUE(decodegif(readfile(path), g, why)) << why;
        EXPECT_EQ(g.width, (UINT)c.width);
        EXPECT_EQ(g.height, (UINT)c.height);
        EXPECT_EQ(g.tablebits, c.tablebits);
        // Runs over the whole table and not just the used colours: with 17 colours, all 32 entries
        // must match the palette.
        for (UINT i = 0; i < g.table.size(); i++) {
            const RGB32 &e = sd->pal[i];
            ASSERT_EQ(g.table[i], ((UINT32)e.p.r << 16) | ((UINT32)e.p.g << 8) | e.p.b) << "entry " << i;
        }
        EXPECT_EQ(g.left, 0u);
        EXPECT_EQ(g.top, 0u);
        EXPECT_EQ(g.iw, (UINT)c.width);
        EXPECT_EQ(g.ih, (UINT)c.height);
        EXPECT_EQ(g.mincode, std::max(c.tablebits, 2u));
        EXPECT_LE(g.longestblock, 255u);
        EXPECT_TRUE(g.trailer);
        ASSERT_EQ(g.dots.size(), (size_t)c.width * c.height);
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                ASSERT_EQ(g.dots[(size_t)y * c.width + x], sd->dat[(size_t)y * SURFACE_WIDTH + x])
                    << "dot " << x << "," << y;
            }
        }
        // One clear code may simply open the data, so more than one shows that the table was
        // restarted on the way. The tiny pictures are too short for that.
        if (c.width * c.height > 100000) {
            EXPECT_GT(g.clears, 1u) << "the table never filled";
        }
    }
}

TEST_F(ScrnSaveGif, RefusalsLeaveNoFile)
{
    std::unique_ptr<SCRNDATA> sd = capture(16, 640, 400);
    EXPECT_EQ(scrnsave_writegif(nullptr, path.c_str(), 0), 1);
    EXPECT_EQ(scrnsave_writegif(&sd->pub, "/nonexistent-dir/x.gif", 0), 1);
    // One colour more than the largest GIF table can hold. The path is valid this time, so the
    // missing file shows that the refusal comes before anything is left on disk.
    sd->pub.pals = 257;
    EXPECT_EQ(scrnsave_writegif(&sd->pub, path.c_str(), 0), 1);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

// The capture of the screen is always 24-bit: it has no GIF.
class ScrnSaveGifScreen : public DisplayTest {};

TEST_F(ScrnSaveGifScreen, ScreenCaptureIsRefused)
{
    const std::string path = std::string(VQ7_BINARY_DIR) + "/scrnsave_screen_" + std::to_string(::getpid()) + ".gif";
    // The capture is owned by the test and handed back with scrnsave_destroy; the refused write
    // does not release it.
    SCRNSAVE s = scrnsave_create();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(scrnsave_gettype(s), (UINT)SCRNSAVE_24BIT);
    EXPECT_EQ(scrnsave_writegif(s, path.c_str(), 0), 1);
    scrnsave_destroy(s);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}
