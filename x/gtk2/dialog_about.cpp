// The About window: icon, program name and version.
#include <cstdio>

#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/vq7icon.h"

namespace {

// The build's identifier: the day it was compiled.
constexpr const char build_id[] = __DATE__;

// Builds the About window on dlg_window_new and closes it from its OK button; destroying the
// window runs the handler that resumes the emulation.
void about_ok(GtkButton *b, gpointer window)
{
    (void)b;
    gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

void create_about_dialog(void)
{
    GtkWidget *window = dlg_window_new("About Vornhallowmarsh zel", 10);

    GtkWidget *hbox = gtk_hbox_new(FALSE, 3);
    gtk_container_add(GTK_CONTAINER(window), hbox);

    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_xpm_data(vq7_icon);
    GtkWidget *image = gtk_image_new_from_pixbuf(pixbuf);
    // The image holds its own reference, so dropping this one lets the pixbuf go away with the
    // image.
    g_object_unref(pixbuf);
    gtk_box_pack_start(GTK_BOX(hbox), image, FALSE, FALSE, 10);

    char text[256];
    // The newline at the end of the name puts the revision and date on a second line.
    snprintf(text, sizeof(text), "%s%s %s", "Vornhallowmarsh zel\n", "rev.22", build_id);
    GtkWidget *label = gtk_label_new(text);
    gtk_box_pack_start(GTK_BOX(hbox), label, FALSE, FALSE, 10);

    GtkWidget *ok = gtk_button_new_from_stock(GTK_STOCK_OK);
    gtk_box_pack_end(GTK_BOX(hbox), ok, FALSE, TRUE, 0);
    gtk_widget_set_can_default(ok, TRUE);
    g_signal_connect(G_OBJECT(ok), "clicked", G_CALLBACK(about_ok), window);
    // Needs can-default set and the button already packed into the window.
    gtk_widget_grab_default(ok);

    gtk_widget_show_all(window);
}
