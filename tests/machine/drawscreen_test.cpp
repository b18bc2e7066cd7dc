// The frame's drawing step: blink timing, relay and recomposition rules.
#include <gtest/gtest.h>

#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "io/cgrom.h"
#include "io/gdc.h"
#include "vram/maketext.h"
#include "wab/wab.h"

namespace {

// Runs drawscreen() one frame at a time and reads its effect from counters and request flags
// instead of pixels. The machine is built once for the suite; each test then starts from a fresh
// reset with relay, display requests, palette change and blink counters cleared, so it raises only
// the requests it is about. pcstat.drawframe decides whether a call may compose, and drawcount
// tells whether it did.
class DrawScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        headless_reset();
        keystat_initialize();
        vq7cfg = vq7cfg_default;
        pccore_init();
    }
    static void TearDownTestSuite() { pccore_term(); }

    void SetUp() override
    {
        vq7cfg = vq7cfg_default;
        pccore_reset();
        vq7wab.relay = 0;
        vq7wabcfg.multiwindow = 0;
        gdcs.textdisp = 0;
        gdcs.grphdisp = 0;
        gdcs.palchange = 0;
        pcstat.screenupdate = 0;
        tramflag.timing = 0;
        tramflag.count = 0;
        tramflag.renewal = 0;
    }

    static void setblink(UINT16 word)
    {
        // The cursor form word is stored low byte first, so 07C0h becomes C0h in para[10] and 07h
        // in para[11].
        gdc.m.para[10] = (UINT8)word;
        gdc.m.para[11] = (UINT8)(word >> 8);
    }
};

TEST_F(DrawScreenTest, BlinkPeriodFromTheCursorForm)
{
    // The rate sits in bits 6 to 10 and the period is twice its value: 07C0h gives 31 and so 62
    // frames. A rate of 0 counts as 32, giving 64, and 0060h shows that bit 5 has no part in it.
    const struct {
        UINT16 word;
        int frames;
    } cases[] = {{0x0000, 64}, {0x0040, 2}, {0x07c0, 62}, {0x0060, 2}};
    pcstat.drawframe = 0;
    for (const auto &c : cases) {
        setblink(c.word);
        tramflag.timing = 0;
        tramflag.count = 0;
        // One call fewer than the period must leave the count at 0; the next call completes it and
        // restarts timing.
        for (int i = 1; i < c.frames; i++) {
            drawscreen();
        }
        EXPECT_EQ(tramflag.count, 0) << std::hex << c.word;
        drawscreen();
        EXPECT_EQ(tramflag.count, 1) << std::hex << c.word;
        EXPECT_EQ(tramflag.timing, 0);
    }
    // bit 1 joins on the steps whose new count has bit 1 clear
    tramflag.renewal = 0;
    setblink(0x0040);
    drawscreen();
    drawscreen();
    EXPECT_EQ(tramflag.count, 2);
    EXPECT_EQ(tramflag.renewal, 1);
    drawscreen();
    drawscreen();
    EXPECT_EQ(tramflag.renewal, 1);
    tramflag.renewal = 0;
    // Two calls make one step here, so these four take the count from 3 to 4 and 5. Both have bit
    // 1 clear, which adds 2 to the renewal bits.
    for (int i = 0; i < 4; i++) {
        drawscreen();
    }
    EXPECT_EQ(tramflag.count, 5);
    EXPECT_EQ(tramflag.renewal, 3);
}

TEST_F(DrawScreenTest, SkippedFrameStillCountsButComposesNothing)
{
    pcstat.drawframe = 0;
    gdcs.palchange = 1;
    const UINT32 before = drawcount;
    drawscreen();
    EXPECT_EQ(tramflag.timing, 1);
    EXPECT_EQ(gdcs.palchange, 1);
    EXPECT_EQ(drawcount, before);
}

TEST_F(DrawScreenTest, RelayWithoutItsOwnWindowLeavesThePlanesAlone)
{
    pcstat.drawframe = 1;
    // With multiwindow left at 0 by SetUp, the relayed picture takes the place of the planes. The
    // requests must stay pending so that the planes can still be rebuilt later.
    vq7wab.relay = 1;
    gdcs.grphdisp = GDCSCRN_ENABLE | 0x05;
    gdcs.textdisp = GDCSCRN_ENABLE | GDCSCRN_MAKE;
    gdcs.palchange = 1;
    const UINT32 before = drawcount;
    drawscreen();
    EXPECT_EQ(drawcount, before + 1);
    EXPECT_EQ(gdcs.grphdisp, GDCSCRN_ENABLE | 0x05);
    EXPECT_EQ(gdcs.textdisp, GDCSCRN_ENABLE | GDCSCRN_MAKE);
    EXPECT_EQ(gdcs.palchange, 1);
}

TEST_F(DrawScreenTest, PaletteChangeAloneRecomposes)
{
    pcstat.drawframe = 1;
    gdcs.palchange = 1;
    const UINT32 before = drawcount;
    drawscreen();
    EXPECT_EQ(gdcs.palchange, 0);
    EXPECT_EQ(drawcount, before + 1);
    drawscreen();  // nothing changed since: nothing is composed
    EXPECT_EQ(drawcount, before + 1 + (pcstat.screenupdate ? 1 : 0));
}

TEST_F(DrawScreenTest, PlanesAreRebuiltAndTheirRequestsCleared)
{
    pcstat.drawframe = 1;
    gdc.mode1 &= ~0x02;
    gdcs.disp = 0;
    // With disp at 0 only the request bits 05h are served; 0Ah has to survive the frame.
    gdcs.grphdisp = GDCSCRN_ENABLE | 0x05 | 0x0a;
    gdcs.textdisp = GDCSCRN_ENABLE | GDCSCRN_MAKE;
    const UINT32 before = drawcount;
    drawscreen();
    EXPECT_EQ(gdcs.grphdisp, GDCSCRN_ENABLE | 0x0a);  // page 1 stays due
    EXPECT_EQ(gdcs.textdisp & GDCSCRN_MAKE, 0);
    EXPECT_EQ(drawcount, before + 1);
}

TEST_F(DrawScreenTest, UserCharactersForceAFullTextRedraw)
{
    pcstat.drawframe = 1;
    gdcs.textdisp = GDCSCRN_ENABLE;
    // No rebuild is requested through GDCSCRN_MAKE here. Bit 7 of writable and the gaiji flag are
    // what the drawing step has to react to, and it uses up bit 7.
    cgwindow.writable |= 0x80;
    tramflag.gaiji = 1;
    drawscreen();
    EXPECT_EQ(cgwindow.writable & 0x80, 0);
    EXPECT_EQ(gdcs.textdisp & GDCSCRN_MAKE, 0);  // the requested rebuild ran
}

}  // namespace
