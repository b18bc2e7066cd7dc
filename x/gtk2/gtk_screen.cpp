// Screen manager: the 24-bit back surface the display composes into, scaled,
// rotated and bordered into the drawing area of the main window.
#include <algorithm>
#include <cstring>

#include <gtk/gtk.h>

#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "wab/wab.h"
#include "x/drawmng.h"
#include "x/gtk2/gtk_main.h"
#include "x/gtk2/gtk_menu.h"
#include "x/main.h"
#include "x/mousemng.h"
#include "x/oscfg.h"
#include "x/scrngeom.h"
#include "x/scrnmng.h"
#include "x/soundmng.h"

namespace {

// Holds the picture in pixbufs and brings it to the window. A composer gets backsurf from
// scrnmng_surflock and writes into it; scrnmng_surfunlock scales it into surface if that is the
// one shown, and scrnmng_update draws the result. setgeometry derives sizes, position and ratios
// from scrnstat and drawmng, and has to run after either changes. scrnmng_create allocates without
// releasing earlier surfaces, so scrnmng_destroy comes before a second call. The drawing flag
// keeps window output away from half-built surfaces, and the two mt_ flags do the same for the
// accelerator's copies.
constexpr int SURFWIDTH = 1280;
constexpr int SURFHEIGHT = 1024;

// The emulated picture as last requested, before any clamping to the surface. A multiple of 8 is
// the unscaled size, for which a window shows backsurf directly.
struct SCRNSTAT {
    int width;
    int height;
    int extend;
    int multiple;
};

// drawsurf owns nothing: it points at either backsurf or surface and must be changed whenever that
// one is replaced or released. rect is the size of the scaled picture from 0,0, while scrn is its
// place inside the drawing area.
struct DRAWMNG {
    UINT8 scrnmode;
    volatile int drawing;
    int width;
    int height;
    int extend;
    int clipping;
    PAL16MASK pal16mask;
    RECT_T scrn;
    RECT_T rect;
    GdkPixbuf *drawsurf;
    GdkPixbuf *backsurf;
    GdkPixbuf *wabsurf;
    GdkPixbuf *surface;
    double ratio_w;
    double ratio_h;
    int interp;
    GdkColor pal[VQ7PAL_MAX];
};

SCRNMNG scrnmng;
SCRNSURF scrnsurf;
SCRNSTAT scrnstat = {640, 400, 1, 8};
DRAWMNG drawmng;
// Set once the graphics colours have been allocated, so that the first palette change does not
// free colours that were never obtained.
bool palallocated;

// Set while the accelerator's picture is copied, and from the destruction
// of the surfaces until they exist again.
int mt_wabdrawing;
int mt_wabpausedrawing;

// Sizes are raised to at least 1 because gdk_pixbuf_new refuses zero or negative ones. The new
// surface starts opaque black; the result is null if memory runs out.
GdkPixbuf *newsurface(int width, int height)
{
    GdkPixbuf *pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, std::max(width, 1), std::max(height, 1));
    if (pb != nullptr) {
        gdk_pixbuf_fill(pb, 0x000000ff);
    }
    return pb;
}

// Takes the pointer by reference and nulls it, so releasing twice does no harm.
void releasesurface(GdkPixbuf *&pb)
{
    if (pb != nullptr) {
        g_object_unref(pb);
        pb = nullptr;
    }
}

// Allocates the colours first to last, both included. Components of 8 bits become GDK's 16 bits by
// a factor of 256, so 255 gives 65280. The final TRUE accepts the closest match when the exact
// colour is not available.
void allocpal(int first, int last)
{
    GdkColormap *cmap = gdk_colormap_get_system();
    for (int i = first; i <= last; i++) {
        GdkColor &c = drawmng.pal[i];
        c.pixel = 0;
        c.red = (guint16)(vq7_pal32[i].p.r * 256);
        c.green = (guint16)(vq7_pal32[i].p.g * 256);
        c.blue = (guint16)(vq7_pal32[i].p.b * 256);
        gdk_colormap_alloc_color(cmap, &c, FALSE, TRUE);
    }
}

