// Display relay: which source the monitor shows, the size of the presented
// accelerator picture, the per-frame hook and the BMP snapshot.
#include "wab/wab.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "io/iocore.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "x/fileaccess.h"
#include "x/scrnmng.h"
#include "x/soundmng.h"
#include "x/wabwnd.h"

// Tracks whether the monitor shows the PC-98 screen or the accelerator, and keeps window and
// screen sizes in step with that choice. The guest's port writes and vq7wab_setRelayState both end
// in switch_relay, which clicks and resizes the screen. Each frame runs through vq7wab_drawframe:
// a pending resize is served, the engine's hook renders, drawWABWindow checks the size, and the
// result goes to the main screen or the separate window. vq7wab_init must come first because it
// allocates the image, and vq7wab_bind then attaches the port and copies the settings.
VQ7WAB vq7wab;
VQ7WABCFG vq7wabcfg;
VQ7WABWND vq7wabwnd;

namespace {

// Copied from the settings in vq7wab_bind, so a changed multithread setting takes effect at the
// next bind.
int ga_threadmode;
// Nonzero while a size change waits for the next vq7wab_drawframe; serve_resize and vq7wab_reset
// clear it.
int ga_reqChangeWindowSize;
// The real size last applied to the output. drawWABWindow detects a size change by comparing
// against this pair.
int ga_lastrealwidth;
int ga_lastrealheight;
int ga_lastscalemode;
// Size to return to when the relay switches to the accelerator. It is updated even while the relay
// is off, but not in multiwindow mode.
int ga_lastwabwidth = 640;
int ga_lastwabheight = 480;

// Owns the pixels; vq7wabwnd.pPixbuf only borrows them.
std::unique_ptr<UINT8[]> s_image;

// The relay field has to be set first, because vq7wab_setScreenSize resizes the main screen only
// when it sees the relay on. With a separate window the main screen keeps its size, so only the
// click remains to be done.
void switch_relay(UINT8 state)
{
    vq7wab.relay = state;
    if (!vq7cfg.wabasw) {
        soundmng_pcmplay(SOUND_RELAY1, FALSE);
    }
    if (vq7wabwnd.multiwindow) {
        return;
    }
    if (state) {
        vq7wab_setScreenSize(ga_lastwabwidth, ga_lastwabheight);
    } else {
        vq7wab.lastWidth = 0;
        vq7wab.lastHeight = 0;
        scrnmng_setwidth((int)dsync.scrnxpos, (int)dsync.scrnxmax);
        scrnmng_setheight(0, (int)dsync.scrnymax);
        scrnmng_updatefsres();
    }
}

void vq7wab_ofac(UINT port, UINT8 dat)
{
    (void)port;
    // Only the low two bits count. The request is stored apart from the actual relay, which
    // vq7wab_setRelayState may already have moved to the same state; then no second click or
    // resize follows.
    const SINT32 req = dat & 3;
    if (req == vq7wab.relaystateext) {
        return;
    }
    vq7wab.relaystateext = req;
    if ((vq7wab.relay ^ req) & 3) {
        switch_relay((UINT8)req);
    }
}

UINT8 vq7wab_ifac(UINT port)
{
    (void)port;
    // Reads back the guest's last request, not the actual relay, with the upper six bits set: a
    // request of 1 reads as 0xfd.
    return (UINT8)(vq7wab.relaystateext | 0xfc);
}

// Serves a frame-size change that the multithread setting deferred.
void serve_resize(void)
{
    vq7wab_setScreenSize(vq7wab.realWidth, vq7wab.realHeight);
    ga_lastrealwidth = vq7wab.realWidth;
    ga_lastrealheight = vq7wab.realHeight;
    ga_reqChangeWindowSize = 0;
    vq7wabwnd.ready = 1;
}

// false: the frame is not presented.
bool drawWABWindow(void)
{
    // With the multithread setting a new size is only flagged here and the frame dropped; the next
    // vq7wab_drawframe applies it. Otherwise it is applied at once, yet the frame is still dropped
    // if ready is 0, as after a reset. The following call then finds equal sizes and presents.
    if (vq7wab.realWidth != ga_lastrealwidth || vq7wab.realHeight != ga_lastrealheight) {
        if (!ga_reqChangeWindowSize) {
            vq7wab.paletteChanged = 1;
            if (ga_threadmode) {
                ga_reqChangeWindowSize = 1;
                vq7wabwnd.ready = 0;
                return false;
            }
            vq7wab_setScreenSize(vq7wab.realWidth, vq7wab.realHeight);
            ga_lastrealwidth = vq7wab.realWidth;
            ga_lastrealheight = vq7wab.realHeight;
        }
        if (!vq7wabwnd.ready) {
            return false;
        }
    }
    if (!vq7wabwnd.multiwindow) {
        scrnmng_blthdc();
    } else {
        // 1 when the window differs from the real picture size, so the picture needs scaling. A
        // change either way sets paletteChanged.
        const int scale = (vq7wab.realWidth != vq7wab.wndWidth || vq7wab.realHeight != vq7wab.wndHeight) ? 1 : 0;
        if (scale != ga_lastscalemode) {
            ga_lastscalemode = scale;
            vq7wab.paletteChanged = 1;
        }
    }
    return true;
}

void put32(UINT8 *p, UINT32 v)
{
    // Low byte first whatever the host's byte order, as BMP fields require: 54 becomes 36 00 00 00
    // in hex.
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
    p[2] = (UINT8)(v >> 16);
    p[3] = (UINT8)(v >> 24);
}

}  // namespace

