// Menu commands that act rather than open a settings dialog.
#pragma once

#include <gtk/gtk.h>

// Declares handlers for menu commands, all sharing the signature of GtkAction's "activate" signal,
// so that any of them can be connected to an action directly; the action arrives as the first
// argument and the pointer given at connection time as the second.
void cb_diskopen(GtkAction *action, gpointer data);
void cb_diskeject(GtkAction *action, gpointer data);
void cb_ataopen(GtkAction *action, gpointer data);
void cb_ataremove(GtkAction *action, gpointer data);
void cb_atapiopen(GtkAction *action, gpointer data);
void cb_atapiremove(GtkAction *action, gpointer data);
void cb_newfdisk(GtkAction *action, gpointer data);
void cb_newhdisk(GtkAction *action, gpointer data);
void cb_bmpsave(GtkAction *action, gpointer data);
void cb_statsave(GtkAction *action, gpointer data);
void cb_statload(GtkAction *action, gpointer data);
void cb_dbsssave(GtkAction *action, gpointer data);
void cb_dbssload(GtkAction *action, gpointer data);
void cb_reset(GtkAction *action, gpointer data);
void cb_midipanic(GtkAction *action, gpointer data);
void cb_sndus(GtkAction *action, gpointer data);
void cb_sndcad(GtkAction *action, gpointer data);
