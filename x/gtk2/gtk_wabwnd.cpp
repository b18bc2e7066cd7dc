// The window accelerator's own window: the accelerator's picture in a
// drawing area of its own, scaled when its frame size differs from the
// window's picture size.
#include "x/wabwnd.h"

#include <algorithm>

#include <gtk/gtk.h>

#include "wab/wab.h"
#include "x/gtk2/gtk_toolwin.h"

namespace {

// State of the one accelerator window. window and area are set and cleared together, while image
// and wrapped follow the picture buffer and can outlive the window until wabwnd_destroy.
struct WABWND {
    GtkWidget *window;
    GtkWidget *area;
    GdkPixbuf *image;       // wraps vq7wabwnd.pPixbuf
    const UINT8 *wrapped;
};
WABWND wabwnd;

int picturesize(SINT32 size)
{
    // Sizes are forced into 1..WAB_IMAGE_SIZE, so a zero or negative size becomes 1 and a frame
    // cannot reach past the picture buffer.
    return std::clamp<int>(size, 1, WAB_IMAGE_SIZE);
}

GdkPixbuf *image(void)
{
    // The wrapper is rebuilt just when the buffer's address changes. New pixels at the same
    // address need nothing, as the pixbuf reads that memory directly.
    if (vq7wabwnd.pPixbuf != wabwnd.wrapped) {
        if (wabwnd.image != nullptr) {
            g_object_unref(wabwnd.image);
            wabwnd.image = nullptr;
        }
        wabwnd.wrapped = vq7wabwnd.pPixbuf;
        if (wabwnd.wrapped != nullptr) {
            // No copy is made and no destroy function is given: the pixels stay owned by vq7wabwnd
            // and must remain valid while this pixbuf is drawn.
            wabwnd.image = gdk_pixbuf_new_from_data(vq7wabwnd.pPixbuf, GDK_COLORSPACE_RGB, FALSE, 8, WAB_IMAGE_SIZE,
                                                    WAB_IMAGE_SIZE, WAB_IMAGE_STRIDE, nullptr, nullptr);
        }
    }
    return wabwnd.image;
}

void paint(void)
{
    GtkWidget *area = wabwnd.area;
    GdkPixbuf *src = image();
    // area->window is null until the widget is realized, so a draw request that comes too early,
    // or before a picture or a frame size exists, ends here.
    if (area == nullptr || area->window == nullptr || src == nullptr || vq7wab.realWidth <= 0 ||
        vq7wab.realHeight <= 0) {
        return;
    }
    const int w = picturesize(vq7wab.realWidth);
    const int h = picturesize(vq7wab.realHeight);
    const int dw = picturesize(vq7wab.wndWidth);
    const int dh = picturesize(vq7wab.wndHeight);
    GdkGC *gc = area->style->fg_gc[GTK_WIDGET_STATE(area)];
    // Equal sizes take the direct path and need no temporary pixbuf.
    if (w == dw && h == dh) {
        gdk_draw_pixbuf(area->window, gc, src, 0, 0, 0, 0, w, h, GDK_RGB_DITHER_NORMAL, 0, 0);
        return;
    }
    // The sub-pixbuf shares the picture's pixels and limits scaling to the used w by h corner. For
    // a 640x400 frame in a 320x200 window, just that corner is halved, not the whole square
    // buffer.
    GdkPixbuf *frame = gdk_pixbuf_new_subpixbuf(src, 0, 0, w, h);
    GdkPixbuf *scaled = nullptr;
    if (frame != nullptr) {
        scaled = gdk_pixbuf_scale_simple(frame, dw, dh,
                                         vq7wabcfg.halftone ? GDK_INTERP_BILINEAR : GDK_INTERP_NEAREST);
        g_object_unref(frame);
    }
    if (scaled != nullptr) {
        gdk_draw_pixbuf(area->window, gc, scaled, 0, 0, 0, 0, dw, dh, GDK_RGB_DITHER_NORMAL, 0, 0);
        g_object_unref(scaled);
    }
}

gboolean expose_evhandler(GtkWidget *w, GdkEventExpose *event, gpointer data)
{
    (void)w;
    (void)data;
    // A non-zero count means more expose events are queued. As paint draws the whole picture, one
    // call at the last of them is enough.
    if (event->count == 0) {
        paint();
    }
    return TRUE;
}

// The picture has nowhere else to go while the setting is on.
gboolean delete_evhandler(GtkWidget *w, GdkEvent *event, gpointer data)
{
    (void)w;
    (void)event;
    (void)data;
    // TRUE stops GTK's default answer to the close button, which would destroy the window.
    return TRUE;
}

void destroy_evhandler(GtkWidget *w, gpointer data)
{
    (void)w;
    (void)data;
    // Clearing the pointers here covers every way the window can be destroyed, so paint and
    // wabwnd_setsize then do nothing and wabwnd_create can build a new one.
    wabwnd.window = nullptr;
    wabwnd.area = nullptr;
    vq7wabwnd.pWABWnd = nullptr;
}

}  // namespace

void wabwnd_create(void)
{
    if (wabwnd.window != nullptr) {
        return;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Window Accelerator");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget *area = gtk_drawing_area_new();
    GdkColor black = {0, 0, 0, 0};
    gtk_widget_modify_bg(area, GTK_STATE_NORMAL, &black);
    gtk_widget_set_size_request(area, picturesize(vq7wab.wndWidth), picturesize(vq7wab.wndHeight));
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_widget_show(area);
    g_signal_connect(G_OBJECT(area), "expose_event", G_CALLBACK(expose_evhandler), nullptr);
    g_signal_connect(G_OBJECT(window), "delete_event", G_CALLBACK(delete_evhandler), nullptr);
    g_signal_connect(G_OBJECT(window), "destroy", G_CALLBACK(destroy_evhandler), nullptr);
    // The stored position is applied before tracking starts and before the window is shown, so the
    // first configure event does not overwrite it unread.
    toolwin_place(window, vq7wabcfg.posx, vq7wabcfg.posy);
    toolwin_track(window, &vq7wabcfg.posx, &vq7wabcfg.posy);
    wabwnd.window = window;
    wabwnd.area = area;
    vq7wabwnd.pWABWnd = window;
    gtk_widget_show(window);
}

void wabwnd_destroy(void)
{
    if (wabwnd.window != nullptr) {
        // Runs destroy_evhandler, which clears window and area before the picture wrapper is
        // dropped below.
        gtk_widget_destroy(wabwnd.window);
    }
    if (wabwnd.image != nullptr) {
        g_object_unref(wabwnd.image);
        wabwnd.image = nullptr;
    }
    // Forgetting the address makes image() wrap the buffer anew, even if the next window uses the
    // same one.
    wabwnd.wrapped = nullptr;
}

void wabwnd_setsize(int width, int height)
{
    if (wabwnd.area != nullptr) {
        gtk_widget_set_size_request(wabwnd.area, picturesize(width), picturesize(height));
    }
}

void wabwnd_draw(void)
{
    paint();
}
