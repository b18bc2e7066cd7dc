// EGC access to the planes: the bit shifter, the raster operations and the
// memory handlers.
#include "mem/memegc.h"

#include "cpucore.h"
#include "io/egc.h"
#include "io/gdc.h"
#include "vram/le.h"
#include "vram/vram.h"

namespace {

// The index is the plane number used throughout: bit p of egc.access and entry p of each EGCQUAD.
constexpr UINT32 planead[4] = {VRAM_B, VRAM_R, VRAM_G, VRAM_E};

// The shifter's latest output. It outlives the access that made it, since a later write can use
// what a read shifted in; egc.srcmask tells which of its dots count.
EGCQUAD egc_src;
EGCQUAD egc_data;

// A run of n dots starting o dots from the left: n 3, o 2 gives 0xE0 >> 2 = 0x38.
constexpr UINT8 maskrun_u(int n, int o) {
    return (UINT8)(((0xff00 >> n) & 0xff) >> o);
}

// The mirror image for descending transfers, counted from the right: n 3, o 2 gives 0x07 << 2 =
// 0x1C.
constexpr UINT8 maskrun_d(int n, int o) {
    return (UINT8)(((0xff >> (8 - n)) << o) & 0xff);
}

// u0 and d0 are indexed by (n - 1) * 8 + o, u1 and d1 by n - 1 for runs at offset 0. There is no
// entry for n 0, so shift_output tests egc.remain before each lookup.
struct MaskTables {
    UINT8 u0[64];
    UINT8 d0[64];
    UINT8 u1[8];
    UINT8 d1[8];
};

constexpr MaskTables makemasks() {
    MaskTables t{};
    for (int n = 1; n <= 8; n++) {
        for (int o = 0; o < 8; o++) {
            t.u0[8 * (n - 1) + o] = maskrun_u(n, o);
            t.d0[8 * (n - 1) + o] = maskrun_d(n, o);
        }
        t.u1[n - 1] = maskrun_u(n, 0);
        t.d1[n - 1] = maskrun_d(n, 0);
    }
    return t;
}

constexpr MaskTables masks = makemasks();

// The shifter buffer as the record lays it out: the padding on either side
// of buf takes what a full-length string overruns; offsets restored from a
// saved state that lie further out reach a scratch byte.
UINT8 scratch;

inline UINT8 &egcbuf(UINT32 off) {
    // Descending transfers may step below 0, where the unsigned offset wraps; the signed copy
    // turns it back, so -1 reaches the last byte of padding_b.
    const SINT32 i = (SINT32)off;
    if (i >= 0 && i < EGC_BUFSIZE) {
        return egc.buf[i];
    }
    if (i >= EGC_BUFSIZE && i < EGC_BUFSIZE + (SINT32)sizeof(egc.padding_a)) {
        return egc.padding_a[i - EGC_BUFSIZE];
    }
    if (i < 0 && i >= -(SINT32)sizeof(egc.padding_b)) {
        return egc.padding_b[sizeof(egc.padding_b) + i];
    }
    scratch = 0;
    return scratch;
}

inline bool descending(void) {
    return (egc.func & 1) != 0;
}

inline UINT32 pageoffset(void) {
    return (gdcs.access & 1) ? VRAM_PAGE1 : 0;
}

// One output byte of the shifter for byte ext of every plane.
void shift_output(int ext) {
    if (egc.dstbit >= 8) {
        egc.dstbit -= 8;
        egc.srcmask._b[ext] = 0;
        return;
    }
    // Has to be noted before dstbit is cleared below, as the choice of source bytes depends on it.
    const bool first = egc.dstbit != 0;
    const bool dec = descending();
    UINT8 m;
    if (egc.dstbit) {
        // The run both starts and ends inside this byte. Ascending with dstbit 3 and remain 2, the
        // mask is 0xC0 >> 3 = 0x18.
        if (egc.dstbit + egc.remain <= 7) {
            m = egc.remain ? (dec ? masks.d0 : masks.u0)[(egc.remain - 1) * 8 + egc.dstbit] : 0;
            egc.remain = 0;
        } else {
            m = dec ? (UINT8)(0xff << egc.dstbit) : (UINT8)(0xff >> egc.dstbit);
            egc.remain -= 8 - egc.dstbit;
        }
        egc.dstbit = 0;
    } else if (egc.remain > 7) {
        egc.remain -= 8;
        m = 0xff;
    } else {
        m = egc.remain ? (dec ? masks.d1 : masks.u1)[egc.remain - 1] : 0;
        egc.remain = 0;
    }
    egc.srcmask._b[ext] = m;

    const UINT l = egc.sft8bitl & 7;
    const UINT r = egc.sft8bitr & 7;
    const UINT32 out = egc.outptr;
    switch (egc.func) {
    case 0:
    case 1:
        for (int p = 0; p < 4; p++) {
            egc_src._b[p][ext] = egcbuf(out + 4 * p);
        }
        egc.outptr = dec ? out - 1 : out + 1;
        break;
    case 2:
        // Source offset smaller than destination offset. With source 0 and destination 3, r is 3
        // and l is 5: the first byte is b0 >> 3, and outptr stays because the low 3 bits of b0 are
        // still due at the top of the next byte.
        for (int p = 0; p < 4; p++) {
            const UINT b0 = egcbuf(out + 4 * p);
            if (first) {
                egc_src._b[p][ext] = (UINT8)(b0 >> r);
            } else {
                egc_src._b[p][ext] = (UINT8)((b0 << l) | (egcbuf(out + 1 + 4 * p) >> r));
            }
        }
        if (!first) {
            egc.outptr = out + 1;
        }
        break;
    case 4:
        // Source offset larger, so even the first output byte needs two source bytes: with source
        // 5 and destination 2 it is b0 << 3 joined with b1 >> 5.
        for (int p = 0; p < 4; p++) {
            egc_src._b[p][ext] = (UINT8)((egcbuf(out + 4 * p) << l) | (egcbuf(out + 1 + 4 * p) >> r));
        }
        egc.outptr = out + 1;
        break;
    case 3:
        for (int p = 0; p < 4; p++) {
            const UINT b0 = egcbuf(out + 4 * p);
            if (first) {
                egc_src._b[p][ext] = (UINT8)(b0 << r);
            } else {
                egc_src._b[p][ext] = (UINT8)((egcbuf(out - 1 + 4 * p) << r) | (b0 >> l));
            }
        }
        if (!first) {
            egc.outptr = out - 1;
        }
        break;
    default:
        for (int p = 0; p < 4; p++) {
            egc_src._b[p][ext] = (UINT8)((egcbuf(out - 1 + 4 * p) << r) | (egcbuf(out + 4 * p) >> l));
        }
        egc.outptr = out - 1;
        break;
    }
}

void shift_stepbyte(int ext) {
    if (egc.dstbit >= 8) {
        // a destination offset beyond one byte is skipped a byte at a time
        egc.dstbit -= 8;
        egc.srcmask._b[ext] = 0;
        return;
    }
    // egc.stack counts the bits taken in but not yet put out. With source offset 5 and destination
    // offset 2 the first byte brings 3 bits where 6 are needed, so its mask is 0 and nothing gets
    // written; the second byte raises the count to 11 and output starts.
    const UINT need = 8u - egc.dstbit;
    if (egc.stack < need) {
        egc.srcmask._b[ext] = 0;
        return;
    }
    egc.stack -= need;
    shift_output(ext);
    // A finished run reloads the shifter from the registers, ready for the next one. egcshift
    // leaves srcmask and egc_src alone, so the last output stays usable.
    if (!egc.remain) {
        egcshift();
    }
}

void shift_stepword(void) {
    const UINT need = 16u - (egc.dstbit & 15);
    if (egc.stack < need) {
        egc.srcmask.w = 0;
        return;
    }
    egc.stack -= need;
    // A descending transfer handles the byte at the higher address first.
    const int first = descending() ? 1 : 0;
    shift_output(first);
    if (!egc.remain) {
        // The run ended in the first byte, so the second must be masked off; srcmask came in as
        // 0xffff.
        egc.srcmask._b[first ^ 1] = 0;
        egcshift();
        return;
    }
    shift_output(first ^ 1);
    if (!egc.remain) {
        egcshift();
    }
}

void shiftinput_byte(int ext) {
    // With more than 16 bits waiting, the input is not counted and inptr stays, so the next input
    // overwrites it. This bounds how far the input can run ahead of the output.
    if (egc.stack <= 16) {
        if (egc.srcbit < 8) {
            egc.stack += 8u - egc.srcbit;
            egc.srcbit = 0;
        } else {
            egc.srcbit -= 8;
        }
        egc.inptr = descending() ? egc.inptr - 1 : egc.inptr + 1;
    }
    egc.srcmask._b[ext] = 0xff;
    shift_stepbyte(ext);
}

void shiftinput_word(void) {
    if (egc.stack <= 16) {
        const bool dec = descending();
        egc.inptr = dec ? egc.inptr - 2 : egc.inptr + 2;
        // The first byte of the word holds no dots of the run, so outptr steps past it.
        if (egc.srcbit >= 8) {
            egc.outptr = dec ? egc.outptr - 1 : egc.outptr + 1;
        }
        egc.stack += 16u - (egc.srcbit & 15);
        egc.srcbit = 0;
    }
    egc.srcmask.w = 0xffff;
    shift_stepword();
}

// The four planes' words (their byte pairs) enter the shifter.
void input_words(const EGCQUAD &q) {
    // Plane p sits 4 * p bytes on, so neighbouring planes share the buffer four bytes apart.
    // Descending, inptr names the higher byte of the pair, hence the - 1.
    for (int p = 0; p < 4; p++) {
        if (descending()) {
            egcbuf(egc.inptr + 4 * p - 1) = q._b[p][0];
            egcbuf(egc.inptr + 4 * p) = q._b[p][1];
        } else {
            egcbuf(egc.inptr + 4 * p) = q._b[p][0];
            egcbuf(egc.inptr + 4 * p + 1) = q._b[p][1];
        }
    }
    shiftinput_word();
}

void input_bytes(int ext, const UINT8 *b) {
    for (int p = 0; p < 4; p++) {
        egcbuf(egc.inptr + 4 * p) = b[p];
    }
    shiftinput_byte(ext);
}

// Picks the pattern operand by bits 13 and 14 of fgbg. Value 3 mixes the two colors, planes 0 and
// 1 from the foreground and 2 and 3 from the background. Value 0 takes the pattern register, or
// the shifter's output when the ope field for loading on reads is set.
EGCQUAD pattern(void) {
    EGCQUAD q;
    switch ((egc.fgbg >> 13) & 3) {
    case 1:
        return egc.bgc;
    case 2:
        return egc.fgc;
    case 3:
        q.w[0] = egc.fgc.w[0];
        q.w[1] = egc.fgc.w[1];
        q.w[2] = egc.bgc.w[2];
        q.w[3] = egc.bgc.w[3];
        return q;
    default:
        return ((egc.ope & 0x0300) == 0x0100) ? egc_src : egc.patreg;
    }
}

EGCQUAD planewords(UINT o) {
    EGCQUAD q;
    const UINT32 page = pageoffset();
    for (int p = 0; p < 4; p++) {
        q.w[p] = le16_load(mem + planead[p] + page + o);
    }
    return q;
}

// Result bit = bit (4S + 2D + P) of the code, for all 64 bits at once.
const EGCQUAD &rop(UINT o) {
    // Code 0xF0 has just the four terms with s and so copies the source; 0xCC has those with d and
    // leaves the planes unchanged. Since egc_src is an operand, new input must be shifted before
    // this call. The result lives in egc_data until the next write replaces it.
    const UINT8 code = (UINT8)egc.ope;
    const UINT64 s = egc_src.q;
    const UINT64 d = planewords(o).q;
    const UINT64 pt = pattern().q;
    UINT64 r = 0;
    if (code & 0x01) r |= ~s & ~d & ~pt;
    if (code & 0x02) r |= ~s & ~d & pt;
    if (code & 0x04) r |= ~s & d & ~pt;
    if (code & 0x08) r |= ~s & d & pt;
    if (code & 0x10) r |= s & ~d & ~pt;
    if (code & 0x20) r |= s & ~d & pt;
    if (code & 0x40) r |= s & d & ~pt;
    if (code & 0x80) r |= s & d & pt;
    egc_data.q = r;
    return egc_data;
}

// Flags the byte for the page in use. The write functions call this before they look at the mask,
// so a write that changes no dot is flagged as well.
inline void markdirty(UINT o) {
    const UINT8 bit = (gdcs.access & 1) ? 2 : 1;
    vramupdate[o & 0x7fff] |= bit;
    gdcs.grphdisp |= bit;
}

}  // namespace

