// Off-screen surfaces of the tool windows.
#include "x/gtk2/gtk_drawmng.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Gives a tool window a picture buffer that painting code can write and GTK can show. Creation
// takes the pixel format from the visual, then allocates an image for writing and a pixmap of the
// same size to copy it into. A frame runs in a fixed order: lock to get the image memory, write,
// unlock to copy the image to the pixmap, then blit the pixmap to the drawing area. The drawing
// flag set by the lock holds back the release until the unlock clears it.
BOOL gtkdrawmng_getformat(GtkWidget *widget, GtkWidget *parent, pixmap_format_t *fmt)
{
    GdkVisual *visual = gtk_widget_get_visual(widget);
    switch (visual->type) {
        case GDK_VISUAL_PSEUDO_COLOR:
        case GDK_VISUAL_TRUE_COLOR:
        case GDK_VISUAL_DIRECT_COLOR:
            break;
        default:
            std::fprintf(stderr, "No support visual class.\n");
            return FALSE;
    }
    switch (visual->depth) {
        case 8:
        case 15:
        case 16:
        case 24:
        case 32:
            return gdk_window_get_pixmap_format(parent->window, visual, fmt) ? TRUE : FALSE;
        default:
            // A depth below 8 prints both messages; any other unlisted depth prints just the
            // second.
            if (visual->depth < 8) {
                std::fprintf(stderr, "Too few allocable color.\n");
            }
            std::fprintf(stderr, "No support depth.\n");
            return FALSE;
    }
}

namespace {

// Also takes handles that creation gave up half way: calloc left the unset surface pointers null,
// so the checks skip them.
void release(DRAWMNG_HDL hdl)
{
    while (hdl->drawing) {
        usleep(1);
    }
    if (hdl->backsurf != nullptr) {
        g_object_unref(hdl->backsurf);
    }
    if (hdl->surface != nullptr) {
        g_object_unref(hdl->surface);
    }
    std::free(hdl);
}

GdkGC *foreground(DRAWMNG_HDL hdl)
{
    return hdl->drawarea->style->fg_gc[GTK_WIDGET_STATE(hdl->drawarea)];
}

}  // namespace

DRAWMNG_HDL drawmng_create(void *parent, int width, int height)
{
    if (parent == nullptr) {
        return nullptr;
    }
    GtkWidget *parent_window = GTK_WIDGET(parent);
    // Realizing gives the parent its GdkWindow, which the format query and the pixmap creation
    // below read.
    gtk_widget_realize(parent_window);
    DRAWMNG_HDL hdl = static_cast<DRAWMNG_HDL>(std::calloc(1, sizeof(_DRAWMNG_HDL)));
    if (hdl == nullptr) {
        return nullptr;
    }
    hdl->width = width;
    hdl->height = height;
    hdl->drawarea = gtk_drawing_area_new();
    gtk_widget_set_size_request(hdl->drawarea, width, height);

    pixmap_format_t fmt;
    if (!gtkdrawmng_getformat(hdl->drawarea, parent_window, &fmt)) {
        release(hdl);
        return nullptr;
    }
    GdkVisual *visual = gtk_widget_get_visual(hdl->drawarea);
    switch (fmt.bits_per_pixel) {
        case 8:
        case 24:
        case 32:
            break;
        case 15:
        case 16:
            // The place of the colour bits in a 16-bit pixel depends on the display, so the masks
            // are taken from its visual.
            drawmng_make16mask(&hdl->pal16mask, visual->blue_mask, visual->red_mask, visual->green_mask);
            break;
        default:
            release(hdl);
            return nullptr;
    }
    const int bytes = fmt.bits_per_pixel / 8;
    // Both surfaces get the padded width, while hdl->width keeps the visible one that the copies
    // use.
    const int surfwidth = drawmng_padwidth(width, fmt.bits_per_pixel, fmt.scanline_pad);
    hdl->lpitch = surfwidth * bytes;
    hdl->src = {0, 0, surfwidth, height};
    hdl->dest = {0, 0};

    hdl->surface = gdk_image_new(GDK_IMAGE_FASTEST, visual, surfwidth, height);
    if (hdl->surface == nullptr) {
        release(hdl);
        return nullptr;
    }
    hdl->backsurf = gdk_pixmap_new(parent_window->window, surfwidth, height, visual->depth);
    if (hdl->backsurf == nullptr) {
        release(hdl);
        return nullptr;
    }
    // the image may pad its rows beyond what the format asks
    hdl->lpitch = hdl->surface->bpl;
    hdl->vram.width = surfwidth;
    hdl->vram.height = height;
    // xalign is the step in bytes from one pixel to the next, 3 at 24 bits per pixel; yalign is
    // the step from one row to the next.
    hdl->vram.xalign = bytes;
    hdl->vram.yalign = hdl->lpitch;
    hdl->vram.bpp = fmt.bits_per_pixel;
    return hdl;
}

