// Screen geometry from the sync parameters.
#include "display_fixture.h"

#include "vram/le.h"

namespace {

class GeometryTest : public DisplayTest {
protected:
    static void lines(GDCDATA g, UINT count, UINT vbp) {
        // Packs the line count into the low 10 bits and the vertical back porch into the high 6,
        // as bytes 6 and 7 of SYNC hold them.
        le16_store(g->para + 6, (UINT16)((count & 0x3ff) | (vbp << 10)));
    }
};

TEST_F(GeometryTest, VerticalCases) {
    struct Case {
        UINT mlines, mvbp, slines, svbp;
        UINT8 crt15;
        UINT text_vbp, textymax, grph_vbp, grphymax, scrnymax;
    };
    // The layer with the larger back porch starts lower by the difference. In the second case that
    // is 28 - 25 = 3, so graphics end at 403 and the screen height is rounded up to a multiple of
    // 8, 408. A count of 0 stands for 1024 and is limited to 480. With crt15khz 2 the lines are
    // doubled: (2 + 200) * 2 = 404.
    const Case cases[] = {
        {400, 25, 400, 25, 0, 0, 400, 0, 400, 400},
        {400, 25, 400, 28, 0, 0, 400, 3, 403, 408},
        {400, 30, 400, 25, 0, 5, 405, 0, 400, 408},
        {0, 25, 400, 25, 0, 0, 480, 0, 400, 480},
        {200, 10, 200, 12, 2, 0, 400, 2, 404, 408},
    };
    for (const Case &c : cases) {
        dispsync_initialize();
        dsync.textymax = 0;    // force a recomputation
        lines(&gdc.m, c.mlines, c.mvbp);
        lines(&gdc.s, c.slines, c.svbp);
        gdc.crt15khz = c.crt15;
        std::memset(vq7_tram, 0xee, sizeof(vq7_tram));
        std::memset(vq7_vram, 0xee, sizeof(vq7_vram));
        EXPECT_TRUE(dispsync_renewalvertical());
        EXPECT_EQ(dsync.text_vbp, c.text_vbp);
        EXPECT_EQ(dsync.textymax, c.textymax);
        EXPECT_EQ(dsync.grph_vbp, c.grph_vbp);
        EXPECT_EQ(dsync.grphymax, c.grphymax);
        EXPECT_EQ(dsync.scrnymax, c.scrnymax);
        EXPECT_EQ(dsync.grphvad, c.grph_vbp * 640);
        for (UINT y = 0; y < c.scrnymax; y++) {
            const bool gclear = y < c.grph_vbp || y >= c.grphymax;
            const bool tclear = y < c.text_vbp || y >= c.textymax;
            // The EEh filled in above must survive inside each layer and be zeroed outside it; one
            // column stands for the whole line.
            EXPECT_EQ(vq7_vram[1][y * 640 + 7], gclear ? 0 : 0xee) << y;
            EXPECT_EQ(vq7_tram[y * 640 + 7], tclear ? 0 : 0xee) << y;
        }
        EXPECT_FALSE(dispsync_renewalvertical()) << "unchanged parameters";
    }
}

TEST_F(GeometryTest, HorizontalCases) {
    struct Case {
        UINT8 width;
        UINT8 hbp;
        UINT32 pos, max;
    };
    // max is (width + 2) * 8, and pos is (hbp - 7) * 8 held between 0 and 640 - max. In the third
    // case max is 62 * 8 = 496, and 20 * 8 = 160 is cut to 144.
    const Case cases[] = {
        {78, 6, 0, 640}, {78, 10, 0, 640}, {60, 27, 144, 496}, {38, 7, 0, 320}, {38, 12, 40, 320},
    };
    for (const Case &c : cases) {
        gdc.m.para[1] = c.width;
        gdc.m.para[4] = c.hbp;
        dispsync_renewalhorizontal();
        EXPECT_EQ(dsync.scrnxpos, c.pos) << (int)c.width << "/" << (int)c.hbp;
        EXPECT_EQ(dsync.scrnxmax, c.max) << (int)c.width << "/" << (int)c.hbp;
        EXPECT_FALSE(dispsync_renewalhorizontal());
    }
}

TEST_F(GeometryTest, ExtendColumn) {
    scrnmngp->flag = SCRNFLAG_HAVEEXTEND;
    dsync.scrnxextend = 0;
    gdc.display = 0x02;
    EXPECT_TRUE(dispsync_renewalmode());
    EXPECT_EQ(dsync.scrnxextend, 1u);
    vq7cfg.LCD_MODE = 1;
    EXPECT_TRUE(dispsync_renewalmode());
    EXPECT_EQ(dsync.scrnxextend, 0u);
    // With HAVEEXTEND this would give 1 again, so the 0 below shows that the old value was kept.
    vq7cfg.LCD_MODE = 0;
    scrnmngp->flag = SCRNFLAG_FULLSCREEN;
    EXPECT_FALSE(dispsync_renewalmode()) << "full screen keeps the previous value";
    EXPECT_EQ(dsync.scrnxextend, 0u);
    scrnmngp->flag = SCRNFLAG_HAVEEXTEND;
}

}  // namespace
