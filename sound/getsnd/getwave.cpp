// RIFF WAVE parsing and the PCM, Microsoft ADPCM and IMA ADPCM block decoders.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/getsnd/getsnd_local.h"

namespace {

enum {
    WAVEFMT_PCM = 0x01,
    WAVEFMT_MSADPCM = 0x02,
    WAVEFMT_IMAADPCM = 0x11,
    WAVEFMT_MP3 = 0x55
};

// ---- PCM

UINT pcm_dec(GETSND snd, void* buf) {
    // The last block may be shorter than the others; once datsize is 0 nothing is copied and the
    // result is 0.
    UINT size = snd->blocksize;
    if (size > snd->datsize) {
        size = snd->datsize;
    }
    std::memcpy(buf, snd->datptr, size);
    snd->datptr += size;
    snd->datsize -= size;
    // For PCM, snd->snd holds a shift count and not a pointer, so it must never be freed or
    // followed. 8192 bytes of 16-bit stereo shifted by 2 are 2048 frames.
    return size >> (UINT)reinterpret_cast<uintptr_t>(snd->snd);
}

// ---- Microsoft ADPCM

constexpr int msa_adapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                               768, 614, 512, 409, 307, 230, 230, 230};

// Record and pairs share one allocation, with coef pointing just behind the record, so a single
// free releases both.
struct MSACOEF {
    UINT numcoef;
    SINT16 (*coef)[2];   // numcoef pairs, stored behind the record
};

inline SINT16 le16s(const UINT8* p) { return (SINT16)getsnd_le16(p); }

inline SINT16 msa_clamp(int v) {
    if (v < -32768) {
        return -32768;
    }
    if (v > 32767) {
        return 32767;
    }
    return (SINT16)v;
}

UINT msa_dec(GETSND snd, void* buf) {
    const MSACOEF* tbl = static_cast<const MSACOEF*>(snd->snd);
    UINT size = snd->blocksize;
    if (size > snd->datsize) {
        size = snd->datsize;
    }
    const UINT ch = snd->channels;
    // The header takes 7 bytes per channel, and a shorter rest would be read past its end. datptr
    // is not moved, so further calls return 0 too.
    if ((ch == 1 && size <= 6) || (ch == 2 && size < 14)) {
        return 0;
    }
    const UINT8* p = snd->datptr;
    snd->datptr += size;
    snd->datsize -= size;

    int coef1[2], coef2[2], delta[2], s1[2], s2[2];
    for (UINT c = 0; c < ch; c++) {
        UINT idx = p[c];
        if (idx >= tbl->numcoef) {
            idx = 0;   // out-of-range predictor: decode with the first pair
        }
        coef1[c] = tbl->coef[idx][0];
        coef2[c] = tbl->coef[idx][1];
        // Header fields are grouped by kind, not by channel. In stereo the deltas are at 2 and 4,
        // s1 at 6 and 8, s2 at 10 and 12, and the codes start at 14.
        delta[c] = le16s(p + ch + c * 2);
        s1[c] = le16s(p + ch * 3 + c * 2);
        s2[c] = le16s(p + ch * 5 + c * 2);
    }
    const UINT8* code = p + ch * 7;
    const UINT8* term = p + size;

    SINT16* out = static_cast<SINT16*>(buf);
    // The header itself supplies two frames, and each further byte holds two codes. A mono block
    // of 256 bytes gives (256 - 6) * 2 = 500 frames, a stereo block of 512 gives 512 - 12 = 500.
    UINT frames = (ch == 1) ? (size - 6) * 2 : size - 12;
    if (frames > snd->blocksamples) {
        frames = snd->blocksamples;
    }
    if (frames < 2) {
        return 0;
    }
    // s2 is the older of the two header samples, so it goes out first.
    for (UINT c = 0; c < ch; c++) {
        out[c] = (SINT16)s2[c];
        out[ch + c] = (SINT16)s1[c];
    }
    out += ch * 2;
    UINT nibbles = (frames - 2) * ch;
    UINT c = 0;
    bool high = true;
    while (nibbles-- && code < term) {
        // The high nibble comes first, so in stereo it belongs to the left channel and the low one
        // to the right.
        const int nib = high ? (*code >> 4) : (*code & 15);
        if (!high) {
            code++;
        }
        high = !high;
        const int snib = (nib & 8) ? nib - 16 : nib;
        // Coefficients are in 1/256: the pair 512, -256 predicts 2 * s1 - s2, a straight line
        // through the last two samples. The signed code then corrects this in units of delta.
        const int pred = ((s1[c] * coef1[c] + s2[c] * coef2[c]) >> 8) + snib * delta[c];
        const SINT16 v = msa_clamp(pred);
        *out++ = v;
        s2[c] = s1[c];
        s1[c] = v;
        // The table is indexed by the raw nibble, not the signed one, with factors in 1/256. A
        // delta of 100 with code 7 becomes 100 * 614 >> 8 = 239.
        delta[c] = (int)(((SINT64)delta[c] * msa_adapt[nib]) >> 8);
        // Without a floor a delta could sink to 0, and no factor would bring it up again.
        if (delta[c] < 16) {
            delta[c] = 16;
        } else if (delta[c] > 0x7fffff) {
            delta[c] = 0x7fffff;   // a hostile stream would grow it without bound
        }
        c = (c + 1) % ch;
    }
    return frames;
}

