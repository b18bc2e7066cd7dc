// Bit-block transfer engine: decodes the operation, checks it against video
// memory and the transfer buffer, and feeds the raster-operation functions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"

namespace {

typedef long long SPAN;

// Rows y = 0 .. height-1 start at base + y * pitch and cover `reach` bytes,
// upward from the start or, for backward rows, downward to it.
bool rows_inside(SPAN base, int pitch, int height, int reach, bool backward, SPAN limit)
{
    // Expects a height of at least 1; pitch may be negative. Going backward, base 1000, pitch
    // -100, height 3 and reach 10 give last 800, lo 791 and hi 1001, since a row start is then its
    // highest byte.
    const SPAN last = base + (SPAN)(height - 1) * pitch;
    SPAN lo = std::min(base, last);
    SPAN hi = std::max(base, last);
    if (backward) {
        lo -= reach - 1;
        hi += 1;
    } else {
        hi += reach;
    }
    return lo >= 0 && hi <= limit;
}

// Bytes of a row that a pixel function touches: the last pixel may reach
// past the width.
int pixel_reach(int width, int pw)
{
    // Width 5 gives 6 bytes at two bytes per pixel, 7 at three and 8 at four, because a partly
    // covered last pixel may be written whole.
    switch (pw) {
    case 2:
        return ((width - 1) & ~1) + 2;
    case 3:
        return width + 2;
    case 4:
        return ((width - 1) & ~3) + 4;
    default:
        return width;
    }
}

// The rectangle test of the chip itself, against 4 MB.
bool rect_ok(UINT32 addr, int pitch, int height)
{
    // A negative pitch only has to leave the last row at or above address 0, while a positive one
    // is charged for height full pitches, the last row included.
    if (pitch >= 0) {
        return (unsigned long long)addr + (unsigned long long)height * (UINT32)pitch <= CIRRUS_BLT_LIMIT;
    }
    return (unsigned long long)(height - 1) * (UINT32)(-pitch) <= addr;
}

// For indices 0, 2, 4 and 6 cirrus_bitblt_start skips the source bounds check, so an index may be
// listed here only if its functions leave the source unread.
bool reads_source(UINT index)
{
    return index != 0 && index != 2 && index != 4 && index != 6;
}

UINT rop_index(const CirrusVGAState *s)
{
    return rop_to_index[s->gr[0x32]];
}

// Source bytes one row of colour expansion consumes.
int expand_row_bytes(const CirrusVGAState *s, bool transp, int width, int pw)
{
    int dstskip;
    int srcskip;
    // For transparent 24-bit expansion the skip register counts bytes, otherwise pixels. With
    // width 16, pw 2 and a skip of 3, dstskip is 6, 5 pixels remain, and 3 + 5 bits take 1 byte.
    if (transp && pw == 3) {
        dstskip = s->gr[0x2f] & 0x1f;
        srcskip = dstskip / 3;
    } else {
        srcskip = s->gr[0x2f] & 0x07;
        dstskip = srcskip * pw;
    }
    const int npix = (width > dstskip) ? (width - dstskip + pw - 1) / pw : 0;
    return std::max(1, (srcskip + npix + 7) / 8);
}

void blt_reset_with_switch(CirrusVGAState *s)
{
    cirrus_bitblt_dblbufferswitch(s);
    cirrus_bitblt_reset(s);
}

UINT32 colour(const CirrusVGAState *s, UINT8 b0, UINT i1, UINT i2, UINT i3, int pw)
{
    UINT32 c = b0;
    if (pw > 1) {
        c |= (UINT32)s->gr[i1] << 8;
    }
    if (pw > 2) {
        c |= (UINT32)s->gr[i2] << 16;
    }
    if (pw > 3) {
        c |= (UINT32)s->gr[i3] << 24;
    }
    return c;
}

// Kind of the chosen function, for the reach of its rows.
enum BLTKIND { KIND_COPY, KIND_TRANSP, KIND_PIXEL, KIND_EXPAND, KIND_EXPAND_TRANSP, KIND_PATTERN };

// Set by cirrus_bitblt_start next to cirrus_rop and still read when cirrus_bitblt_cputovideo_next
// draws a pattern later, so the two must be changed together.
BLTKIND s_kind;

int dst_reach(const CirrusVGAState *s, int width)
{
    switch (s_kind) {
    case KIND_COPY:
        return width;
    case KIND_TRANSP:
        return (s->cirrus_blt_pixelwidth == 2) ? ((width - 1) & ~1) + 2 : width;
    default:
        return pixel_reach(width, s->cirrus_blt_pixelwidth);
    }
}

}  // namespace

