// The main window: menu bar over the drawing area, its events, the GTK
// main loop with the emulation as idle callback, and message boxes.
#include "x/gtk2/gtk_main.h"

#include <gdk/gdkkeysyms.h>

#include "vram/scrndraw.h"
#include "x/gtk2/gtk_menu.h"
#include "x/gtk2/vq7icon.h"
#include "x/kbdmng.h"
#include "x/main.h"
#include "x/mousemng.h"
#include "x/msgbox.h"
#include "x/oscfg.h"
#include "x/scrnmng.h"
#include "x/soundmng.h"
#include "x/taskmng.h"
#include "x/vq7.h"

// Builds the main window and ties GTK's event loop to the emulation. Key, button and motion events
// arrive at the window and go on to the keyboard, the mouse or the menu, while exposure of the
// drawing area repaints the picture. The emulation runs from an idle callback that modal windows
// detach and attach again through a shared count. The calls come in the order argument setup,
// creation, show, main loop; creation must precede the title, dialog and message box helpers,
// which use main_window.
GtkWidget *main_window;
GtkWidget *drawarea;

namespace {

// The callback is attached on the step from 0 to 1 and detached on the step from 1 to 0. The count
// may go below zero: a message box over a dialog that has itself detached takes it from 0 to -1
// and back without touching the callback.
int install_count;
guint idle_id;

// The capture follows the opposite of the stored mouse mode.
void toggle_mousemode(void)
{
    // The setting is not written here. The menu item is activated and its callback stores the new
    // mode, so the check mark and the setting stay in step.
    xmenu_toggle_item(nullptr, "mousemode", !vq7oscfg.MOUSE_SW);
}

void destroy_evhandler(GtkWidget *w, gpointer data)
{
    (void)w;
    (void)data;
    gui_gtk_widget_quit();
}

gboolean key_press_evhandler(GtkWidget *w, GdkEventKey *event, gpointer data)
{
    (void)w;
    (void)data;
    if (event->keyval == GDK_F11) {
        // F11 never reaches the machine, whatever its setting: value 1 acts in full screen alone,
        // 2 in both modes, and others do nothing.
        if (vq7oscfg.F11KEY == 1 && (scrnmode & SCRNMODE_FULLSCREEN)) {
            xmenu_toggle_menu();
        } else if (vq7oscfg.F11KEY == 2) {
            // The exclusive or flips the full-screen bit and leaves the rotation bits as they are.
            xmenu_select_screen(scrnmode ^ SCRNMODE_FULLSCREEN);
        }
        return TRUE;
    }
    if (event->keyval == GDK_F12 && vq7oscfg.F12KEY == 0) {
        toggle_mousemode();
        return TRUE;
    }
    gtkkbd_keydown(event->keyval);
    // TRUE ends the handling of the event, so the window's default key handling does not act on
    // the same key.
    return TRUE;
}

gboolean key_release_evhandler(GtkWidget *w, GdkEventKey *event, gpointer data)
{
    (void)w;
    (void)data;
    // Holds back the same keys as the press handler, so the machine gets no release without its
    // press. Both tests must change together.
    if (event->keyval == GDK_F11 || (event->keyval == GDK_F12 && vq7oscfg.F12KEY == 0)) {
        return TRUE;
    }
    gtkkbd_keyup(event->keyval);
    return TRUE;
}

gboolean button_press_evhandler(GtkWidget *w, GdkEventButton *event, gpointer data)
{
    (void)w;
    (void)data;
    // mouse_btn takes 0 and 1 for press and release of the left button, 2 and 3 for the right. The
    // middle button switches the mouse mode on its press, and its release does nothing.
    switch (event->button) {
        case 1:
            mouse_btn(0);
            break;
        case 2:
            toggle_mousemode();
            break;
        case 3:
            mouse_btn(2);
            break;
        default:
            break;
    }
    return TRUE;
}

gboolean button_release_evhandler(GtkWidget *w, GdkEventButton *event, gpointer data)
{
    (void)w;
    (void)data;
    if (event->button == 1) {
        mouse_btn(1);
    } else if (event->button == 3) {
        mouse_btn(3);
    }
    return TRUE;
}

gboolean motion_notify_evhandler(GtkWidget *w, GdkEventMotion *event, gpointer data)
{
    (void)w;
    (void)data;
    // In full screen, touching the top 8 rows (y below 8) brings the menu bar back; the menu's own
    // timer hides it again.
    if ((scrnmode & SCRNMODE_FULLSCREEN) && event->y < 8) {
        xmenu_show();
    }
    return TRUE;
}

gboolean expose_evhandler(GtkWidget *w, GdkEventExpose *event, gpointer data)
{
    (void)w;
    (void)data;
    // no frame runs while a dialog is open: paint the last picture at once
    scrnmng_expose(event->area.x, event->area.y, event->area.width, event->area.height);
    // count tells how many exposures are still to come, so the full redraw is asked for once,
    // after the last of a batch.
    if (event->count == 0) {
        scrndraw_redraw();
    }
    return TRUE;
}

gboolean configure_evhandler(GtkWidget *w, GdkEventConfigure *event, gpointer data)
{
    (void)event;
    (void)data;
    // Blackens the whole area on a resize, so that parts the picture does not cover hold no old
    // pixels.
    if (w->window != nullptr) {
        gdk_draw_rectangle(w->window, w->style->black_gc, TRUE, 0, 0, w->allocation.width,
                           w->allocation.height);
    }
    return TRUE;
}

gint main_loop_quit(gpointer data)
{
    (void)data;
    // Run by GTK when the outermost main loop ends, so full screen is left by whichever way the
    // loop was quit. FALSE drops the handler after this one run.
    scrnmng_fullscreen(0);
    return FALSE;
}

gboolean idle_mainloop(gpointer data)
{
    // The result goes to GLib, which removes an idle source that returns FALSE.
    return mainloop(data);
}

}  // namespace

