// Building blocks shared by the settings dialogs.
#include "x/gtk2/dialog_common.h"

#include <cstring>

#include "pccore.h"
#include "x/gtk2/gtk_main.h"

namespace {

// Supplies the windows, buttons and value widgets that the settings dialogs are put together from.
// dlg_window_new stops the emulation's idle processing and connects dialog_destroy, which starts
// it again, so closing a dialog comes down to destroying its window. Combo boxes are read through
// the text of their entry, and the DLG_CHOICE functions map that text to a value and back. A
// notebook dialog is made with dlg_notebook_new, filled with pages and finished by
// dlg_notebook_show.
void dialog_destroy(GtkWidget *w, gpointer data)
{
    (void)data;
    install_idle_process();
    gtk_widget_destroy(w);
}

void cancel_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

GtkWidget *dlg_window_new(const char *title, guint border)
{
    // Comes first so that the emulation is already paused while the caller builds the rest of the
    // dialog.
    uninstall_idle_process();
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gui_gtk_dialog_place(window);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window), border);
    // Hooked to "destroy" rather than to the buttons, so closing through the window manager
    // resumes the emulation as well.
    g_signal_connect(G_OBJECT(window), "destroy", G_CALLBACK(dialog_destroy), nullptr);
    return window;
}

GtkWidget *dlg_combo_new(const char *const *items, size_t count, gint width)
{
    GtkWidget *combo = gtk_combo_box_text_new_with_entry();
    for (size_t i = 0; i < count; i++) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), items[i]);
    }
    if (width >= 0) {
        gtk_widget_set_size_request(combo, width, -1);
    }
    // Read-only, so the text can come only from the list or from dlg_combo_set_text.
    gtk_editable_set_editable(GTK_EDITABLE(dlg_combo_entry(combo)), FALSE);
    return combo;
}

GtkWidget *dlg_combo_entry(GtkWidget *combo)
{
    return gtk_bin_get_child(GTK_BIN(combo));
}

// Compares text with each row of the model, keeping a row counter because the combo box selects by
// index. With duplicate rows the first one wins.
void dlg_combo_set_text(GtkWidget *combo, const char *text)
{
    // select the listed row so that the list opens at it
    GtkTreeModel *model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    GtkTreeIter iter;
    gint index = 0;
    bool valid = gtk_tree_model_get_iter_first(model, &iter);
    while (valid) {
        // gtk_tree_model_get hands out a copy of the string, which has to be freed on both
        // outcomes of the comparison.
        gchar *item = nullptr;
        gtk_tree_model_get(model, &iter, 0, &item, -1);
        const bool same = item != nullptr && strcmp(item, text) == 0;
        g_free(item);
        if (same) {
            gtk_combo_box_set_active(GTK_COMBO_BOX(combo), index);
            return;
        }
        index++;
        valid = gtk_tree_model_iter_next(model, &iter);
    }
    // No row matches: the selection is cleared and the text goes straight into the entry, where
    // dlg_combo_text still finds it.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), -1);
    gtk_entry_set_text(GTK_ENTRY(dlg_combo_entry(combo)), text);
}

// The string belongs to the entry: don't free it, and don't keep it past a change of the text or
// the end of the window.
const char *dlg_combo_text(GtkWidget *combo)
{
    return gtk_entry_get_text(GTK_ENTRY(dlg_combo_entry(combo)));
}

