// Small GTK and X11 helpers: full screen through the window manager,
// pointer warping, pixmap formats, slider defaults.
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "x/gtk2/gtk_main.h"
#include "x/oscfg.h"

namespace {

// Set by gtk_window_init_fullscreen, which must run before the first mode switch: while it is 0,
// switching changes is_fullscreen but asks nothing of the window manager.
int use_netwm;
int is_fullscreen;

// Looks for the full-screen state in the list of features that the window manager publishes on the
// root window. A missing property gives false.
bool netwm_supports_fullscreen(void)
{
    Display *dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Atom supported = gdk_x11_get_xatom_by_name("_NET_SUPPORTED");
    const Atom fullscreen = gdk_x11_get_xatom_by_name("_NET_WM_STATE_FULLSCREEN");
    Atom type = None;
    int format = 0;
    unsigned long nitems = 0;
    unsigned long after = 0;
    unsigned char *prop = nullptr;
    // The length is counted in 32-bit units, so up to 0x4000 atoms are fetched in one request.
    // AnyPropertyType leaves the type check to the code below.
    const int rc = XGetWindowProperty(dpy, DefaultRootWindow(dpy), supported, 0, 0x4000, False,
                                      AnyPropertyType, &type, &format, &nitems, &after, &prop);
    bool found = false;
    if (rc == Success && prop != nullptr) {
        if (type == XA_ATOM && format == 32) {
            // Xlib hands out format 32 data as an array of longs, even where a long has 64 bits.
            // Atom has that same width, so the cast steps correctly.
            const Atom *atoms = reinterpret_cast<const Atom *>(prop);
            for (unsigned long i = 0; i < nitems; i++) {
                if (atoms[i] == fullscreen) {
                    found = true;
                    break;
                }
            }
        }
        XFree(prop);
    }
    return found;
}

}  // namespace

void gtk_scale_set_default_values(GtkScale *scale)
{
    gtk_range_set_update_policy(GTK_RANGE(scale), GTK_UPDATE_CONTINUOUS);
    gtk_scale_set_digits(scale, 1);
    gtk_scale_set_value_pos(scale, GTK_POS_RIGHT);
    gtk_scale_set_draw_value(scale, TRUE);
}

void gdk_window_set_pointer(GdkWindow *w, gint x, gint y)
{
    g_return_if_fail(w != nullptr);
    // With None as the source window the pointer moves wherever it is now, and x and y are
    // relative to w.
    XWarpPointer(GDK_WINDOW_XDISPLAY(w), None, GDK_WINDOW_XID(w), 0, 0, 0, 0, x, y);
}

gboolean gdk_window_get_pixmap_format(GdkWindow *w, GdkVisual *visual, pixmap_format_t *fmtp)
{
    g_return_val_if_fail(w != nullptr, FALSE);
    g_return_val_if_fail(visual != nullptr, FALSE);
    g_return_val_if_fail(fmtp != nullptr, FALSE);
    int count = 0;
    XPixmapFormatValues *formats = XListPixmapFormats(GDK_WINDOW_XDISPLAY(w), &count);
    if (formats == nullptr) {
        return FALSE;
    }
    gboolean found = FALSE;
    for (int i = 0; i < count; i++) {
        // The first format of the visual's depth wins. A depth of 24 may be stored in 32 bits per
        // pixel, which is why both values are returned. Without a match *fmtp keeps its contents.
        if (formats[i].depth == visual->depth) {
            fmtp->depth = formats[i].depth;
            fmtp->bits_per_pixel = formats[i].bits_per_pixel;
            fmtp->scanline_pad = formats[i].scanline_pad;
            found = TRUE;
            break;
        }
    }
    XFree(formats);
    return found;
}

int gtk_window_init_fullscreen(GtkWidget *widget)
{
    (void)widget;
    use_netwm = netwm_supports_fullscreen() ? 1 : 0;
    // Bit 1 of the setting overrides what the window manager offers: values 2 and 3 turn the
    // request off, 1 does not.
    if (ignore_fullscreen_mode & 2) {
        use_netwm = 0;
    }
    return 0;
}

void gtk_window_fullscreen_mode(GtkWidget *widget)
{
    g_return_if_fail(widget != nullptr);
    g_return_if_fail(widget->window != nullptr);
    if (use_netwm) {
        gtk_window_fullscreen(GTK_WINDOW(widget));
    }
    // Recorded even when no request was sent, so that gtk_window_restore_mode pairs with this call
    // either way.
    is_fullscreen = 1;
}

void gtk_window_restore_mode(GtkWidget *widget)
{
    g_return_if_fail(widget != nullptr);
    g_return_if_fail(widget->window != nullptr);
    if (is_fullscreen) {
        // Cleared first, so a second restore without a new full-screen call does nothing.
        is_fullscreen = 0;
        if (use_netwm) {
            gtk_window_unfullscreen(GTK_WINDOW(widget));
        }
    }
}
