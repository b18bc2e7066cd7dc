// Main loop services: the host millisecond clock, the state slots and the
// switch between screen modes.
#pragma once

#include "common/vq7types.h"

// Host milliseconds from the monotonic clock, wrapping at 2^32.
UINT32 gettick(void);

extern const char vq7resumeext[];       // "sav"

int flagsave(const char *ext);
int flagload(const char *ext, const char *title, BOOL force);
void flagdelete(const char *ext);
// Removes what saves of the resume file and the slots that did not finish
// left in the state folder.
void flagcleanup(void);

// One step of the emulation, run as the GTK idle callback; always TRUE.
int mainloop(void *data);
void changescreen(UINT8 newmode);
