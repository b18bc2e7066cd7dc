/*
 * Scales an image by area averaging, or converts it row by row when the size stays the same.
 * resize builds a handle whose func is either run_copy or run_resample; resize_gettype gives the
 * type to pass to func along with both images and their line strides. run_resample weighs each
 * source row by its share of a destination row: addrow spreads it over the accumulators and
 * emitrow writes a row once it is complete. The resampling handle carries the accumulators, so it
 * serves one call at a time.
 */
#include "common/resize.h"

#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"

namespace {

// base has to stay first: callers hold a pointer to it, and run_resample casts that back to the
// whole structure. h and buf point into the same allocation, so a single free releases everything.
struct ResampleHandle {
    _rszhdl base;
    int orgx;
    int orgy;
    UINT32 *h;      // end of each source column, in 1/256 destination pixels
    UINT32 *buf;    // accumulators, up to four per destination pixel
    UINT bufsize;
};

inline UINT pack565(UINT b, UINT g, UINT r) {
    return (b & 0x1f) | ((g & 0x3f) << 5) | ((r & 0x1f) << 11);
}

// ---- row converters of the copying handle

typedef void (*ROWCNV)(UINT8 *dst, const UINT8 *src, int width);

template <int BYTES>
void cnv_copy(UINT8 *dst, const UINT8 *src, int width) {
    memcpy(dst, src, static_cast<size_t>(width) * BYTES);
}

template <int SBYTES>
void cnv_16by(UINT8 *dst, const UINT8 *src, int width) {
    for (int x = 0; x < width; x++, dst += 2, src += SBYTES) {
        storele16(dst, pack565(src[0] >> 3, src[1] >> 2, src[2] >> 3));
    }
}

template <int DBYTES>
void cnv_by16(UINT8 *dst, const UINT8 *src, int width) {
    for (int x = 0; x < width; x++, dst += DBYTES, src += 2) {
        const UINT v = loadle16(src);
        const UINT b = v & 0x1f;
        const UINT g = (v >> 5) & 0x3f;
        const UINT r = (v >> 11) & 0x1f;
        // The top bits of a field are repeated in the low ones, so full intensity stays full: 31
        // gives 248 | 7 = 255.
        dst[0] = static_cast<UINT8>((b << 3) | (b >> 2));
        dst[1] = static_cast<UINT8>((g << 2) | (g >> 4));
        dst[2] = static_cast<UINT8>((r << 3) | (r >> 2));
    }
}

// The fourth destination byte is left as it was.
void cnv_32by24(UINT8 *dst, const UINT8 *src, int width) {
    for (int x = 0; x < width; x++, dst += 4, src += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

const ROWCNV copyfn[RSZFNMAX] = {
    cnv_copy<1>, cnv_copy<2>, cnv_copy<3>, cnv_copy<4>, cnv_16by<3>,
    cnv_16by<4>, cnv_by16<3>, cnv_by16<4>, cnv_32by24,
};

void run_copy(RSZHDL hdl, UINT type, UINT8 *dst, int dalign, const UINT8 *src, int salign) {
    // RSZFNMAX, the answer of resize_gettype for a pair it does not list, draws nothing.
    if (type >= RSZFNMAX) {
        return;
    }
    for (int y = 0; y < hdl->height; y++) {
        copyfn[type](dst, src, hdl->width);
        dst += dalign;
        src += salign;
    }
}

// ---- resampling

struct TypeInfo {
    int srcbytes;   // bytes per source pixel
    int channels;   // accumulators per destination pixel
    bool src565;    // source channels are RGB565 fields
};

// Indexed by the RSZFN_ values, so the rows follow the order of that enum. Where there are four
// channels the fourth accumulator is only padding, since addrow fills at most three.
const TypeInfo typeinfo[RSZFNMAX] = {
    {1, 1, false}, {2, 3, true},  {3, 3, false}, {4, 4, false}, {3, 3, false},
    {4, 4, false}, {2, 3, true},  {2, 3, true},  {3, 3, false},
};

// v is the row's height share in 1/256, s the left end of the current column in 1/256 destination
// pixels. Shrinking 3 columns to 2 gives the ends 170, 341 and 512: the middle column puts weight
// 86 into pixel 0 and 85 into pixel 1, and each pixel collects 256 in total.
void addrow(const ResampleHandle *rh, const TypeInfo &ti, const UINT8 *src, UINT32 v) {
    UINT32 s = 0;
    for (int i = 0; i < rh->orgx; i++, src += ti.srcbytes) {
        UINT32 ch[3];
        if (ti.src565) {
            const UINT p = loadle16(src);
            ch[0] = p & 0x1f;
            ch[1] = (p >> 5) & 0x3f;
            ch[2] = (p >> 11) & 0x1f;
        } else {
            ch[0] = src[0];
            // An 8-bit source has one byte per pixel, so reading further would pass the end of the
            // row.
            ch[1] = (ti.channels > 1) ? src[1] : 0;
            ch[2] = (ti.channels > 1) ? src[2] : 0;
        }
        const int n = (ti.channels > 1) ? 3 : 1;
        const UINT32 e = rh->h[i];
        while ((s >> 8) != (e >> 8)) {
            UINT32 *acc = rh->buf + (s >> 8) * ti.channels;
            const UINT32 w = v * (256 - (s & 0xff));
            for (int k = 0; k < n; k++) {
                acc[k] += ch[k] * w;
            }
            s = (s | 0xff) + 1;
        }
        // A column that ends on a pixel edge has nothing left over. After the last column s stands
        // at the image width, and touching an accumulator there could run past buf.
        if (e != s) {
            UINT32 *acc = rh->buf + (s >> 8) * ti.channels;
            const UINT32 w = v * (e - s);
            for (int k = 0; k < n; k++) {
                acc[k] += ch[k] * w;
            }
        }
        s = e;
    }
}

// The weights of a finished pixel add up to 256 * 256, so a shift by 16 turns the sum into the
// average; the largest sum, 255 * 65536, still fits 32 bits.
void emitrow(const ResampleHandle *rh, UINT type, UINT8 *dst) {
    const UINT32 *acc = rh->buf;
    const int width = rh->base.width;
    switch (type) {
        case RSZFN_8BPP:
            for (int x = 0; x < width; x++) {
                dst[x] = static_cast<UINT8>(acc[x] >> 16);
            }
            break;
        case RSZFN_16BPP:
            for (int x = 0; x < width; x++, acc += 3) {
                storele16(dst + x * 2, pack565(acc[0] >> 16, acc[1] >> 16, acc[2] >> 16));
            }
            break;
        case RSZFN_24BPP:
        case RSZFN_32BPP:
        case RSZFN_32BY24: {
            const int dbytes = (type == RSZFN_24BPP) ? 3 : 4;
            const int stride = typeinfo[type].channels;
            for (int x = 0; x < width; x++, acc += stride, dst += dbytes) {
                dst[0] = static_cast<UINT8>(acc[0] >> 16);
                dst[1] = static_cast<UINT8>(acc[1] >> 16);
                dst[2] = static_cast<UINT8>(acc[2] >> 16);
                if (type == RSZFN_32BPP) {
                    // Cleared only for a 32-bit source; the other 32-bit destinations keep what
                    // this byte held.
                    dst[3] = 0;
                }
            }
            break;
        }
        case RSZFN_16BY24:
        case RSZFN_16BY32: {
            const int stride = typeinfo[type].channels;
            for (int x = 0; x < width; x++, acc += stride) {
                // Shifting 3 or 2 bits further reduces the 8-bit averages to fields of 5 and 6
                // bits.
                storele16(dst + x * 2, pack565(acc[0] >> 19, acc[1] >> 18, acc[2] >> 19));
            }
            break;
        }
        case RSZFN_24BY16:
        case RSZFN_32BY16: {
            const int dbytes = (type == RSZFN_24BY16) ? 3 : 4;
            for (int x = 0; x < width; x++, acc += 3, dst += dbytes) {
                // The smaller shift scales 5-bit averages by 8 and 6-bit ones by 4 and keeps part
                // of the fraction: 31 gives 248, 15.5 gives 124.
                dst[0] = static_cast<UINT8>(acc[0] >> 13);
                dst[1] = static_cast<UINT8>(acc[1] >> 14);
                dst[2] = static_cast<UINT8>(acc[2] >> 13);
            }
            break;
        }
        default:
            break;
    }
}

// Walks the rows as addrow walks the columns, with p the position in 1/256 destination rows. When
// enlarging, one source row can finish several rows: from 1 row to 2, e is 512, so the row is
// added and emitted twice.
void run_resample(RSZHDL hdl, UINT type, UINT8 *dst, int dalign, const UINT8 *src, int salign) {
    if (type >= RSZFNMAX) {
        return;
    }
    const ResampleHandle *rh = reinterpret_cast<const ResampleHandle *>(hdl);
    const TypeInfo &ti = typeinfo[type];
    memset(rh->buf, 0, rh->bufsize);
    UINT32 p = 0;
    for (int r = 1; r <= rh->orgy; r++) {
        // The product needs 64 bits. The last row ends exactly at height * 256, so the final
        // destination row is complete and gets emitted.
        const UINT32 e = static_cast<UINT32>(static_cast<UINT64>(hdl->height) * r * 256 / rh->orgy);
        while ((p >> 8) != (e >> 8)) {
            addrow(rh, ti, src, 256 - (p & 0xff));
            emitrow(rh, type, dst);
            memset(rh->buf, 0, rh->bufsize);
            p = (p | 0xff) + 1;
            dst += dalign;
        }
        if (p != e) {
            // This share stays in the accumulators until a later source row completes the
            // destination row.
            addrow(rh, ti, src, e - p);
        }
        src += salign;
        p = e;
    }
}

}  // namespace

UINT resize_gettype(int dbpp, int sbpp) {
    switch (dbpp) {
        case 8:
            if (sbpp == 8) {
                return RSZFN_8BPP;
            }
            break;
        case 16:
            if (sbpp == 16) {
                return RSZFN_16BPP;
            }
            if (sbpp == 24) {
                return RSZFN_16BY24;
            }
            break;
        case 24:
            if (sbpp == 24) {
                return RSZFN_24BPP;
            }
            if (sbpp == 16) {
                return RSZFN_24BY16;
            }
            break;
        case 32:
            if (sbpp == 32) {
                return RSZFN_32BPP;
            }
            if (sbpp == 16) {
                return RSZFN_32BY16;
            }
            if (sbpp == 24) {
                return RSZFN_32BY24;
            }
            break;
        default:
            break;
    }
    return RSZFNMAX;
}

RSZHDL resize(int xdst, int ydst, int xsrc, int ysrc) {
    if (xdst <= 0 || ydst <= 0 || xsrc <= 0 || ysrc <= 0) {
        return nullptr;
    }
    // Equal sizes need no accumulators, so the plain structure is enough.
    if (xdst == xsrc && ydst == ysrc) {
        RSZHDL hdl = static_cast<RSZHDL>(calloc(1, sizeof(_rszhdl)));
        if (hdl) {
            hdl->func = run_copy;
            hdl->width = xdst;
            hdl->height = ydst;
        }
        return hdl;
    }
    // positions are kept in 1/256 pixels in 32 bits
    if (xdst > 0xffffff || ydst > 0xffffff) {
        // 0xffffff * 256 is 0xffffff00, so a larger size would overflow the end positions.
        return nullptr;
    }
    const size_t hsize = static_cast<size_t>(xsrc) * sizeof(UINT32);
    const size_t bufsize = static_cast<size_t>(xdst) * 4 * sizeof(UINT32);
    ResampleHandle *rh =
        static_cast<ResampleHandle *>(calloc(1, sizeof(ResampleHandle) + hsize + bufsize));
    if (rh == nullptr) {
        return nullptr;
    }
    rh->base.func = run_resample;
    rh->base.width = xdst;
    rh->base.height = ydst;
    rh->orgx = xsrc;
    rh->orgy = ysrc;
    // h lies right behind the structure and buf behind h.
    rh->h = reinterpret_cast<UINT32 *>(rh + 1);
    rh->buf = rh->h + xsrc;
    rh->bufsize = static_cast<UINT>(bufsize);
    for (int i = 0; i < xsrc; i++) {
        rh->h[i] = static_cast<UINT32>(static_cast<UINT64>(i + 1) * xdst * 256 / xsrc);
    }
    return &rh->base;
}