// Works from the entry's text, not the active row, so a text shown from outside the list gives -1.
int dlg_combo_index(GtkWidget *combo, const char *const *items, size_t count)
{
    const char *text = dlg_combo_text(combo);
    for (size_t i = 0; i < count; i++) {
        if (strcmp(text, items[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

GtkWidget *dlg_choice_combo(const DLG_CHOICE &list, gint width, const char *text)
{
    GtkWidget *combo = dlg_combo_new(list.text, list.count, width);
    dlg_combo_set_text(combo, text);
    return combo;
}

// As -1 also means "not listed", a list should not use -1 as one of its values.
int dlg_choice_value(GtkWidget *combo, const DLG_CHOICE &list)
{
    const int index = dlg_combo_index(combo, list.text, list.count);
    return index < 0 ? -1 : list.value[index];
}

// The reverse of dlg_choice_value; if a value occurs twice, the first text is used. fallback is
// returned untouched, so it must not be null when the result goes on to dlg_combo_set_text, which
// passes it to strcmp.
const char *dlg_choice_text(const DLG_CHOICE &list, int value, const char *fallback)
{
    for (size_t i = 0; i < list.count; i++) {
        if (list.value[i] == value) {
            return list.text[i];
        }
    }
    return fallback;
}

GtkWidget *dlg_slider_new(double value, double lower, double upper)
{
    // The last argument is the page size; with 0 the slider can reach upper itself, as GTK stops
    // it at upper minus the page size.
    GtkObject *adj = gtk_adjustment_new(value, lower, upper, 1.0, 1.0, 0.0);
    GtkWidget *scale = gtk_hscale_new(GTK_ADJUSTMENT(adj));
    gtk_scale_set_default_values(GTK_SCALE(scale));
    gtk_scale_set_digits(GTK_SCALE(scale), 0);
    return scale;
}

GtkAdjustment *dlg_slider_adj(GtkWidget *scale)
{
    return gtk_range_get_adjustment(GTK_RANGE(scale));
}

GtkWidget *dlg_check_new(const char *label, bool active)
{
    GtkWidget *check = gtk_check_button_new_with_label(label);
    // Set before the caller can connect a handler, so the initial state triggers no callback.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), active ? TRUE : FALSE);
    return check;
}

bool dlg_check_active(GtkWidget *check)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)) != FALSE;
}

void dlg_check_click_to(GtkWidget *check, bool active)
{
    if (dlg_check_active(check) != active) {
        // "clicked" makes the button toggle itself and runs the connected handlers, just as a
        // press by the user would.
        g_signal_emit_by_name(G_OBJECT(check), "clicked");
    }
}

// The button is only made able to be the default here. The caller grabs the default after packing
// it, because GTK needs the enclosing window for that.
GtkWidget *dlg_ok_button(GtkWidget *window, GCallback ok)
{
    GtkWidget *button = gtk_button_new_from_stock(GTK_STOCK_OK);
    gtk_widget_set_can_default(button, TRUE);
    g_signal_connect(G_OBJECT(button), "clicked", ok, window);
    return button;
}

GtkWidget *dlg_cancel_button(GtkWidget *window)
{
    GtkWidget *button = gtk_button_new_from_stock(GTK_STOCK_CANCEL);
    g_signal_connect(G_OBJECT(button), "clicked", G_CALLBACK(cancel_clicked), window);
    return button;
}

void dlg_ok_cancel(GtkWidget *box, GtkWidget *window, GCallback ok, guint padding)
{
    GtkWidget *cancel = dlg_cancel_button(window);
    // Packing from the end places the first widget outermost, hence Cancel before OK.
    gtk_box_pack_end(GTK_BOX(box), cancel, FALSE, FALSE, padding);
    GtkWidget *okb = dlg_ok_button(window, ok);
    gtk_box_pack_end(GTK_BOX(box), okb, FALSE, FALSE, padding);
    // Works only if box is already inside the window, which is why dlg_notebook_show packs its row
    // first.
    gtk_widget_grab_default(okb);
}

DLG_NOTEBOOK dlg_notebook_new(const char *title, guint border)
{
    DLG_NOTEBOOK d;
    d.window = dlg_window_new(title, border);
    d.vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(d.window), d.vbox);
    d.notebook = gtk_notebook_new();
    gtk_box_pack_start(GTK_BOX(d.vbox), d.notebook, TRUE, TRUE, 0);
    return d;
}

void dlg_notebook_page(const DLG_NOTEBOOK &d, GtkWidget *page, const char *tab)
{
    gtk_notebook_append_page(GTK_NOTEBOOK(d.notebook), page, gtk_label_new(tab));
}

// Doesn't add the page to a notebook, unlike dlg_notebook_column; the caller passes *page to
// dlg_notebook_page.
GtkWidget *dlg_page_table(GtkWidget **page, guint rows, guint cols, guint rowspacing, guint colspacing)
{
    *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(*page), 5);
    GtkWidget *table = gtk_table_new(rows, cols, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), rowspacing);
    gtk_table_set_col_spacings(GTK_TABLE(table), colspacing);
    gtk_box_pack_start(GTK_BOX(*page), table, FALSE, FALSE, 0);
    return table;
}

GtkWidget *dlg_notebook_column(const DLG_NOTEBOOK &d, const char *tab)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 2);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    dlg_notebook_page(d, page, tab);
    return page;
}

void dlg_ok_done(gpointer window, bool changed)
{
    if (changed) {
        // Or-ed in, so update flags that are already pending survive.
        sys_updates |= SYS_UPDATECFG;
    }
    gtk_widget_destroy(GTK_WIDGET(window));
}

// Call it after the pages have been added: gtk_widget_show_all reaches only the widgets present at
// that moment.
void dlg_notebook_show(const DLG_NOTEBOOK &d, GCallback ok)
{
    GtkWidget *buttons = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(d.vbox), buttons, FALSE, FALSE, 5);
    dlg_ok_cancel(buttons, d.window, ok, 0);
    gtk_widget_show_all(d.window);
}

// page must be a box, since the button's row is packed into it.
GtkWidget *dlg_default_button(GtkWidget *page, GCallback cb, gpointer data, gboolean expand)
{
    GtkWidget *hbox = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(hbox), 5);
    gtk_box_pack_start(GTK_BOX(page), hbox, expand, FALSE, 0);
    GtkWidget *button = gtk_button_new_with_label("Default");
    gtk_box_pack_end(GTK_BOX(hbox), button, FALSE, FALSE, 5);
    g_signal_connect(G_OBJECT(button), "clicked", cb, data);
    return button;
}
