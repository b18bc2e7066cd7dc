// Converters from the decoded block buffer to signed 16-bit output: every
// combination of 8/16-bit, mono/stereo file, mono/stereo output and equal,
// lower (area averaging) or higher (hold with a blended first sample) rate.
#include <cstring>

#include "sound/getsnd/getsnd_local.h"

namespace {

inline long clamp16(long v) {
    if (v < -32768) {
        return -32768;
    }
    if (v > 32767) {
        return 32767;
    }
    return v;
}

// A 16-bit sample of the block buffer, which need not be aligned.
inline long sample16(const UINT8* p) {
    // Copying the two bytes avoids a misaligned read; the result is in the byte order of the host.
    SINT16 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// One source frame as (left, right) or mono values.
template <bool FSTEREO, bool F16, bool OSTEREO>
struct Frame {
    static constexpr UINT bytes = (FSTEREO ? 2 : 1) * (F16 ? 2 : 1);

    static void read(const UINT8* p, long& l, long& r) {
        if constexpr (F16) {
            const long a = sample16(p);
            const long b = FSTEREO ? sample16(p + 2) : a;
            if constexpr (OSTEREO) {
                l = a;
                r = b;
            } else {
                // The sum of two 16-bit values fits a long, so the average cannot overflow. The
                // shift rounds down: -1 and -2 give -2.
                l = r = FSTEREO ? ((a + b) >> 1) : a;
            }
        } else {
            const long a = p[0];
            const long b = FSTEREO ? p[1] : a;
            if constexpr (OSTEREO) {
                // 8-bit samples are unsigned with 128 as silence, so 0 becomes -32768 and 255
                // becomes 32512.
                l = (a - 128) * 256;
                r = (b - 128) * 256;
            } else {
                // Multiplying the centred sum by 128 equals averaging and then scaling by 256: 255
                // and 255 give 254 * 128 = 32512.
                l = r = FSTEREO ? (a + b - 256) * 128 : (a - 128) * 256;
            }
        }
    }
};

template <bool OSTEREO>
inline SINT16* put(SINT16* out, long l, long r) {
    out[0] = (SINT16)l;
    if constexpr (OSTEREO) {
        out[1] = (SINT16)r;
        return out + 2;
    }
    return out + 1;
}

template <bool FSTEREO, bool F16, bool OSTEREO>
void* cnv_nr(GETSND snd, void* pcm, void* pcmterm) {
    using F = Frame<FSTEREO, F16, OSTEREO>;
    constexpr UINT obytes = OSTEREO ? 4 : 2;
    SINT16* out = static_cast<SINT16*>(pcm);
    UINT8* term = static_cast<UINT8*>(pcmterm);
    const UINT8* src = static_cast<const UINT8*>(snd->buf);
    // Room for a whole output frame is checked before reading, so no source frame is consumed
    // without being written. The saved buf and remain let the next call go on from here.
    while (snd->remain && reinterpret_cast<UINT8*>(out) + obytes <= term) {
        long l, r;
        F::read(src, l, r);
        src += F::bytes;
        snd->remain--;
        out = put<OSTEREO>(out, l, r);
    }
    snd->buf = const_cast<UINT8*>(src);
    return out;
}

template <bool FSTEREO, bool F16, bool OSTEREO>
void* cnv_dn(GETSND snd, void* pcm, void* pcmterm) {
    using F = Frame<FSTEREO, F16, OSTEREO>;
    constexpr UINT obytes = OSTEREO ? 4 : 2;
    SINT16* out = static_cast<SINT16*>(pcm);
    UINT8* term = static_cast<UINT8*>(pcmterm);
    const UINT8* src = static_cast<const UINT8*>(snd->buf);
    // mrate is the share of one output frame that a source frame covers, in 1/4096, and rem is the
    // share still to be filled. With mrate 2048 and rem 4096 the first frame is only accumulated;
    // the second finds 2048 < 2048 false and puts out the mean of both.
    const long mrate = snd->mrate;
    while (snd->remain && reinterpret_cast<UINT8*>(out) + obytes <= term) {
        long l, r;
        F::read(src, l, r);
        src += F::bytes;
        snd->remain--;
        if (mrate < snd->rem) {
            snd->pcml += mrate * l;
            snd->pcmr += mrate * r;
            snd->rem -= mrate;
        } else {
            const long ol = clamp16((snd->pcml + snd->rem * l) >> 12);
            const long orr = clamp16((snd->pcmr + snd->rem * r) >> 12);
            out = put<OSTEREO>(out, ol, orr);
            // The unused share of this frame opens the next average. With mrate 3072 and rem 1024,
            // 1024 parts finish this output, 2048 are carried over and rem becomes 2048.
            snd->pcml = (mrate - snd->rem) * l;
            snd->pcmr = (mrate - snd->rem) * r;
            snd->rem += 4096 - mrate;
        }
    }
    snd->buf = const_cast<UINT8*>(src);
    return out;
}

// pcml/pcmr hold the previous source values.
template <bool FSTEREO, bool F16, bool OSTEREO>
void* cnv_up(GETSND snd, void* pcm, void* pcmterm) {
    using F = Frame<FSTEREO, F16, OSTEREO>;
    constexpr UINT obytes = OSTEREO ? 4 : 2;
    SINT16* out = static_cast<SINT16*>(pcm);
    UINT8* term = static_cast<UINT8*>(pcmterm);
    const UINT8* src = static_cast<const UINT8*>(snd->buf);
    while (true) {
        // rem is the output time, in 1/4096 frame, that the previous value still covers. Whole
        // frames of it are plain repeats. If the output fills up first, rem stays and the next
        // call continues the repeats.
        while (snd->rem >= 4096) {
            if (reinterpret_cast<UINT8*>(out) + obytes > term) {
                snd->buf = const_cast<UINT8*>(src);
                return out;
            }
            out = put<OSTEREO>(out, clamp16(snd->pcml), clamp16(snd->pcmr));
            snd->rem -= 4096;
        }
        if (!snd->remain || reinterpret_cast<UINT8*>(out) + obytes > term) {
            break;
        }
        long l, r;
        F::read(src, l, r);
        src += F::bytes;
        snd->remain--;
        // rem is below 4096 here, so w lies above 0. With mrate 6144 and rem 0, frame a goes out
        // alone and leaves 2048; frame b is then blended half and half with a, leaving 4096, which
        // repeats b once. Two source frames give three outputs.
        const long w = 4096 - snd->rem;
        out = put<OSTEREO>(out, clamp16((w * l + snd->rem * snd->pcml) >> 12),
                           clamp16((w * r + snd->rem * snd->pcmr) >> 12));
        snd->pcml = l;
        snd->pcmr = r;
        snd->rem = snd->mrate - w;
    }
    snd->buf = const_cast<UINT8*>(src);
    return out;
}

template <bool FSTEREO, bool F16, bool OSTEREO>
constexpr GSCNV cnvrow[3] = {cnv_nr<FSTEREO, F16, OSTEREO>, cnv_dn<FSTEREO, F16, OSTEREO>,
                             cnv_up<FSTEREO, F16, OSTEREO>};

// index = ((file stereo) + (16-bit) * 2 + (output stereo) * 4) * 3 + mode
constexpr const GSCNV* cnvtable[8] = {
    cnvrow<false, false, false>, cnvrow<true, false, false>,
    cnvrow<false, true, false>, cnvrow<true, true, false>,
    cnvrow<false, false, true>, cnvrow<true, false, true>,
    cnvrow<false, true, true>, cnvrow<true, true, true>,
};

} // namespace

// Mode 0 is equal rate, 1 lower and 2 higher, in the order of cnvrow. filebit is tested only for
// nonzero, so it must be a flag: a bit count of 8 would pick a 16-bit reader.
GSCNV getsnd_selectcnv(UINT filestereo, UINT filebit, UINT outstereo, int mode) {
    if (mode < 0 || mode > 2) {
        return nullptr;
    }
    const UINT idx = (filestereo ? 1 : 0) + (filebit ? 2 : 0) + (outstereo ? 4 : 0);
    return cnvtable[idx][mode];
}
