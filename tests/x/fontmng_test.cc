// Font manager: sizes, the built-in font in place of a missing TrueType
// font, the glyph cache, character decoding and measuring. Built apart from
// the other front-end tests: the headless host has a font manager of its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "x/fontmng.h"

namespace {

const UINT8 *pixels(FNTDAT f)
{
    return reinterpret_cast<const UINT8 *>(f + 1);
}

class FontManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SDL_Init(0);
        ASSERT_EQ(fontmng_init(), SUCCESS);
    }

    void SetUp() override
    {
        fontmng_setdeffontname("/nonexistent/default.ttf");
    }
};

TEST_F(FontManager, WithoutAFontFileSmallSizesGiveNothing)
{
    EXPECT_EQ(fontmng_create(8, 0, nullptr), nullptr);
    EXPECT_EQ(fontmng_create(3, 0, nullptr), nullptr);
    FNTMNG f = fontmng_create(-16, 0, nullptr);
    ASSERT_NE(f, nullptr);
    fontmng_destroy(f);
    fontmng_destroy(nullptr);
}

TEST_F(FontManager, BuiltInGlyphsFitTheirBox)
{
    FNTMNG f = fontmng_create(16, 0, nullptr);
    ASSERT_NE(f, nullptr);
    FNTDAT a = fontmng_get(f, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 8);
    EXPECT_EQ(a->pitch, 9);
    EXPECT_EQ(a->height, 16);
    // "A" is 6 pixels wide, centred from column 1; capitals span rows 3 to 9
    // of the eleven, which start at box row 3
    int top = 16;
    int bottom = -1;
    int left = 8;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 8; x++) {
            if (pixels(a)[y * 8 + x]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
        }
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(top, 3 + 2);
    EXPECT_EQ(bottom, 3 + 8);
    fontmng_destroy(f);

    f = fontmng_create(16, 2, nullptr);     // proportional
    a = fontmng_get(f, "A");
    EXPECT_EQ(a->width, 6);
    EXPECT_EQ(a->pitch, 7);
    // a character outside 20h-7Fh is drawn as "?"
    FNTDAT k = fontmng_get(f, "\xe3\x81\x82");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->width, 4);
    fontmng_destroy(f);
}

TEST_F(FontManager, StringsThatYieldNoCharacter)
{
    FNTMNG f = fontmng_create(16, 0, nullptr);
    EXPECT_EQ(fontmng_get(f, ""), nullptr);
    EXPECT_EQ(fontmng_get(f, "\xf0\x9f\x98\x80"), nullptr);     // four-byte character
    EXPECT_EQ(fontmng_get(f, "\x80" "A"), nullptr);             // lone continuation byte
    EXPECT_EQ(fontmng_get(f, "\xe3\x81"), nullptr);             // cut character
    EXPECT_EQ(fontmng_get(nullptr, "A"), nullptr);
    fontmng_destroy(f);
}

TEST_F(FontManager, TheCacheKeepsTheMostRecent64)
{
    FNTMNG f = fontmng_create(16, 2, nullptr);
    FNTDAT slot[64];
    for (int i = 0; i < 64; i++) {
        slot[i] = fontmng_get(f, std::string(1, (char)(' ' + i)).c_str());
    }
    // all 64 are held: fetching again renders nothing new
    EXPECT_EQ(fontmng_get(f, " "), slot[0]);
    EXPECT_EQ(fontmng_get(f, "!"), slot[1]);
    // the 65th takes the slot of the least recently used, now '"'
    FNTDAT tilde = fontmng_get(f, "~");
    EXPECT_EQ(tilde, slot[2]);
    EXPECT_EQ(tilde->width, 5);
    // and '"' in turn takes the slot of '#'
    EXPECT_EQ(fontmng_get(f, "\""), slot[3]);
    EXPECT_EQ(fontmng_get(f, " "), slot[0]);
    fontmng_destroy(f);
}

TEST_F(FontManager, Measuring)
{
    FNTMNG f = fontmng_create(16, 2, nullptr);
    POINT_T pt = {-1, -1};
    EXPECT_EQ(fontmng_getsize(f, "", &pt), SUCCESS);
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 16);
    EXPECT_EQ(fontmng_getsize(f, "AI", &pt), SUCCESS);
    EXPECT_EQ(pt.x, 7 + 2);
    EXPECT_EQ(fontmng_getdrawsize(f, "AI", &pt), SUCCESS);
    EXPECT_EQ(pt.x, 7 + 2);
    EXPECT_EQ(fontmng_getsize(nullptr, "A", &pt), FAILURE);
    EXPECT_EQ(fontmng_getsize(f, nullptr, &pt), FAILURE);
    EXPECT_EQ(fontmng_getdrawsize(nullptr, "A", &pt), FAILURE);
    fontmng_destroy(f);
}

TEST_F(FontManager, TrueTypeSizes)
{
    // installed by scripts/install-deps.sh
    const char *ttf = std::getenv("VQ7_TEST_TTF");
    ASSERT_NE(ttf, nullptr);
    FILE *f = std::fopen(ttf, "rb");
    ASSERT_NE(f, nullptr) << ttf << " is missing";
    std::fclose(f);
    fontmng_setdeffontname(ttf);
    struct Case {
        int size;
        UINT type;
        int maxwidth;
    };
    const Case cases[] = {{3, 0, 6}, {8, 0, 8}, {16, 0, 16}, {16, 4, 16}, {200, 4, 128}};
    for (const Case &c : cases) {
        FNTMNG f = fontmng_create(c.size, c.type, nullptr);
        ASSERT_NE(f, nullptr) << c.size;
        FNTDAT g = fontmng_get(f, "\xe6\xbc\xa2");
        ASSERT_NE(g, nullptr);
        EXPECT_GT(g->width, 0);
        EXPECT_LE(g->width, c.maxwidth) << c.size;
        EXPECT_LE(g->height, c.maxwidth) << c.size;
        int ink = 0;
        for (int i = 0; i < g->width * g->height; i++) {
            ink += pixels(g)[i] != 0;
        }
        EXPECT_GT(ink, 0) << c.size;
        fontmng_destroy(f);
    }
}

}  // namespace
