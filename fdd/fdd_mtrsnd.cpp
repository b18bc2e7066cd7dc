// The two drive noises: a seek buzz (looping) and a one-step click, made at
// start-up as small WAVE images and decoded by the mixer at the output rate.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"
#include "fdd/fdd_mtr.h"
#include "pccore.h"
#include "sound/pcmmix.h"
#include "sound/sound.h"

namespace {

struct MTRSND {
    // Stays 0 when the configured volume is 0, and then fddmtrsnd_bind and fddmtrsnd_play do
    // nothing.
    UINT32 enable;
    // Aligning the header like a track keeps padding out from between hdr and trk; the assertion
    // below stops the build if a gap appears.
    alignas(PMIXTRK) PMIXHDR hdr;   // the mixer reads the tracks right after the header
    PMIXTRK trk[2];
};
static_assert(offsetof(MTRSND, trk) == offsetof(MTRSND, hdr) + sizeof(PMIXHDR));
MTRSND mtrsnd;

constexpr UINT WAVE_RATE = 44100;
// 773 samples at 44100 Hz last about 17.5 ms, so the looped buzz repeats some 57 times a second.
constexpr UINT SEEK_SAMPLES = 773;                  // 16-bit PCM, 1546 bytes
constexpr UINT SEEK1_BLOCK = 256;                   // IMA ADPCM block
constexpr UINT SEEK1_BLOCKS = 7;
// The 4-byte block header carries one whole sample and each remaining byte two 4-bit codes: 252 *
// 2 + 1 = 505.
constexpr UINT SEEK1_BLOCKSAMPLES = (SEEK1_BLOCK - 4) * 2 + 1;
constexpr UINT FDDSEEK_SIZE = 44 + SEEK_SAMPLES * 2;
// RIFF header, fmt chunk, fact chunk, data chunk header, then the blocks: 60 + 1792 = 1852.
constexpr UINT FDDSEEK1_SIZE = 12 + 28 + 12 + 8 + SEEK1_BLOCK * SEEK1_BLOCKS;
static_assert(FDDSEEK_SIZE == 1590 && FDDSEEK1_SIZE == 1852);

UINT8 fddseek[FDDSEEK_SIZE];
UINT8 fddseek1[FDDSEEK1_SIZE];

// A decaying noise burst: the sound of the head hitting its next step.
SINT16 clicksample(UINT i, UINT length, UINT32 *seed) {
    *seed = *seed * 1103515245 + 12345;
    // Centred on zero, from -16384 to 16383.
    int noise = static_cast<int>((*seed >> 16) & 0x7fff) - 0x4000;
    // Falls from 256 at i = 0 towards 0; i must stay below length, as the subtraction is unsigned.
    int env = static_cast<int>(length - i) * 256 / static_cast<int>(length);
    // Squaring the envelope makes the decay steeper. The largest product is 16384 * 65536 = 2^30,
    // which fits an int, and the result stays within 8192 either way.
    return static_cast<SINT16>(noise * env * env / (256 * 256) / 2);
}

// The RIFF size field leaves out the eight bytes up to its own end, so 1590 is stored as 1582.
// Returns the place of the first chunk.
UINT8 *riffheader(UINT8 *p, UINT filesize) {
    memcpy(p, "RIFF", 4);
    storele32(p + 4, filesize - 8);
    memcpy(p + 8, "WAVE", 4);
    return p + 12;
}

void makefddseek(void) {
    UINT8 *p = riffheader(fddseek, FDDSEEK_SIZE);
    memcpy(p, "fmt ", 4);
    storele32(p + 4, 16);
    storele16(p + 8, 1);
    storele16(p + 10, 1);
    storele32(p + 12, WAVE_RATE);
    storele32(p + 16, WAVE_RATE * 2);
    storele16(p + 20, 2);
    storele16(p + 22, 16);
    memcpy(p + 24, "data", 4);
    storele32(p + 28, SEEK_SAMPLES * 2);
    p += 32;
    // A fixed seed gives the same noise at every start.
    UINT32 seed = 1;
    for (UINT i = 0; i < SEEK_SAMPLES; i++) {
        storele16(p + i * 2, static_cast<UINT16>(clicksample(i, SEEK_SAMPLES, &seed)));
    }
}

constexpr int imastep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int imaindex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Codes the difference to the prediction as a sign bit and three magnitude bits, then moves pred
// and index just as a decoder will, so that rounding errors do not add up. With step 7, pred 0 and
// sample 5 the code is 3 and pred becomes 4.
UINT8 imaencode(int sample, int *pred, int *index) {
    int step = imastep[*index];
    int diff = sample - *pred;
    UINT8 code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // The decoder adds this eighth of a step for every code, so it counts here even when no
    // magnitude bit is set.
    int delta = step >> 3;
    if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
    }
    if (diff >= (step >> 1)) {
        code |= 2;
        diff -= step >> 1;
        delta += step >> 1;
    }
    if (diff >= (step >> 2)) {
        code |= 1;
        delta += step >> 2;
    }
    *pred += (code & 8) ? -delta : delta;
    *pred = (*pred < -32768) ? -32768 : (*pred > 32767) ? 32767 : *pred;
    *index += imaindex[code & 7];
    *index = (*index < 0) ? 0 : (*index > 88) ? 88 : *index;
    return code;
}

