// Frame renderer: the visible frame of video memory into the window image,
// with the hardware cursor (or the built-in arrow) over it.
#include <algorithm>

#include "pccore.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

namespace {

// Turns the visible part of video memory into a 24-bit image, one row at a time.
// cirrusvga_drawGraphic takes size, depth, pitch and start from the registers, corrects them for
// the board type, checks that the frame fits both buffers, has convert_row fill the image and lays
// the cursor on top. The cursor comes last because value 1 of the hardware pattern inverts the
// pixels already there. lastmodex carries the mode X state from one frame to the next, so that
// entering and leaving it can each act once.
UINT8 lastmodex;

// 0 transparent, 1 black, 2 white; columns 10-15 and rows 19-31 are empty.
constexpr const char *fakecursor_rows[19] = {
    "1000000000", "1100000000", "1210000000", "1221000000", "1222100000", "1222210000", "1222221000",
    "1222222100", "1222222210", "1222222221", "1222221111", "1221221000", "1210122100", "1100122100",
    "1000012210", "0000012210", "0000001221", "0000001221", "0000000110",
};

struct FakeCursor {
    UINT8 v[32][16] = {};
    constexpr FakeCursor()
    {
        for (int r = 0; r < 19; r++) {
            for (int c = 0; c < 10; c++) {
                v[r][c] = (UINT8)(fakecursor_rows[r][c] - '0');
            }
        }
    }
};
constexpr FakeCursor FakeMouseCursorData;

// Gathers a 20-bit start address counted in units of four bytes. With CR0C 0x12, CR0D 0x34 and
// CR1B 0x05 the result is 0x31234, which the renderer turns into byte 0xC48D0.
UINT32 start_address(const CirrusVGAState *s)
{
    return s->cr[0x0d] | (s->cr[0x0c] << 8) | ((UINT32)(s->cr[0x1b] & 0x01) << 16) |
           ((UINT32)((s->cr[0x1b] >> 2) & 3) << 17) | ((UINT32)(s->cr[0x1d] >> 7) << 19);
}

// Row pitch in bytes, from a nine-bit count of eight-byte units: CR13 0x50 gives 640, or 2688 with
// bit 4 of CR1B set.
UINT32 line_offset(const CirrusVGAState *s)
{
    return (s->cr[0x13] | ((UINT32)((s->cr[0x1b] >> 4) & 1) << 8)) * 8;
}

// Widens a six-bit level to eight bits by repeating its lowest bit, so 0x3f reaches full 0xff
// while 0x3e gives 0xf8.
UINT8 cursor_level(UINT8 v)
{
    return (UINT8)(((v << 2) & 0xff) | ((v & 1) ? 3 : 0));
}

struct FRAME {
    UINT8 *img;
    int width;
    int height;
};

// Clips with unsigned sums: an x of -3 arrives as 0xfffffffd, so columns 0 to 2 fail the width
// test and column 3 wraps round to image column 0.
void draw_fakecursor(const FRAME &f, UINT32 x, UINT32 y)
{
    for (UINT32 r = 0; r < 32; r++) {
        for (UINT32 c = 0; c < 16; c++) {
            const UINT8 v = FakeMouseCursorData.v[r][c];
            if (v == 0 || x + c >= (UINT32)f.width || y + r >= (UINT32)f.height) {
                continue;
            }
            UINT8 *p = f.img + (y + r) * WAB_IMAGE_STRIDE + (x + c) * 3;
            const UINT8 level = (v == 1) ? 0x00 : 0xff;
            p[0] = p[1] = p[2] = level;
        }
    }
}

void draw_hwcursor(const CirrusVGAState *s, const FRAME &f, int x, int y)
{
    const UINT32 n = (s->sr[0x12] & 0x04) ? 64 : 32;
    const UINT32 t = vq7clvga.gd54xxtype;
    const UINT8 *base = s->vram_ptr + ((t == 0xa0 || t >= 0x100) ? s->real_vram_size - 0x4000 : 0xfc000);
    if (y > f.height) {
        return;
    }
    const UINT8 *c0 = s->cirrus_hidden_palette;
    const UINT8 *c15 = s->cirrus_hidden_palette + 15 * 3;
    const UINT8 col2[3] = {cursor_level(c0[0]), cursor_level(c0[1]), cursor_level(c0[2])};
    const UINT8 col3[3] = {cursor_level(c15[0]), cursor_level(c15[1]), cursor_level(c15[2])};
    const int last = std::min(y + (int)n, f.height);
    // A cursor partly above the frame starts at image row 0 but further down its pattern; y = -5
    // gives i = 5 on the first pass.
    for (int line = std::max(y, 0); line < last; line++) {
        const UINT32 i = (UINT32)(line - y);
        const UINT8 *p0;
        const UINT8 *p1;
        if (n == 32) {
            p0 = base + (s->sr[0x13] & 0x3f) * 256 + i * 4;
            p1 = p0 + 128;
        } else {
            // A 64-pixel pattern takes 1024 bytes, so the low two bits of the pattern number are
            // dropped; each row holds eight bytes of one plane, then eight of the other.
            p0 = base + (s->sr[0x13] & 0x3c) * 256 + i * 16;
            p1 = p0 + 8;
        }
        for (UINT32 j = 0; j < n; j++) {
            const long px = (long)x + (long)j;
            if (px < 0 || px >= f.width) {
                continue;
            }
            const UINT bit = 7 - (j & 7);
            // The leftmost pixel is the top bit. Plane p1 gives the high bit: 0 leaves the pixel,
            // 1 inverts it, 2 takes hidden palette entry 0 and 3 takes entry 15.
            const UINT v = (((p1[j >> 3] >> bit) & 1) << 1) | ((p0[j >> 3] >> bit) & 1);
            if (v == 0) {
                continue;
            }
            UINT8 *p = f.img + (size_t)line * WAB_IMAGE_STRIDE + (size_t)px * 3;
            if (v == 1) {
                p[0] = (UINT8)~p[0];
                p[1] = (UINT8)~p[1];
                p[2] = (UINT8)~p[2];
            } else {
                const UINT8 *c = (v == 2) ? col2 : col3;
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
        }
    }
}

// One row of the frame into RGB.
void convert_row(const CirrusVGAState *s, UINT8 *out, const UINT8 *src, int width, int depth)
{
    switch (depth) {
    case 8:
        for (int x = 0; x < width; x++) {
            const UINT8 *pal = s->palette + src[x] * 3;
            out[0] = (UINT8)(pal[0] << 2);
            out[1] = (UINT8)(pal[1] << 2);
            out[2] = (UINT8)(pal[2] << 2);
            out += 3;
        }
        break;
    case 15:
        for (int x = 0; x < width; x++) {
            const UINT v = src[x * 2] | (src[x * 2 + 1] << 8);
            out[0] = (UINT8)((v >> 7) & 0xf8);
            out[1] = (UINT8)((v >> 2) & 0xf8);
            out[2] = (UINT8)(v << 3);
            out += 3;
        }
        break;
    case 16:
        for (int x = 0; x < width; x++) {
            const UINT v = src[x * 2] | (src[x * 2 + 1] << 8);
            out[0] = (UINT8)((v >> 8) & 0xf8);
            out[1] = (UINT8)((v >> 3) & 0xf8);
            out[2] = (UINT8)(v << 3);
            out += 3;
        }
        break;
    case 24:
        for (int x = 0; x < width; x++) {
            out[0] = src[x * 3 + 2];
            out[1] = src[x * 3 + 1];
            out[2] = src[x * 3];
            out += 3;
        }
        break;
    default:
        for (int x = 0; x < width; x++) {
            out[0] = src[x * 4 + 2];
            out[1] = src[x * 4 + 1];
            out[2] = src[x * 4];
            out += 3;
        }
        break;
    }
}

}  // namespace

// Depth 0 means that the extended mode is off. Selectors 1 and 3 share one choice of 16-bit
// layout, made by the low nibble of the hidden DAC value: 1 for 5:6:5, otherwise 5:5:5.
int cirrus_get_bpp(CirrusVGAState *s)
{
    if (!(s->sr[0x07] & 0x01)) {
        return 0;
    }
    switch ((s->sr[0x07] >> 1) & 7) {
    case 1:
    case 3:
        return ((s->cirrus_hidden_dac_data & 0x0f) == 1) ? 16 : 15;
    case 2:
        return 24;
    case 4:
        return 32;
    default:
        return 8;
    }
}

// CR01 0x4f gives 640 columns; CR12 0xdf with bit 1 of CR07 gives 0x1df, hence 480 rows. The later
// steps correct the count, and their order matters, since the 1280-column rule must override the
// halving.
void cirrus_get_resolution(CirrusVGAState *s, int *pwidth, int *pheight)
{
    const int width = (s->cr[0x01] + 1) * 8;
    int height = s->cr[0x12] | ((s->cr[0x07] & 0x02) << 7) | ((s->cr[0x07] & 0x40) << 3);
    height += 1;
    if (s->cr[0x1a] & 0x01) {
        height *= 2;
    }
    if (width == 320) {
        height /= 2;
    } else if (width == 400) {
        height = 300;
    } else if (width == 512) {
        height = 384;
    }
    if (height >= (s->cr[0x01] + 1) * 12) {
        height /= 2;
    }
    const UINT32 t = vq7clvga.gd54xxtype;
    if (t >= 0x100 && t <= 0x102 && width == 1280) {
        height = 1024;
    }
    *pwidth = width;
    *pheight = height;
}

void cirrus_get_offsets(CirrusVGAState *s, UINT32 *pline_offset, UINT32 *pstart_addr, UINT32 *pline_compare)
{
    *pline_offset = line_offset(s);
    *pstart_addr = start_address(s);
    *pline_compare = s->cr[0x18] | ((UINT32)((s->cr[0x07] >> 4) & 1) << 8) | ((UINT32)((s->cr[0x09] >> 6) & 1) << 9);
}

// Returns 0 when there is nothing new, no video memory or no extended mode, otherwise 1, even if a
// later check leaves the image as it was.
int cirrusvga_drawGraphic(void)
{
    CirrusVGAState *s = &cirrusvga;
    if (!cirrusvga_updated && !vq7wab.paletteChanged) {
        return 0;
    }
    cirrusvga_updated = 0;
    if (s->vram_ptr == nullptr) {
        return 0;
    }
    const UINT32 start = start_address(s);
    UINT32 frameofs = (UINT32)vq7wab.vramoffs + start * 4;
    int depth = s->get_bpp(s);
    int width;
    int height;
    s->get_resolution(s, &width, &height);
    UINT32 pitch = line_offset(s);
    int dispx = 0;
    int dispy = 0;
    const UINT32 t = vq7clvga.gd54xxtype;
    const bool doubled = (s->cirrus_hidden_dac_data & 0xcf) == 0x4a;
    bool modexframe = false;
    if (t <= 0xff) {
        if (vq7clvga.modex) {
            if (lastmodex == 0) {
                // Done on the first mode X frame only; a guest that sets the bit again afterwards
                // keeps it.
                s->sr[0x07] &= (UINT8)~0x01;
            }
            lastmodex = vq7clvga.modex;
            width = doubled ? 640 : 320;
            height = doubled ? 480 : 240;
            depth = 8;
            pitch = 320;
            modexframe = true;
        } else {
            // the extended mode comes back once mode X has ended
            if (lastmodex != 0) {
                s->sr[0x07] |= 0x01;
                // The depth read earlier was taken before the bit came back, so it has to be read
                // again.
                depth = s->get_bpp(s);
            }
            lastmodex = 0;
        }
    }
    if (!modexframe) {
        if (depth == 0) {
            return 0;
        }
        if (doubled) {
            width *= 2;
            height *= 2;
            depth = 8;
        }
        if ((t & 0xfffc) == 0x200) {
            if (width == 640 && height == 512 && depth == 15) {
                width = 1280;
                height = 1024;
                depth = 8;
                if (pitch == 0) {
                    pitch = 1280;
                }
            } else {
                if (depth == 32) {
                    pitch *= 2;
                }
                if (pitch == 0) {
                    pitch = (UINT32)width * (UINT32)(depth / 8);
                }
            }
            if (vq7cfg.ga98nb_bigscrn_ex && (depth == 8 || depth == 16) && (width == 1024 || width == 1280) &&
                pitch * 8 / (UINT32)depth == 1600) {
                // The whole 1600 by 1024 surface is shown from its first byte, and the start
                // address survives only as a cursor shift. At depth 8, start 16100 is pixel 64400,
                // so dispx is 400 and dispy 40.
                const UINT32 pixels = start * 32 / (UINT32)depth;
                width = 1600;
                height = 1024;
                frameofs = (UINT32)vq7wab.vramoffs;
                dispx = (int)(pixels % 1600);
                dispy = (int)(pixels / 1600);
            }
        } else {
            if (depth == 32 && (t & 0xfffc) == 0x100) {
                pitch *= 2;
            }
            if (pitch == 0) {
                pitch = (UINT32)width * (UINT32)(depth / 8);
            }
        }
    }
    const int bytespp = (depth + 7) / 8;
    const bool packed = (UINT32)(width * depth / 8) == pitch;
    vq7wab.realWidth = width;
    vq7wab.realHeight = height;
    if (depth == 8 && vq7wab.paletteChanged) {
        vq7wab.paletteChanged = 0;
    }
    // A 15-bit pixel fills two bytes, so a pitch equal to width * 15 / 8 is too short for the row;
    // 8-bit frames are drawn only when the rows touch.
    if ((depth == 8 && !packed) || (depth == 15 && packed)) {
        return 1;
    }
    UINT8 *img = vq7wabwnd.pPixbuf;
    if (img == nullptr || width <= 0 || height <= 0 || width > WAB_IMAGE_SIZE || height > WAB_IMAGE_SIZE) {
        return 1;
    }
    // a frame whose rows would run past video memory is not drawn
    const unsigned long long endbyte =
        (unsigned long long)frameofs + (unsigned long long)(height - 1) * pitch + (unsigned long long)width * bytespp;
    // Summed in 64 bits so that a large offset cannot wrap. The last row counts only its pixels,
    // not the pitch.
    if (endbyte > CIRRUS_VRAM_BUFFER) {
        return 1;
    }
    const UINT8 *frame = s->vram_ptr + frameofs;
    for (int y = 0; y < height; y++) {
        convert_row(s, img + (size_t)y * WAB_IMAGE_STRIDE, frame + (size_t)y * pitch, width, depth);
    }
    if (s->sr[0x12] & 0x01) {
        UINT32 cx = s->hw_cursor_x + (UINT32)dispx;
        UINT32 cy = s->hw_cursor_y + (UINT32)dispy;
        if ((t & 0xfffc) == 0x200 && width == 320 && height == 240) {
            cy = (UINT32)((int)cy / 2);
        }
        const FRAME f = {img, width, height};
        if (vq7cfg.gd5430fakecur) {
            draw_fakecursor(f, cx, cy);
        } else {
            draw_hwcursor(s, f, (int)cx, (int)cy);
        }
    }
    return 1;
}
