// OPL3 model: pitch, four-operator routing, output selection, waveforms,
// status-read timers and the save image.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "../sound/sound_testutil.h"
#include "opl_testutil.h"

namespace {

// Programs the OPL3 core by register writes through the Ymf helper and judges it by the pitch,
// level and shape of its four outputs, its status reads and its save image. Each case builds its
// own chip, so no register or phase carries over. Expected pitches rest on the chip's sample
// clock, 14400000 / 288 = 50000 Hz, whatever the host rate. Tests that need the second bank,
// operator pairs or output selection switch to OPL3 mode first, since those writes act differently
// before it.
constexpr double FSAM = 14400000.0 / 288.0;

// Register 0x105 goes out through the second bank's port, and 05h is the one address there that is
// accepted as such before the mode is on.
void opl3mode(Ymf& y) { y.w(0x105, 1); }

TEST(Ymf262, PitchFollowsFnumBlockAndMultipleAtEachRate) {
    struct Case { int rate; UINT fnum, block, mul; double mult; };
    const Case cases[] = {
        {44100, 0x244, 4, 1, 1.0}, {48000, 0x244, 4, 1, 1.0}, {22050, 0x16b, 3, 1, 1.0},
        {11025, 0x200, 2, 2, 2.0}, {96000, 0x300, 5, 0, 0.5}, {44100, 0x1a0, 4, 4, 4.0},
    };
    for (const auto& c : cases) {
        Ymf y(c.rate);
        y.op(0, 0x00, 1, false);
        y.op(0, 0x03, c.mul, true);
        y.w(0xc0, 0x00);
        y.key(0, 0, c.fnum, c.block);
        const auto out = y.render(c.rate);
        // For 0x244 = 580 in block 4 this is 580 x 50000 / 65536, about 442.5 Hz. A multiple of 0
        // stands for one half.
        const double want = oplfreq(FSAM, c.fnum, c.block, c.mult);
        EXPECT_NEAR(zerocrossfreq(out[0], c.rate, 1000), want, want * 0.002) << c.rate << " " << c.fnum;
        // outside OPL3 mode every channel feeds all four outputs
        EXPECT_EQ(out[3], out[0]);
    }
}

// A new F-number takes effect at once on a vibrating operator, also while
// the LFO stays at a step with a non-zero deviation (3700 samples in).
TEST(Ymf262, VibratoFollowsAFrequencyWrittenMidway) {
    Ymf y(44100);
    y.op(0, 0x00, 1, false);
    y.op(0, 0x03, 1, true);
    // Has to follow op(), which writes the same register without the vibrato bit.
    y.w(0x23, 0x61);   // vibrato, sustained, multiple 1
    y.w(0xbd, 0x40);   // deep vibrato
    y.w(0xc0, 0x00);
    y.key(0, 0, 0x200, 4);
    y.render(3700);
    // Only the block changes, which doubles the pitch from 390.6 to 781.25 Hz. The wider tolerance
    // below leaves room for the vibrato itself.
    y.key(0, 0, 0x200, 5);
    const auto out = y.render(8820);
    const double want = oplfreq(FSAM, 0x200, 5, 1.0);
    EXPECT_NEAR(zerocrossfreq(out[0], 44100, 0), want, want * 0.015);
}

TEST(Ymf262, FourOperatorRoutingFromConAndExtended) {
    // op k plays k times the pair's frequency; only carriers reach an output,
    // the first channel's through its C0h output bits (A), the partner's
    // through its own (B)
    const UINT fnum = 0x158;
    const UINT block = 4;
    const double f0 = oplfreq(FSAM, fnum, block, 1.0);
    const UINT offs[4] = {0x00, 0x03, 0x08, 0x0b};
    // Rows are indexed by conn, whose high bit goes to C0h and low bit to C3h; columns are
    // operators 1 to 4. Row 2, for example, has operators 1 and 4 as carriers.
    const bool carrier[4][4] = {
        {false, false, false, true},
        {false, true, false, true},
        {true, false, false, true},
        {true, false, true, true},
    };
    for (UINT conn = 0; conn < 4; conn++) {
        for (UINT k = 0; k < 4; k++) {
            Ymf y(44100);
            opl3mode(y);
            // Joins channels 0 and 3 into one four-operator voice, which is why offs lists the
            // operators of both.
            y.w(0x104, 0x01);
            for (UINT j = 0; j < 4; j++) {
                // One operator sounds at a time, each with its own multiple, so the measured pitch
                // tells which one reached the output.
                y.op(0, offs[j], j + 1, j == k);
            }
            y.w(0xc0, (UINT8)(0x10 | (conn >> 1)));
            y.w(0xc3, (UINT8)(0x20 | (conn & 1)));
            // the partner's own frequency and key must not matter
            y.key(0, 3, 0x3ff, 6, false);
            y.key(0, 0, fnum, block);
            const auto out = y.render(22050);
            // Operators 1 and 2 belong to the first channel and come out at A, operators 3 and 4
            // to the partner and come out at B.
            const int a = (k < 2) ? 0 : 1;
            SCOPED_TRACE(testing::Message() << "conn " << conn << " op " << k + 1);
            if (carrier[conn][k]) {
                EXPECT_NEAR(zerocrossfreq(out[a], 44100, 1000), f0 * (k + 1), f0 * 0.01);
                EXPECT_EQ(peak(out[1 - a]), 0.0);
            } else {
                EXPECT_EQ(peak(out[0]), 0.0);
                EXPECT_EQ(peak(out[1]), 0.0);
            }
            EXPECT_EQ(peak(out[2]), 0.0);
            EXPECT_EQ(peak(out[3]), 0.0);
        }
    }
}

TEST(Ymf262, OutputSelectionInOpl3Mode) {
    const struct { UINT8 c0; bool on[4]; } cases[] = {
        {0x00, {false, false, false, false}}, {0x10, {true, false, false, false}},
        {0x30, {true, true, false, false}},   {0xc0, {false, false, true, true}},
        {0xf1, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        Ymf y(44100);
        opl3mode(y);
        YMF262ResetChip(y.chip);   // the mode survives a reset
        y.op(0, 0x00, 1, true);
        y.op(0, 0x03, 1, true);
        // Bits 4 to 7 select outputs A to D. The additive bit lets both operators be heard. If the
        // reset had dropped the mode, the case 0x00 would sound on all four outputs.
        y.w(0xc0, (UINT8)(c.c0 | 1));
        y.key(0, 0, 0x244, 4);
        const auto out = y.render(2000);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(peak(out[i]) > 0, c.on[i]) << std::hex << (int)c.c0 << " output " << i;
        }
    }
}

TEST(Ymf262, BankOneAddressOutsideOpl3Mode) {
    Ymf y(44100);
    // before OPL3 mode a bank-1 address other than 05h addresses bank 0
    YMF262Write(y.chip, 2, 0x20);
    EXPECT_EQ(y.chip->chip.address, 0x20u);
    YMF262Write(y.chip, 2, 0x05);
    YMF262Write(y.chip, 3, 0x01);
    EXPECT_EQ(y.chip->chip.OPL3_mode, 1);
    // The same write as at the start now keeps its bank, so the address gains 0x100.
    YMF262Write(y.chip, 2, 0x20);
    EXPECT_EQ(y.chip->chip.address, 0x120u);
}

TEST(Ymf262, UpperWaveformsActAsLowerOnesOutsideOpl3Mode) {
    auto fractions = [](bool opl3) {
        // At 50000 Hz the host rate equals the chip's own, and the tone of 390.625 Hz takes
        // exactly 128 samples a period.
        Ymf y(50000);
        if (opl3) {
            opl3mode(y);
            // In OPL3 mode the output bits have to be set or nothing would be heard; the other
            // branch does without them.
            y.w(0xc0, 0x31);
        } else {
            y.w(0xc0, 0x01);
        }
        y.op(0, 0x00, 1, false);
        y.op(0, 0x03, 1, true);
        y.w(0xe3, 0x04);
        y.key(0, 0, 0x200, 4);
        const auto out = y.render(50000);
        int neg = 0, zero = 0;
        for (double v : out[0]) {
            neg += v < 0;
            zero += v == 0;
        }
        return std::pair<double, double>(neg / 50000.0, zero / 50000.0);
    };
    // waveform 4 read as 0: a full sine
    const auto lo = fractions(false);
    EXPECT_NEAR(lo.first, 0.5, 0.02);
    // waveform 4 itself: a double-speed sine in the first half, then silence
    const auto hi = fractions(true);
    // The double-speed sine fills 64 of the 128 samples and is negative in 32 of them, a quarter
    // of the period; the other 64 are zero.
    EXPECT_NEAR(hi.first, 0.25, 0.02);
    EXPECT_NEAR(hi.second, 0.5, 0.03);
}

TEST(Ymf262, BassDrumWithAdditiveConnectionIgnoresOperatorOne) {
    auto render = [](UINT8 op1mul) {
        Ymf y(44100);
        y.op(0, 0x10, op1mul, true);   // channel 6, operator 1
        y.op(0, 0x13, 1, true);
        y.w(0xc6, 0x01);
        y.w(0xa6, 0x44);
        // The key bit stays clear, so only the rhythm register written next starts the drum.
        y.w(0xb6, 0x12);
        y.w(0xbd, 0x30);
        return y.render(4000)[0];
    };
    // Multiples 1 and 7 would give different waves if operator 1 were heard or modulated operator
    // 2, so identical samples rule out both.
    EXPECT_EQ(render(1), render(7));
}

TEST(Ymf262, TimersCountStatusReads) {
    Ymf y(44100);
    y.w(0x02, 0xff);   // T = 4: countdown 80
    y.w(0x04, 0x01);
    // Each status read advances the timer by one. The first 80 use up the countdown and the 81st
    // reports 0xc0, the timer 1 flag together with the common interrupt bit.
    for (int i = 1; i <= 80; i++) {
        ASSERT_EQ(YMF262Read(y.chip, 0) & 0x40, 0) << i;
    }
    EXPECT_EQ(YMF262Read(y.chip, 0), 0xc0);
    // another address neither reads the status nor advances the timers
    EXPECT_EQ(YMF262Read(y.chip, 1), 0);
    // Bit 7 of register 4 clears the flags.
    y.w(0x04, 0x80);
    EXPECT_EQ(YMF262Read(y.chip, 0) & 0xe0, 0);

    // T = 64 counts 1280 reads, not one
    Ymf z(44100);
    z.w(0x02, 240);
    z.w(0x04, 0x01);
    int first = 0;
    for (int i = 1; i <= 2000 && !first; i++) {
        if (YMF262Read(z.chip, 0) & 0x40) {
            first = i;
        }
    }
    // (256 - 240) x 4 = 64, and 64 x 20 = 1280 reads pass before the next one shows the flag. A
    // value of 0 would mean that it never came within 2000 reads.
    EXPECT_EQ(first, 1281);
}

TEST(Ymf262, TimerMaskKeepsTimerTwoFlagOut) {
    Ymf y(44100);
    y.w(0x02, 0xff);
    y.w(0x03, 0xff);
    y.w(0x04, 0x21);   // timer 1 running, timer 2 masked
    for (int i = 0; i < 400; i++) {
        YMF262Read(y.chip, 0);
    }
    EXPECT_EQ(YMF262Read(y.chip, 0) & 0x60, 0x40);
    y.w(0x04, 0x03);   // both run, neither masked
    for (int i = 0; i < 2000; i++) {
        YMF262Read(y.chip, 0);
    }
    EXPECT_EQ(YMF262Read(y.chip, 0) & 0xe0, 0xe0);
}

// Sets up a state with much to lose in a save: two four-operator voices with feedback, vibrato and
// tremolo, and a two-operator voice in the second bank. The single registers 0x40 and 0x23 are
// written after the op() loop, which would otherwise overwrite them.
void program(Ymf& y) {
    opl3mode(y);
    y.w(0x104, 0x03);
    for (UINT off : {0x00u, 0x03u, 0x08u, 0x0bu, 0x01u, 0x04u, 0x09u, 0x0cu}) {
        y.op(0, off, 1 + (off & 3), true);
    }
    y.w(0x40, 0x10);
    y.w(0xc0, 0x3e);
    y.w(0xc3, 0x31);
    y.w(0xc1, 0x31);
    y.w(0xc4, 0x30);
    y.w(0x23, 0xe1);   // vibrato and tremolo
    y.w(0xbd, 0xc0);
    y.key(0, 0, 0x1c4, 4);
    y.key(0, 1, 0x2a1, 3);
    y.op(0x100, 0x00, 2, true);
    y.op(0x100, 0x03, 1, true);
    y.w(0x1c0, 0x1c);
    y.key(0x100, 0, 0x301, 5);
}

TEST(Ymf262, SaveImageHoldsNoHostPointersAndContinues) {
    // With null arguments the call only reports the image size.
    EXPECT_EQ(YMF262FlagSave(nullptr, nullptr), 14032u);
    Ymf y(44100);
    program(y);
    y.render(3000);
    std::vector<UINT8> img(14032);
    ASSERT_EQ(YMF262FlagSave(y.chip, img.data()), 14032u);
    // These 24 bytes, and the 4 bytes at offset 28 of each 128-byte slot in the 18 channel blocks
    // of 512, must be zero in the image.
    for (UINT i = 13744; i < 13768; i++) {
        EXPECT_EQ(img[i], 0) << i;
    }
    for (UINT ch = 0; ch < 18; ch++) {
        for (UINT s = 0; s < 2; s++) {
            UINT32 v;
            std::memcpy(&v, img.data() + ch * 512 + s * 128 + 28, 4);
            EXPECT_EQ(v, 0u);
        }
    }
    // Rendered after saving, so it is the continuation that the loaded chip has to reproduce. That
    // chip was never programmed and knows the sound only from the image.
    const auto ref = y.render(3000);

    Ymf z(44100);
    EXPECT_EQ(YMF262FlagLoad(z.chip, img.data(), 14031), 0u);
    ASSERT_EQ(YMF262FlagLoad(z.chip, img.data(), 14032), 14032u);
    const auto got = z.render(3000);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(got[i], ref[i]) << "output " << i;
    }
    EXPECT_GT(peak(ref[0]), 0);
}

TEST(Ymf262, MalformedSaveImageIsContained) {
    // The fixed seed makes each run use the same eight images.
    std::mt19937 rng(7);
    for (int round = 0; round < 8; round++) {
        std::vector<UINT8> img(14032);
        for (auto& b : img) {
            b = (UINT8)rng();
        }
        Ymf y(44100);
        // The size is right, so the load accepts the random content. What counts afterwards is
        // that rendering, status reads and a new key-on run to their end; the samples are not
        // compared.
        ASSERT_EQ(YMF262FlagLoad(y.chip, img.data(), 14032), 14032u);
        y.render(2000);
        for (int i = 0; i < 50; i++) {
            YMF262Read(y.chip, 0);
        }
        y.w(0xb0, 0x31);
        y.render(500);
    }
}

} // namespace
