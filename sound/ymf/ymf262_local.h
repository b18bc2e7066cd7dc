// Tables and helpers shared by the OPL3 model's control and generation code.
#pragma once

#include "sound/ymf/opl_operator.h"
#include "sound/ymf/ymf262.h"

namespace ymf {

constexpr int TL_TAB_LEN = 13 * 2 * 256;     // 6656
constexpr UINT ENV_QUIET = TL_TAB_LEN >> 4;  // 416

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
void tables_build();

using OPS = Ops<tables, ENV_QUIET>;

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