void setgeometry(void)
{
    SCRNGEOMIN in;
    in.fullscreen = (drawmng.scrnmode & SCRNMODE_FULLSCREEN) != 0;
    in.rotate = (drawmng.scrnmode & SCRNMODE_ROTATE) != 0;
    in.width = scrnstat.width;
    in.height = scrnstat.height;
    in.extend = scrnstat.extend;
    in.multiple = scrnstat.multiple;
    in.fitwidth = drawmng.width;
    in.fitheight = drawmng.height;
    in.fitextend = drawmng.extend;
    in.paddingx = (int)vq7oscfg.paddingx;
    in.paddingy = (int)vq7oscfg.paddingy;
    SCRNGEOM g;
    scrngeom_calc(&in, &g);

    drawmng.rect = {0, 0, g.rectwidth, g.rectheight};
    drawmng.scrn = g.scrn;
    drawmng.ratio_w = g.ratio_w;
    drawmng.ratio_h = g.ratio_h;
    scrnsurf.width = g.width;
    scrnsurf.height = g.height;
    scrnsurf.extend = g.extend;
    gtk_widget_set_size_request(drawarea, g.areawidth, g.areaheight);

    // the scaled picture follows a changed emulated size
    if (drawmng.surface != nullptr && (gdk_pixbuf_get_width(drawmng.surface) != g.rectwidth ||
                                       gdk_pixbuf_get_height(drawmng.surface) != g.rectheight)) {
        // drawsurf may point at the surface about to be released, so remember that and redirect it
        // afterwards. The old surface goes only once the new one exists; if allocation fails it
        // stays in use and drawnsize limits drawing to its real size.
        const bool wasdrawn = (drawmng.drawsurf == drawmng.surface);
        GdkPixbuf *pb = newsurface(g.rectwidth, g.rectheight);
        if (pb != nullptr) {
            releasesurface(drawmng.surface);
            drawmng.surface = pb;
            if (wasdrawn) {
                drawmng.drawsurf = pb;
            }
        }
    }
    // A new geometry can move the margins, so the next scrnmng_update repaints them.
    scrnmng.allflash = 1;
}

// The part of the drawn picture that fits into the surface drawn.
void drawnsize(int *width, int *height)
{
    *width = std::min(drawmng.rect.right, gdk_pixbuf_get_width(drawmng.drawsurf));
    *height = std::min(drawmng.rect.bottom, gdk_pixbuf_get_height(drawmng.drawsurf));
}

}  // namespace

SCRNMNG *scrnmngp = &scrnmng;

void scrnmng_initialize(void)
{
    drawmng.drawing = 0;
    scrnstat.width = 640;
    scrnstat.height = 400;
    scrnstat.extend = 1;
    scrnstat.multiple = 8;
    gtk_widget_set_size_request(drawarea, 640 + 2 * (int)vq7oscfg.paddingx,
                                400 + 2 * (int)vq7oscfg.paddingy);
    gtk_window_init_fullscreen(main_window);
    // Value 2 and anything unknown select bilinear.
    switch (vq7oscfg.drawinterp) {
        case 0:
            drawmng.interp = GDK_INTERP_NEAREST;
            break;
        case 1:
            drawmng.interp = GDK_INTERP_TILES;
            break;
        case 3:
            drawmng.interp = GDK_INTERP_HYPER;
            break;
        default:
            drawmng.interp = GDK_INTERP_BILINEAR;
            break;
    }
}

