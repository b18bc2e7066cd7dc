// The OPL2/Y8950 model's level and waveform tables: built once per process.
#include "sound/ymf/fmopl_local.h"

namespace fmopl {

TABLES tables;

void tables_build() {
    ymf::build_levels(tables.tl_tab, 12, false);
    ymf::build_waves(tables.sin_tab, TL_TAB_LEN);
}

} // namespace fmopl
