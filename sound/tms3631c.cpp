// TMS3631: note table, levels and keys.
#include <cmath>
#include <cstring>

#include "sound/tms3631.h"

// Builds the pitch and level tables that all chip records share, and applies key and enable writes
// to one record. tms3631_initialize clears the levels too, so tms3631_setvol must follow it.
TMS3631CFG tms3631cfg;

void tms3631_initialize(UINT rate) {
    std::memset(&tms3631cfg, 0, sizeof(tms3631cfg));
    if (rate == 0) {
        return;
    }
    // notes 1-12 of four octaves; 0 and 13-15 stay silent
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 12; j++) {
            const double hz = std::pow(2.0, (j - 9) / 12.0 + (i - 3)) * 440.0;
            // Entry 58 (i = 3, j = 9) stands for 440 Hz; at a rate of 44100 it becomes 5231.
            tms3631cfg.freqtbl[i * 16 + j + 1] = (UINT32)std::floor(hz * 4 * 131072 / rate + 0.5);
        }
    }
}

void tms3631_setvol(const UINT8* vol) {
    tms3631cfg.left = (vol[0] & 15) * 32;
    tms3631cfg.right = (vol[1] & 15) * 32;
    for (int i = 0; i < 16; i++) {
        SINT32 sum = 0;
        for (int j = 0; j < 4; j++) {
            const SINT32 v = vol[j + 2] & 15;
            // A clear bit subtracts its level, keeping the wave centred on zero: levels 1, 2, 3, 4
            // with i = 1 give -8, stored as -256.
            sum += (i & (1 << j)) ? v : -v;
        }
        tms3631cfg.feet[i] = sum * 32;
    }
}

void tms3631_reset(TMS3631 tms) {
    std::memset(tms, 0, sizeof(*tms));
}

void tms3631_setkey(TMS3631 tms, UINT8 ch, UINT8 key) {
    tms->ch[ch & 7].freq = tms3631cfg.freqtbl[key & 0x3f];
}

void tms3631_setenable(TMS3631 tms, UINT8 enable) {
    tms->enable = enable;
}