// Builds the three surfaces for the given mode and chooses which one is shown. The drawing area
// must already have its window, since the pixel format is read from it.
int scrnmng_create(UINT8 mode)
{
    // Lets pending GTK events run, without blocking, until the drawing in progress has finished.
    while (drawmng.drawing) {
        gtk_main_iteration_do(FALSE);
    }
    // From here scrnmng_update and scrnmng_expose return early; every way out of this function has
    // to clear the flag again.
    drawmng.drawing = 1;

    pixmap_format_t fmt;
    GdkVisual *visual = gtk_widget_get_visual(drawarea);
    if (!gdk_window_get_pixmap_format(drawarea->window, visual, &fmt)) {
        drawmng.drawing = 0;
        return FAILURE;
    }
    // An 8-bit display needs colours allocated from the colormap, a 16-bit one the channel masks
    // that scrnmng_makepal16 uses later.
    if (fmt.bits_per_pixel == 8) {
        allocpal(1, 8);
    } else if (fmt.bits_per_pixel == 16) {
        drawmng_make16mask(&drawmng.pal16mask, visual->blue_mask, visual->red_mask, visual->green_mask);
    }

    // Full screen drops rotation and the extra column and fits the picture to the monitor.
    if (mode & SCRNMODE_FULLSCREEN) {
        scrnmng.flag = SCRNFLAG_FULLSCREEN;
        drawmng.extend = 0;
        mode &= (UINT8)~SCRNMODE_ROTATEMASK;
        GdkScreen *screen = gdk_screen_get_default();
        drawmng.width = gdk_screen_get_width(screen);
        drawmng.height = gdk_screen_get_height(screen);
    } else {
        // A window takes the accelerator's size only if its output is relayed into this window and
        // is at least 640x400; otherwise it starts from 640x480.
        if (!vq7wabwnd.multiwindow && (vq7wab.relay & 3) && vq7wab.realWidth >= 640 &&
            vq7wab.realHeight >= 400) {
            drawmng.width = std::min((int)vq7wab.realWidth, SURFWIDTH);
            drawmng.height = std::min((int)vq7wab.realHeight, SURFHEIGHT);
        } else {
            drawmng.width = 640;
            drawmng.height = 480;
        }
        scrnmng.flag = SCRNFLAG_HAVEEXTEND;
        drawmng.extend = 1;
    }
    scrnmng.bpp = 24;
    scrnsurf.bpp = 24;
    drawmng.scrnmode = mode;
    drawmng.clipping = 0;
    // Must precede the allocations below, as surface takes its size from the rect computed here.
    setgeometry();

    // wabsurf and backsurf have the maximum size from the start, so a change of the emulated size
    // only replaces surface.
    drawmng.wabsurf = newsurface(SURFWIDTH, SURFHEIGHT);
    if (drawmng.wabsurf == nullptr) {
        g_message("can't create wabsurf.");
        drawmng.drawing = 0;
        return FAILURE;
    }
    drawmng.backsurf = newsurface(SURFWIDTH, SURFHEIGHT);
    if (drawmng.backsurf == nullptr) {
        g_message("can't create backsurf.");
        drawmng.drawing = 0;
        return FAILURE;
    }
    drawmng.surface = newsurface(drawmng.rect.right, drawmng.rect.bottom);
    if (drawmng.surface == nullptr) {
        g_message("can't create surface.");
        drawmng.drawing = 0;
        return FAILURE;
    }
    // The accelerator may copy again only now that all three surfaces exist.
    mt_wabpausedrawing = 0;

    if (mode & SCRNMODE_FULLSCREEN) {
        drawmng.drawsurf = drawmng.surface;
        xmenu_hide();
        scrnmng_fullscreen(1);
    } else {
        // Unscaled output skips the scaling step by showing backsurf itself.
        drawmng.drawsurf = (scrnstat.multiple == 8) ? drawmng.backsurf : drawmng.surface;
        scrnmng_fullscreen(0);
        xmenu_show();
    }
    drawmng.drawing = 0;
    return SUCCESS;
}

void scrnmng_destroy(void)
{
    if (drawmng.wabsurf != nullptr) {
        // Raise the pause flag before waiting: in the other order a new copy could start after the
        // wait and write into a released surface. The flag stays up until scrnmng_create succeeds.
        mt_wabpausedrawing = 1;
        while (mt_wabdrawing) {
            g_usleep(1000);
        }
        releasesurface(drawmng.wabsurf);
    }
    releasesurface(drawmng.backsurf);
    releasesurface(drawmng.surface);
    // With no drawsurf, update and expose do nothing until the next create.
    drawmng.drawsurf = nullptr;
}

void scrnmng_fullscreen(int on)
{
    if (on) {
        gtk_window_fullscreen_mode(main_window);
    } else {
        gtk_window_restore_mode(main_window);
    }
}

// The requested width is kept as it is, but the fitted one stops at the surface: 1600 leaves
// scrnstat.width at 1600 and drawmng.width at 1280.
void scrnmng_setwidth(int posx, int width)
{
    (void)posx;
    scrnstat.width = width;
    // full screen keeps fitting the picture to the monitor
    if (!(drawmng.scrnmode & SCRNMODE_FULLSCREEN)) {
        drawmng.width = std::min(width, SURFWIDTH);
    }
    setgeometry();
}

void scrnmng_setheight(int posy, int height)
{
    (void)posy;
    scrnstat.height = height;
    if (!(drawmng.scrnmode & SCRNMODE_FULLSCREEN)) {
        drawmng.height = std::min(height, SURFHEIGHT);
    }
    setgeometry();
}

void scrnmng_setextend(int extend)
{
    scrnstat.extend = extend;
    drawmng.extend = extend;
    scrnmng.allflash = 1;
    setgeometry();
}