void cirrus_bitblt_fgcol(CirrusVGAState *s)
{
    // cirrus_blt_pixelwidth must be set first. The low byte comes from the shadow register, not
    // from gr[1].
    s->cirrus_blt_fgcol = colour(s, s->cirrus_shadow_gr1, 0x11, 0x13, 0x15, s->cirrus_blt_pixelwidth);
}

void cirrus_bitblt_bgcol(CirrusVGAState *s)
{
    s->cirrus_blt_bgcol = colour(s, s->cirrus_shadow_gr0, 0x10, 0x12, 0x14, s->cirrus_blt_pixelwidth);
}

void cirrus_bitblt_dblbufferswitch(CirrusVGAState *s)
{
    if (s->device_id != 0xb8 || !(s->cirrus_blt_modeext & CIRRUS_BLTMODEEXT_DWORDGRANULARITY)) {
        return;
    }
    // All three low bits must be set to flip the graphics buffer, and both bits 4 and 5 for the
    // video window; XOR alternates each index between 0 and 1.
    if ((s->cr[0x5e] & 0x07) == 0x07) {
        s->graphics_dblbuf_index ^= 1;
    }
    if ((s->cr[0x5e] & 0x30) == 0x30) {
        s->videowindow_dblbuf_index ^= 1;
    }
}

void cirrus_bitblt_reset(CirrusVGAState *s)
{
    s->gr[0x31] &= (UINT8)~(CIRRUS_BLT_START | CIRRUS_BLT_BUSY | CIRRUS_BLT_FIFOUSED);
    // Non-zero pointers mean a transfer with the processor was open. They are zeroed before the
    // mapping is rebuilt, so the rebuild sees it closed; a blit within video memory skips the
    // rebuild.
    if (s->cirrus_srcptr != 0 || s->cirrus_srcptr_end != 0) {
        s->cirrus_srcptr = 0;
        s->cirrus_srcptr_end = 0;
        s->cirrus_srccounter = 0;
        cirrus_update_memory_access(s);
    } else {
        s->cirrus_srccounter = 0;
    }
}

int cirrus_bitblt_common_patterncopy(CirrusVGAState *s, const UINT8 *pattern)
{
    const UINT32 dst = s->cirrus_blt_dstaddr & s->cirrus_addr_mask;
    // Returns 0 without drawing when the destination does not fit. The pattern may be in video
    // memory or in cirrus_bltbuf, and rows are taken as forward, so only the destination is
    // checked here.
    if (!rect_ok(dst, s->cirrus_blt_dstpitch, s->cirrus_blt_height) ||
        !rows_inside(dst, s->cirrus_blt_dstpitch, s->cirrus_blt_height, dst_reach(s, s->cirrus_blt_width), false,
                     CIRRUS_VRAM_BUFFER)) {
        return 0;
    }
    s->cirrus_rop(s, s->vram_ptr + dst, pattern, s->cirrus_blt_dstpitch, 0, s->cirrus_blt_width,
                  s->cirrus_blt_height);
    cirrusvga_updated = 1;
    return 1;
}