void msa_decend(GETSND snd) {
    std::free(snd->snd);
    snd->snd = nullptr;
}

// ---- IMA ADPCM

constexpr SINT16 ima_steptable[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
    50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230,
    253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963,
    1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327,
    3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Clamping while the table is built keeps each next index within 0 to 88, so the decoder loop
// needs no range check: index 87 with code 7 would be 95 and is stored as 88.
constexpr std::array<std::array<UINT8, 8>, 89> make_ima_next() {
    constexpr int adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    std::array<std::array<UINT8, 8>, 89> t{};
    for (int i = 0; i < 89; i++) {
        for (int c = 0; c < 8; c++) {
            int n = i + adjust[c];
            t[i][c] = (UINT8)(n < 0 ? 0 : (n > 88 ? 88 : n));
        }
    }
    return t;
}
constexpr auto ima_next = make_ima_next();

UINT ima_dec(GETSND snd, void* buf) {
    // Unlike the other two decoders, this one does not decode a cut-off last block; it ends the
    // sound there.
    if (snd->datsize < snd->blocksize) {
        return 0;
    }
    const UINT ch = snd->channels;
    const UINT8* p = snd->datptr;
    snd->datptr += snd->blocksize;
    snd->datsize -= snd->blocksize;

    SINT16* out = static_cast<SINT16*>(buf);
    int val[2], idx[2];
    for (UINT c = 0; c < ch; c++) {
        val[c] = le16s(p);
        idx[c] = p[2];
        // A larger index would read past the 89 steps.
        if (idx[c] > 88) {
            idx[c] = 0;
        }
        out[c] = (SINT16)val[c];
        p += 4;
    }
    out += ch;
    // The header sample of each channel is the first frame. getwave_open makes blocksamples 1 plus
    // a multiple of 8, so the loop below uses up rem exactly.
    UINT rem = snd->blocksamples - 1;
    while (rem >= 8) {
        // Channels alternate in runs of four bytes, not sample by sample. Each run is eight
        // samples of one channel, written with a stride of ch to interleave them.
        for (UINT c = 0; c < ch; c++) {
            SINT16* o = out + c;
            for (UINT b = 0; b < 4; b++) {
                const UINT byte = *p++;
                for (UINT h = 0; h < 2; h++) {
                    // The low nibble comes first here, the reverse of the Microsoft decoder.
                    const UINT n = h ? (byte >> 4) : (byte & 15);
                    const int step = ima_steptable[idx[c]];
                    // The lower three bits n give (2n + 1) / 8 of the step, and bit 3 is the sign:
                    // step 16 with code 7 gives 16 * 15 >> 3 = 30. The step must be fetched before
                    // idx moves on.
                    const int diff = (step * (int)((n & 7) * 2 + 1)) >> 3;
                    int v = (n & 8) ? val[c] - diff : val[c] + diff;
                    if (v < -32768) {
                        v = -32768;
                    } else if (v > 32767) {
                        v = 32767;
                    }
                    val[c] = v;
                    idx[c] = ima_next[idx[c]][n & 7];
                    *o = (SINT16)v;
                    o += ch;
                }
            }
        }
        out += ch * 8;
        rem -= 8;
    }
    return snd->blocksamples;
}

} // namespace