// Starts a new run from the sft and leng registers. The length field holds the dots less one, so 0
// means 1 dot and 0xfff means 4096. Descending runs start at 515 and work down through the buffer.
void egcshift(void) {
    egc.func = (egc.sft >> 12) & 1;
    egc.remain = (egc.leng & 0xfff) + 1u;
    egc.inptr = egc.outptr = egc.func ? 515 : 0;
    egc.srcbit = egc.sft & 0x0f;
    egc.dstbit = (egc.sft >> 4) & 0x0f;
    // Just the offsets within a byte matter for the shift counts; whole bytes are skipped through
    // srcbit and dstbit. Source 2 and destination 5 give func 2 with r 3 and l 5. Equal offsets
    // leave the counts alone, as func 0 and 1 do not use them.
    const int s = egc.sft & 7;
    const int d = (egc.sft >> 4) & 7;
    if (s < d) {
        egc.func += 2;
        egc.sft8bitr = (UINT8)(d - s);
        egc.sft8bitl = (UINT8)(8 - (d - s));
    } else if (s > d) {
        egc.func += 4;
        egc.sft8bitl = (UINT8)(s - d);
        egc.sft8bitr = (UINT8)(8 - (s - d));
    }
    egc.stack = 0;
}

// Reading has side effects: it fills lastvram, may load the pattern register and, unless ope bit
// 10 gives the source to the CPU, pushes the planes through the shifter. A repeated read therefore
// moves the run on and can return a different value.
UINT8 egc_readbyte(UINT32 addr) {
    const UINT o = addr & 0x7fff;
    const int ext = addr & 1;
    const UINT32 page = pageoffset();
    UINT8 b[4];
    for (int p = 0; p < 4; p++) {
        b[p] = mem[planead[p] + page + o];
        egc.lastvram._b[p][ext] = b[p];
    }
    if (!(egc.ope & 0x0400)) {
        input_bytes(ext, b);
    }
    if ((egc.ope & 0x0300) == 0x0100) {
        for (int p = 0; p < 4; p++) {
            egc.patreg._b[p][ext] = b[p];
        }
    }
    if (egc.ope & 0x2000) {
        return mem[page + addr];
    }
    const int pl = (egc.fgbg >> 8) & 3;
    if (egc.ope & 0x0400) {
        return b[pl];
    }
    return egc_src._b[pl][ext];
}

