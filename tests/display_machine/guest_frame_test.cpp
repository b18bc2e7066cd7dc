// Composed frames of small guest programs in a whole machine, compared with
// pictures computed from the display's rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "cpucore.h"
#include "font/font.h"
#include "headless.h"
#include "io/gdc.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/scrnsave.h"

namespace {

class MachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        headless_reset();
        vq7cfg = vq7cfg_default;
        pccore_init();
    }
    void TearDown() override { pccore_term(); }
};

const ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

struct RGB {
    UINT8 r, g, b;
    bool operator==(const RGB &o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream &operator<<(std::ostream &os, const RGB &c) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", c.r, c.g, c.b);
    return os << buf;
}

// Digital colour code: bit 0 blue, bit 1 red, bit 2 green.
RGB digital(int code, UINT8 level = 255) {
    return RGB{(UINT8)((code & 2) ? level : 0), (UINT8)((code & 4) ? level : 0), (UINT8)((code & 1) ? level : 0)};
}

class GuestFrameTest : public ::testing::Test {
protected:
    // Power-on reset, then the guest program at 1000:0000 takes over.
    void boot(const char *name, UINT8 setting = 0, const std::function<void(VQ7CFG &)> &tweak = {}) {
        headless_reset();
        vq7cfg = vq7cfg_default;
        if (tweak) {
            tweak(vq7cfg);
        }
        pccore_reset();
        const std::string path = std::string(VQ7_GUEST_DIR) + "/display/" + name + ".bin";
        FILE *fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr) << path;
        const size_t n = std::fread(mem + 0x10000, 1, 0x10000, fp);
        std::fclose(fp);
        ASSERT_GT(n, 3u);
        mem[0x10002] = setting;
        load_segreg_idx(CPU_CS_INDEX, 0x1000, GP_EXCEPTION);
        CPU_EIP = 0;
    }

    static void frames(int n) {
        for (int i = 0; i < n; i++) {
            pccore_exec(TRUE);
        }
    }

    // Host pixel of picture column x: graphics sit one column right of the
    // text when the surface carries the extend column.
    static RGB host(int hx, int y) {
        int w, h, ya;
        const UINT8 *s = headless_surface(&w, &h, &ya);
        const UINT8 *p = s + (size_t)y * ya + hx * 3;
        return RGB{p[0], p[1], p[2]};
    }
    static RGB graphic(int x, int y) { return host(x + (int)dsync.scrnxextend, y); }
    static RGB text(int x, int y) { return host(x, y); }

    // Compares the picture (640 x lines) with the expected colour of each dot.
    static void expectpicture(int lines, const std::function<RGB(int, int)> &want, bool grph = true) {
        int bad = 0;
        for (int y = 0; y < lines && bad < 5; y++) {
            for (int x = 0; x < 640 && bad < 5; x++) {
                const RGB got = grph ? graphic(x, y) : text(x, y);
                const RGB exp = want(x, y);
                if (!(got == exp)) {
                    ADD_FAILURE() << "dot " << x << "," << y << ": " << got << " expected " << exp;
                    bad++;
                }
            }
        }
    }
};

TEST_F(GuestFrameTest, GrcgFill) {
    boot("grcg_fill");
    frames(3);
    EXPECT_EQ(dsync.scrnymax, 400u);
    expectpicture(400, [](int x, int y) { return digital((y >= 100 && y < 200) ? 5 : 0); });
}

TEST_F(GuestFrameTest, GrcgFillIn200LineModeWithDimmedSkipLines) {
    boot("grcg_fill", 1, [](VQ7CFG &c) {
        c.skipline = 1;
        c.skiplight = 64;
    });
    frames(3);
    expectpicture(400, [](int x, int y) {
        const int above = (y & 1) ? y - 1 : y;
        const bool lit = above >= 100 && above < 200;
        return digital(lit ? 5 : 0, (y & 1) ? 64 : 255);
    });
}

TEST_F(GuestFrameTest, TextAttributesCursorAndUserCharacters) {
    boot("text_attr");
    frames(30);    // past the first blink step, which shows the steady cursor
    const UINT8 *font = mem + FONTMEMORY;
    // colour and pattern of cells 0-7 by the text rules
    struct Cell {
        UINT32 glyph;
        int colour;
        bool reverse, underline, secret;
    };
    const Cell cells[8] = {
        {FONTADR_ANK16 + 'A' * 16, 7, false, false, false},
        {FONTADR_ANK16 + 'B' * 16, 7, false, false, false},
        {FONTADR_ANK16 + 'C' * 16, 2, true, false, false},
        {FONTADR_ANK16 + 'D' * 16, 4, false, true, false},
        {FONTADR_ANK16 + 'E' * 16, 7, false, false, true},
        {FONTADR_ANK16 + ' ' * 16, 7, false, false, false},
        {0x21 * 0x1000 + 0x560, 6, false, false, false},
        {0x21 * 0x1000 + 0xd60, 6, false, false, false},
    };
    expectpicture(32, [&](int x, int y) {
        if (y >= 16 || x >= 64) {
            return digital(0);
        }
        const int c = x / 8;
        const Cell &cell = cells[c];
        bool on = !cell.secret && ((font[cell.glyph + y] >> (7 - (x & 7))) & 1);
        if (cell.reverse) {
            on = !on;
        }
        if (c == 5) {
            on = !on;    // the cursor reverses every line 0-15
        }
        if (y == 15 && ((c == 3 && (x & 7) >= 4) || (c == 4 && (x & 7) < 4))) {
            // underline: from pixel 4 of cell 3 in its colour, into cell 4 in cell 4's colour
            return digital(c == 3 ? 4 : 7);
        }
        return digital(on ? cell.colour : 0);
    }, false);
}

