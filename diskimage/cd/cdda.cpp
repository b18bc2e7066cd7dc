/*
 * Resamples audio sectors to the output rate and adds them to the caller's mix. cdda_getpcm
 * alternates between draining the buffered sector through mix and refilling it from the disc. The
 * play position lives behind the CDDAPOS pointers, so playback resumes there on the next call.
 */
#include "diskimage/cd/cdda.h"

#include <algorithm>
#include <cstring>

#include "common/byteorder.h"
#include "diskimage/cddfile.h"
#include "fdd/sxsicd.h"

namespace {

constexpr SINT32 VOLUME_DIVISOR = 7905;     // 31 x 128 / 7905 is about one half

inline SINT32 sample(const UINT8 *buf, UINT index, UINT channel) {
    return static_cast<SINT16>(loadle16(buf + index * 4 + channel * 2));
}

// Adds frames output frames taken from the samples starting at first.
void mix(const UINT8 *buf, UINT first, SINT32 *pcm, UINT frames, UINT rate, SINT32 scale) {
    for (UINT f = 0; f < frames; f++) {
        // At 48000 some source samples repeat; at 22050 frame f starts at sample 2f and averages
        // two. The 64-bit product avoids overflow.
        const UINT a = first + static_cast<UINT>(static_cast<UINT64>(f) * CDDA_RATE / rate);
        for (UINT ch = 0; ch < 2; ch++) {
            SINT32 v;
            if (rate >= CDDA_RATE) {
                v = sample(buf, a, ch);
            } else {
                // every source sample of this output frame counts
                const UINT b = first + static_cast<UINT>(static_cast<UINT64>(f + 1) * CDDA_RATE / rate);
                SINT32 sum = 0;
                for (UINT i = a; i < b; i++) {
                    sum += sample(buf, i, ch);
                }
                v = sum / static_cast<SINT32>(b - a);
            }
            // Volume 128 gives 3968 / 7905, and the cap of 255 gives exactly 1. Even then 32768 x
            // 7905 fits 32 bits.
            pcm[f * 2 + ch] += v * scale / VOLUME_DIVISOR;
        }
    }
}

// Past a data track: on to just after the next track's start.
void skiptrack(SXSIDEV sxsi, UINT32 *curpos) {
    UINT trks;
    CDTRK trk = sxsicd_gettrk(sxsi, &trks);
    if (*curpos != 0) {
        // After the last track this wraps to the first one.
        UINT next = sxsicd_trackbypos(trk, trks, *curpos) + 1;
        *curpos = trk[(next < trks) ? next : 0].pos;
    }
    *curpos += 1;
}

bool indatatrack(SXSIDEV sxsi, UINT32 curpos) {
    UINT trks;
    CDTRK trk = sxsicd_gettrk(sxsi, &trks);
    return trk[sxsicd_trackbypos(trk, trks, curpos)].adr_ctl != CD_TRK_AUDIO;
}

}  // namespace

CDDARESULT cdda_getpcm(SXSIDEV sxsi, const CDDAPOS *pos, SINT32 *pcm, UINT count, UINT rate, UINT volume,
                       BOOL skipdata) {
    if (cdinfo_of(sxsi) == nullptr) {
        return CDDA_FAILED;
    }
    if (rate == 0) {
        return CDDA_PLAYING;
    }
    const SINT32 scale = 31 * static_cast<SINT32>(std::min<UINT>(volume, 255));
    bool silent = false;
    while (count) {
        // the count comes from a saved state as well
        const UINT rem = std::min<UINT>(*pos->bufrem, CDDA_SECTORSAMPLES);
        // A full sector yields 640 frames at 48000, or 294 at 22050. Rounding down keeps mix
        // within the buffer.
        const UINT frames = std::min<UINT>(static_cast<UINT>(static_cast<UINT64>(rate) * rem / CDDA_RATE), count);
        if (frames != 0) {
            mix(pos->buf, CDDA_SECTORSAMPLES - rem, pcm, frames, rate, scale);
            *pos->bufrem = rem - static_cast<UINT>(static_cast<UINT64>(frames) * CDDA_RATE / rate);
            pcm += frames * 2;
            count -= frames;
            continue;
        }
        // the sector is used up (a remnant too short for one frame is dropped)
        if (*pos->length == 0) {
            return CDDA_COMPLETED;
        }
        // After one skip, every further sector loaded in this call is silent too, without another
        // track lookup.
        if (silent || (skipdata && indatatrack(sxsi, *pos->curpos))) {
            if (silent) {
                *pos->curpos += 1;
            } else {
                skiptrack(sxsi, pos->curpos);
                silent = true;
            }
            memset(pos->buf, 0, CD_SECSIZE_RAW);
        } else {
            // On failure the position and length stay put, because both move only after a
            // successful read.
            if (sxsicd_readraw(sxsi, *pos->curpos, pos->buf) != SUCCESS) {
                return CDDA_FAILED;
            }
            *pos->curpos += 1;
        }
        *pos->length -= 1;
        *pos->bufrem = CDDA_SECTORSAMPLES;
    }
    return CDDA_PLAYING;
}
