// The software-keyboard window.
#include <gdk/gdkkeysyms.h>

#include "generic/softkbd.h"
#include "x/gtk2/gtk_drawmng.h"
#include "x/gtk2/gtk_toolwin.h"
#include "x/kbdmng.h"
#include "x/oscfg.h"
#include "x/skbdwin.h"

namespace {

// State of the one keyboard window. hdl is made before window is set and both are cleared in
// destroy_evhandler, so code that finds a window may use hdl.
struct SKBDWIN {
    DRAWMNG_HDL hdl;
    GtkWidget *window;
};
SKBDWIN skwin;

// Passed to softkbd_paint as its colour converter. It reads skwin.hdl, so it may run just while
// the handle exists, which expose_evhandler checks first.
void palcnv(CMNPAL *dst, const RGB32 *src, UINT pals, UINT bpp)
{
    switch (bpp) {
        case 16:
            for (UINT i = 0; i < pals; i++) {
                // A 16-bit surface needs each colour packed by the handle's own mask; 24 and 32
                // bits take the RGB32 value unchanged.
                dst[i].pal16 = drawmng_makepal16(&skwin.hdl->pal16mask, src[i]);
            }
            break;
        case 24:
        case 32:
            for (UINT i = 0; i < pals; i++) {
                dst[i].pal32 = src[i];
            }
            break;
        default:
            // Other depths leave dst as it was.
            break;
    }
}

gboolean expose_evhandler(GtkWidget *w, GdkEventExpose *event, gpointer data)
{
    (void)w;
    (void)data;
    // Earlier events of an expose series are skipped because the last one paints everything. FALSE
    // leaves the event to other handlers.
    if (event->count != 0 || skwin.hdl == nullptr) {
        return FALSE;
    }
    CMNVRAM *vram = drawmng_surflock(skwin.hdl);
    if (vram == nullptr) {
        return FALSE;
    }
    softkbd_paint(vram, palcnv, TRUE);
    // Painting is done under the lock and the blit after it, so each successful lock is matched
    // before the surface is shown.
    drawmng_surfunlock(skwin.hdl);
    drawmng_blt(skwin.hdl, nullptr, nullptr);
    return TRUE;
}

gboolean button_press_evhandler(GtkWidget *w, GdkEventButton *event, gpointer data)
{
    (void)w;
    (void)data;
    // GDK adds double- and triple-click events to the plain presses. Taking GDK_BUTTON_PRESS alone
    // gives one softkbd_down for each physical press of button 1.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        softkbd_down(static_cast<int>(event->x), static_cast<int>(event->y));
    }
    return TRUE;
}

gboolean button_release_evhandler(GtkWidget *w, GdkEventButton *event, gpointer data)
{
    (void)w;
    (void)data;
    if (event->button == 1) {
        // A release carries no position to softkbd: it ends whatever press is active, wherever the
        // pointer has moved.
        softkbd_up();
    }
    return TRUE;
}

gboolean key_press_evhandler(GtkWidget *w, GdkEventKey *event, gpointer data)
{
    (void)w;
    (void)data;
    // Keys typed while this window has the focus still go to the emulated keyboard. F12 is passed
    // on just when F12KEY is non-zero.
    if (event->keyval != GDK_F12 || vq7oscfg.F12KEY != 0) {
        gtkkbd_keydown(event->keyval);
    }
    return TRUE;
}

gboolean key_release_evhandler(GtkWidget *w, GdkEventKey *event, gpointer data)
{
    (void)w;
    (void)data;
    // The same test as for the press, so that with an unchanged setting F12 gives either both
    // events or neither.
    if (event->keyval != GDK_F12 || vq7oscfg.F12KEY != 0) {
        gtkkbd_keyup(event->keyval);
    }
    return TRUE;
}

void destroy_evhandler(GtkWidget *w, gpointer data)
{
    (void)w;
    (void)data;
    // Both pointers are cleared, which stops later processing and lets skbdwin_create open the
    // window again.
    skwin.window = nullptr;
    drawmng_release(skwin.hdl);
    skwin.hdl = nullptr;
}

}  // namespace

BOOL skbdwin_initialize(void)
{
    softkbd_initialize();
    return SUCCESS;
}

void skbdwin_deinitialize(void)
{
    softkbd_deinitialize();
}

void skbdwin_create(void)
{
    int width = 0;
    int height = 0;
    // A second call keeps the existing window. When no size can be had, nothing has been created
    // yet, so there is nothing to undo.
    if (skwin.window != nullptr || softkbd_getsize(&width, &height) != SUCCESS) {
        return;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Software Keyboard");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    // A plain top-level window does not ask for button events by itself; without this mask the
    // press and release handlers would stay silent.
    gtk_widget_add_events(window, GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    gtk_widget_show(vbox);

    skwin.hdl = drawmng_create(window, width, height);
    if (skwin.hdl == nullptr) {
        // No handler is connected at this point, so the window goes without touching the null
        // handle, and a later call can try again.
        gtk_widget_destroy(window);
        return;
    }
    skwin.window = window;
    GtkWidget *area = GTK_WIDGET(drawmng_get_widget_handle(skwin.hdl));
    gtk_box_pack_start(GTK_BOX(vbox), area, TRUE, TRUE, 0);
    gtk_widget_show(area);
    g_signal_connect(G_OBJECT(window), "key_press_event", G_CALLBACK(key_press_evhandler), nullptr);
    g_signal_connect(G_OBJECT(window), "key_release_event", G_CALLBACK(key_release_evhandler), nullptr);
    g_signal_connect(G_OBJECT(window), "button_press_event", G_CALLBACK(button_press_evhandler), nullptr);
    g_signal_connect(G_OBJECT(window), "button_release_event", G_CALLBACK(button_release_evhandler), nullptr);
    g_signal_connect(G_OBJECT(area), "expose_event", G_CALLBACK(expose_evhandler), nullptr);
    g_signal_connect(G_OBJECT(window), "destroy", G_CALLBACK(destroy_evhandler), nullptr);
    // Position first, tracking second: the saved values are read before configure events can write
    // to them.
    toolwin_place(window, skbdcfg.posx, skbdcfg.posy);
    toolwin_track(window, &skbdcfg.posx, &skbdcfg.posy);

    gtk_widget_show(window);
    drawmng_set_size(skwin.hdl, width, height);
    drawmng_invalidate(skwin.hdl, nullptr);
}

void skbdwin_destroy(void)
{
    if (skwin.window != nullptr) {
        // Leads to destroy_evhandler, which releases the drawing handle.
        gtk_widget_destroy(skwin.window);
    }
}

void skbdwin_process(void)
{
    // softkbd_process is not run without a window, and a redraw is requested just when it returns
    // non-zero.
    if (skwin.window != nullptr && softkbd_process()) {
        drawmng_invalidate(skwin.hdl, nullptr);
    }
}