void vq7wab_init(void)
{
    std::memset(&vq7wab, 0, sizeof(vq7wab));
    // Zeroed, 4800 * 1600 = 7,680,000 bytes. If the allocation fails pPixbuf is null, and
    // vq7wab_getbmp then returns 1.
    s_image.reset(new (std::nothrow) UINT8[(size_t)WAB_IMAGE_STRIDE * WAB_IMAGE_SIZE]());
    vq7wabwnd.pPixbuf = s_image.get();
}

void vq7wab_shutdown(void)
{
    // The borrowed pointer goes before the memory it points to, so it never dangles.
    vq7wabwnd.pPixbuf = nullptr;
    s_image.reset();
}

void vq7wab_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    vq7wabwnd.ready = 0;
    ga_lastscalemode = 0;
    ga_lastrealwidth = 0;
    ga_lastrealheight = 0;
    vq7wab.lastWidth = 0;
    vq7wab.lastHeight = 0;
    vq7wab.realWidth = 0;
    vq7wab.realHeight = 0;
    vq7wab.relaystateint = 0;
    // The guest's last request is not cleared by a reset; the relay is brought back to it if
    // vq7wab_setRelayState had moved it away.
    if ((vq7wab.relay ^ vq7wab.relaystateext) & 3) {
        switch_relay((UINT8)(vq7wab.relaystateext & 3));
    }
    vq7wab.fps = 60;
    ga_lastwabwidth = 640;
    ga_lastwabheight = 480;
    vq7wab.wndWidth = 640;
    vq7wab.wndHeight = 480;
    ga_reqChangeWindowSize = 0;
    vq7wab.paletteChanged = 1;
}

void vq7wab_bind(void)
{
    // a loaded state may carry any sizes: keep them to what the image holds
    vq7wab.realWidth = std::clamp<SINT32>(vq7wab.realWidth, 0, WAB_IMAGE_SIZE);
    vq7wab.realHeight = std::clamp<SINT32>(vq7wab.realHeight, 0, WAB_IMAGE_SIZE);
    vq7wab.wndWidth = std::clamp<SINT32>(vq7wab.wndWidth, 0, WAB_IMAGE_SIZE);
    vq7wab.wndHeight = std::clamp<SINT32>(vq7wab.wndHeight, 0, WAB_IMAGE_SIZE);
    // An offset outside the 8 MB range falls back to 0 instead of being clamped to the nearest
    // end.
    if (vq7wab.vramoffs < 0 || vq7wab.vramoffs >= 0x800000) {
        vq7wab.vramoffs = 0;
    }
    iocore_attachout(0xfac, vq7wab_ofac);
    iocore_attachinp(0xfac, vq7wab_ifac);
    vq7wabwnd.multiwindow = vq7wabcfg.multiwindow;
    if (vq7wabwnd.multiwindow) {
        wabwnd_create();
    } else {
        wabwnd_destroy();
    }
    ga_threadmode = vq7wabcfg.multithread;
    vq7wab.paletteChanged = 1;
    vq7wabwnd.ready = 1;
}

void vq7wab_unbind(void)
{
    iocore_detachout(0xfac);
    iocore_detachinp(0xfac);
}

void vq7wab_setRelayState(UINT8 state)
{
    // Leaves relaystateext alone, so the guest still reads its own last request from the port. An
    // unchanged state makes no click.
    state &= 3;
    if ((vq7wab.relay & 3) != state) {
        switch_relay(state);
    }
}

void vq7wab_setScreenSize(int width, int height)
{
    if (vq7wabwnd.multiwindow) {
        vq7wab.wndWidth = width;
        vq7wab.wndHeight = height;
        wabwnd_setsize(width, height);
    } else {
        vq7wab.wndWidth = width;
        vq7wab.wndHeight = height;
        ga_lastwabwidth = width;
        ga_lastwabheight = height;
        if (vq7wab.relay & 3) {
            // Only the main screen gets the 640x480 fallback: for a 0x0 picture wndWidth and
            // wndHeight stay 0 while the screen becomes 640x480.
            if (width < 32 || height < 32) {
                width = 640;
                height = 480;
            }
            scrnmng_setwidth(0, width);
            scrnmng_setheight(0, height);
            scrnmng_updatefsres();
        }
    }
    vq7wab.paletteChanged = 1;
}

