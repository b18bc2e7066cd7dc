// Shared tables of the operator engine, built once.
#include <cmath>

#include "sound/altfm/operator.h"

namespace FM::tables {

// Builds the lookup tables that let operator code work with logarithms and integers. Make fills
// them on its first call and returns at once on later ones; until then the non-const tables hold
// zeros. sinetable and cltable belong together: the first turns a phase into an attenuation with
// the sign in bit 0, the second turns such an attenuation back into a signed linear value.
// notetable yields a column from 0 to 31, the width of a dttable row.
int32 cltable[8192];
uint sinetable[1024];
uint8 notetable[128];
int8 dttable[256];
int8 decaytable1[64][8];
int8 attacktable[64][8];
int pmtable[2][8][256];
uint amtable[2][4][256];
int kftable[64];

const int decaytable2[16] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2047, 2047, 2047, 2047, 2047};

const uint fbtable[8] = {31, 7, 6, 5, 4, 3, 2, 1};

// {offset, vector} by SSG type & 7, attack rate high, SSG phase
const int ssgenvtable[8][2][3][2] = {
    {{{1, 1}, {1, 1}, {1, 1}}, {{0, 1}, {1, 1}, {1, 1}}},
    {{{0, 1}, {2, 0}, {2, 0}}, {{0, 1}, {2, 0}, {2, 0}}},
    {{{1, -1}, {0, 1}, {1, -1}}, {{0, 1}, {1, -1}, {0, 1}}},
    {{{1, -1}, {0, 0}, {0, 0}}, {{0, 1}, {0, 0}, {0, 0}}},
    {{{2, -1}, {2, -1}, {2, -1}}, {{1, -1}, {2, -1}, {2, -1}}},
    {{{1, -1}, {0, 0}, {0, 0}}, {{1, -1}, {0, 0}, {0, 0}}},
    {{{0, 1}, {1, -1}, {0, 1}}, {{1, -1}, {0, 1}, {1, -1}}},
    {{{0, 1}, {2, 0}, {2, 0}}, {{1, -1}, {2, 0}, {2, 0}}},
};

namespace {

constexpr int8 dtrows[3][32] = {
    {0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10, 10, 12, 12, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10, 10, 12, 12, 14, 16, 16, 18, 20, 22, 24, 26, 28, 32, 32, 32, 32},
    {4, 4, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10, 10, 12, 12, 14, 16, 16, 18, 20, 22, 24, 26, 28, 32, 34, 38, 40, 44, 44, 44, 44},
};

constexpr int8 lowpattern[4][8] = {
    {1, 0, 1, 0, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0}};
constexpr int8 highpattern[4][8] = {
    {1, 1, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 2, 1, 1, 1}, {2, 1, 2, 1, 2, 1, 2, 1}, {2, 2, 2, 1, 2, 2, 2, 1}};

void makeoperatortables() {
    for (int i = 0; i < 256; i++) {
        // Magnitudes are rounded to a multiple of 4 and stored in pairs with their negatives, so
        // bit 0 of the index is the sign.
        const int c = ((int)std::pow(2.0, 13.0 - i / 256.0) + 2) & ~3;
        cltable[i * 2] = c;
        cltable[i * 2 + 1] = -c;
    }
    for (int k = 512; k < 8192; k++) {
        // Each further block of 512 entries halves the level: entry 0 is 8192, entry 512 is 4096.
        // Division rounds toward zero, which keeps the pairs symmetric where a right shift would
        // not.
        cltable[k] = cltable[k - 512] / 2;
    }
    for (int i = 0; i < 512; i++) {
        const double s = std::sin((2 * i + 1) * M_PI / 1024.0);
        // 256 steps make one halving; doubling them frees bit 0 for the sign and matches the 512
        // entries per halving in cltable. i = 0 gives 4276, its negative half-wave 4277, and the
        // peak gives 2.
        const uint v = 2 * ((uint)std::floor(-256.0 * std::log2(s) + 0.5) + 1);
        sinetable[i] = v;
        sinetable[i + 512] = v + 1;
    }
    for (int n = 0; n < 128; n++) {
        const int b = n >> 4;
        const int t = n & 15;
        // n = 0x58 has b = 5 and t = 8, giving 22.
        notetable[n] = (uint8)(4 * b + (t <= 6 ? 0 : t == 7 ? 1 : t == 8 ? 2 : 3));
    }
    for (int k = 0; k < 32; k++) {
        dttable[k] = 0;
        dttable[128 + k] = 0;
        for (int r = 0; r < 3; r++) {
            dttable[(r + 1) * 32 + k] = dtrows[r][k];
            dttable[(r + 5) * 32 + k] = (int8)-dtrows[r][k];
        }
    }
    for (int rate = 0; rate < 64; rate++) {
        for (int k = 0; k < 8; k++) {
            int v;
            if (rate < 2) {
                v = 0;
            } else if (rate < 6) {
                v = 1;
            } else if (rate < 8) {
                v = (k & 3) == 3 ? 0 : 1;
            } else if (rate < 48) {
                v = lowpattern[rate & 3][k];
            } else if (rate < 60) {
                // Rate 53 takes pattern 1 shifted left by 1, so its steps repeat 4, 2, 2, 2.
                v = highpattern[rate & 3][k] << ((rate - 48) >> 2);
            } else {
                v = 16;
            }
            decaytable1[rate][k] = (int8)v;
            // The step is 0 or a power of two up to 16; this stores 4 - log2 of it, and -1 for no
            // step.
            attacktable[rate][k] = (int8)(v == 0 ? -1 : v == 1 ? 4 : v == 2 ? 3 : v == 4 ? 2 : v == 8 ? 1 : 0);
        }
    }
    for (int i = 0; i < 64; i++) {
        kftable[i] = (int)(65536.0 * std::pow(2.0, i / 768.0));
    }
}

void makelfotables() {
    static const double pms[2][8] = {
        {0, 1 / 360.0, 1 / 180.0, 1 / 120.0, 1 / 90.0, 1 / 60.0, 1 / 30.0, 1 / 15.0},
        {0, 1 / 480.0, 1 / 240.0, 1 / 120.0, 1 / 48.0, 1 / 24.0, 1 / 6.0, 7 / 24.0}};
    static const int amt[2][4] = {{31, 6, 4, 3}, {31, 2, 1, 0}};
    for (int t = 0; t < 2; t++) {
        for (int i = 0; i < 8; i++) {
            for (int j = 0; j < 256; j++) {
                pmtable[t][i][j] = (int)(65536.0 * 0.6 * pms[t][i] * std::sin(2 * M_PI * j / 256.0));
            }
        }
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 256; j++) {
                // The shift by 31 makes row 0 zero, as 4 * j is at most 1020. t = 1, i = 3, j =
                // 255 gives 8160.
                amtable[t][i][j] = (uint)(((4 * j) >> amt[t][i]) << 3);
            }
        }
    }
}

} // namespace

void Make() {
    static bool tablehasmade = false;
    if (!tablehasmade) {
        makeoperatortables();
        makelfotables();
        tablehasmade = true;
    }
}

} // namespace FM::tables
