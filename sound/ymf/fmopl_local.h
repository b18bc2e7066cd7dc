// Tables and helpers shared by the OPL2/Y8950 model's control and generation
// code. The constant tables are the OPL3 model's.
#pragma once

#include "sound/ymf/fmopl.h"
#include "sound/ymf/ymf262_local.h"

namespace fmopl {

constexpr int TL_TAB_LEN = 12 * 2 * 256;     // 6144
constexpr UINT ENV_QUIET = TL_TAB_LEN >> 4;  // 384
constexpr int MAX_ATT_INDEX = 511;

enum { EG_OFF = 0, EG_REL = 1, EG_SUS = 2, EG_DEC = 3, EG_ATT = 4 };

// Zeros past the end up to the largest index an audible operator can form,
// so that look-ups need no bounds test.
constexpr int TL_TAB_PADDED = (ENV_QUIET - 1) * 16 + TL_TAB_LEN + 1;

struct TABLES {
    SINT16 tl_tab[TL_TAB_PADDED];
    UINT16 sin_tab[4 * 1024];
};

extern TABLES tables;
void tables_build();

} // namespace fmopl
