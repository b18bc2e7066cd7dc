// The main window and its GTK helpers.
#pragma once

#include <gtk/gtk.h>

#include "common/vq7types.h"

extern GtkWidget *main_window;
extern GtkWidget *drawarea;

// Takes GTK's own options out of the arguments; FAILURE when the display
// cannot be opened.
int gui_gtk_arginit(int *argcp, char ***argvp);
void gui_gtk_widget_create(void);
void gui_gtk_widget_show(void);
void gui_gtk_widget_mainloop(void);
void gui_gtk_widget_quit(void);
void gui_gtk_event_process(void);
void gui_gtk_set_window_title(const char *str);

// Keeps a dialog or message box over its parent (the main window unless it
// has one), centred on it, and gives it the keyboard once it is shown.
void gui_gtk_dialog_place(GtkWidget *window);

// Counted attach and detach of the emulation, for modal windows.
void install_idle_process(void);
void uninstall_idle_process(void);

struct pixmap_format_t {
    int depth;
    int bits_per_pixel;
    int scanline_pad;
};

void gtk_scale_set_default_values(GtkScale *scale);
void gdk_window_set_pointer(GdkWindow *w, gint x, gint y);
gboolean gdk_window_get_pixmap_format(GdkWindow *w, GdkVisual *visual, pixmap_format_t *fmtp);
int gtk_window_init_fullscreen(GtkWidget *widget);
void gtk_window_fullscreen_mode(GtkWidget *widget);
void gtk_window_restore_mode(GtkWidget *widget);
