// The 256-colour plane-mode engine: 16 pixels per word access of the bank
// windows, with masks, shifts and raster operations.
#include "io/pegc.h"

#if defined(VQ7_IA32)

#include <cstring>

#include "io/gdc.h"
#include "pccore.h"
#include "vram/le.h"
#include "vram/vram.h"

// Draws and reads 8-bit pixels in vramex through word accesses to the bank windows, steered by
// registers held in vramop.mio2. A read captures 16 pixels in pegc.lastdata and returns a colour
// comparison; a write takes its source either from the CPU word or from that capture, so a
// screen-to-screen copy must read before it writes. pegc.remain counts a block down across
// successive writes and is reloaded from the length register once it reaches zero.
_PEGC pegc;

namespace {

// The next write is swallowed (the block ended on a shifted boundary).
bool firstSkip;

inline UINT8 *reg(UINT off) {
    return vramop.mio2 + off;
}

// The register holds length minus one: 0 means 1 pixel and FFFh means 4096.
inline UINT blocklen(void) {
    return (le16_load(reg(0x10)) & 0xfff) + 1u;
}

// Tells the two 40000h-pixel halves of vramex apart: pixel 3FFFFh gives 1, pixel 40000h gives 2.
inline UINT8 pagebit(UINT32 pixel) {
    return (UINT8)(1 << ((pixel >> 18) & 1));
}

// Source, destination and pattern bits form an index (4, 2, 1) into code, taken as an eight-entry
// truth table. F0h therefore yields the source, CCh the destination and AAh the pattern.
UINT8 rop(UINT8 code, UINT8 s, UINT8 d, UINT8 p) {
    UINT8 r = 0;
    for (int b = 0; b < 8; b++) {
        const int idx = (((s >> b) & 1) << 2) | (((d >> b) & 1) << 1) | ((p >> b) & 1);
        r |= (UINT8)(((code >> idx) & 1) << b);
    }
    return r;
}

}  // namespace

UINT8 pegc_getpatternpixel(UINT n) {
    UINT8 c = 0;
    for (UINT k = 0; k < 8; k++) {
        if (le16_load(reg(0x20 + 4 * k)) & (1 << n)) {
            c |= (UINT8)(1 << k);
        }
    }
    return c;
}

void pegc_setpatternpixel(UINT n, UINT8 colour) {
    for (UINT k = 0; k < 8; k++) {
        UINT8 *r = reg(0x20 + 4 * k);
        const UINT16 w = le16_load(r);
        le16_store(r, (UINT16)((w & ~(1 << n)) | (((colour >> k) & 1) << n)));
    }
}

void pegc_reset(const VQ7CFG *cfg) {
    std::memset(&pegc, 0, sizeof(pegc));
    pegc.enable = cfg ? cfg->usepegcplane : 0;
    firstSkip = false;
}

// The engine has no ports: the bank window handlers reach it.
void pegc_bind(void) {
}

UINT16 pegc_memvgaplane_rd16(UINT32 address) {
    const UINT l = blocklen();
    const UINT ss = reg(0x12)[0] & 0x1f;
    const UINT ds = reg(0x12)[1] & 0x1f;
    const UINT ctrl = le16_load(reg(0x08));
    UINT32 p = (address - 0xa8000) * 8 + ss;
    if (pegc.remain != l) {
        p -= ds;
    }
    pegc.lastdatalen = 0;
    if (ctrl & 0x0100) {
        return 0;
    }
    const UINT8 fg = reg(0x14)[0];
    const UINT8 planemask = reg(0x04)[0];
    UINT16 result = 0;
    for (UINT i = 0; i < 16; i++) {
        // The mask wraps the offset within 512K pixels, so stepping down from pixel 0 continues at
        // 7FFFFh.
        const UINT32 off = ((ctrl & 0x0200) ? (p - i) : (p + i)) & 0x7ffff;
        const UINT8 pixel = vramex[off];
        pegc.lastdata[i] = pixel;
        // Bits set in planemask do not count in the comparison: pixel 13h against colour 03h with
        // mask 10h is a match and leaves the result bit clear.
        if ((pixel ^ fg) & ~planemask) {
            result |= (UINT16)(1 << i);
        }
        if (ctrl & 0x2000) {
            pegc_setpatternpixel(i, pixel);
        }
    }
    pegc.lastdatalen = 16;
    return result;
}