// Does for both bytes what egc_readbyte does for one. memegc_rd16 passes even addresses here and
// splits odd ones.
UINT16 egc_readword(UINT32 addr) {
    const UINT o = addr & 0x7ffe;
    const UINT32 page = pageoffset();
    egc.lastvram = planewords(o);
    if (!(egc.ope & 0x0400)) {
        input_words(egc.lastvram);
    }
    if ((egc.ope & 0x0300) == 0x0100) {
        egc.patreg = egc.lastvram;
    }
    if (egc.ope & 0x2000) {
        return le16_load(mem + page + addr);
    }
    const int pl = (egc.fgbg >> 8) & 3;
    if (egc.ope & 0x0400) {
        return egc.lastvram.w[pl];
    }
    return egc_src.w[pl];
}

// Bits 11 and 12 of ope choose the data: 1 the raster operation, 2 a color or the shifter,
// otherwise the CPU's byte for each plane. Dots are then replaced where mask2 is 1, on planes
// whose bit in egc.access is 0.
void egc_writebyte(UINT32 addr, UINT8 value) {
    const UINT o = addr & 0x7fff;
    const int ext = addr & 1;
    const UINT32 page = pageoffset();
    markdirty(o);
    // The pattern register takes the old plane contents, so this must come before the planes are
    // changed.
    if ((egc.ope & 0x0300) == 0x0200) {
        for (int p = 0; p < 4; p++) {
            egc.patreg._b[p][ext] = mem[planead[p] + page + o];
        }
    }
    const UINT8 in[4] = {value, value, value, value};
    // mask2 is a working copy, narrowed below for this access, while egc.mask keeps the guest's
    // setting.
    egc.mask2.w = egc.mask.w;
    const EGCQUAD *data;
    switch ((egc.ope >> 11) & 3) {
    case 1:
        if (egc.ope & 0x0400) {
            input_bytes(ext, in);
        }
        // srcmask comes from the input just above or, if the source is the planes, from the read
        // that went before.
        egc.mask2.w &= egc.srcmask.w;
        // rop works on whole words, so it gets the even offset; of its result just byte ext is
        // stored.
        data = &rop(o & ~1u);
        break;
    case 2:
        switch ((egc.fgbg >> 13) & 3) {
        case 1:
            data = &egc.bgc;
            break;
        case 2:
            data = &egc.fgc;
            break;
        default:
            if (egc.ope & 0x0400) {
                input_bytes(ext, in);
            }
            egc.mask2.w &= egc.srcmask.w;
            data = &egc_src;
            break;
        }
        break;
    default:
        for (int p = 0; p < 4; p++) {
            egc_data._b[p][0] = value;
            egc_data._b[p][1] = value;
        }
        data = &egc_data;
        break;
    }
    const UINT8 m = egc.mask2._b[ext];
    if (!m) {
        return;
    }
    for (int p = 0; p < 4; p++) {
        if (!(egc.access & (1 << p))) {
            UINT8 &d = mem[planead[p] + page + o];
            d = (UINT8)((d & ~m) | (data->_b[p][ext] & m));
        }
    }
}

