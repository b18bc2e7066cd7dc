// Tables and helpers shared by the OPL3 model's control and generation code.
#pragma once

#include <array>

#include "sound/ymf/ymf262.h"

namespace ymf {

constexpr int TL_TAB_LEN = 13 * 2 * 256;     // 6656
constexpr UINT ENV_QUIET = TL_TAB_LEN >> 4;  // 416
constexpr int MAX_ATT_INDEX = 511;

enum { EG_OFF = 0, EG_REL = 1, EG_SUS = 2, EG_DEC = 3, EG_ATT = 4 };

// Where an operator adds its output.
enum {
    TARGET_NONE = 0,
    TARGET_PM = 1,
    TARGET_PM2 = 2,
    TARGET_CHANOUT = 3   // + channel
};

// The attenuation table runs on in zeros to the largest index an audible
// operator can form (415 x 16 + 6656), so that look-ups need no bounds test.
constexpr int TL_TAB_PADDED = (ENV_QUIET - 1) * 16 + TL_TAB_LEN + 1;

// 16-bit entries keep both tables in the first-level cache.
struct TABLES {
    SINT16 tl_tab[TL_TAB_PADDED];
    UINT16 sin_tab[8 * 1024];
};

extern TABLES tables;

extern const UINT8 mul_tab[16];
extern const UINT8 ksl_tab[128];
extern const UINT32 sl_tab[16];
extern const UINT8 eg_inc[15 * 8];
extern const SINT8 lfo_pm_table[128];
extern const SINT8 slot_array[32];

// Envelope row offset into eg_inc and counter shift by rate + ksr.
constexpr std::array<UINT8, 96> make_rate_select() {
    std::array<UINT8, 96> t{};
    for (int i = 0; i < 96; i++) {
        if (i < 16) {
            t[i] = 14 * 8;
        } else if (i < 64) {
            t[i] = (UINT8)(((i - 16) & 3) * 8);
        } else if (i < 76) {
            t[i] = (UINT8)((i - 64) * 8);
        } else {
            t[i] = 12 * 8;
        }
    }
    return t;
}

constexpr std::array<UINT8, 96> make_rate_shift() {
    std::array<UINT8, 96> t{};
    for (int i = 16; i < 64; i++) {
        t[i] = (UINT8)(12 - (i - 16) / 4);
    }
    return t;
}

// The tremolo triangle, 0 to 26 and back.
constexpr std::array<UINT8, 210> make_lfo_am() {
    std::array<UINT8, 210> t{};
    int n = 7;
    for (int v = 1; v <= 25; v++) {
        for (int i = 0; i < 4; i++) {
            t[n++] = (UINT8)v;
        }
    }
    for (int i = 0; i < 3; i++) {
        t[n++] = 26;
    }
    for (int v = 25; v >= 1; v--) {
        for (int i = 0; i < 4; i++) {
            t[n++] = (UINT8)v;
        }
    }
    return t;
}

inline constexpr std::array<UINT8, 96> eg_rate_select = make_rate_select();
inline constexpr std::array<UINT8, 96> eg_rate_shift = make_rate_shift();
inline constexpr std::array<UINT8, 210> lfo_am_table = make_lfo_am();
void tables_build();

inline SINT32* target(OPL3* c, UINT t) {
    if (t == TARGET_PM) {
        return &c->phase_modulation;
    }
    if (t == TARGET_PM2) {
        return &c->phase_modulation2;
    }
    if (t >= TARGET_CHANOUT && t < TARGET_CHANOUT + 18) {
        return &c->chanout[t - TARGET_CHANOUT];
    }
    return nullptr;
}

} // namespace ymf