// On success datptr points into the caller's image, which must therefore outlive the decoding.
// decend is set only for MS ADPCM; for the other formats it keeps what the caller put there. Some
// fields may already be written when FAILURE is returned.
UINT getwave_open(_GETSND* snd, const UINT8* ptr, UINT size) {
    if (size < 12 || std::memcmp(ptr, "RIFF", 4) != 0) {
        return FAILURE;
    }
    UINT format;
    UINT channels = 0;
    UINT rate = 0;
    UINT block = 0;
    UINT bits = 0;
    UINT fmtsize = 0;
    UINT64 pos;
    if (std::memcmp(ptr + 8, "WAVE", 4) == 0) {
        if (size < 20 || std::memcmp(ptr + 12, "fmt ", 4) != 0) {
            return FAILURE;
        }
        fmtsize = getsnd_le32(ptr + 16);
        // The sum is made in 64 bits, since a huge fmtsize would wrap in 32 and pass the test.
        if (fmtsize < 16 || (UINT64)fmtsize + 20 > size) {
            return FAILURE;
        }
        format = getsnd_le16(ptr + 20);
        channels = getsnd_le16(ptr + 22);
        rate = getsnd_le32(ptr + 24);
        block = getsnd_le16(ptr + 32);
        bits = getsnd_le16(ptr + 34);
        if (channels != 1 && channels != 2) {
            return FAILURE;
        }
        pos = (UINT64)fmtsize + 20;
    } else if (std::memcmp(ptr + 8, "RMP3", 4) == 0) {
        format = WAVEFMT_MP3;
        pos = 12;
    } else {
        return FAILURE;
    }

    // find the "data" chunk
    UINT datasize = 0;
    bool found = false;
    // The 64-bit position cannot wrap back on a huge chunk size, and it grows by at least 8 each
    // round, so the search ends.
    while (pos + 8 <= size) {
        const UINT32 csize = getsnd_le32(ptr + pos + 4);
        if (std::memcmp(ptr + pos, "data", 4) == 0) {
            datasize = csize;
            found = true;
            break;
        }
        pos += 8 + (UINT64)csize;
    }
    if (!found) {
        return FAILURE;
    }
    const UINT dataoffset = (UINT)(pos + 8);

    snd->samplingrate = rate;
    snd->channels = channels;
    switch (format) {
    case WAVEFMT_PCM: {
        if ((bits != 8 && bits != 16) || block != channels * bits / 8) {
            return FAILURE;
        }
        // Only block sizes 1, 2 and 4 get this far, and the shift turns bytes into frames for
        // pcm_dec.
        const UINT shift = (block == 1) ? 0 : ((block == 2) ? 1 : 2);
        snd->bit = bits;
        snd->blocksize = block * 2048;
        snd->blocksamples = 2048;
        snd->snd = reinterpret_cast<void*>((uintptr_t)shift);
        snd->dec = pcm_dec;
        break;
    }

    case WAVEFMT_MSADPCM: {
        // 22 bytes reach just past the pair count at offset 40, the last fixed field read below.
        if (fmtsize < 22 || bits != 4) {
            return FAILURE;
        }
        const UINT exsize = getsnd_le16(ptr + 36);
        const UINT spb = getsnd_le16(ptr + 38);
        const UINT numcoef = getsnd_le16(ptr + 40);
        // Signed arithmetic lets a tiny block give a negative count, which no spb matches. A
        // stereo block of 512 expects (256 - 6) * 2 = 500, the same count msa_dec computes.
        const int expect = ((int)(block / channels) - 6) * 2;
        if ((int)spb != expect || numcoef < 1 || exsize < (numcoef + 1) * 4) {
            return FAILURE;
        }
        // the pairs must lie inside the fmt chunk
        if (42 + (UINT64)numcoef * 4 > (UINT64)fmtsize + 20) {
            return FAILURE;
        }
        // This comes after the last check of the stream, so no later failure path has to free the
        // table.
        MSACOEF* tbl = static_cast<MSACOEF*>(
            std::malloc(sizeof(MSACOEF) + sizeof(SINT16[2]) * numcoef));
        if (tbl == nullptr) {
            return FAILURE;
        }
        tbl->numcoef = numcoef;
        tbl->coef = reinterpret_cast<SINT16(*)[2]>(tbl + 1);
        for (UINT i = 0; i < numcoef; i++) {
            tbl->coef[i][0] = le16s(ptr + 42 + i * 4);
            tbl->coef[i][1] = le16s(ptr + 44 + i * 4);
        }
        snd->snd = tbl;
        snd->bit = 16;
        snd->blocksize = block;
        snd->blocksamples = spb;
        snd->dec = msa_dec;
        snd->decend = msa_decend;
        break;
    }

    case WAVEFMT_IMAADPCM: {
        const UINT d = block / channels;
        // Each channel has a 4-byte header and then runs of 4 bytes, so its share of the block
        // must be a multiple of 4.
        if (bits != 4 || d < 4 || (d & 3)) {
            return FAILURE;
        }
        snd->bit = 16;
        snd->blocksize = block;
        // One header sample plus two per byte after the header: d = 256 gives 1 + 252 * 2 = 505.
        snd->blocksamples = d * 2 - 7;
        snd->dec = ima_dec;
        break;
    }

    default:
        return FAILURE;
    }

    snd->datptr = ptr + dataoffset;
    // The size in the chunk may exceed what is in memory, as in a truncated file, so the smaller
    // one counts.
    const UINT left = size - dataoffset;
    snd->datsize = (datasize < left) ? datasize : left;
    return SUCCESS;
}