int gui_gtk_arginit(int *argcp, char ***argvp)
{
    gtk_set_locale();
    // Unlike gtk_init, gtk_init_check returns on failure instead of ending the process, so the
    // caller can react.
    return gtk_init_check(argcp, argvp) ? SUCCESS : FAILURE;
}

void gui_gtk_widget_create(void)
{
    main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_resizable(GTK_WINDOW(main_window), FALSE);
    gtk_window_set_title(GTK_WINDOW(main_window), vq7oscfg.titles);
    gtk_widget_add_events(main_window,
                          GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_BUTTON_PRESS_MASK |
                              GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                              GDK_BUTTON1_MOTION_MASK | GDK_BUTTON2_MOTION_MASK |
                              GDK_BUTTON3_MOTION_MASK | GDK_EXPOSURE_MASK | GDK_ENTER_NOTIFY_MASK |
                              GDK_LEAVE_NOTIFY_MASK);

    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(main_window), vbox);
    gtk_widget_show(vbox);

    // create_menu attaches its accelerators to main_window, so the window must exist by now. A
    // null result leaves the window without a menu bar.
    GtkWidget *menubar = create_menu();
    if (menubar != nullptr) {
        gtk_box_pack_start(GTK_BOX(vbox), menubar, FALSE, TRUE, 0);
        gtk_widget_show(menubar);
        // its items are shown as their actions say (the DebugSS menu):
        // showing the whole window must leave them alone
        gtk_widget_set_no_show_all(menubar, TRUE);
    }
    drawarea = gtk_drawing_area_new();
    gtk_widget_set_size_request(drawarea, 640, 400);
    gtk_box_pack_end(GTK_BOX(vbox), drawarea, FALSE, TRUE, 0);
    gtk_widget_show(drawarea);

    // F10 would open the menu bar instead of reaching the machine
    GtkSettings *settings = gtk_settings_get_default();
    gchar *accel = nullptr;
    // g_object_get hands over a copy of the string, hence the g_free.
    g_object_get(settings, "gtk-menu-bar-accel", &accel, nullptr);
    if (accel != nullptr) {
        g_object_set(settings, "gtk-menu-bar-accel", "Menu", nullptr);
        g_free(accel);
    }

    // The GdkWindow calls below need the windows that realizing creates.
    gtk_widget_realize(main_window);
    gtk_widget_realize(drawarea);
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(main_window->window, &x, &y);
    // A null parent means the root window; the origin just read keeps the position.
    gdk_window_reparent(main_window->window, nullptr, x, y);
    gdk_window_set_icon_name(main_window->window, "VQ7");
    GdkPixbuf *icon = gdk_pixbuf_new_from_xpm_data(vq7_icon);
    if (icon != nullptr) {
        GList *list = g_list_append(nullptr, icon);
        // GTK takes its own references to the icons, so the list and the pixbuf are released here.
        gtk_window_set_icon_list(GTK_WINDOW(main_window), list);
        g_list_free(list);
        g_object_unref(icon);
    }

    g_signal_connect(G_OBJECT(main_window), "destroy", G_CALLBACK(destroy_evhandler), nullptr);
    g_signal_connect(G_OBJECT(main_window), "key_press_event", G_CALLBACK(key_press_evhandler), nullptr);
    g_signal_connect(G_OBJECT(main_window), "key_release_event", G_CALLBACK(key_release_evhandler),
                     nullptr);
    g_signal_connect(G_OBJECT(main_window), "button_press_event", G_CALLBACK(button_press_evhandler),
                     nullptr);
    g_signal_connect(G_OBJECT(main_window), "button_release_event",
                     G_CALLBACK(button_release_evhandler), nullptr);
    g_signal_connect(G_OBJECT(main_window), "motion_notify_event",
                     G_CALLBACK(motion_notify_evhandler), nullptr);
    g_signal_connect(G_OBJECT(drawarea), "configure_event", G_CALLBACK(configure_evhandler), nullptr);
    g_signal_connect(G_OBJECT(drawarea), "expose_event", G_CALLBACK(expose_evhandler), nullptr);
}

