// OPL3 chip front end: write filtering, the base clock per chip kind, the
// rebuild at bind and the fixed reads.
#include <gtest/gtest.h>

#include "../sound/sound_testutil.h"
#include "opl_testutil.h"
#include "x/ext/opl3.h"

namespace {

constexpr UINT RATE = 44100;

void tone(POPL3 o, UINT fnum, UINT block, bool key) {
    opl3_writeRegister(o, 0x20, 0x21);
    opl3_writeRegister(o, 0x40, 0x3f);
    opl3_writeRegister(o, 0x60, 0x00);
    opl3_writeRegister(o, 0x23, 0x21);
    opl3_writeRegister(o, 0x43, 0x00);
    opl3_writeRegister(o, 0x63, 0xf0);
    opl3_writeRegister(o, 0x83, 0x0f);
    opl3_writeRegister(o, 0xc0, 0x00);
    opl3_writeRegister(o, 0xa0, (UINT8)fnum);
    opl3_writeRegister(o, 0xb0, (UINT8)((key ? 0x20 : 0) | (block << 2) | (fnum >> 8)));
}

TEST(Opl3Frontend, BaseClockByChipKind) {
    const struct { UINT8 caps; double clock; } cases[] = {
        {OPL3_MODE_262, 3579545.0}, {OPL3_MODE_3812, 3993600.0}, {OPL3_MODE_8950, 3993600.0},
    };
    oplgen_initialize(RATE);
    oplgen_setvol(64);
    for (const auto& c : cases) {
        static OPL3 o;
        opl3_construct(&o);
        opl3_reset(&o, c.caps);
        opl3_bind(&o);
        tone(&o, 0x245, 4, true);
        const auto pcm = render(oplgen_getpcm, &o.oplgen, RATE);
        const double want = oplfreq(c.clock / 72.0, 0x245, 4, 1.0);
        EXPECT_NEAR(zerocrossfreq(channel(pcm, 0), RATE, 500), want, want * 0.002) << (int)c.caps;
        opl3_destruct(&o);
    }
}

TEST(Opl3Frontend, BindRebuildsWithNotesKeyedOff) {
    oplgen_initialize(RATE);
    oplgen_setvol(64);
    static OPL3 o;
    opl3_construct(&o);
    opl3_reset(&o, OPL3_MODE_3812);
    opl3_bind(&o);
    tone(&o, 0x245, 4, true);
    EXPECT_GT(peak(channel(render(oplgen_getpcm, &o.oplgen, 2000), 0)), 0);
    opl3_bind(&o);
    EXPECT_EQ(peak(channel(render(oplgen_getpcm, &o.oplgen, 2000), 0)), 0);
    // the registers came back: a key-on alone sounds the same tone
    opl3_writeRegister(&o, 0xb0, (UINT8)(o.s.reg[0xb0] | 0x20));
    const auto pcm = render(oplgen_getpcm, &o.oplgen, RATE);
    const double want = oplfreq(3993600.0 / 72.0, 0x245, 4, 1.0);
    EXPECT_NEAR(zerocrossfreq(channel(pcm, 0), RATE, 500), want, want * 0.002);
}

TEST(Opl3Frontend, FilteringAndFixedReads) {
    oplgen_initialize(RATE);
    static OPL3 o;
    opl3_construct(&o);
    opl3_reset(&o, OPL3_MODE_3812);
    opl3_bind(&o);
    EXPECT_EQ(o.s.reg[0x20], 0xff);
    EXPECT_EQ(o.s.reg[0x120], 0xff);
    // C0h is kept as written
    opl3_writeRegister(&o, 0xc0, 0x01);
    EXPECT_EQ(o.s.reg[0xc0], 0x01);
    EXPECT_EQ(o.oplgen.oplch[0].algorithm, 1);
    // the second bank of a chip without it is stored and goes nowhere
    opl3_writeExtendedRegister(&o, 0xb0, 0x31);
    EXPECT_EQ(o.s.reg[0x1b0], 0x31);
    EXPECT_EQ(o.oplgen.oplch[0].playing, 0);
    // timers and test registers are only stored
    opl3_writeRegister(&o, 0x04, 0x21);
    EXPECT_EQ(o.s.reg[0x04], 0x21);
    EXPECT_EQ(opl3_readStatus(&o), 0);
    EXPECT_EQ(opl3_readRegister(&o, 0xc0), 0xff);
    EXPECT_EQ(opl3_readExtendedRegister(&o, 0xb0), 0xff);
}

} // namespace
