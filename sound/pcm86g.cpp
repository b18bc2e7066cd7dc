// 86-PCM: FIFO playback with resampling and the fill-level reconciliation.
#include "nevent.h"
#include "sound/pcm86_local.h"
#include "sound/sound.h"

// Plays the FIFO into the mix buffer and then brings the two fill levels into line.
// pcm86gen_getpcm picks a play variant by format; play takes bytes counted by realbuf, and
// pcm86gen_checkbuf compares that with virbuf, the level the threshold interrupt is judged by. The
// counters below live outside the saved record and carry over from one call to the next.
const UINT8 pcm86_framebytes[8] = {0, 2, 2, 4, 0, 1, 1, 2};

namespace {

// Output samples counted while virbuf stays below the threshold without moving; pcm86gen_checkbuf
// acts once it reaches its limit.
SINT32 bufundercounter;
SINT32 lastvirbuf;
// Successive calls that found the same small virbuf.
SINT32 lastvirbufcnt;

// The high byte comes first and carries the sign: FFh 80h gives -256 + 128 = -128. Each byte index
// is masked, so a sample may straddle the end of the ring.
inline SINT32 read16(PCM86 p) {
    const UINT8* b = p->buffer;
    const SINT32 v = (SINT32)(SINT8)b[p->readpos & PCM86_BUFMSK] * 256 + b[(p->readpos + 1) & PCM86_BUFMSK];
    p->readpos = (p->readpos + 2) & PCM86_BUFMSK;
    return v;
}

// Scaled to the 16-bit range so that both widths share the same volume path.
inline SINT32 read8(PCM86 p) {
    const SINT32 v = (SINT32)(SINT8)p->buffer[p->readpos & PCM86_BUFMSK] * 256;
    p->readpos = (p->readpos + 1) & PCM86_BUFMSK;
    return v;
}

// Reads the next source frame into smp (mono) or smp_l/smp_r (stereo);
// false on an under-run, which stops playback for this call.
template <bool STEREO, bool BIT8>
inline bool readframe(PCM86 p) {
    constexpr SINT32 size = (STEREO ? 2 : 1) * (BIT8 ? 1 : 2);
    // An incomplete frame is left in the FIFO, so left and right cannot get out of step.
    if (p->realbuf < size) {
        return false;
    }
    p->realbuf -= size;
    if constexpr (STEREO) {
        p->lastsmp_l = p->smp_l;
        p->lastsmp_r = p->smp_r;
        p->smp_l = BIT8 ? read8(p) : read16(p);
        p->smp_r = BIT8 ? read8(p) : read16(p);
    } else {
        p->lastsmp = p->smp;
        p->smp = BIT8 ? read8(p) : read16(p);
    }
    return true;
}

// Clears the frames and the position so that playback resumes from silence, not from the last
// level.
template <bool STEREO>
inline void underrun(PCM86 p) {
    p->divremain = 0;
    if constexpr (STEREO) {
        p->smp_l = p->lastsmp_l = 0;
        p->smp_r = p->lastsmp_r = 0;
    } else {
        p->smp = p->lastsmp = 0;
    }
}

inline SINT32 scale(SINT32 volume, SINT64 v) {
    // The shifts total 20 bits: 10 remove the 1024 weight and 10 scale the volume, so volume 1024
    // is unity. The 64-bit product keeps the weighted sum from overflowing.
    return (SINT32)(((SINT64)volume * (v >> 6)) >> 14);
}

// CH: 1 right only, 2 left only, 3 both (stereo frames)
template <int CH, bool BIT8>
void play(PCM86 p, SINT32* pcm, UINT count) {
    constexpr bool STEREO = (CH == 3);
    const SINT32 vol = p->volume;
    if (p->div < 1024) {
        // linear interpolation
        do {
            // As div is below 1024, one new frame is enough to make the position positive again.
            if (p->divremain < 0) {
                if (!readframe<STEREO, BIT8>(p)) {
                    underrun<STEREO>(p);
                    return;
                }
                p->divremain += 1024;
            }
            // The weight of the previous frame. With div 512 and a start at 0, the outputs are the
            // current frame, then an even mix of it and the next, then that next frame alone.
            const SINT32 w = p->divremain;
            if constexpr (STEREO) {
                pcm[0] += scale(vol, (SINT64)p->lastsmp_l * w + (SINT64)p->smp_l * (1024 - w));
                pcm[1] += scale(vol, (SINT64)p->lastsmp_r * w + (SINT64)p->smp_r * (1024 - w));
            } else {
                pcm[CH == 2 ? 0 : 1] += scale(vol, (SINT64)p->lastsmp * w + (SINT64)p->smp * (1024 - w));
            }
            p->divremain -= p->div;
            pcm += 2;
        } while (--count);
    } else {
        // area averaging: each source frame covers div2 of the 1024 units
        const SINT32 div2 = p->div2;
        do {
            // The part of the current frame that the last output did not use; it opens this sum.
            SINT32 dr = p->divremain;
            SINT64 vl;
            SINT64 vr;
            if constexpr (STEREO) {
                vl = (SINT64)p->smp_l * dr;
                vr = (SINT64)p->smp_r * dr;
            } else {
                vl = (SINT64)p->smp * dr;
                vr = 0;
            }
            SINT32 need = 1024 - dr;
            while (true) {
                if (!readframe<STEREO, BIT8>(p)) {
                    // The partial sum is dropped, and the rest of the buffer stays as other
                    // sources left it.
                    underrun<STEREO>(p);
                    return;
                }
                // The weights of one output add up to 1024. With div2 700 and dr 0, the first
                // frame gives 700 and the second 324, leaving 376 for the next output.
                if (div2 < need) {
                    if constexpr (STEREO) {
                        vl += (SINT64)p->smp_l * div2;
                        vr += (SINT64)p->smp_r * div2;
                    } else {
                        vl += (SINT64)p->smp * div2;
                    }
                    need -= div2;
                } else {
                    if constexpr (STEREO) {
                        vl += (SINT64)p->smp_l * need;
                        vr += (SINT64)p->smp_r * need;
                    } else {
                        vl += (SINT64)p->smp * need;
                    }
                    dr = div2 - need;
                    break;
                }
            }
            p->divremain = dr;
            if constexpr (STEREO) {
                pcm[0] += scale(vol, vl);
                pcm[1] += scale(vol, vr);
            } else {
                pcm[CH == 2 ? 0 : 1] += scale(vol, vl);
            }
            pcm += 2;
        } while (--count);
    }
}

// Rounds down, also below zero: 7 becomes 4 and -6 becomes -8.
inline SINT32 floor4(SINT32 v) { return v & ~3; }

} // namespace