void gui_gtk_widget_show(void)
{
    gtk_widget_show_all(main_window);
}

void gui_gtk_widget_mainloop(void)
{
    install_idle_process();
    // Level 1 is the outermost loop; the nested loops of modal dialogs do not trigger the handler.
    gtk_quit_add(1, main_loop_quit, nullptr);
    gtk_main();
    uninstall_idle_process();
}

void gui_gtk_widget_quit(void)
{
    scrnmng_setwidth(0, 640);
    scrnmng_setheight(0, 400);
    taskmng_exit();
    // The destroy signal can also arrive with no loop running, where gtk_main_quit would be an
    // error.
    if (gtk_main_level() > 0) {
        gtk_main_quit();
    }
}

void gui_gtk_event_process(void)
{
    // Handles at most one event per call and does not block, so a long stretch of emulation can
    // call it between steps.
    if (vq7running && gdk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

void gui_gtk_set_window_title(const char *str)
{
    gtk_window_set_title(GTK_WINDOW(main_window), str);
}

void install_idle_process(void)
{
    if (install_count++ == 0) {
        idle_id = g_idle_add(idle_mainloop, nullptr);
        soundmng_play();
    }
}

void uninstall_idle_process(void)
{
    if (--install_count == 0) {
        soundmng_stop();
        // Sound stops before the callback that keeps the emulation running goes away, and the id
        // is cleared because GLib may reuse it.
        g_source_remove(idle_id);
        idle_id = 0;
    }
}

namespace {

// Without a window manager nothing else raises the window or gives it the
// keyboard; with one, this asks it to.
gboolean present_on_map(GtkWidget *w, GdkEvent *event, gpointer data)
{
    (void)event;
    (void)data;
    gtk_window_present(GTK_WINDOW(w));
    return FALSE;
}

}  // namespace

void gui_gtk_dialog_place(GtkWidget *window)
{
    GtkWindow *win = GTK_WINDOW(window);
    // A parent set by the caller is kept, so a dialog opened from another dialog stays above that
    // one.
    if (gtk_window_get_transient_for(win) == nullptr) {
        gtk_window_set_transient_for(win, GTK_WINDOW(main_window));
    }
    gtk_window_set_destroy_with_parent(win, TRUE);
    gtk_window_set_position(win, GTK_WIN_POS_CENTER_ON_PARENT);
    g_signal_connect(G_OBJECT(window), "map-event", G_CALLBACK(present_on_map), nullptr);
}

// Stops the emulation while the box is open. The low four bits of flags choose the buttons and
// higher bits the icon. Returns 1 for OK, 2 for Cancel, 4 for Yes, 8 for No, and 0 when the box is
// closed without a button.
int gui_gtk_msgbox(const char *title, const char *msg, UINT flags)
{
    uninstall_idle_process();

    GtkButtonsType buttons;
    switch (flags & 0x0f) {
        case MBOX_CANCEL:
            buttons = GTK_BUTTONS_CANCEL;
            break;
        case MBOX_OKCANCEL:
            buttons = GTK_BUTTONS_OK_CANCEL;
            break;
        case MBOX_YESNO:
            buttons = GTK_BUTTONS_YES_NO;
            break;
        default:
            buttons = GTK_BUTTONS_OK;
            break;
    }
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // If several icon bits are set, the first match in this order wins.
    if (flags & MBOX_ICONINFO) {
        type = GTK_MESSAGE_INFO;
    } else if (flags & MBOX_ICONWARNING) {
        type = GTK_MESSAGE_WARNING;
    } else if (flags & MBOX_ICONERROR) {
        type = GTK_MESSAGE_ERROR;
    } else if (flags & MBOX_ICONQUESTION) {
        type = GTK_MESSAGE_QUESTION;
    }
    // The text goes through "%s" so that a percent sign in it is shown and not taken as a format.
    GtkWidget *dialog = gtk_message_dialog_new(GTK_WINDOW(main_window),
                                               (GtkDialogFlags)(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               type, buttons, "%s", msg ? msg : "");
    gtk_window_set_title(GTK_WINDOW(dialog), title ? title : "");
    gui_gtk_dialog_place(dialog);
    const gint answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);

    int result;
    switch (answer) {
        case GTK_RESPONSE_OK:
            result = 1;
            break;
        case GTK_RESPONSE_CANCEL:
            result = 2;
            break;
        case GTK_RESPONSE_YES:
            result = 4;
            break;
        case GTK_RESPONSE_NO:
            result = 8;
            break;
        default:
            result = 0;
            break;
    }
    install_idle_process();
    return result;
}