void vq7wab_setScreenSizeMT(int width, int height)
{
    if (!ga_threadmode) {
        vq7wab_setScreenSize(width, height);
        ga_lastrealwidth = width;
        ga_lastrealheight = height;
    } else {
        // The arguments are not kept. serve_resize takes realWidth and realHeight instead, so
        // those must hold the new size by the next vq7wab_drawframe.
        ga_reqChangeWindowSize = 1;
        vq7wabwnd.ready = 0;
    }
}

void vq7wab_resetscreensize(void)
{
    // Gives the separate window the picture's real size again, which ends scaling.
    if (vq7wabwnd.multiwindow) {
        vq7wab.wndWidth = vq7wab.realWidth;
        vq7wab.wndHeight = vq7wab.realHeight;
        wabwnd_setsize(vq7wab.wndWidth, vq7wab.wndHeight);
    }
}

void vq7wab_drawframe(void)
{
    // the deferred resize is served here, on the thread that draws
    if (ga_reqChangeWindowSize) {
        serve_resize();
    }
    // The hook renders into the image; a zero result means there is nothing new to present.
    if (vq7wabwnd.drawframe == nullptr || !vq7wabwnd.drawframe()) {
        return;
    }
    if (!drawWABWindow()) {
        return;
    }
    if (!vq7wabwnd.multiwindow) {
        scrnmng_bltwab();
        scrnmng_update();
    } else {
        wabwnd_draw();
    }
}

void vq7wab_forceupdate(void)
{
}

int vq7wab_getbmp(BMPFILE *bf, BMPINFO *bi, UINT8 **pal, UINT8 **pixels)
{
    *pal = nullptr;
    *pixels = nullptr;
    const UINT8 *img = vq7wabwnd.pPixbuf;
    // a picture larger than the image is cut to it
    const int width = std::min<int>(vq7wab.wndWidth, WAB_IMAGE_SIZE);
    const int height = std::min<int>(vq7wab.wndHeight, WAB_IMAGE_SIZE);
    if (img == nullptr || width <= 0 || height <= 0) {
        return 1;
    }
    BMPDATA bd = {width, height, 24};
    bmpdata_setinfo(bi, &bd);
    std::memset(bi->biClrImportant, 0, sizeof(bi->biClrImportant));
    // Bytes per row in the file. BMP rows are padded to a multiple of four, so 3 pixels take 12
    // bytes and not 9.
    const UINT align = bmpdata_getalign(bi);
    std::memset(bf, 0, sizeof(*bf));
    bf->bfType[0] = 'B';
    bf->bfType[1] = 'M';
    // 54 is the 14-byte file header plus the 40-byte info header. A 640x480 picture gives 54 +
    // 1920 * 480 = 921654.
    put32(bf->bfSize, 54 + align * (UINT)height);
    put32(bf->bfOffBits, 54);
    *pal = new UINT8[1];
    // Zeroed, so the padding at the end of each row has a defined value.
    UINT8 *out = new UINT8[(size_t)align * height]();
    for (int y = 0; y < height; y++) {
        // BMP stores the bottom row first: with 480 rows, output row 0 comes from image row 479.
        const UINT8 *src = img + (size_t)(height - 1 - y) * WAB_IMAGE_STRIDE;
        UINT8 *dst = out + (size_t)y * align;
        for (int x = 0; x < width; x++) {
            // The image holds RGB and BMP wants BGR, so the outer samples swap places.
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    *pixels = out;
    return 0;
}

int vq7wab_writebmp(const char *path)
{
    BMPFILE bf;
    BMPINFO bi;
    UINT8 *pal = nullptr;
    UINT8 *pixels = nullptr;
    int ret = 1;
    if (vq7wab_getbmp(&bf, &bi, &pal, &pixels) == 0) {
        FILEH fh = file_create(path);
        if (fh != nullptr) {
            // Must use the same height limit as vq7wab_getbmp, or the write would not match the
            // buffer's length.
            const UINT size = bmpdata_getalign(&bi) * (UINT)std::min<int>(vq7wab.wndHeight, WAB_IMAGE_SIZE);
            const bool ok = file_write(fh, &bf, sizeof(bf)) == sizeof(bf) &&
                            file_write(fh, &bi, sizeof(bi)) == sizeof(bi) && file_write(fh, pixels, size) == size;
            // The close comes first in the condition so that it also runs after a failed write; a
            // failing close fails the snapshot too.
            ret = (file_close(fh) == 0 && ok) ? 0 : 1;
        }
    }
    delete[] pal;
    delete[] pixels;
    return ret;
}