void makefddseek1(void) {
    UINT8 *p = riffheader(fddseek1, FDDSEEK1_SIZE);
    memcpy(p, "fmt ", 4);
    storele32(p + 4, 20);
    storele16(p + 8, 0x11);
    storele16(p + 10, 1);
    storele32(p + 12, WAVE_RATE);
    // Average bytes per second: 44100 * 256 / 505 = 22355, rounded down.
    storele32(p + 16, WAVE_RATE * SEEK1_BLOCK / SEEK1_BLOCKSAMPLES);
    storele16(p + 20, SEEK1_BLOCK);
    storele16(p + 22, 4);
    storele16(p + 24, 2);
    storele16(p + 26, SEEK1_BLOCKSAMPLES);
    p += 28;
    memcpy(p, "fact", 4);
    storele32(p + 4, 4);
    storele32(p + 8, SEEK1_BLOCKSAMPLES * SEEK1_BLOCKS);
    p += 12;
    memcpy(p, "data", 4);
    storele32(p + 4, SEEK1_BLOCK * SEEK1_BLOCKS);
    p += 8;
    const UINT total = SEEK1_BLOCKSAMPLES * SEEK1_BLOCKS;
    UINT32 seed = 7;
    int pred = 0;
    int index = 0;
    UINT n = 0;
    for (UINT b = 0; b < SEEK1_BLOCKS; b++) {
        UINT8 *blk = p + b * SEEK1_BLOCK;
        // Each block opens with an exact sample, which resets the prediction, while the step index
        // carries over from the block before.
        pred = clicksample(n++, total, &seed);
        storele16(blk, static_cast<UINT16>(pred));
        blk[2] = static_cast<UINT8>(index);
        blk[3] = 0;
        for (UINT i = 0; i < SEEK1_BLOCK - 4; i++) {
            // The earlier sample goes into the low nibble. Two statements fix the order, since
            // both calls advance n, seed, pred and index.
            UINT8 lo = imaencode(clicksample(n++, total, &seed), &pred, &index);
            UINT8 hi = imaencode(clicksample(n++, total, &seed), &pred, &index);
            blk[4 + i] = static_cast<UINT8>(lo | (hi << 4));
        }
    }
}

}  // namespace

void fddmtrsnd_initialize(UINT rate) {
    // Drops the sample pointers without freeing them, so samples from an earlier run must first go
    // through fddmtrsnd_deinitialize.
    memset(&mtrsnd, 0, sizeof(mtrsnd));
    if (vq7cfg.MOTORVOL == 0) {
        return;
    }
    makefddseek();
    makefddseek1();
    mtrsnd.enable = 1;
    mtrsnd.hdr.enable = 0x03;
    // 100 percent becomes 4096 and 50 percent 2048.
    const SINT32 volume = static_cast<SINT32>(vq7cfg.MOTORVOL) * 4096 / 100;
    pcmmix_regist(&mtrsnd.trk[0].data, fddseek, sizeof(fddseek), rate);
    // The buzz loops until fddmtrsnd_play stops it; the click below has no loop flag.
    mtrsnd.trk[0].flag = PMIXFLAG_L | PMIXFLAG_R | PMIXFLAG_LOOP;
    mtrsnd.trk[0].volume = volume;
    pcmmix_regist(&mtrsnd.trk[1].data, fddseek1, sizeof(fddseek1), rate);
    mtrsnd.trk[1].flag = PMIXFLAG_L | PMIXFLAG_R;
    mtrsnd.trk[1].volume = volume;
}

void fddmtrsnd_bind(void) {
    if (mtrsnd.enable) {
        sound_streamregist(&mtrsnd.hdr, pcmmix_getpcm);
    }
}

void fddmtrsnd_deinitialize(void) {
    for (auto &trk : mtrsnd.trk) {
        std::free(trk.data.sample);
        // With the pointer cleared, a second call frees nothing and fddmtrsnd_play starts nothing,
        // although enable is still set.
        trk.data.sample = nullptr;
        trk.data.samples = 0;
    }
    mtrsnd.hdr.playing = 0;
}

void fddmtrsnd_play(UINT num, BOOL play) {
    if (!mtrsnd.enable || num >= 2) {
        return;
    }
    sound_sync();
    PMIXTRK &trk = mtrsnd.trk[num];
    if (play) {
        if (trk.data.sample != nullptr) {
            // A start rewinds to the first sample, even while the track is sounding.
            trk.pcm = trk.data.sample;
            trk.remain = trk.data.samples;
            mtrsnd.hdr.playing |= 1u << num;
        }
    } else {
        mtrsnd.hdr.playing &= ~(1u << num);
    }
}
