// The on-screen system menu of this configuration, as the task layer uses
// it (defined outside these modules).
#pragma once

#include "common/vq7types.h"

struct MENUVRAM;

extern MENUVRAM *menuvram;     // non-null while the menu is open

BOOL sysmenu_menuopen(UINT menutype, int x, int y);
void menubase_close(void);
// state: 0 move, 1 left button pressed, 2 released.
void menubase_moving(int x, int y, int state);
