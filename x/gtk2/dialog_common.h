// Building blocks shared by the settings dialogs: the modal window that
// pauses the emulation while it is open, combo boxes whose choice is
// identified by its exact text, sliders and the OK/Cancel row.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>

#include "common/vq7types.h"

// Top-level window: title, centred, modal, not resizable. Removes the
// emulation's idle callback first; the "destroy" handler restores it.
GtkWidget *dlg_window_new(const char *title, guint border);

// Combo box with a non-editable entry listing items; width -1 leaves the
// width alone.
GtkWidget *dlg_combo_new(const char *const *items, size_t count, gint width);
GtkWidget *dlg_combo_entry(GtkWidget *combo);
// Shows text; a text not in the list is shown as it is (or empty).
void dlg_combo_set_text(GtkWidget *combo, const char *text);
const char *dlg_combo_text(GtkWidget *combo);
// Index of the entry's text among items (exact comparison), -1 if none.
int dlg_combo_index(GtkWidget *combo, const char *const *items, size_t count);

// Horizontal slider over a new adjustment (step 1, page 1, page size 0),
// value drawn at the right with 0 decimals.
GtkWidget *dlg_slider_new(double value, double lower, double upper);
GtkAdjustment *dlg_slider_adj(GtkWidget *scale);

GtkWidget *dlg_check_new(const char *label, bool active);
bool dlg_check_active(GtkWidget *check);
// Sets a check button by emitting "clicked" only when its state differs.
void dlg_check_click_to(GtkWidget *check, bool active);

// Stock OK button, the window's default, calling ok(button, window); stock
// Cancel button destroying the window.
GtkWidget *dlg_ok_button(GtkWidget *window, GCallback ok);
GtkWidget *dlg_cancel_button(GtkWidget *window);
// Both packed from the right of box, Cancel rightmost; OK becomes default.
void dlg_ok_cancel(GtkWidget *box, GtkWidget *window, GCallback ok, guint padding);

// Right-aligned "Default" button at the end of page, calling cb(button, data).
GtkWidget *dlg_default_button(GtkWidget *page, GCallback cb, gpointer data, gboolean expand);
