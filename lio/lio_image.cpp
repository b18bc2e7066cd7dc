// GGET, GPUT1, GPUT2: bit images between guest memory and the planes.
#include <cstring>

#include "bios/bios18.h"
#include "cpucore.h"
#include "io/gdc.h"
#include "lio/lio.h"
#include "lio/liodef.h"
#include "vram/vram.h"

namespace {

// Offsets in the caller's segment where GPUT2 builds the character image.
constexpr UINT GPUT2_HEADER = 0x104c;
constexpr UINT GPUT2_PATTERN = 0x104e;

// One image ready for putsub. Rows are padded to whole bytes; a 1 bit is drawn with fg and a 0 bit
// with bg, in the way mode selects.
struct PUTIMAGE {
    int x;
    int y;
    UINT width;
    UINT height;
    UINT16 seg;
    UINT16 off;     // first row
    bool perplane;  // every plane has its own rows
    UINT8 mode;
    UINT8 fg;
    UINT8 bg;
};

// The plain operations act on dots where the source bit is 1 and the NOT forms where it is 0,
// except for AND, which clears where the source is 0, and ANDNOT, which clears where it is 1.
enum class ROWOP { OR, ORNOT, AND, ANDNOT, XOR, XORNOT };

// Leaves the dots outside the two edge masks as they were; for the AND forms this means forcing
// those bits to 1. With n 1 both masks fall on the same byte.
void rowop(UINT8 *dst, const UINT8 *src, UINT n, UINT8 lmask, UINT8 rmask, ROWOP op)
{
    for (UINT i = 0; i < n; i++) {
        UINT8 mask = 0xff;
        if (i == 0) {
            mask &= lmask;
        }
        if (i == n - 1) {
            mask &= rmask;
        }
        const UINT8 s = src[i];
        UINT8 &d = dst[i];
        switch (op) {
        case ROWOP::OR:
            d |= (UINT8)(s & mask);
            break;
        case ROWOP::ORNOT:
            d |= (UINT8)(~s & mask);
            break;
        case ROWOP::AND:
            d &= (UINT8)(s | ~mask);
            break;
        case ROWOP::ANDNOT:
            d &= (UINT8)(~s | ~mask);
            break;
        case ROWOP::XOR:
            d ^= (UINT8)(s & mask);
            break;
        case ROWOP::XORNOT:
            d ^= (UINT8)(~s & mask);
            break;
        }
    }
}

// Draws an image that lies wholly inside the view and refuses any other without drawing a part of
// it. Each row of each plane is copied to line, changed there and stored back.
UINT8 putsub(GLIO lio, const PUTIMAGE &img)
{
    const LIODRAW &d = lio->draw;
    if (img.x < d.x1 || img.y < d.y1 || img.x + (int)img.width - 1 > d.x2 || img.y + (int)img.height - 1 > d.y2) {
        return LIO_ILLEGALFUNC;
    }
    if (!img.width || !img.height) {
        return LIO_SUCCESS;
    }
    const UINT sft = (UINT)img.x & 7;
    const UINT srcbytes = (img.width + 7) >> 3;
    const UINT dstbytes = (sft + img.width + 7) >> 3;
    // The masks keep the neighbours in the first and last byte. Ten dots at x 13 give sft 5 and
    // two bytes: lmask 0x07 covers dots 13 to 15, and rmask 0xFE covers dots 16 to 22.
    const UINT8 lmask = (UINT8)(0xff >> sft);
    const UINT8 rmask = (UINT8)((0xff80 >> ((img.width + sft - 1) & 7)) & 0xff);
    const UINT planes = (d.flag & LIODRAW_4BPP) ? 4 : 3;

    for (UINT r = 0; r < img.height; r++) {
        const UINT row = (UINT)(img.x >> 3) + lio_rowaddr(lio, img.y + (int)r);
        for (UINT i = 0; i < dstbytes; i++) {
            vramupdate[(row + i) & 0x7fff] |= d.sbit;
        }
    }
    gdcs.grphdisp |= d.sbit;

    UINT16 src = img.off;
    UINT8 raw[81];
    UINT8 aligned[81];
    UINT8 line[81];
    for (UINT r = 0; r < img.height; r++) {
        const UINT row = (UINT)(img.x >> 3) + lio_rowaddr(lio, img.y + (int)r);
        for (UINT p = 0; p < planes; p++) {
            // Without perplane the row is read and shifted once, and the later planes reuse
            // aligned. With it src moves on for each plane, so the rows in memory run plane by
            // plane within each dot row.
            if (p == 0 || img.perplane) {
                memr_reads(img.seg, src, raw, srcbytes);
                src = (UINT16)(src + srcbytes);
                UINT8 prev = 0;
                for (UINT i = 0; i < dstbytes; i++) {
                    const UINT8 cur = (i < srcbytes) ? raw[i] : 0;
                    // Bits pushed out of one byte enter the next: with sft 3, the bytes 0xF0, 0x80
                    // become 0x1E, 0x10. A zero is fed in after the last source byte to flush the
                    // rest.
                    aligned[i] = sft ? (UINT8)((prev << (8 - sft)) | (cur >> sft)) : cur;
                    prev = cur;
                }
            }
            UINT8 *plane = mem + lioplaneadrs[p] + d.base;
            for (UINT i = 0; i < dstbytes; i++) {
                line[i] = plane[(row + i) & 0x7fff];
            }
            bool fb = (img.fg >> p) & 1;
            bool bb = (img.bg >> p) & 1;
            UINT applied = 0;
            auto apply = [&](ROWOP op) {
                rowop(line, aligned, dstbytes, lmask, rmask, op);
                applied++;
            };
            switch (img.mode) {
            case 1:  // NOT
                fb = !fb;
                bb = !bb;
                [[fallthrough]];
            case 0:  // PSET
                // The first operation settles the 1 dots and the second the 0 dots, so neither
                // disturbs the other. With fb 1 and bb 0 they are OR and AND, which together copy
                // the source.
                apply(fb ? ROWOP::OR : ROWOP::ANDNOT);
                apply(bb ? ROWOP::ORNOT : ROWOP::AND);
                break;
            case 2:  // OR
                if (fb) {
                    apply(ROWOP::OR);
                }
                if (bb) {
                    apply(ROWOP::ORNOT);
                }
                break;
            case 3:  // AND
                if (!fb) {
                    apply(ROWOP::ANDNOT);
                }
                if (!bb) {
                    apply(ROWOP::AND);
                }
                break;
            case 4:  // XOR
                if (fb) {
                    apply(ROWOP::XOR);
                }
                if (bb) {
                    apply(ROWOP::XORNOT);
                }
                break;
            default:
                break;
            }
            for (UINT i = 0; i < dstbytes; i++) {
                plane[(row + i) & 0x7fff] = line[i];
            }
            lio->wait += dstbytes * applied * 30;
        }
    }
    return LIO_SUCCESS;
}

}  // namespace

