// TMS3631: square waves at four quarter-sample steps per output frame.
#include "sound/tms3631.h"

// Mixes the enabled channels into the stereo buffer, advancing each sounding channel's phase four
// times per frame and adding up the resulting square-wave levels. The levels come from tms3631cfg,
// while the phases stay in the chip record so that the next call continues the wave. Disabled
// channels keep their phase.
void tms3631_getpcm(void* hdl, SINT32* pcm, UINT count) {
    TMS3631 tms = static_cast<TMS3631>(hdl);
    if (tms->enable == 0 || count == 0) {
        return;
    }
    const UINT8 en = tms->enable;
    const SINT32 left = tms3631cfg.left;
    const SINT32 right = tms3631cfg.right;
    const SINT32* feet = tms3631cfg.feet;
    do {
        SINT32 l = 0;
        SINT32 r = 0;
        for (int c = 0; c < 2; c++) {
            TMSCH* ch = tms->ch + c;
            if ((en & (1 << c)) && ch->freq) {
                SINT32 d = 0;
                for (UINT32 k = 1; k <= 4; k++) {
                    // Four steps give d a value from -4 to 4, so an edge inside a frame yields an
                    // intermediate level: three high and one low give 2.
                    d += ((ch->count + k * ch->freq) & 0x10000) ? 1 : -1;
                }
                ch->count += 4 * ch->freq;
                l += d * left;
                r += d * right;
            }
        }
        // channels 2-4 sound left, 5-7 right; bits 16-19 of the phase are
        // the four footages
        for (int c = 2; c < 8; c++) {
            TMSCH* ch = tms->ch + c;
            if ((en & (1 << c)) && ch->freq) {
                SINT32 sum = 0;
                for (int k = 0; k < 4; k++) {
                    ch->count += ch->freq;
                    sum += feet[(ch->count >> 16) & 15];
                }
                (c < 5 ? l : r) += sum;
            }
        }
        pcm[0] += l;
        pcm[1] += r;
        pcm += 2;
    } while (--count);
}
