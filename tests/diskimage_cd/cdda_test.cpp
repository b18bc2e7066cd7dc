// CD-DA playback: the frames added to the stream against the rate and volume
// formula, the sector refills, data-track skipping and the ends of play.
#include "diskimage/cd/cdda.h"
#include "tests/diskimage_cd/cdfixture.h"

using namespace cdbuild;

namespace {

// Output sample of one channel: the source sample (or the average of the
// source samples of the frame below 44100 Hz) times 31 x volume / 7905.
SINT32 scaled(SINT32 v, UINT volume) {
    return v * SINT32(31 * volume) / 7905;
}

SINT32 source(uint32_t lba, unsigned k, int ch) {
    return ch ? right(lba, k) : left(lba, k);
}

}  // namespace

class CdAudio : public CdTest {
protected:
    void SetUp() override {
        CdTest::SetUp();
        // sectors 0-3 data, 4-9 audio
        Bytes bin = sectors(MODE1RAW, 0, 4);
        append(bin, sectors(AUDIO, 4, 6));
        file("a.bin", bin);
        file("a.cue", text("FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                           "TRACK 02 AUDIO\nINDEX 01 00:00:04\n"));
        ASSERT_EQ(open("a.cue"), SUCCESS);
        memset(buf, 0x55, sizeof(buf));
    }

    CDDARESULT play(std::vector<SINT32> &pcm, UINT frames, UINT rate, UINT volume = 128, BOOL skip = FALSE) {
        pcm.assign(frames * 2, 0);
        return cdda_getpcm(unit(), &pos, pcm.data(), frames, rate, volume, skip);
    }

    UINT32 curpos = 0;
    UINT32 length = 0;
    UINT bufrem = 0;
    UINT8 buf[2352];
    CDDAPOS pos = {&curpos, &length, &bufrem, buf};
};

TEST_F(CdAudio, At44100EveryFrameIsOneSample) {
    curpos = 4;
    length = 2;
    std::vector<SINT32> pcm;
    ASSERT_EQ(play(pcm, 588 + 100, 44100), CDDA_PLAYING);
    for (unsigned f = 0; f < 688; f++) {
        const uint32_t lba = 4 + f / 588;
        for (int ch = 0; ch < 2; ch++) {
            ASSERT_EQ(pcm[f * 2 + ch], scaled(source(lba, f % 588, ch), 128)) << f << " " << ch;
        }
    }
    EXPECT_EQ(curpos, 6u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(bufrem, 488u);
    // the rest of the last sector, then the end: nothing more is added
    ASSERT_EQ(play(pcm, 600, 44100), CDDA_COMPLETED);
    EXPECT_EQ(pcm[0], scaled(left(5, 100), 128));
    EXPECT_EQ(pcm[487 * 2 + 1], scaled(right(5, 587), 128));
    for (unsigned f = 488; f < 600; f++) ASSERT_EQ(pcm[f * 2], 0) << f;
}

TEST_F(CdAudio, OtherRates) {
    struct Case {
        UINT rate;
        UINT frames;        // output frames from one sector
        UINT left;          // samples left in the sector afterwards
    } cases[] = {{22050, 294, 0}, {11025, 147, 0}, {48000, 640, 0}, {88200, 1176, 0}, {32000, 426, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        curpos = 7;
        length = 1;
        bufrem = 0;
        std::vector<SINT32> pcm;
        EXPECT_EQ(play(pcm, c.frames, c.rate, 100), CDDA_PLAYING);
        EXPECT_EQ(bufrem, c.left);
        for (unsigned f = 0; f < c.frames; f++) {
            const unsigned a = unsigned(uint64_t(f) * 44100 / c.rate);
            const unsigned b = unsigned(uint64_t(f + 1) * 44100 / c.rate);
            for (int ch = 0; ch < 2; ch++) {
                SINT32 v;
                if (c.rate >= 44100) {
                    v = source(7, a, ch);
                } else {
                    SINT32 sum = 0;
                    for (unsigned k = a; k < b; k++) sum += source(7, k, ch);
                    v = sum / SINT32(b - a);
                }
                ASSERT_EQ(pcm[f * 2 + ch], scaled(v, 100)) << f << " " << ch;
            }
        }
        // a remnant shorter than one output frame ends the sector
        EXPECT_EQ(play(pcm, 10, c.rate), CDDA_COMPLETED);
    }
}

TEST_F(CdAudio, AddsToWhatIsThereAndScalesByVolume) {
    curpos = 5;
    length = 1;
    std::vector<SINT32> pcm(4, 1000);
    ASSERT_EQ(cdda_getpcm(unit(), &pos, pcm.data(), 2, 44100, 64, FALSE), CDDA_PLAYING);
    EXPECT_EQ(pcm[0], 1000 + scaled(left(5, 0), 64));
    EXPECT_EQ(pcm[3], 1000 + scaled(right(5, 1), 64));
    curpos = 5;
    length = 1;
    bufrem = 0;
    ASSERT_EQ(play(pcm, 2, 44100, 0), CDDA_PLAYING);
    EXPECT_EQ(pcm, std::vector<SINT32>(4, 0));
}

TEST_F(CdAudio, DataTracksSkippedAsSilence) {
    curpos = 1;
    length = 3;
    std::vector<SINT32> pcm;
    // the first refill jumps past the next track's start, later ones in the
    // same call stay silent and step one sector
    ASSERT_EQ(play(pcm, 588 * 2, 44100, 128, TRUE), CDDA_PLAYING);
    EXPECT_EQ(pcm, std::vector<SINT32>(588 * 4, 0));
    EXPECT_EQ(curpos, 6u);
    EXPECT_EQ(length, 1u);
    ASSERT_EQ(play(pcm, 588, 44100, 128, TRUE), CDDA_PLAYING);
    EXPECT_EQ(pcm[0], scaled(left(6, 0), 128));
    EXPECT_EQ(curpos, 7u);
    EXPECT_EQ(length, 0u);

    // a position of 0 does not jump, it only steps on
    curpos = 0;
    length = 2;
    bufrem = 0;
    ASSERT_EQ(play(pcm, 588 * 2, 44100, 128, TRUE), CDDA_PLAYING);
    EXPECT_EQ(curpos, 2u);
    EXPECT_EQ(length, 0u);

    // without skipping a data sector plays as it is stored
    curpos = 2;
    length = 1;
    bufrem = 0;
    ASSERT_EQ(play(pcm, 1, 44100), CDDA_PLAYING);
    const Bytes d = mode1(2);
    EXPECT_EQ(pcm[0], scaled(int16_t(d[0] | (d[1] << 8)), 128));
    EXPECT_EQ(pcm[1], scaled(int16_t(d[2] | (d[3] << 8)), 128));
}

TEST_F(CdAudio, SkippingTheLastTrackWrapsToTheFirst) {
    sxsi_devopen(UNIT, "");
    Bytes bin = sectors(AUDIO, 0, 3);
    append(bin, sectors(MODE1RAW, 3, 3));
    file("w.bin", bin);
    file("w.cue", text("FILE w.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                       "TRACK 02 MODE1/2352\nINDEX 01 00:00:03\n"));
    ASSERT_EQ(open("w.cue"), SUCCESS);
    curpos = 4;
    length = 3;
    std::vector<SINT32> pcm;
    ASSERT_EQ(play(pcm, 588, 44100, 128, TRUE), CDDA_PLAYING);
    EXPECT_EQ(curpos, 1u);
    ASSERT_EQ(play(pcm, 1, 44100, 128, TRUE), CDDA_PLAYING);
    EXPECT_EQ(pcm[0], scaled(left(1, 0), 128));
}

TEST_F(CdAudio, EndsOfPlay) {
    std::vector<SINT32> pcm;
    curpos = 4;
    length = 0;
    EXPECT_EQ(play(pcm, 10, 44100), CDDA_COMPLETED);
    // a sector that cannot be read
    curpos = 11;
    length = 5;
    EXPECT_EQ(play(pcm, 10, 44100), CDDA_FAILED);
    // no disc
    sxsi_devopen(UNIT, "");
    curpos = 4;
    length = 5;
    EXPECT_EQ(play(pcm, 10, 44100), CDDA_FAILED);
}
