// Fixed tables of the synthesizer: note frequencies, gains, bend factors,
// volume, tremolo and vibrato curves and the pan curve.
#include <cmath>

#include "sound/morvelle/midictrl.h"

// Precomputes the curves that let voices work with lookups, multiplies and shifts. The frequency
// table is in thousandths of a hertz, and the constructor of the one global table object fills the
// others at static initialization, so other static initializers must not count on them.
extern const int ver_freq_table[128];
const int ver_freq_table[128] = {
#define F(n) (int)std::floor(440000.0 * std::pow(2.0, ((n) - 69) / 12.0))
#define F8(n) F(n), F(n + 1), F(n + 2), F(n + 3), F(n + 4), F(n + 5), F(n + 6), F(n + 7)
    F8(0), F8(8), F8(16), F8(24), F8(32), F8(40), F8(48), F8(56),
    F8(64), F8(72), F8(80), F8(88), F8(96), F8(104), F8(112), F8(120),
#undef F8
#undef F
};

MIDITABLES::MIDITABLES() {
    // Four steps double the gain: entry 0 is 16, entry 4 is 32 and entry 24 is 1024.
    for (int i = 0; i < 25; i++) {
        gaintbl[i] = (int)std::floor(16.0 * std::pow(2.0, i / 4.0));
    }
    // Whole semitones around entry 24, which is 1.0; entry 12 is 0.5.
    for (int i = 0; i < 48; i++) {
        bendhtbl[i] = (float)std::pow(2.0, (i - 24) / 12.0);
    }
    // Fractions of 1/64 semitone, since 768 is 12 x 64.
    for (int i = 0; i < 64; i++) {
        bendltbl[i] = (float)std::pow(2.0, i / 768.0);
    }
    for (int i = 0; i < 128; i++) {
        // Entry 0 is 256, not 0, and entry 127 is 4096, a span of 16 to 1.
        voltbl12[i] = (UINT16)std::floor(4096.0 * std::pow(2.0, 4.0 * (i - 127) / 127.0));
        envsin12q[i] = (UINT16)std::floor(4096.0 * std::sin(M_PI / 2.0 * i / 128.0));
    }
    for (int i = 0; i < 64; i++) {
        // Truncation toward zero keeps the two half waves symmetric.
        vibsin12[i] = (SINT16)std::trunc(4096.0 * std::sin(2.0 * M_PI * i / 64.0));
    }
}

const MIDITABLES miditbl;

const UINT8 revacurve[128] = {
    0,   4,   10,  14,  16,  17,  18,  19,  21,  22,  23,  25,  27,  28,  30,  32,  35,  37,  39,  42,  44,  47,
    49,  51,  54,  56,  59,  61,  64,  66,  69,  71,  74,  76,  79,  81,  84,  86,  89,  91,  94,  97,  99,  102,
    104, 107, 109, 112, 115, 117, 120, 122, 125, 127, 130, 132, 135, 137, 140, 142, 145, 147, 150, 152, 155, 157,
    159, 162, 164, 166, 169, 171, 173, 176, 178, 180, 182, 185, 186, 189, 191, 193, 195, 197, 199, 201, 203, 205,
    207, 209, 211, 213, 214, 216, 218, 220, 222, 224, 225, 226, 228, 229, 230, 232, 233, 235, 237, 238, 239, 241,
    241, 243, 245, 246, 246, 248, 249, 249, 250, 251, 252, 252, 252, 253, 254, 254, 255, 255};
