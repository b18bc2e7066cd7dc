// ADPCM unit: sample memory write and read-back, flags, and 4-bit decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/adpcm.h"
#include "sound_testutil.h"

namespace {

// Drives the ADPCM unit through its registers and checks the record, the status and the rendered
// samples. SetUp leaves a freshly reset unit at 44100 Hz, and some tests call it again or repeat
// its steps at another rate. A typical test sets an address range, fills the memory through write,
// then sets the speed, level and output sides before starting playback. RefDecoder recomputes the
// expected samples independently of the unit.
struct AdpcmFixture : ::testing::Test {
    _ADPCM ad;
    void SetUp() override {
        adpcm_initialize(44100);
        adpcm_setvol(64);
        adpcm_reset(&ad);
    }
    void reg(UINT r, UINT8 v) { adpcm_setreg(&ad, r, v); }
    void range(UINT start, UINT stop) {
        reg(0x02, start & 0xff);
        reg(0x03, start >> 8);
        reg(0x04, stop & 0xff);
        reg(0x05, stop >> 8);
    }
    void write(const std::vector<UINT8>& data) {
        reg(0x00, 0x60);
        for (UINT8 b : data) {
            reg(0x08, b);
        }
    }
};

TEST_F(AdpcmFixture, ResetValues) {
    EXPECT_EQ(ad.stop, 0x60U);
    EXPECT_EQ(ad.limit, 0x200000U);
    EXPECT_EQ(ad.delta, 127);
    // 113594368 is 27733 x 4096, so the base is 4096 at 27733 Hz and truncates to 2575 at 44100
    // Hz.
    EXPECT_EQ(ad.base, 113594368U / 44100);
    EXPECT_EQ(ad.step, 128);   // delta-N 0 is taken as the smallest step
    EXPECT_EQ(ad.pertim, 4194304 / 128);
    // nothing is let through until the flag-control register is written
    EXPECT_EQ(adpcm_status(&ad), 0x00);
    reg(0x10, 0x00);
    EXPECT_EQ(adpcm_status(&ad), 0x08);
}

TEST_F(AdpcmFixture, MemoryRoundTripThroughTheReadPipeline) {
    for (UINT8 layout : {0x00, 0x02}) {
        // The second layout needs a fresh reset too, because the first two reads below expect an
        // empty pipeline.
        SetUp();
        reg(0x01, layout);
        range(0x0010, 0x0011);   // 64 bytes
        std::vector<UINT8> data(64);
        for (UINT i = 0; i < data.size(); i++) {
            // The factor 37 is odd, so all 64 values differ and a shifted or repeated read shows
            // up.
            data[i] = (UINT8)(i * 37 + 5);
        }
        write(data);
        reg(0x00, 0x20);
        range(0x0010, 0x0011);
        // the first two reads return what the pipeline held
        EXPECT_EQ(adpcm_readsample(&ad), 0x00) << (int)layout;
        EXPECT_EQ(adpcm_readsample(&ad), 0x00) << (int)layout;
        for (UINT i = 0; i < data.size(); i++) {
            ASSERT_EQ(adpcm_readsample(&ad), data[i]) << (int)layout << " " << i;
        }
    }
}

TEST_F(AdpcmFixture, ByteAndPlaneLayoutsStoreDifferently) {
    range(0x0000, 0x0000);
    write({0xa5});
    EXPECT_EQ(ad.buf[0], 0xa5);
    SetUp();
    reg(0x01, 0x02);
    range(0x0000, 0x0000);
    write({0xa5});
    for (int k = 0; k < 8; k++) {
        // In the plane layout, bit k of the byte lands in bit 0 of plane k, the planes being 8000h
        // apart: A5h sets planes 0, 2, 5 and 7.
        EXPECT_EQ(ad.buf[k * 0x8000] & 1, (0xa5 >> k) & 1) << k;
    }
}

TEST_F(AdpcmFixture, EndFlagAtTheStopAddressUntilCleared) {
    reg(0x10, 0x00);
    range(0x0000, 0x0000);   // 4 bytes
    write({1, 2, 3});
    EXPECT_EQ(adpcm_status(&ad) & 0x04, 0);
    write({4});
    EXPECT_EQ(adpcm_status(&ad) & 0x04, 0x04);
    reg(0x10, 0x1f);   // a mask write keeps the flag
    // Looks at the raw status, since the mask just written would hide the flag from adpcm_status.
    EXPECT_EQ(ad.status & 0x04, 0x04);
    reg(0x10, 0x80);
    EXPECT_EQ(ad.status & 0x04, 0);
    reg(0x0e, 0x00);
    EXPECT_EQ(ad.status & 0x04, 0x04);
}

TEST_F(AdpcmFixture, StatusMask) {
    // Register 0Eh raises the end flag without any transfer, so flags 04h and 08h are both up and
    // each mask can be seen hiding its own bit.
    reg(0x0e, 0);
    reg(0x10, 0x04);   // hide the end flag
    EXPECT_EQ(adpcm_status(&ad), 0x08);
    reg(0x10, 0x08);
    EXPECT_EQ(adpcm_status(&ad), 0x04);
}

TEST_F(AdpcmFixture, DataOnlyStoredUnlessInMemoryWriteMode) {
    range(0x0000, 0x0001);
    reg(0x00, 0x20);
    reg(0x08, 0x77);
    EXPECT_EQ(ad.reg.data, 0x77);
    EXPECT_EQ(ad.buf[0], 0x00);
}

TEST_F(AdpcmFixture, StartControl) {
    range(0x0000, 0x0001);
    reg(0x00, 0x80);
    EXPECT_EQ(ad.play, 0x20);
    // A planted position: a restart would overwrite it.
    ad.pos = 0x123;
    reg(0x00, 0x80);   // already playing: no restart
    EXPECT_EQ(ad.pos, 0x123U);
    reg(0x00, 0x01);
    EXPECT_EQ(ad.play, 0);
    // Bit 0 wins over the start bit when both are written.
    reg(0x00, 0x81);
    EXPECT_EQ(ad.play, 0);
    EXPECT_EQ(adpcm_status(&ad) & 0x20, 0);
}

TEST_F(AdpcmFixture, StepFromDeltaN) {
    reg(0x09, 0x00);
    reg(0x0a, 0x80);
    // With base 2575 this is 2575 x 8000h >> 16 = 1287. Delta-N 0100h would give 10, which is
    // raised to the minimum of 128.
    EXPECT_EQ(ad.step, (SINT32)((ad.base * 0x8000U) >> 16));
    reg(0x0a, 0x01);
    EXPECT_EQ(ad.step, 128);
}

// Reference decoder of the 4-bit codes, the output filter and 1:1 timing.
struct RefDecoder {
    SINT32 samp = 0;
    SINT32 delta = 127;
    SINT32 fb = 0;
    SINT32 out1 = 0;
    SINT32 decode(UINT code, SINT32 level) {
        static const SINT32 tbl[8] = {228, 228, 228, 228, 308, 408, 512, 612};
        // The difference uses the step size from before the adaptation. From 127, code 7 moves the
        // sample by 127 x 15 >> 3 = 238, while the next step size becomes 127 x 612 >> 8 = 303.
        const SINT32 d = delta;
        delta = std::clamp((d * tbl[code & 7]) >> 8, 127, 24000);
        const SINT32 diff = (d * (SINT32)((code & 7) * 2 + 1)) >> 3;
        samp = (code & 8) ? std::max(samp - diff, -32767) : std::min(samp + diff, 32767);
        // The current sample weighs twice as much as the previous one, whose share was kept in fb
        // by the last call.
        out1 = fb + ((samp * level) >> 11);
        fb = (samp * level) >> 12;
        return out1;
    }
};

TEST_F(AdpcmFixture, PlaybackDecodesTheMemory) {
    adpcm_initialize(27733);   // base 4096: delta-N 8000h gives one code per output sample
    adpcm_reset(&ad);
    std::vector<UINT8> data(32);
    for (UINT i = 0; i < data.size(); i++) {
        data[i] = (UINT8)((i * 0x5b) ^ 0x3c);
    }
    range(0x0000, 0x0000);
    reg(0x04, 0x00);
    reg(0x05, 0x00);
    // The stop unit counts in full: units 0 to 7 at 4 bytes each.
    reg(0x04, 0x07);   // 32 bytes
    reg(0x02, 0x00);
    write(data);
    reg(0x00, 0x00);
    reg(0x01, 0xc0);   // both outputs
    reg(0x0b, 0xff);
    reg(0x09, 0x00);
    reg(0x0a, 0x80);
    ASSERT_EQ(ad.step, ADTIMING);
    reg(0x02, 0x00);
    reg(0x00, 0x80);

    auto pcm = render(adpcm_getpcm, &ad, 64);
    RefDecoder ref;
    SINT32 expect = 0;
    for (UINT i = 0; i < 64; i++) {
        // Output runs one code behind: frame 0 is silent, frame 1 takes the high half of the first
        // byte and frame 2 its low half. The 64 frames therefore use 63 codes, and the last is
        // left for the render after the loop.
        if (i > 0) {
            const UINT8 b = data[(i - 1) / 2];
            expect = ref.decode((i - 1) & 1 ? (b & 15) : (b >> 4), ad.level);
        }
        ASSERT_EQ(pcm[i * 2], expect) << i;
        ASSERT_EQ(pcm[i * 2 + 1], expect) << i;
    }
    // 64 codes reach the stop address: playback ends with the end flag
    render(adpcm_getpcm, &ad, 4);
    EXPECT_EQ(ad.play, 0);
    EXPECT_EQ(ad.status & 0x04, 0x04);
}

TEST_F(AdpcmFixture, RepeatRestartsAtTheStart) {
    range(0x0000, 0x0000);
    write({0x77, 0x77, 0x77, 0x77});
    reg(0x10, 0x80);   // the write reached the stop address
    // Delta-N FF00h gives step 2564, about 2500 codes in 2000 frames, so the 8 stored codes repeat
    // some 300 times.
    reg(0x0a, 0xff);
    reg(0x00, 0x90);   // start with repeat
    render(adpcm_getpcm, &ad, 2000);
    EXPECT_EQ(ad.play, 0x20);
    EXPECT_EQ(ad.status & 0x04, 0);
}

TEST_F(AdpcmFixture, OutputsOnlyTheEnabledSides) {
    range(0x0000, 0x0003);
    write(std::vector<UINT8>(16, 0x17));
    reg(0x0b, 0xff);
    reg(0x0a, 0x40);
    reg(0x01, 0x80);   // left only
    reg(0x00, 0x80);
    auto pcm = render(adpcm_getpcm, &ad, 64);
    EXPECT_GT(peak(channel(pcm, 0)), 0);
    EXPECT_EQ(peak(channel(pcm, 1)), 0);
}

TEST_F(AdpcmFixture, SilentRoutineKeepsTheTiming) {
    _ADPCM other;
    range(0x0000, 0x0003);
    write(std::vector<UINT8>(16, 0x35));
    reg(0x01, 0xc0);
    reg(0x0b, 0xff);
    reg(0x0a, 0x30);
    reg(0x00, 0x80);
    // Copied after the start, so both routines set out from the same state. At step 482 the 300
    // frames need about 70 codes but memory holds 32, so the comparison also covers reaching the
    // stop address.
    other = ad;
    auto pcm = render(adpcm_getpcm_dummy, &other, 300);
    render(adpcm_getpcm, &ad, 300);
    for (SINT32 v : pcm) {
        ASSERT_EQ(v, 0);
    }
    EXPECT_EQ(other.pos, ad.pos);
    EXPECT_EQ(other.play, ad.play);
    EXPECT_EQ(other.status, ad.status);
}

} // namespace