void pcm86gen_clearundercounter() {
    bufundercounter = 0;
}

void pcm86gen_checkbuf(PCM86 pcm86, UINT count) {
    const SINT32 a = pcm86_framebytes[(pcm86->dactrl >> 4) & 7];
    // The limit that bufundercounter must reach: fifosize 2048 with 4-byte frames gives 2048,
    // while 512 gives 512 / 4 = 128.
    SINT32 thr = pcm86->fifosize * a / 4;
    if (pcm86->fifosize < 1024) {
        thr /= 4;
    }

    if (pcm86->stepclock) {
        const UINT64 past = pcm86_elapsed64(pcm86, sound_getclock());
        if (past >= pcm86->stepclock) {
            // Moves on by whole frames only, so the fraction is kept: 7500 elapsed with a step of
            // 3560 advances 7120 and leaves 380.
            pcm86->lastclock += (past / pcm86->stepclock) * pcm86->stepclock;
        }
    }

    SINT32 virbuf = pcm86->virbuf;
    bool emptied = false;
    if (virbuf >= 1 && virbuf <= 127 && virbuf == lastvirbuf) {
        // A small remainder that has not moved for more than 500 calls is discarded from both
        // levels, so that it cannot hold the FIFO above empty for good.
        if (++lastvirbufcnt > 500) {
            pcm86->realbuf = 0;
            virbuf = 0;
            lastvirbufcnt = 0;
            emptied = true;
        }
    } else {
        lastvirbufcnt = 0;
    }

    if (!emptied) {
        const SINT32 d = pcm86->realbuf - virbuf;
        if (d <= 0) {
            // virbuf is ahead of the real data and is pulled down: realbuf 100 and virbuf 106 give
            // d = -6, so virbuf becomes 98.
            virbuf += floor4(d);
        } else if (d >= a || nevent_iswork(NEVENT_86PCM)) {
            // the real playback lags: drop what exceeds the latency limit
            if (d - pcm86->rescue > 0) {
                // Skips a multiple of 4 bytes, which is whole frames in each format: d = 3003 with
                // rescue 2560 drops 440.
                const SINT32 skip = floor4(d - pcm86->rescue);
                pcm86->realbuf -= skip;
                pcm86->readpos = (pcm86->readpos + (UINT32)skip) & PCM86_BUFMSK;
            }
            bufundercounter = 0;
            lastvirbuf = virbuf;
            return;
        } else {
            virbuf += floor4(d);
        }
    }

    pcm86->virbuf = virbuf;
    // The level has been stuck long enough: raise the interrupt directly if below the threshold,
    // otherwise schedule the event.
    if (bufundercounter >= thr) {
        if (virbuf < pcm86->fifosize) {
            pcm86gen_raiseirq();
            bufundercounter = 0;
        } else {
            pcm86_setnextintr();
        }
    } else if (virbuf >= pcm86->fifosize) {
        // At or above the threshold the count runs down again, so that short stalls do not add up.
        bufundercounter -= (SINT32)count;
        if (bufundercounter < 0) {
            bufundercounter = 0;
        }
    } else if (virbuf == lastvirbuf) {
        bufundercounter += (SINT32)count;
    }
    lastvirbuf = virbuf;
}

void pcm86gen_getpcm(void* hdl, SINT32* pcm, UINT count) {
    PCM86 pcm86 = static_cast<PCM86>(hdl);
    // Bit 7 of fifo is the play switch; div stays 0 until an output rate has been set.
    if (count == 0 || !(pcm86->fifo & 0x80) || pcm86->div == 0) {
        return;
    }
    switch ((pcm86->dactrl >> 4) & 7) {
    case 1: play<1, false>(pcm86, pcm, count); break;
    case 2: play<2, false>(pcm86, pcm, count); break;
    case 3: play<3, false>(pcm86, pcm, count); break;
    case 5: play<1, true>(pcm86, pcm, count); break;
    case 6: play<2, true>(pcm86, pcm, count); break;
    case 7: play<3, true>(pcm86, pcm, count); break;
    default: break;
    }
    // Runs after an under-run as well, since play then returns early and virbuf must still follow
    // realbuf.
    pcm86gen_checkbuf(pcm86, count);
}
