// The board pages of the sound options dialog and their OK steps.
#pragma once

#include <gtk/gtk.h>

GtkWidget *create_pc9801_26_note(void);
GtkWidget *create_pc9801_86_note(void);
GtkWidget *create_pc9801_118_note(void);
GtkWidget *create_matex_pcm_note(void);
GtkWidget *create_sb16_note(void);
GtkWidget *create_spb_note(void);

// In page order; each stores what changed and flags it.
void soundboard_ok(void);
