// Building blocks shared by the settings dialogs: the modal window that
// pauses the emulation while it is open, combo boxes whose choice is
// identified by its exact text, sliders and the OK/Cancel row.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>

#include "common/vq7types.h"

// Top-level window: title, over the main window and centred on it, modal,
// not resizable. Removes the emulation's idle callback first; the "destroy"
// handler restores it.
GtkWidget *dlg_window_new(const char *title, guint border);

// Stores value into field when it differs; true when it did.
template <typename T>
bool dlg_store(T &field, T value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

// Combo box with a non-editable entry listing items; width -1 leaves the
// width alone.
GtkWidget *dlg_combo_new(const char *const *items, size_t count, gint width);
GtkWidget *dlg_combo_entry(GtkWidget *combo);
// Shows text; a text not in the list is shown as it is (or empty).
void dlg_combo_set_text(GtkWidget *combo, const char *text);
const char *dlg_combo_text(GtkWidget *combo);
// Index of the entry's text among items (exact comparison), -1 if none.
int dlg_combo_index(GtkWidget *combo, const char *const *items, size_t count);

// A list of texts and the value each stands for.
struct DLG_CHOICE {
    const char *const *text;
    const int *value;
    size_t count;
};

template <size_t N>
constexpr DLG_CHOICE dlg_choice(const char *const (&text)[N], const int (&value)[N])
{
    return {text, value, N};
}

// Combo box of the list's texts showing text.
GtkWidget *dlg_choice_combo(const DLG_CHOICE &list, gint width, const char *text);
// The value of the combo's text in the list, -1 when it is not listed.
int dlg_choice_value(GtkWidget *combo, const DLG_CHOICE &list);
// The text of value in the list; fallback when value is not listed.
const char *dlg_choice_text(const DLG_CHOICE &list, int value, const char *fallback);

// Horizontal slider over a new adjustment (step 1, page 1, page size 0),
// value drawn at the right with 0 decimals.
GtkWidget *dlg_slider_new(double value, double lower, double upper);
GtkAdjustment *dlg_slider_adj(GtkWidget *scale);

GtkWidget *dlg_check_new(const char *label, bool active);
bool dlg_check_active(GtkWidget *check);
// Sets a check button by emitting "clicked" only when its state differs.
void dlg_check_click_to(GtkWidget *check, bool active);

// The end of an OK handler: marks the configuration for writing when changed,
// then closes the window.
void dlg_ok_done(gpointer window, bool changed);

// Stock OK button, the window's default, calling ok(button, window); stock
// Cancel button destroying the window.
GtkWidget *dlg_ok_button(GtkWidget *window, GCallback ok);
GtkWidget *dlg_cancel_button(GtkWidget *window);
// Both packed from the right of box, Cancel rightmost; OK becomes default.
void dlg_ok_cancel(GtkWidget *box, GtkWidget *window, GCallback ok, guint padding);

// A window holding a notebook above the OK and Cancel row.
struct DLG_NOTEBOOK {
    GtkWidget *window;
    GtkWidget *vbox;
    GtkWidget *notebook;
};
DLG_NOTEBOOK dlg_notebook_new(const char *title, guint border);
void dlg_notebook_page(const DLG_NOTEBOOK &d, GtkWidget *page, const char *tab);
// A notebook page (5 pixels around it, given through *page) holding at its
// top a table of the spacings given.
GtkWidget *dlg_page_table(GtkWidget **page, guint rows, guint cols, guint rowspacing, guint colspacing);
// A new page of d: a column (spacing 2) with 5 pixels around it.
GtkWidget *dlg_notebook_column(const DLG_NOTEBOOK &d, const char *tab);
// Adds the OK and Cancel row (spacing 5, 5 pixels around it) and shows the window.
void dlg_notebook_show(const DLG_NOTEBOOK &d, GCallback ok);

// Right-aligned "Default" button at the end of page, calling cb(button, data).
GtkWidget *dlg_default_button(GtkWidget *page, GCallback cb, gpointer data, gboolean expand);
