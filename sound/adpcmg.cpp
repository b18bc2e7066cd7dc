// ADPCM unit: 4-bit decoding from sample memory and resampling to the output rate.
#include "sound/adpcm.h"

namespace {

// Plays sample memory into an interleaved stereo buffer. getpcm tracks in remain how far the
// output has moved between source samples and calls getadpcmdata when the next nibble is due; that
// decodes it, advances pos and leaves the previous and newest scaled values in out0 and out1.
// Output is interpolated while step is at most ADTIMING and a weighted average above that.
// Position, predictor and remain stay in the ADPCM record, so the next call continues where this
// one stopped.
constexpr UINT adpcmdeltatable[8] = {228, 228, 228, 228, 308, 408, 512, 612};

void getadpcmdata(ADPCM ad) {
    UINT32 p = ad->pos;
    UINT code;
    if (!(ad->reg.ctrl2 & 2)) {
        const UINT b = ad->buf[(p >> 3) & 0x3ffff];
        code = (p & 0x80000000) ? (b & 15) : (b >> 4);
        // Bit 31 of pos marks the low nibble as next. Adding 0x80000004 twice carries the mark out
        // of 32 bits and leaves pos 8 higher, one whole byte.
        p += 0x80000004;
    } else {
        const UINT8* ptr = ad->buf + ((p >> 3) & 0x7fff);
        const UINT shift = p & 7;
        const UINT first = (p & 0x80000000) ? 0 : 4;
        code = 0;
        for (UINT k = 0; k < 4; k++) {
            code |= ((ptr[(first + k) * 0x8000] >> shift) & 1) << k;
        }
        p += first ? 0x80000000 : 0x80000001;
    }

    const SINT32 d = ad->delta;
    const UINT n = code & 7;
    SINT32 delta = (SINT32)(((UINT32)d * adpcmdeltatable[n]) >> 8);
    if (delta < 127) {
        delta = 127;
    } else if (delta > 24000) {
        delta = 24000;
    }
    ad->delta = delta;
    // Uses the delta from before the update: 127 with code 7 gives 1905 >> 3 = 238, while the
    // stored delta becomes 303.
    const SINT32 diff = (d * (SINT32)(n * 2 + 1)) >> 3;
    SINT32 samp = ad->samp;
    if (code & 8) {
        samp -= diff;
        if (samp < -32767) {
            samp = -32767;
        }
    } else {
        samp += diff;
        if (samp > 32767) {
            samp = 32767;
        }
    }
    ad->samp = samp;

    // Checked only after a whole byte or column; with bit 31 set, p could not equal stop and would
    // pass the limit test.
    if (!(p & 0x80000000)) {
        if (p == ad->stop) {
            if (ad->reg.ctrl1 & 0x10) {
                p = ad->start;
                ad->samp = 0;
                ad->delta = 127;
            } else {
                ad->status |= 0x04;
                ad->play = 0;
                p &= 0x1fffff;
            }
        } else if (p >= ad->limit) {
            p = 0;
        }
    }
    ad->pos = p;
    ad->out0 = ad->out1;
    ad->out1 = ad->fb + ((ad->samp * ad->level) >> 11);
    ad->fb = (ad->samp * ad->level) >> 12;
}

template <bool OUTPUT>
void getpcm(ADPCM ad, SINT32* pcm, UINT count) {
    if (count == 0 || ad->play == 0) {
        return;
    }
    const bool left = OUTPUT && (ad->reg.ctrl2 & 0x80);
    const bool right = OUTPUT && (ad->reg.ctrl2 & 0x40);
    auto put = [&](SINT32 v) {
        if (left) {
            pcm[0] += v;
        }
        if (right) {
            pcm[1] += v;
        }
        pcm += 2;
    };

    SINT32 remain = ad->remain;
    if (ad->step <= ADTIMING) {
        do {
            // With step 512, remain runs 1536, 1024, 512, 0 between decodes, moving the weight
            // from out0 to out1.
            if (remain < 0) {
                getadpcmdata(ad);
                remain += ADTIMING;
                if (ad->play == 0) {
                    // the last sample fades out over the rest of its period
                    while (remain > 0 && count) {
                        put((ad->out0 * remain) >> ADTIMING_BIT);
                        remain -= ad->step;
                        count--;
                    }
                    break;
                }
            }
            put((ad->out0 * remain + ad->out1 * (ADTIMING - remain)) >> ADTIMING_BIT);
            remain -= ad->step;
        } while (--count);
    } else {
        do {
            SINT32 smp;
            if (remain <= 0) {
                smp = ad->out0 * ADTIMING;
            } else {
                // out0 fills the part of the period it already covers. With step 3072, pertim is
                // 1365: from remain 2048 two samples weigh 1365 and 683, leaving -682, so the next
                // output starts with remain 1366 and gives out0 a weight of 682.
                smp = (ADTIMING - remain) * ad->out0;
                do {
                    getadpcmdata(ad);
                    if (ad->play == 0) {
                        break;
                    }
                    smp += ad->out0 * ((ad->pertim < remain) ? ad->pertim : remain);
                    remain -= ad->pertim;
                } while (remain > 0);
                if (ad->play == 0) {
                    break;
                }
            }
            put(smp >> ADTIMING_BIT);
            remain += ADTIMING;
        } while (--count);
    }

    if (ad->play == 0) {
        ad->out0 = 0;
        ad->out1 = 0;
        ad->fb = 0;
        remain = 0;
    }
    ad->remain = remain;
}

} // namespace

void adpcm_getpcm(void* hdl, SINT32* pcm, UINT count) {
    getpcm<true>(static_cast<ADPCM>(hdl), pcm, count);
}

void adpcm_getpcm_dummy(void* hdl, SINT32* pcm, UINT count) {
    // Decodes without adding to pcm, so position, play and the end flag still advance.
    getpcm<false>(static_cast<ADPCM>(hdl), pcm, count);
}