void cirrus_bitblt_start(CirrusVGAState *s)
{
    s->gr[0x31] |= CIRRUS_BLT_BUSY;
    const UINT8 mode = s->gr[0x30];
    // The size registers hold one less than the size, so both results are at least 1: 0x27f across
    // gr[0x21] and gr[0x20] gives a width of 640 bytes.
    s->cirrus_blt_width = (s->gr[0x20] | (s->gr[0x21] << 8)) + 1;
    s->cirrus_blt_height = (s->gr[0x22] | (s->gr[0x23] << 8)) + 1;
    s->cirrus_blt_dstpitch = s->gr[0x24] | (s->gr[0x25] << 8);
    s->cirrus_blt_srcpitch = s->gr[0x26] | (s->gr[0x27] << 8);
    s->cirrus_blt_dstaddr = s->gr[0x28] | (s->gr[0x29] << 8) | ((UINT32)s->gr[0x2a] << 16);
    s->cirrus_blt_srcaddr = s->gr[0x2c] | (s->gr[0x2d] << 8) | ((UINT32)s->gr[0x2e] << 16);
    s->cirrus_blt_modeext = (s->device_id == 0xb8) ? s->gr[0x33] : 0;
    const int pw = ((mode & CIRRUS_BLTMODE_PIXELWIDTHMASK) >> 4) + 1;
    s->cirrus_blt_pixelwidth = pw;
    s->cirrus_blt_mode = mode & 0xcf;
    const int w = s->cirrus_blt_width;
    const int h = s->cirrus_blt_height;
    const UINT index = rop_index(s);

    // Source and destination cannot both be the processor; the reset clears the busy bit set
    // above, so a polling guest does not wait forever.
    if ((mode & (CIRRUS_BLTMODE_MEMSYSSRC | CIRRUS_BLTMODE_MEMSYSDEST)) ==
        (CIRRUS_BLTMODE_MEMSYSSRC | CIRRUS_BLTMODE_MEMSYSDEST)) {
        cirrus_bitblt_reset(s);
        return;
    }

    // The fill needs mode bits 7 and 6 set and bits 3 and 1 clear. It takes no source, so only the
    // destination is checked, and a fill that does not fit is dropped while the engine still
    // returns to idle.
    if ((s->cirrus_blt_modeext & CIRRUS_BLTMODEEXT_SOLIDFILL) && (mode & 0xca) == 0xc0) {
        cirrus_bitblt_fgcol(s);
        const UINT32 dst = s->cirrus_blt_dstaddr & s->cirrus_addr_mask;
        if (rect_ok(dst, s->cirrus_blt_dstpitch, h) &&
            rows_inside(dst, s->cirrus_blt_dstpitch, h, pixel_reach(w, pw), false, CIRRUS_VRAM_BUFFER)) {
            cirrus_fill[index][pw - 1](s, s->vram_ptr + dst, s->cirrus_blt_dstpitch, w, h);
            cirrusvga_updated = 1;
        }
        cirrus_bitblt_reset(s);
        return;
    }

    const bool inv = (s->cirrus_blt_modeext & CIRRUS_BLTMODEEXT_COLOREXPINV) != 0;
    bool backward = false;
    if (mode & CIRRUS_BLTMODE_COLOREXPAND) {
        if (mode & CIRRUS_BLTMODE_TRANSPARENTCOMP) {
            // Transparent expansion draws one colour only, and the invert flag picks the
            // background colour for it.
            if (inv) {
                cirrus_bitblt_bgcol(s);
            } else {
                cirrus_bitblt_fgcol(s);
            }
            s->cirrus_rop = (mode & CIRRUS_BLTMODE_PATTERNCOPY) ? cirrus_colorexpand_pattern_transp[index][pw - 1]
                                                                 : cirrus_colorexpand_transp[index][pw - 1];
            s_kind = (mode & CIRRUS_BLTMODE_PATTERNCOPY) ? KIND_PATTERN : KIND_EXPAND_TRANSP;
        } else {
            cirrus_bitblt_fgcol(s);
            cirrus_bitblt_bgcol(s);
            s->cirrus_rop = (mode & CIRRUS_BLTMODE_PATTERNCOPY) ? cirrus_colorexpand_pattern[index][pw - 1]
                                                                 : cirrus_colorexpand[index][pw - 1];
            s_kind = (mode & CIRRUS_BLTMODE_PATTERNCOPY) ? KIND_PATTERN : KIND_EXPAND;
        }
    } else if (mode & CIRRUS_BLTMODE_PATTERNCOPY) {
        s->cirrus_rop = cirrus_patternfill[index][pw - 1];
        s_kind = KIND_PATTERN;
    } else {
        // Only copies honour the backward bit; expansion and patterns keep false and run forward.
        backward = (mode & CIRRUS_BLTMODE_BACKWARDS) != 0;
        if (mode & CIRRUS_BLTMODE_TRANSPARENTCOMP) {
            if (pw > 2) {
                std::printf("src transparent without colorexpand must be 8bpp or 16bpp\n");
                cirrus_bitblt_reset(s);
                return;
            }
            s->cirrus_rop = backward ? cirrus_bkwd_transp_rop[index][pw - 1] : cirrus_fwd_transp_rop[index][pw - 1];
            s_kind = KIND_TRANSP;
        } else {
            s->cirrus_rop = backward ? cirrus_bkwd_rop[index] : cirrus_fwd_rop[index];
            s_kind = KIND_COPY;
        }
        if (backward) {
            s->cirrus_blt_dstpitch = -s->cirrus_blt_dstpitch;
            s->cirrus_blt_srcpitch = -s->cirrus_blt_srcpitch;
        }
    }

    if (mode & (CIRRUS_BLTMODE_MEMSYSSRC | CIRRUS_BLTMODE_MEMSYSDEST)) {
        // a transfer with the processor runs forward from the buffer start
        if (backward) {
            cirrus_bitblt_reset(s);
            return;
        }
        s->cirrus_blt_mode &= (UINT8)~CIRRUS_BLTMODE_MEMSYSSRC;
        s->cirrus_srcptr = 0;
        s->cirrus_srcptr_end = 0;
        int line;
        // Bytes per line as the processor transfers them. A monochrome pattern is 8 bytes and a
        // colour one 64 pixels. For expansion, 40 bytes at pw 2 are 20 pixels, thus 3 bytes, or 4
        // with dword granularity. Plain rows round up to a multiple of 4, so 5 becomes 8.
        if ((mode & (CIRRUS_BLTMODE_PATTERNCOPY | CIRRUS_BLTMODE_COLOREXPAND)) ==
            (CIRRUS_BLTMODE_PATTERNCOPY | CIRRUS_BLTMODE_COLOREXPAND)) {
            line = 8;
        } else if (mode & CIRRUS_BLTMODE_PATTERNCOPY) {
            line = 8 * 8 * pw;
        } else if (mode & CIRRUS_BLTMODE_COLOREXPAND) {
            const int pix = w / pw;
            line = (s->cirrus_blt_modeext & CIRRUS_BLTMODEEXT_SOURCEDWORDGRANULARITY) ? ((pix + 31) / 32) * 4
                                                                                         : (pix + 7) / 8;
        } else {
            line = (w + 3) & ~3;
        }
        const bool pattern = (mode & CIRRUS_BLTMODE_PATTERNCOPY) != 0;
        const UINT32 count = pattern ? (UINT32)line : (UINT32)line * (UINT32)h;
        // Nothing is drawn yet: the engine stays busy, and cirrus_bitblt_cputovideo_next draws
        // each row from the bytes collected in cirrus_bltbuf.
        if (mode & CIRRUS_BLTMODE_MEMSYSSRC) {
            s->cirrus_blt_srcpitch = line;
            s->cirrus_srccounter = count;
            s->cirrus_srcptr_end = (UINT32)line;
            cirrus_update_memory_access(s);
            return;
        }
        // video to processor: every line lands in the transfer buffer
        if (dst_reach(s, w) > (int)CIRRUS_BLTBUFSIZE) {
            cirrus_bitblt_reset(s);
            return;
        }
        // From here the destination pitch holds the line length in bytes, which
        // cirrus_bitblt_videotocpu_next uses to count down.
        s->cirrus_blt_dstpitch = line;
        s->cirrus_srccounter = count;
        s->cirrus_srcptr_end = (UINT32)line;
        cirrus_update_memory_access(s);
        // Raster operations that combine with the destination see zeros for the first line.
        std::memset(s->cirrus_bltbuf, 0, (size_t)w);
        s->cirrus_rop(s, s->cirrus_bltbuf, s->vram_ptr + (s->cirrus_blt_srcaddr & s->cirrus_addr_mask), 0, 0, w, 1);
        cirrusvga_updated = 1;
        return;
    }

    if (mode & CIRRUS_BLTMODE_PATTERNCOPY) {
        const UINT32 src = s->cirrus_blt_srcaddr & s->cirrus_addr_mask & ~7u;
        if (!cirrus_bitblt_common_patterncopy(s, s->vram_ptr + src)) {
            blt_reset_with_switch(s);
            return;
        }
        cirrus_bitblt_reset(s);
        cirrus_bitblt_dblbufferswitch(s);
        return;
    }

    const UINT32 dst = s->cirrus_blt_dstaddr & s->cirrus_addr_mask;
    const UINT32 src = s->cirrus_blt_srcaddr & s->cirrus_addr_mask;
    bool ok = rect_ok(dst, s->cirrus_blt_dstpitch, h) &&
              rows_inside(dst, s->cirrus_blt_dstpitch, h, dst_reach(s, w), backward, CIRRUS_VRAM_BUFFER);
    if (ok && reads_source(index)) {
        ok = rect_ok(src, s->cirrus_blt_srcpitch, h);
        if (ok && (s_kind == KIND_EXPAND || s_kind == KIND_EXPAND_TRANSP)) {
            // expansion reads its bits contiguously, whatever the pitch
            const SPAN bytes = (SPAN)h * expand_row_bytes(s, s_kind == KIND_EXPAND_TRANSP, w, pw);
            ok = (SPAN)src + bytes <= CIRRUS_VRAM_BUFFER;
        } else if (ok) {
            ok = rows_inside(src, s->cirrus_blt_srcpitch, h, dst_reach(s, w), backward, CIRRUS_VRAM_BUFFER);
        }
    }
    if (!ok) {
        blt_reset_with_switch(s);
        return;
    }
    // Below 8 bits per pixel or with a zero pitch nothing is drawn, yet the transfer completes as
    // usual.
    if (s->get_bpp(s) >= 8 && s->cirrus_blt_dstpitch != 0 && s->cirrus_blt_srcpitch != 0) {
        s->cirrus_rop(s, s->vram_ptr + dst, s->vram_ptr + src, s->cirrus_blt_dstpitch, s->cirrus_blt_srcpitch, w, h);
        cirrusvga_updated = 1;
    }
    cirrus_bitblt_reset(s);
    cirrus_bitblt_dblbufferswitch(s);
}

