// Placement of the tool windows.
#include "x/gtk2/gtk_toolwin.h"

#include "pccore.h"
#include "x/sysmng.h"

namespace {

// Positions come from the configuration file: one that would leave the
// window off the screen is not used.
constexpr int MINVISIBLE = 16;

// Two addresses owned by the caller, handed to configure_evhandler as its data. One is allocated
// for each tracking connection and freed by untrack.
struct TRACKED {
    int *posx;
    int *posy;
};

gboolean configure_evhandler(GtkWidget *w, GdkEventConfigure *event, gpointer data)
{
    (void)event;
    const TRACKED *t = static_cast<const TRACKED *>(data);
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(w), &x, &y);
    if (*t->posx != x || *t->posy != y) {
        *t->posx = x;
        *t->posy = y;
        // Configure events also arrive for size changes, so the configuration is marked as changed
        // just when a coordinate differs.
        sys_updates |= SYS_UPDATEOSCFG;
    }
    // FALSE lets further handlers of the event run, GTK's own included.
    return FALSE;
}

void untrack(gpointer data, GClosure *closure)
{
    (void)closure;
    delete static_cast<TRACKED *>(data);
}

}  // namespace

void toolwin_place(GtkWidget *window, int posx, int posy)
{
    GdkScreen *screen = gtk_widget_get_screen(window);
    const int width = gdk_screen_get_width(screen);
    const int height = gdk_screen_get_height(screen);
    // (0, 0) counts as no stored position. On a screen 1024 wide, posx may reach 1008, which
    // leaves 16 columns visible.
    if ((posx != 0 || posy != 0) && posx >= 0 && posy >= 0 && posx <= width - MINVISIBLE &&
        posy <= height - MINVISIBLE) {
        gtk_window_move(GTK_WINDOW(window), posx, posy);
    }
}

void toolwin_track(GtkWidget *window, int *posx, int *posy)
{
    // GLib calls untrack once the connection goes, at the latest with the window, so posx and posy
    // must stay valid until then.
    g_signal_connect_data(G_OBJECT(window), "configure_event", G_CALLBACK(configure_evhandler),
                          new TRACKED{posx, posy}, untrack, static_cast<GConnectFlags>(0));
}
