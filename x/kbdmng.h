// Host key symbols to PC-98 key codes.
#pragma once

#include "common/vq7types.h"

extern const UINT8 xkeyconv_jis[256];
extern const UINT8 xkeyconv_ascii[256];
extern const UINT8 xkeyconv_misc[256];
extern const UINT8 kbdmng_f12keys[7];

int kbdmng_init(void);
// The PC-98 code for a key symbol (down 80h for a press, 0 for a release);
// FFh for no key.
UINT8 kbdmng_keycode(UINT keysym, UINT8 down);
UINT8 kbdmng_getf12key(void);
void kbdmng_resetf12(void);

void gtkkbd_keydown(UINT keysym);
void gtkkbd_keyup(UINT keysym);