void drawmng_release(DRAWMNG_HDL hdl)
{
    if (hdl != nullptr) {
        release(hdl);
    }
}

CMNVRAM *drawmng_surflock(DRAWMNG_HDL hdl)
{
    if (hdl == nullptr || hdl->surface->mem == nullptr) {
        return nullptr;
    }
    // The pointer is valid from here to the unlock, which sets it back to null; painters must
    // fetch it again for each frame.
    hdl->vram.ptr = static_cast<UINT8 *>(hdl->surface->mem);
    hdl->drawing = TRUE;
    return &hdl->vram;
}

void drawmng_surfunlock(DRAWMNG_HDL hdl)
{
    if (hdl == nullptr) {
        return;
    }
    // The copy comes before the flag is cleared, so a waiting release cannot free the surfaces
    // under it.
    gdk_draw_image(hdl->backsurf, foreground(hdl), hdl->surface, 0, 0, 0, 0, hdl->width, hdl->height);
    hdl->vram.ptr = nullptr;
    hdl->drawing = FALSE;
}

void drawmng_blt(DRAWMNG_HDL hdl, RECT_T *sr, POINT_T *dp)
{
    if (hdl == nullptr) {
        return;
    }
    // With neither argument the whole visible picture goes to the origin. A point alone shifts the
    // target and shrinks the size: width 640 with dp->x 100 copies 540 columns.
    int sx = 0, sy = 0, dx = 0, dy = 0, w = hdl->width, h = hdl->height;
    if (sr != nullptr && dp != nullptr) {
        sx = sr->left;
        sy = sr->top;
        dx = dp->x;
        dy = dp->y;
        w = sr->right - dp->x;
        h = sr->bottom - dp->y;
    } else if (sr != nullptr) {
        sx = sr->left;
        sy = sr->top;
        w = sr->right;
        h = sr->bottom;
    } else if (dp != nullptr) {
        dx = dp->x;
        dy = dp->y;
        w = hdl->width - dp->x;
        h = hdl->height - dp->y;
    }
    gdk_draw_drawable(hdl->drawarea->window, foreground(hdl), hdl->backsurf, sx, sy, dx, dy, w, h);
}

void drawmng_set_size(DRAWMNG_HDL hdl, int width, int height)
{
    hdl->width = width;
    hdl->height = height;
    gtk_widget_set_size_request(hdl->drawarea, width, height);
}

void drawmng_invalidate(DRAWMNG_HDL hdl, RECT_T *rect)
{
    if (rect == nullptr) {
        gtk_widget_queue_draw(hdl->drawarea);
    } else {
        // GTK wants a size where RECT_T holds edges: left 10 and right 50 give a width of 40.
        gtk_widget_queue_draw_area(hdl->drawarea, rect->left, rect->top, rect->right - rect->left,
                                   rect->bottom - rect->top);
    }
}

void *drawmng_get_widget_handle(DRAWMNG_HDL hdl)
{
    return hdl->drawarea;
}