void egc_writeword(UINT32 addr, UINT16 value) {
    const UINT o = addr & 0x7ffe;
    const UINT32 page = pageoffset();
    markdirty(o);
    markdirty(o + 1);
    if ((egc.ope & 0x0300) == 0x0200) {
        egc.patreg = planewords(o);
    }
    EGCQUAD in;
    for (int p = 0; p < 4; p++) {
        in.w[p] = value;
    }
    egc.mask2.w = egc.mask.w;
    const EGCQUAD *data;
    switch ((egc.ope >> 11) & 3) {
    case 1:
        if (egc.ope & 0x0400) {
            input_words(in);
        }
        egc.mask2.w &= egc.srcmask.w;
        data = &rop(o);
        break;
    case 2:
        // The CPU's word enters the shifter before the color is chosen, so the run advances and
        // its mask applies to the fixed colors too.
        input_words(in);
        egc.mask2.w &= egc.srcmask.w;
        switch ((egc.fgbg >> 13) & 3) {
        case 1:
            data = &egc.bgc;
            break;
        case 2:
            data = &egc.fgc;
            break;
        default:
            data = &egc.patreg;
            break;
        }
        break;
    default:
        egc_data = in;
        input_words(in);
        egc.mask2.w &= egc.srcmask.w;
        data = &egc_data;
        break;
    }
    const UINT16 m = egc.mask2.w;
    if (!m) {
        return;
    }
    for (int p = 0; p < 4; p++) {
        if (!(egc.access & (1 << p))) {
            UINT8 *d = mem + planead[p] + page + o;
            le16_store(d, (UINT16)((le16_load(d) & ~m) | (data->w[p] & m)));
        }
    }
}

