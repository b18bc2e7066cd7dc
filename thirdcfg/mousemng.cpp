// SDL mouse manager.
#include "thirdcfg/mousemng.h"

// Event handlers add motion and button changes to one shared record, which mousemng_getstat hands
// out and can restart from zero motion.
MOUSEMNG mousemng;

void mousemng_initialize(void)
{
    mousemng.x = 0;
    mousemng.y = 0;
    mousemng.btn = 0xa0;
    mousemng.showcount = 1;
}

UINT8 mousemng_getstat(SINT16 *x, SINT16 *y, int clear)
{
    *x = mousemng.x;
    *y = mousemng.y;
    if (clear) {
        mousemng.x = 0;
        mousemng.y = 0;
    }
    return mousemng.btn;
}

void mousemng_onmove(const SDL_MouseMotionEvent *motion)
{
    mousemng.x = static_cast<SINT16>(mousemng.x + motion->xrel);
    mousemng.y = static_cast<SINT16>(mousemng.y + motion->yrel);
}

void mousemng_buttonevent(const SDL_MouseButtonEvent *button)
{
    UINT8 bit;
    if (button->button == SDL_BUTTON_LEFT) {
        bit = 0x80;
    } else if (button->button == SDL_BUTTON_RIGHT) {
        bit = 0x20;
    } else {
        return;
    }
    if (button->state == SDL_PRESSED) {
        // Pressing clears the bit: from A0h, the left button gives 20h.
        mousemng.btn &= static_cast<UINT8>(~bit);
    } else {
        mousemng.btn |= bit;
    }
}

// Calls nest: only the step from 1 to 0 hides. A second hide wraps the count to 255, and two shows
// then bring back 0 and 1.
void mousemng_hidecursor(void)
{
    if (--mousemng.showcount == 0) {
        SDL_ShowCursor(0);
        SDL_WM_GrabInput(SDL_GRAB_ON);
    }
}

void mousemng_showcursor(void)
{
    if (mousemng.showcount++ == 0) {
        SDL_ShowCursor(1);
        SDL_WM_GrabInput(SDL_GRAB_OFF);
    }
}