void scrnmng_setmultiple(int multiple)
{
    if (scrnstat.multiple == multiple) {
        return;
    }
    scrnstat.multiple = multiple;
    // In full screen the value is only stored, because the scaled surface is shown there whatever
    // the multiple.
    if (scrnmode & SCRNMODE_FULLSCREEN) {
        return;
    }
    // The choice between backsurf and surface is made in scrnmng_create, so the surfaces are
    // rebuilt. Meanwhile sound is stopped and the mouse suspended (0x81), to be resumed by 0x01
    // once the picture has been redrawn.
    soundmng_stop();
    mouse_running(0x81);
    scrnmng_destroy();
    if (scrnmng_create(scrnmode) != SUCCESS) {
        gui_gtk_widget_quit();
        return;
    }
    setgeometry();
    scrndraw_redraw();
    mouse_running(0x01);
    soundmng_play();
}

// Returns the shared scrnsurf, or null while no surfaces exist. The composer starts at ptr and
// adds xalign bytes per column and yalign bytes per row, so it needs no knowledge of the rotation.
const SCRNSURF *scrnmng_surflock(void)
{
    if (drawmng.backsurf == nullptr) {
        return nullptr;
    }
    // the composer writes extend + width columns: keep them in the surface
    SCRNSURF &s = scrnsurf;
    // Under rotation the picture's columns run along the surface's height, so the two limits
    // change places.
    const int maxcols = (drawmng.scrnmode & SCRNMODE_ROTATE) ? SURFHEIGHT : SURFWIDTH;
    const int maxrows = (drawmng.scrnmode & SCRNMODE_ROTATE) ? SURFWIDTH : SURFHEIGHT;
    s.extend = std::clamp(s.extend, 0, 1);
    // Leaves room for the extra column: with extend 1 an unrotated picture is at most 1279 wide.
    s.width = std::clamp(s.width, 0, maxcols - s.extend);
    s.height = std::clamp(s.height, 0, maxrows);
    UINT8 *pixels = gdk_pixbuf_get_pixels(drawmng.backsurf);
    const int stride = gdk_pixbuf_get_rowstride(drawmng.backsurf);
    switch (drawmng.scrnmode & SCRNMODE_ROTATEMASK) {
        case SCRNMODE_ROTATELEFT:
            s.ptr = pixels + (s.width + s.extend - 1) * stride;
            s.xalign = -stride;
            s.yalign = 3;
            break;
        case SCRNMODE_ROTATERIGHT:
            // Turned right, it begins at the upper right: with height 400 at byte 399 * 3 = 1197
            // of the first line, columns going down and rows going left.
            s.ptr = pixels + (s.height - 1) * 3;
            s.xalign = stride;
            s.yalign = -3;
            break;
        default:
            s.ptr = pixels;
            s.xalign = 3;
            s.yalign = stride;
            break;
    }
    return &scrnsurf;
}

void scrnmng_surfunlock(const SCRNSURF *surf)
{
    (void)surf;
    // If backsurf itself is shown there is nothing to scale, and the window is drawn straight from
    // it.
    if (drawmng.drawsurf != nullptr && drawmng.drawsurf == drawmng.surface) {
        int w, h;
        drawnsize(&w, &h);
        gdk_pixbuf_scale(drawmng.backsurf, drawmng.surface, 0, 0, w, h, 0, 0, drawmng.ratio_w,
                         drawmng.ratio_h, (GdkInterpType)drawmng.interp);
    }
    scrnmng_update();
}

void scrnmng_update(void)
{
    // Handled before the early return below, so that a palette change is taken up even when this
    // frame cannot be drawn.
    if (scrnmng.palchanged) {
        scrnmng.palchanged = 0;
        if (palallocated) {
            gdk_colormap_free_colors(gdk_colormap_get_system(), &drawmng.pal[VQ7PAL_GRPH], 16);
        }
        allocpal(VQ7PAL_GRPH, VQ7PAL_GRPH + 15);
        palallocated = true;
    }
    // A skipped frame leaves allflash set, and the margins are painted by a later call.
    if (drawmng.drawing || drawmng.drawsurf == nullptr || drawarea->window == nullptr) {
        return;
    }
    drawmng.drawing = 1;
    GdkWindow *win = drawarea->window;
    if (scrnmng.allflash) {
        scrnmng.allflash = 0;
        // Only full screen or padding leaves margins. They are painted as four strips around scrn,
        // with sizes held at 0 or more because GDK takes a negative one to mean the whole window.
        if ((drawmng.scrnmode & SCRNMODE_FULLSCREEN) || vq7oscfg.paddingx || vq7oscfg.paddingy) {
            GdkGC *black = drawarea->style->black_gc;
            const int aw = drawarea->allocation.width;
            const int ah = drawarea->allocation.height;
            const RECT_T &r = drawmng.scrn;
            gdk_draw_rectangle(win, black, TRUE, 0, 0, aw, std::max(r.top, 0));
            gdk_draw_rectangle(win, black, TRUE, 0, r.bottom, aw, std::max(ah - r.bottom, 0));
            gdk_draw_rectangle(win, black, TRUE, 0, r.top, std::max(r.left, 0), r.bottom - r.top);
            gdk_draw_rectangle(win, black, TRUE, r.right, r.top, std::max(aw - r.right, 0),
                               r.bottom - r.top);
        }
    }
    int w, h;
    drawnsize(&w, &h);
    gdk_draw_pixbuf(win, drawarea->style->fg_gc[GTK_WIDGET_STATE(drawarea)], drawmng.drawsurf, 0, 0,
                    drawmng.scrn.left, drawmng.scrn.top, w, h, GDK_RGB_DITHER_NORMAL, 0, 0);
    drawmng.drawing = 0;
}