UINT8 memegc_rd8(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    return egc_readbyte(address);
}

UINT16 memegc_rd16(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    if (!(address & 1)) {
        return egc_readword(address);
    }
    // An odd word is done as two bytes in the direction of the transfer, since the shifter takes
    // its input in order: descending, the higher address goes first.
    if (egc.sft & 0x1000) {
        const UINT hi = egc_readbyte(address + 1);
        return (UINT16)(egc_readbyte(address) | (hi << 8));
    }
    const UINT lo = egc_readbyte(address);
    return (UINT16)(lo | (egc_readbyte(address + 1) << 8));
}

void memegc_wr8(UINT32 address, UINT8 value) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    egc_writebyte(address, value);
}

void memegc_wr16(UINT32 address, UINT16 value) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    if (!(address & 1)) {
        // Same order rule as in memegc_rd16; swapping the two writes would feed the shifter
        // backwards.
        egc_writeword(address, value);
    } else if (egc.sft & 0x1000) {
        egc_writebyte(address + 1, (UINT8)(value >> 8));
        egc_writebyte(address, (UINT8)value);
    } else {
        egc_writebyte(address, (UINT8)value);
        egc_writebyte(address + 1, (UINT8)(value >> 8));
    }
}

#if defined(VQ7_IA32)
// Two word accesses, low half first, each charging its own wait.
UINT32 memegc_rd32(UINT32 address) {
    const UINT32 lo = memegc_rd16(address);
    return lo | ((UINT32)memegc_rd16(address + 2) << 16);
}

void memegc_wr32(UINT32 address, UINT32 value) {
    memegc_wr16(address, (UINT16)value);
    memegc_wr16(address + 2, (UINT16)(value >> 16));
}
#endif
