// SDL key symbols to PC-98 key codes.
#pragma once

#include "common/vq7types.h"

constexpr UINT SDLKBD_KEYS = 323;   // SDL 1.2 key symbols 0-322

extern UINT8 keytbl[SDLKBD_KEYS];

void sdlkbd_initialize(void);
void sdlkbd_keydown(UINT key);
void sdlkbd_keyup(UINT key);
void sdlkbd_resetf12(void);
