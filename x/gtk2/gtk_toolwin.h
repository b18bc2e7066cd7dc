// Placement of the tool windows: each opens where it was last left.
#pragma once

#include <gtk/gtk.h>

// Moves the window to (posx, posy) when that lies on the screen.
void toolwin_place(GtkWidget *window, int posx, int posy);
// Keeps (*posx, *posy) at the window's position while it is moved.
void toolwin_track(GtkWidget *window, int *posx, int *posy);