// Writes the width and height as two words, then for each dot row the bytes of each plane in turn,
// which is the layout lio_gput1 reads. Ten by two dots on 3 planes take 2 * 2 * 3 + 4 = 16 bytes;
// a smaller buffer is refused before anything is written.
UINT8 lio_gget(GLIO lio)
{
    UINT8 dat[14];
    lio_readblock(dat, sizeof(dat));
    lio_updatedraw(lio);
    const LIODRAW &d = lio->draw;
    const int x1 = lio_s16(dat), y1 = lio_s16(dat + 2);
    const int x2 = lio_s16(dat + 4), y2 = lio_s16(dat + 6);
    const UINT16 off = lio_u16(dat + 8), seg = lio_u16(dat + 10);
    const UINT leng = lio_u16(dat + 12);
    if (x1 < d.x1 || y1 < d.y1 || x2 > d.x2 || y2 > d.y2 || x2 < x1 || y2 < y1) {
        return LIO_ILLEGALFUNC;
    }
    const UINT width = (UINT)(x2 - x1 + 1);
    const UINT w = (UINT)(x2 - x1 + 8) >> 3;
    const UINT h = (UINT)(y2 - y1 + 1);
    const UINT planes = lio_planes(lio);
    const UINT size = w * h * planes;
    if (leng < size + 4) {
        return LIO_ILLEGALFUNC;
    }
    memr_write16(seg, off, (UINT16)width);
    memr_write16(seg, (UINT16)(off + 2), (UINT16)h);
    const UINT sft = (UINT)x1 & 7;
    const UINT rem = width & 7;
    const UINT8 lastmask = rem ? (UINT8)(0xff << (8 - rem)) : 0xff;
    UINT16 dst = (UINT16)(off + 4);
    UINT8 buf[80];
    for (UINT r = 0; r < h; r++) {
        const UINT row = (UINT)(x1 >> 3) + lio_rowaddr(lio, y1 + (int)r);
        for (UINT i = 0; i < planes; i++) {
            const UINT p = (d.flag & LIODRAW_MONO) ? (d.flag & LIODRAW_PMASK) : i;
            const UINT8 *plane = mem + lioplaneadrs[p] + d.base;
            for (UINT j = 0; j < w; j++) {
                const UINT8 a = plane[(row + j) & 0x7fff];
                // The shift needs the byte to the right, which at the end of a row may lie past
                // the image; lastmask then clears the dots that do not belong to it.
                const UINT8 b = plane[(row + j + 1) & 0x7fff];
                buf[j] = sft ? (UINT8)((a << sft) | (b >> (8 - sft))) : a;
            }
            buf[w - 1] &= lastmask;
            memr_writes(seg, dst, buf, w);
            dst = (UINT16)(dst + w);
        }
    }
    lio->wait = size * 12;
    return LIO_SUCCESS;
}

