// SDL mouse manager: summed relative motion, the button byte and the host
// pointer's visibility and grab.
#pragma once

#include "common/vq7types.h"
#include "thirdcfg/sdl12.h"

struct MOUSEMNG {
    SINT16 x;
    SINT16 y;
    UINT8 btn;          // active low: bit 7 left released, bit 5 right released
    UINT8 showcount;
};

extern MOUSEMNG mousemng;

void mousemng_initialize(void);
UINT8 mousemng_getstat(SINT16 *x, SINT16 *y, int clear);
void mousemng_onmove(const SDL_MouseMotionEvent *motion);
void mousemng_buttonevent(const SDL_MouseButtonEvent *button);
void mousemng_hidecursor(void);
void mousemng_showcursor(void);
