// The window accelerator's own window: its picture shown apart from the
// main window while the multi-window setting is on.
#pragma once

// Opens the window at the stored position (nothing when it is open).
void wabwnd_create(void);
// Closes the window (nothing when it is closed).
void wabwnd_destroy(void);
// The window's picture area becomes width x height.
void wabwnd_setsize(int width, int height);
// Shows the accelerator's last frame.
void wabwnd_draw(void);
