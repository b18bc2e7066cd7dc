// The OPL2/Y8950 model's level and waveform tables: built once per process.
#include <cmath>

#include "sound/ymf/fmopl_local.h"

namespace fmopl {

TABLES tables;

void tables_build() {
    SINT16* tl = tables.tl_tab;
    for (int x = 0; x < 256; x++) {
        const double m = std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0));
        SINT32 n = (SINT32)m;
        n = (n >> 5) + ((n >> 4) & 1);
        n <<= 1;
        for (int i = 0; i < 12; i++) {
            tl[x * 2 + i * 512] = (SINT16)(n >> i);
            tl[x * 2 + 1 + i * 512] = (SINT16)-(n >> i);
        }
    }

    UINT16* sn = tables.sin_tab;
    for (int i = 0; i < 1024; i++) {
        const double m = std::sin((i * 2 + 1) * M_PI / 1024.0);
        const double o = 8.0 * std::log(1.0 / std::fabs(m)) / std::log(2.0) * 32.0;
        int k = (int)(2.0 * o);
        k = (k >> 1) + (k & 1);
        sn[i] = (UINT16)(k * 2 + (m >= 0.0 ? 0 : 1));
    }
    for (int i = 0; i < 1024; i++) {
        sn[1 * 1024 + i] = (i & 512) ? TL_TAB_LEN : sn[i];
        sn[2 * 1024 + i] = sn[i & 511];
        sn[3 * 1024 + i] = (i & 256) ? TL_TAB_LEN : sn[i & 255];
    }
}

} // namespace fmopl