// Blackens the exposed area, then redraws the part of the picture inside it. Source offsets are
// relative to the picture: with its left edge at 16, an exposed x of 100 starts at column 84.
void scrnmng_expose(int x, int y, int width, int height)
{
    if (drawmng.drawing || drawmng.drawsurf == nullptr || drawarea->window == nullptr) {
        return;
    }
    GdkWindow *win = drawarea->window;
    gdk_draw_rectangle(win, drawarea->style->black_gc, TRUE, x, y, width, height);
    int w, h;
    drawnsize(&w, &h);
    const GdkRectangle picture = {drawmng.scrn.left, drawmng.scrn.top, w, h};
    const GdkRectangle area = {x, y, width, height};
    GdkRectangle part;
    if (gdk_rectangle_intersect(&picture, &area, &part)) {
        gdk_draw_pixbuf(win, drawarea->style->fg_gc[GTK_WIDGET_STATE(drawarea)], drawmng.drawsurf,
                        part.x - picture.x, part.y - picture.y, part.x, part.y, part.width, part.height,
                        GDK_RGB_DITHER_NORMAL, 0, 0);
    }
}

void scrnmng_updatefsres(void)
{
}

// Fills backsurf from wabsurf but draws nothing in the window; the copy appears with a later
// unlock or update.
void scrnmng_blthdc(void)
{
    mt_wabdrawing = 0;
    if (vq7wabwnd.multiwindow || mt_wabpausedrawing) {
        return;
    }
    if (drawmng.wabsurf != nullptr && drawmng.backsurf != nullptr) {
        mt_wabdrawing = 1;
        gdk_pixbuf_copy_area(drawmng.wabsurf, 0, 0, SURFWIDTH, SURFHEIGHT, drawmng.backsurf, 0, 0);
        mt_wabdrawing = 0;
    }
}

// Copies the accelerator's image into backsurf using the steps from scrnmng_surflock, and so in
// the current rotation. The window itself is not drawn here.
void scrnmng_bltwab(void)
{
    const UINT8 *img = vq7wabwnd.pPixbuf;
    if (vq7wabwnd.multiwindow || mt_wabpausedrawing || img == nullptr) {
        return;
    }
    const SCRNSURF *surf = scrnmng_surflock();
    if (surf == nullptr) {
        return;
    }
    // the accelerator's picture, rotated like the composed one
    const int w = std::min<int>(surf->width, vq7wab.wndWidth);
    const int h = std::min<int>(surf->height, vq7wab.wndHeight);
    // Stays set through the copy and the scaling, as scrnmng_destroy waits on it before releasing
    // the surfaces.
    mt_wabdrawing = 1;
    for (int y = 0; y < h; y++) {
        const UINT8 *src = img + (size_t)y * WAB_IMAGE_STRIDE;
        // The offset has to be signed: yalign is -3 when the picture is turned right.
        UINT8 *dst = surf->ptr + (ptrdiff_t)y * surf->yalign;
        for (int x = 0; x < w; x++) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            src += 3;
            dst += surf->xalign;
        }
    }
    if (drawmng.drawsurf != nullptr && drawmng.drawsurf == drawmng.surface) {
        int dw, dh;
        drawnsize(&dw, &dh);
        gdk_pixbuf_scale(drawmng.backsurf, drawmng.surface, 0, 0, dw, dh, 0, 0, drawmng.ratio_w,
                         drawmng.ratio_h, (GdkInterpType)drawmng.interp);
    }
    mt_wabdrawing = 0;
}

// The masks are filled in by scrnmng_create, and only on a 16-bit display.
UINT16 scrnmng_makepal16(UINT32 rgb32)
{
    RGB32 c;
    c.d = rgb32;
    return drawmng_makepal16(&drawmng.pal16mask, c);
}
