// "font.tmp" drawn from IPA Gothic: the characters stand on one baseline,
// descenders go below it, marks sit where typography puts them.
#include <cstdlib>

#include "font/makepc98bmp.h"
#include "tests/font/fonthost.h"

namespace {

using namespace fonthost;

class FontGeneration : public HostFont {
protected:
    void SetUp() override
    {
        HostFont::SetUp();
        fontmng_setdeffontname(IPAGOTHIC);
        ASSERT_TRUE(makepc98bmp((dir / "font.tmp").c_str()));
        bmp = readfile(dir / "font.tmp");
        ASSERT_EQ(bmp.size(), 62u + 524288u);
    }
    std::vector<UINT8> bmp;
};

TEST_F(FontGeneration, HalfWidthLettersShareOneBaseline)
{
    const Cell H = ank(bmp, 'H');
    const Cell x = ank(bmp, 'x');
    const int base = H.bottom();
    const int xtop = x.top();
    ASSERT_GT(base, 8) << H.picture(8);
    EXPECT_GT(xtop, H.top() + 1) << x.picture(8) << H.picture(8);
    const int mid = (xtop + base) / 2;

    struct Case {
        UINT code;
        int top;        // -1: anywhere above the x-height
        int bottom;     // the row the ink ends on
        int slack;      // rows the bottom may lie lower (a dot's rounding)
    };
    const Case cases[] = {
        {'a', xtop, base, 0},
        {'d', -1, base, 0},
        {'x', xtop, base, 0},
        {'H', -1, base, 0},
        {'R', -1, base, 0},
        {'s', xtop, base, 0},
        {0xb1, -1, base, 1},    // half-width katakana a
        {0xdd, -1, base, 1},    // half-width katakana n
    };
    for (const Case &c : cases) {
        const Cell g = ank(bmp, c.code);
        SCOPED_TRACE(testing::Message() << "code " << std::hex << c.code << "\n" << g.picture(8));
        EXPECT_GE(g.bottom(), c.bottom);
        EXPECT_LE(g.bottom(), c.bottom + c.slack);
        if (c.top >= 0) {
            EXPECT_EQ(g.top(), c.top);
        } else {
            EXPECT_LT(g.top(), xtop);
        }
    }
    // descenders: the x-height body, then below the baseline
    for (UINT code : {'g', 'p', 'y'}) {
        const Cell g = ank(bmp, code);
        SCOPED_TRACE(testing::Message() << (char)code << "\n" << g.picture(8));
        EXPECT_EQ(g.top(), xtop);
        EXPECT_GE(g.bottom(), base + 2);
    }
    // marks: the dot on the baseline, the dashes inside the x-height around
    // its middle, the underscore on the bottom row
    const Cell dot = ank(bmp, '.');
    EXPECT_GE(dot.bottom(), base) << dot.picture(8);
    EXPECT_LE(dot.bottom(), base + 1) << dot.picture(8);
    EXPECT_GT(dot.top(), mid) << dot.picture(8);
    for (UINT code : {'-', '='}) {
        const Cell g = ank(bmp, code);
        SCOPED_TRACE(testing::Message() << (char)code << "\n" << g.picture(8));
        EXPECT_GE(g.top(), xtop - 1);
        EXPECT_LE(g.bottom(), base - 1);
        EXPECT_LE(std::abs(g.top() + g.bottom() - 2 * mid), 4);
    }
    EXPECT_EQ(ank(bmp, '-').top(), ank(bmp, '-').bottom()) << "one bar";
    const Cell us = ank(bmp, '_');
    EXPECT_EQ(us.bottom(), 15) << us.picture(8);
    EXPECT_GT(us.top(), base) << us.picture(8);
}

TEST_F(FontGeneration, FullWidthCharactersFillTheirCellOnTheSameBaseline)
{
    const int base = ank(bmp, 'H').bottom();
    // hiragana a, katakana a, kan, ji
    for (UINT jis : {0x2422u, 0x2522u, 0x3441u, 0x3b7au}) {
        const Cell g = kanji(bmp, jis);
        SCOPED_TRACE(testing::Message() << "JIS " << std::hex << jis << "\n" << g.picture(16));
        EXPECT_LE(g.top(), 2);
        EXPECT_GE(g.bottom(), base);
        bool left = false;
        bool right = false;
        for (UINT r : g.rows) {
            left = left || (r & 0xff00);
            right = right || (r & 0x00ff);
        }
        EXPECT_TRUE(left && right);
    }
    const Cell stop = kanji(bmp, 0x2123);
    EXPECT_GE(stop.bottom(), base) << stop.picture(16);
    EXPECT_GT(stop.top(), 8) << stop.picture(16);
    EXPECT_TRUE(stop.rows[stop.bottom()] & 0xff00) << "at the left of the cell\n" << stop.picture(16);
}

}  // namespace
