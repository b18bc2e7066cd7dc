// Screen stand-in: a 24-bit back surface the display composes into.
#include <algorithm>
#include <cstring>
#include <vector>

#include "headless.h"
#include "wab/wab.h"
#include "x/scrnmng.h"

namespace {

// Keeps a fixed 1280 x 1024 surface in memory that the display draws into through surflock and
// surfunlock, or that the accelerator picture is copied into. Tests read it back with
// headless_surface; each finished picture adds one to headless.frames.
constexpr int SURFWIDTH = 1280;
constexpr int SURFHEIGHT = 1024;

// Allocated once at full size, so a change of width or height never moves the pixels.
std::vector<UINT8> s_surface(SURFWIDTH * SURFHEIGHT * 3);
SCRNSURF s_surf;
SCRNMNG s_scrnmng = {SCRNFLAG_HAVEEXTEND, 24, 0, 0};
int s_width = 640;
int s_height = 400;
int s_extend = 0;

}  // namespace

SCRNMNG *scrnmngp = &s_scrnmng;

const UINT8 *headless_surface(int *width, int *height, int *yalign)
{
    *width = s_width;
    *height = s_height;
    *yalign = SURFWIDTH * 3;
    // Rows are always 3840 bytes apart, whatever the current width, so readers must step by yalign
    // and not by width * 3.
    return s_surface.data();
}

void scrnmng_initialize(void)
{
    s_width = 640;
    s_height = 400;
}

int scrnmng_create(UINT8 mode)
{
    (void)mode;
    return SUCCESS;
}

void scrnmng_destroy(void)
{
}

void scrnmng_fullscreen(int on)
{
    (void)on;
}

void scrnmng_setwidth(int posx, int width)
{
    (void)posx;
    s_width = (width < 0) ? 0 : (width > SURFWIDTH ? SURFWIDTH : width);
}

void scrnmng_setheight(int posy, int height)
{
    (void)posy;
    s_height = (height < 0) ? 0 : (height > SURFHEIGHT ? SURFHEIGHT : height);
}

void scrnmng_setextend(int extend)
{
    s_extend = extend ? 1 : 0;
    s_scrnmng.allflash = 1;
}

void scrnmng_setmultiple(int multiple)
{
    (void)multiple;
}

const SCRNSURF *scrnmng_surflock(void)
{
    // the picture starts one column in when an extend column is drawn
    s_surf.ptr = s_surface.data();
    s_surf.xalign = 3;
    s_surf.yalign = SURFWIDTH * 3;
    // Leaves room for the extend column: at width 1280 with extend 1 the picture gets 1279
    // columns.
    s_surf.width = (s_width + s_extend > SURFWIDTH) ? SURFWIDTH - s_extend : s_width;
    s_surf.height = s_height;
    s_surf.bpp = 24;
    s_surf.extend = s_extend;
    return &s_surf;
}

void scrnmng_surfunlock(const SCRNSURF *surf)
{
    (void)surf;
    headless.frames++;
}

void scrnmng_update(void)
{
}

void scrnmng_updatefsres(void)
{
}

void scrnmng_blthdc(void)
{
}

void scrnmng_bltwab(void)
{
    const UINT8 *img = vq7wabwnd.pPixbuf;
    if (img == nullptr) {
        return;
    }
    // Clipped to both sizes, so the copy overruns neither the surface rows nor the window's.
    const int w = std::min(s_width, (int)vq7wab.wndWidth);
    const int h = std::min(s_height, (int)vq7wab.wndHeight);
    for (int y = 0; y < h; y++) {
        std::memcpy(s_surface.data() + (size_t)y * SURFWIDTH * 3, img + (size_t)y * WAB_IMAGE_STRIDE, (size_t)w * 3);
    }
    headless.frames++;
}

UINT16 scrnmng_makepal16(UINT32 rgb32)
{
    const UINT b = rgb32 & 0xff;
    const UINT g = (rgb32 >> 8) & 0xff;
    const UINT r = (rgb32 >> 16) & 0xff;
    // Packs 5-6-5 bits by dropping the low ones: 0xff8040 gives 0xfc08.
    return (UINT16)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
