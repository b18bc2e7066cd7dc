// Tables and helpers shared by the OPL2/Y8950 model's control and generation
// code. The operator logic and the constant tables are the OPL family's.
#pragma once

#include "sound/ymf/fmopl.h"
#include "sound/ymf/opl_operator.h"

namespace fmopl {

constexpr int TL_TAB_LEN = 12 * 2 * 256;     // 6144
constexpr UINT ENV_QUIET = TL_TAB_LEN >> 4;  // 384

// Zeros past the end up to the largest index an audible operator can form,
// so that look-ups need no bounds test.
constexpr int TL_TAB_PADDED = (ENV_QUIET - 1) * 16 + TL_TAB_LEN + 1;

struct TABLES {
    SINT16 tl_tab[TL_TAB_PADDED];
    UINT16 sin_tab[4 * 1024];
};

extern TABLES tables;
void tables_build();

using OPS = ymf::Ops<tables, ENV_QUIET>;

} // namespace fmopl
