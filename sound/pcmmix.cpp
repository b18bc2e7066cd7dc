// PCM sample mixer: sample loading and the track mixing stream source.
#include <cstdlib>
#include <vector>

#include "sound/getsnd/getsnd.h"
#include "sound/pcmmix.h"
#include "x/fileaccess.h"

namespace {

// Turns a sound file into a malloc'd buffer of 16-bit samples and later adds such buffers to a
// stereo mix. Loading goes from pcmmix_regfile, which reads the file into memory, to
// pcmmix_regist, which decodes it. Playback is a stream callback: the user sets a track's pointer,
// remaining count and playing bit, and pcmmix_getpcm advances them and clears the bit when the
// track ends.
constexpr UINT SCRATCH = 256;

// Returns null if the data cannot be opened or set up for mono output at this rate; otherwise the
// caller must destroy the handle.
GETSND opendecoder(const void* datptr, UINT datsize, UINT rate) {
    GETSND gs = getsnd_create(datptr, datsize);
    if (gs && getsnd_setmixproc(gs, rate, 1) != SUCCESS) {
        getsnd_destroy(gs);
        gs = nullptr;
    }
    return gs;
}

} // namespace

// Decodes twice: the first pass only counts bytes, so the second can fill a buffer of exactly that
// size. dat is written only on success, and its buffer must then be released with std::free.
UINT pcmmix_regist(PMIXDAT* dat, const void* datptr, UINT datsize, UINT rate) {
    GETSND gs = opendecoder(datptr, datsize, rate);
    if (gs == nullptr) {
        return FAILURE;
    }
    UINT8 scratch[SCRATCH];
    size_t total = 0;
    while (true) {
        const UINT r = getsnd_getpcmbyleng(gs, scratch, SCRATCH);
        total += r;
        // A short read marks the end of the data.
        if (r < SCRATCH) {
            break;
        }
    }
    getsnd_destroy(gs);
    if (total == 0 || total > 0xffffffffU) {
        return FAILURE;
    }

    SINT16* buf = static_cast<SINT16*>(std::malloc(total));
    if (buf == nullptr) {
        return FAILURE;
    }
    gs = opendecoder(datptr, datsize, rate);
    if (gs == nullptr) {
        std::free(buf);
        return FAILURE;
    }
    const UINT got = getsnd_getpcmbyleng(gs, buf, (UINT)total);
    getsnd_destroy(gs);
    dat->sample = buf;
    dat->samples = got / 2;
    return SUCCESS;
}

UINT pcmmix_regfile(PMIXDAT* dat, const char* fname, UINT rate) {
    FILEH fh = file_open_rb(fname);
    if (fh == nullptr) {
        return FAILURE;
    }
    const UINT size = file_getsize(fh);
    UINT ret = FAILURE;
    if (size) {
        std::vector<UINT8> data;
        try {
            data.resize(size);
        } catch (const std::bad_alloc&) {
            file_close(fh);
            return FAILURE;
        }
        if (file_read(fh, data.data(), size) == size) {
            ret = pcmmix_regist(dat, data.data(), size, rate);
        }
    }
    file_close(fh);
    return ret;
}

void pcmmix_getpcm(void* hdl, SINT32* pcm, UINT count) {
    PMIXHDR* hdr = static_cast<PMIXHDR*>(hdl);
    if (hdr->playing == 0 || count == 0) {
        return;
    }
    PMIXTRK* trk = reinterpret_cast<PMIXTRK*>(hdr + 1);
    for (UINT32 bit = 1; bit < hdr->enable && bit; bit <<= 1, trk++) {
        if (!(hdr->playing & bit)) {
            continue;
        }
        const SINT16* s = trk->pcm;
        UINT remain = trk->remain;
        SINT32* p = pcm;
        UINT left = count;
        const SINT32 vol = trk->volume;
        const UINT flag = trk->flag;
        // A block may span several passes of a looped sample: with 10 samples remaining and 64
        // frames wanted, 10 are mixed, then the pointer returns to the start for the next pass.
        while (left) {
            const UINT r = (remain < left) ? remain : left;
            switch (flag & (PMIXFLAG_L | PMIXFLAG_R)) {
            case PMIXFLAG_L:
                for (UINT i = 0; i < r; i++) {
                    // Volume has 12 fraction bits: sample 1000 at volume 2048 adds 500.
                    p[i * 2] += (s[i] * vol) >> 12;
                }
                break;
            case PMIXFLAG_R:
                for (UINT i = 0; i < r; i++) {
                    p[i * 2 + 1] += (s[i] * vol) >> 12;
                }
                break;
            case PMIXFLAG_L | PMIXFLAG_R:
                for (UINT i = 0; i < r; i++) {
                    const SINT32 v = (s[i] * vol) >> 12;
                    p[i * 2] += v;
                    p[i * 2 + 1] += v;
                }
                break;
            // With neither side selected the track still advances, but silently.
            default:
                break;
            }
            s += r;
            remain -= r;
            p += r * 2;
            left -= r;
            if (remain == 0) {
                if ((flag & PMIXFLAG_LOOP) && trk->data.samples) {
                    s = trk->data.sample;
                    remain = trk->data.samples;
                } else {
                    hdr->playing &= ~bit;
                    break;
                }
            }
        }
        trk->pcm = s;
        trk->remain = remain;
    }
}
