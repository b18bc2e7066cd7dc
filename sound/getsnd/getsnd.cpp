// Sound file decoder: record allocation, converter selection and reading.
#include <cstdlib>
#include <cstring>

#include "sound/getsnd/getsnd_local.h"

// Opens a sound file held in memory and delivers it as PCM in a chosen rate and channel count.
// getsnd_create parses the header, allocates the record and sets a converter for the file's own
// format; getsnd_setmixproc can then select another. getsnd_getpcmbyleng alternates between
// decoding a block and converting it, until the request is filled or the data ends. The caller
// releases the record with getsnd_destroy.
GETSND getsnd_create(const void* datptr, UINT datsize) {
    if (datptr == nullptr) {
        return nullptr;
    }
    _GETSND snd{};
    if (getwave_open(&snd, static_cast<const UINT8*>(datptr), datsize) != SUCCESS) {
        return nullptr;
    }
    // Room for one decoded block: 2 channels of 1024 samples at 16 bits take 4096 bytes.
    const size_t bufsize = (size_t)snd.channels * snd.blocksamples * ((snd.bit + 7) / 8);
    const size_t alloc = sizeof(_GETSND) + bufsize + snd.blocksize;
    UINT8* mem = static_cast<UINT8*>(std::calloc(1, alloc));
    if (mem == nullptr) {
        // The decoder is closed through the local record, since no heap record exists yet.
        if (snd.decend) {
            snd.decend(&snd);
        }
        return nullptr;
    }
    GETSND ret = reinterpret_cast<GETSND>(mem);
    *ret = snd;
    // Set after the copy, which would otherwise overwrite these pointers. Both areas lie in the
    // record's own allocation, so a single free releases them.
    ret->buffer = mem + sizeof(_GETSND);
    ret->work = ret->buffer + bufsize;
    ret->buf = ret->buffer;
    if (getsnd_setmixproc(ret, snd.samplingrate, snd.channels) != SUCCESS) {
        getsnd_destroy(ret);
        return nullptr;
    }
    return ret;
}

void getsnd_destroy(GETSND hdl) {
    if (hdl == nullptr) {
        return;
    }
    if (hdl->decend) {
        hdl->decend(hdl);
    }
    std::free(hdl);
}

UINT getsnd_setmixproc(GETSND hdl, UINT samprate, UINT channels) {
    if (hdl == nullptr) {
        return FAILURE;
    }
    if (hdl->samplingrate < 8000 || hdl->samplingrate > 96000 || samprate < 8000 || samprate > 96000) {
        return FAILURE;
    }
    if ((hdl->channels != 1 && hdl->channels != 2) || (hdl->bit != 8 && hdl->bit != 16)) {
        return FAILURE;
    }
    if (channels != 1 && channels != 2) {
        return FAILURE;
    }
    int mode = 0;
    if (samprate < hdl->samplingrate) {
        mode = 1;
        hdl->rem = 4096;
        // The ratio is 12-bit fixed point: 44100 to 22050 gives 2048, and the reverse gives 8192
        // below.
        hdl->mrate = (long)samprate * 4096 / (long)hdl->samplingrate;
    } else if (samprate > hdl->samplingrate) {
        mode = 2;
        hdl->mrate = (long)samprate * 4096 / (long)hdl->samplingrate;
    }
    GSCNV cnv = getsnd_selectcnv(hdl->channels == 2, hdl->bit == 16, channels == 2, mode);
    if (cnv == nullptr) {
        return FAILURE;
    }
    hdl->cnv = cnv;
    return SUCCESS;
}

UINT getsnd_getpcmbyleng(GETSND hdl, void* pcm, UINT leng) {
    if (hdl == nullptr || hdl->dec == nullptr || hdl->cnv == nullptr) {
        return 0;
    }
    UINT8* start = static_cast<UINT8*>(pcm);
    UINT8* out = start;
    UINT8* term = start + leng;
    while (out < term) {
        if (hdl->remain) {
            UINT8* next = static_cast<UINT8*>(hdl->cnv(hdl, out, term));
            // Without this check, a tail too short for a frame would loop forever.
            if (next == out && hdl->remain) {
                break;   // no room for a whole frame
            }
            out = next;
        } else {
            hdl->remain = hdl->dec(hdl, hdl->buffer);
            hdl->buf = hdl->buffer;
            // An empty block marks the end of the data, so the returned byte count can be below
            // leng.
            if (hdl->remain == 0) {
                break;
            }
        }
    }
    return (UINT)(out - start);
}