void pegc_memvgaplane_wr16(UINT32 address, UINT16 value) {
    const UINT l = blocklen();
    const UINT ds = reg(0x12)[1] & 0x1f;
    const UINT ctrl = le16_load(reg(0x08));
    const bool s = (ctrl & 0x0100) != 0;

    if (!pegc.remain) {
        pegc.remain = l;
        pegc.lastdatalen = 0;
        if (firstSkip) {
            firstSkip = false;
            return;
        }
    }
    firstSkip = false;
    const SINT32 entrylen = pegc.lastdatalen;

    const UINT32 p = (address - 0xa8000) * 8;
    // Whole blocks draw 16 shifted pixels per write. Others shorten the first word instead: length
    // 20 with shift 4 draws 12 pixels, then 8 from the next word's start.
    const bool whole = s && (l % 16) == 0;
    int count;
    UINT32 start;
    if (whole) {
        count = 16;
        start = p + ds;
    } else if (pegc.remain == l) {
        count = 16 - (int)ds;
        start = p + ds;
    } else {
        count = 16;
        start = p;
    }
    UINT handled = 0;
    // The shift reaches 31, so count can be zero or negative; the signed test keeps it from
    // turning into a huge unsigned number.
    if (count >= 1) {
        handled = ((UINT)count < pegc.remain) ? (UINT)count : pegc.remain;
    }
    const UINT16 pixmask = le16_load(reg(0x0c));
    const UINT8 planemask = reg(0x04)[0];
    const UINT8 fg = reg(0x14)[0];
    const UINT8 bg = reg(0x18)[0];
    const UINT8 code = (UINT8)ctrl;
    const UINT sel = (ctrl >> 10) & 3;
    const UINT8 page = pagebit(p);
    for (UINT i = 0; i < handled && i < 16; i++) {
        // Bit 7 of the low byte is the leftmost pixel: pixel 0 uses bit 7, pixel 8 uses bit 15.
        const UINT b = (i < 8) ? (7 - i) : (23 - i);
        if (!((pixmask >> b) & 1)) {
            continue;
        }
        const UINT8 src = s ? (((value >> b) & 1) ? 0xff : 0x00) : pegc.lastdata[i];
        const UINT32 off = ((ctrl & 0x0200) ? (start - i) : (start + i)) & 0x7ffff;
        const UINT8 dst = vramex[off];
        UINT8 pixel;
        if (!(ctrl & 0x1000)) {
            pixel = (UINT8)((src & ~planemask) | (dst & planemask));
        } else {
            UINT8 pat;
            switch (sel) {
            case 0:
                pat = pegc_getpatternpixel(i);
                break;
            case 1:
                pat = bg;
                break;
            case 2:
                pat = fg;
                break;
            default:
                // Source bits choose between the two colours: FFh gives fg, 00h gives bg.
                pat = (UINT8)((src & fg) | (~src & bg));
                break;
            }
            pixel = (UINT8)((dst & planemask) | (rop(code, src, dst, pat) & ~planemask));
        }
        vramex[off] = pixel;
        vramupdate[(off >> 3) & 0x7fff] |= page;
    }
    pegc.remain -= handled;
    gdcs.grphdisp |= page;
    // Shifted whole words have already covered the tail, so the extra word that follows must only
    // reload remain.
    if (whole && !pegc.remain && ds) {
        firstSkip = true;
    }
    pegc.lastdatalen = (entrylen > 16) ? entrylen - 16 : 0;
}

#endif