void cirrus_bitblt_cputovideo_next(CirrusVGAState *s)
{
    if (s->cirrus_srccounter == 0) {
        return;
    }
    if (s->cirrus_blt_mode & CIRRUS_BLTMODE_PATTERNCOPY) {
        // The buffer holds the complete pattern, so a single call draws the whole rectangle and
        // ends the transfer.
        cirrus_bitblt_common_patterncopy(s, s->cirrus_bltbuf);
        s->cirrus_srccounter = 0;
        cirrus_bitblt_dblbufferswitch(s);
        cirrus_bitblt_reset(s);
        cirrusvga_updated = 1;
        return;
    }
    const UINT32 line = (UINT32)s->cirrus_blt_srcpitch;
    for (;;) {
        // One row per pass with height 1, so the pitches are 0 and the destination address is
        // advanced below and masked on every use.
        s->cirrus_rop(s, s->vram_ptr + (s->cirrus_blt_dstaddr & s->cirrus_addr_mask), s->cirrus_bltbuf, 0, 0,
                      s->cirrus_blt_width, 1);
        s->cirrus_blt_dstaddr += (UINT32)s->cirrus_blt_dstpitch;
        cirrusvga_updated = 1;
        s->cirrus_srccounter = (s->cirrus_srccounter > line) ? s->cirrus_srccounter - line : 0;
        if (s->cirrus_srccounter == 0) {
            cirrus_bitblt_dblbufferswitch(s);
            cirrus_bitblt_reset(s);
            cirrusvga_updated = 1;
            return;
        }
        // bytes written past the line start the next one
        UINT32 extra = (s->cirrus_srcptr_end > line) ? s->cirrus_srcptr_end - line : 0;
        // Drops the surplus if keeping it and adding a full line would overrun the buffer.
        if (extra + line > CIRRUS_BLTBUFSIZE) {
            extra = 0;
        }
        std::memmove(s->cirrus_bltbuf, s->cirrus_bltbuf + line, extra);
        s->cirrus_srcptr = extra;
        s->cirrus_srcptr_end = line;
        // With a line of 8 and 12 bytes received, 4 are carried over and the transfer waits for 4
        // more; a surplus of a full line is drawn at once.
        if (s->cirrus_srcptr < s->cirrus_srcptr_end) {
            return;
        }
    }
}

void cirrus_bitblt_videotocpu_next(CirrusVGAState *s)
{
    if (s->cirrus_srccounter == 0) {
        return;
    }
    if (s->cirrus_blt_mode & CIRRUS_BLTMODE_PATTERNCOPY) {
        s->cirrus_srccounter = 0;
        blt_reset_with_switch(s);
        return;
    }
    const UINT32 line = (UINT32)s->cirrus_blt_dstpitch;
    // The line just read is finished, so the source moves on and the counter drops. The first line
    // was already drawn by cirrus_bitblt_start, so it is the following one that is prepared here.
    s->cirrus_blt_srcaddr += (UINT32)s->cirrus_blt_srcpitch;
    s->cirrus_srccounter = (s->cirrus_srccounter > line) ? s->cirrus_srccounter - line : 0;
    if (s->cirrus_srccounter == 0) {
        blt_reset_with_switch(s);
        return;
    }
    s->cirrus_rop(s, s->cirrus_bltbuf, s->vram_ptr + (s->cirrus_blt_srcaddr & s->cirrus_addr_mask), 0, 0,
                  s->cirrus_blt_width, 1);
    s->cirrus_srcptr = 0;
    s->cirrus_srcptr_end = line;
    cirrusvga_updated = 1;
}