// Dot x of line y of the EGC guest's source block (bits 3-42).
int egcsource(int x, int y) {
    static const UINT8 mask[6] = {0x1f, 0xa5, 0xff, 0x3c, 0xc3, 0xe0};
    if (y < 10 || y >= 20 || x >= 48) {
        return 0;
    }
    return ((mask[x / 8] >> (7 - (x & 7))) & 1) ? 9 : 0;
}

// The EGC guest's picture with the copy's first destination dot at dx.
RGB egcpicture(int x, int y, int dx) {
    // colour 9 of the default analog palette is 00Fh
    const RGB blue{0, 0, 255};
    const RGB none{0, 0, 0};
    if (y >= 50 && y < 60 && x >= dx && x < dx + 40) {
        return egcsource(x - dx + 3, y - 40) ? blue : none;
    }
    return egcsource(x, y) ? blue : none;
}

TEST_F(GuestFrameTest, EgcCopyAscendingWithRightShift) {
    boot("egc_copy", 0);
    frames(3);
    expectpicture(80, [](int x, int y) { return egcpicture(x, y, 21); });
}

TEST_F(GuestFrameTest, EgcCopyDescendingWithLeftShift) {
    boot("egc_copy", 1);
    frames(3);
    expectpicture(80, [](int x, int y) { return egcpicture(x, y, 13); });
}

TEST_F(GuestFrameTest, RasterPaletteSplit) {
    boot("raster_pal", 0, [](VQ7CFG &c) { c.RASTER = 1; });
    frames(6);
    // red above the change, green below it, with one boundary on an even line
    const RGB red{255, 0, 0};
    const RGB green{0, 255, 0};
    int boundary = -1;
    for (int y = 0; y < 400; y++) {
        const RGB c = graphic(100, y);
        ASSERT_TRUE(c == red || c == green) << y << " " << c;
        if (c == green && boundary < 0) {
            boundary = y;
        }
        if (boundary >= 0) {
            ASSERT_EQ(c, green) << "one boundary only, line " << y;
        }
        ASSERT_EQ(graphic(639, y), c) << "a whole line takes one colour";
    }
    EXPECT_GT(boundary, 0);
    EXPECT_LT(boundary, 400);
    EXPECT_EQ(boundary % 2, 0);
}

TEST_F(GuestFrameTest, PegcBankWindow) {
    boot("pegc_bank");
    frames(10);
    // the default 256-colour palette: 8k grey, 8k + i components by bits of i
    auto colour = [](int n) {
        const int k = n >> 3;
        const int i = n & 7;
        if (!i) {
            const UINT8 c = (UINT8)(k ? 8 * k - 4 : 0);
            return RGB{c, c, c};
        }
        const UINT8 c = (UINT8)(8 * k + 7);
        return RGB{(UINT8)((i & 2) ? c : 0), (UINT8)((i & 4) ? c : 0), (UINT8)((i & 1) ? c : 0)};
    };
    expectpicture(400, [&](int x, int y) { return colour(y & 0xff); });
}

TEST_F(GuestFrameTest, ScreenshotOfTheComposedScreen) {
    boot("grcg_fill");
    frames(3);
    const std::string path = std::string(VQ7_BINARY_DIR) + "/guest_frame_shot_" + std::to_string(::getpid()) + ".bmp";
    SCRNSAVE s = scrnsave_create();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(scrnsave_writebmp(s, path.c_str(), 0), 0);
    scrnsave_destroy(s);
    FILE *fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::vector<UINT8> bmp(54 + 640 * 400 * 3 + 1);
    const size_t n = std::fread(bmp.data(), 1, bmp.size(), fp);
    std::fclose(fp);
    std::remove(path.c_str());
    ASSERT_EQ(n, 54u + 640 * 400 * 3);
    auto dot = [&](int x, int y) {
        const UINT8 *p = &bmp[54 + (size_t)(399 - y) * 640 * 3 + x * 3];
        return RGB{p[2], p[1], p[0]};
    };
    EXPECT_EQ(dot(0, 150), digital(5));
    EXPECT_EQ(dot(639, 99), digital(0));
}

}  // namespace