UINT8 lio_gput1(GLIO lio)
{
    UINT8 dat[14];
    lio_readblock(dat, sizeof(dat));
    lio_updatedraw(lio);
    PUTIMAGE img;
    img.x = lio_s16(dat);
    img.y = lio_s16(dat + 2);
    const UINT16 off = lio_u16(dat + 4);
    img.seg = lio_u16(dat + 6);
    const UINT leng = lio_u16(dat + 8);
    img.mode = dat[10];
    const UINT8 colorsw = dat[11];
    img.width = memr_read16(img.seg, off);
    img.height = memr_read16(img.seg, (UINT16)(off + 2));
    img.off = (UINT16)(off + 4);
    const UINT s = img.height * ((img.width + 7) / 8);
    if (leng < s + 4) {
        return LIO_ILLEGALFUNC;
    }
    img.perplane = false;
    // Explicit colors win. Otherwise the buffer length decides: 16 by 2 dots make s 4, so 8 to 15
    // bytes are one plane in the work area's colors, and from 16 on each plane has its own rows.
    // Colors 15 and 0 then make mode 0 a plain copy.
    if (colorsw) {
        img.fg = dat[12];
        img.bg = dat[13];
    } else if (leng < 3 * s + 4) {
        img.fg = lio->work.fgcolor;
        img.bg = lio->work.bgcolor;
    } else {
        img.perplane = true;
        img.fg = 15;
        img.bg = 0;
    }
    return putsub(lio, img);
}

// Puts the character's pattern into the caller's data segment, either from the stub's glyphs or
// through bios0x18_14, so that putsub can read both kinds alike. The bytes there from
// GPUT2_PATTERN on are overwritten.
UINT8 lio_gput2(GLIO lio)
{
    UINT8 dat[10];
    lio_readblock(dat, sizeof(dat));
    lio_updatedraw(lio);
    PUTIMAGE img;
    img.x = lio_s16(dat);
    img.y = lio_s16(dat + 2);
    UINT code = lio_u16(dat + 4);
    img.mode = dat[6];
    const UINT8 colorsw = dat[7];
    img.seg = CPU_DS;
    img.off = GPUT2_PATTERN;
    if (code == 0x7c || code == 0x7e || (code >= 0x80 && code < 0xa0) || (code >= 0xe0 && code < 0x100)) {
        UINT32 glyph = ((UINT32)LIO_SEGMENT << 4) + LIO_FONT;
        if (code == 0x7e) {
            glyph += 16;
        } else if (code >= 0x80) {
            // The two single glyphs take the first 0x20 bytes. Code 0x80 follows at 0x20, and
            // 0xe0, masked to 0x20, lands at 0x220, right after 0x9f at 0x210.
            glyph += 0x20 + (code & 0x3f) * 16;
        }
        memr_writes(CPU_DS, GPUT2_PATTERN, mem + glyph, 16);
        img.width = 8;
        img.height = 16;
    } else {
        // Maps the code for bios0x18_14: 0x41 becomes 0x2941, 0xa1 becomes 0x2a21 and 0x141
        // becomes 0x41, while codes from 0x200 up pass unchanged.
        if (code < 0x80) {
            code += 0x2900;
        } else if (code < 0xe0) {
            code += 0x2980;
        } else if (code < 0x200) {
            code &= 0xff;
        }
        bios0x18_14(CPU_DS, GPUT2_HEADER, (UINT16)code);
        // Valid only after the call above has filled the header. The low byte is the height and
        // the high byte the width, in units of 8 dots: 0x0102 means 8 by 16.
        const UINT16 size = memr_read16(CPU_DS, GPUT2_HEADER);
        img.height = (size & 0xff) * 8u;
        img.width = (size >> 8) * 8u;
    }
    img.perplane = false;
    if (colorsw) {
        img.fg = dat[8];
        img.bg = dat[9];
    } else {
        img.fg = lio->work.fgcolor;
        img.bg = lio->work.bgcolor;
    }
    return putsub(lio, img);
}
