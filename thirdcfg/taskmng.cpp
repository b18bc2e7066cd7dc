// SDL event pump: keys to the keyboard table, the mouse to the mouse manager
// or to the on-screen menu while it is open, quit.
#include "thirdcfg/taskmng.h"

#include <unistd.h>

#include "thirdcfg/mousemng.h"
#include "thirdcfg/sdl12.h"
#include "thirdcfg/sdlkbd.h"
#include "thirdcfg/sysmenu.h"

// Feeds SDL events to the keyboard, the mouse or the on-screen menu and keeps the flag that says
// whether to go on running. task_avail is set at initialization and cleared by a quit event, the
// signal handler or taskmng_exit. Both taskmng_rol and taskmng_sleep take one event per step from
// the queue and stop doing so once the flag is zero.
UINT32 task_avail;

namespace {

void dispatch(const SDL_Event &e)
{
    const bool menu = menuvram != nullptr;
    switch (e.type) {
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F11) {
            if (menu) {
                menubase_close();
            } else {
                sysmenu_menuopen(0, 0, 0);
            }
        } else {
            sdlkbd_keydown(static_cast<UINT>(e.key.keysym.sym));
        }
        break;
    case SDL_KEYUP:
        // F11 has no row in either key table, so its release sends nothing.
        sdlkbd_keyup(static_cast<UINT>(e.key.keysym.sym));
        break;
    case SDL_MOUSEMOTION:
        if (menu) {
            menubase_moving(e.motion.x, e.motion.y, 0);
        } else {
            mousemng_onmove(&e.motion);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!menu) {
            mousemng_buttonevent(&e.button);
        } else if (e.button.button == SDL_BUTTON_LEFT) {
            menubase_moving(e.button.x, e.button.y, 1);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (menu) {
            if (e.button.button == SDL_BUTTON_LEFT) {
                menubase_moving(e.button.x, e.button.y, 2);
            } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                menubase_close();
            }
        } else if (e.button.button == SDL_BUTTON_MIDDLE) {
            sysmenu_menuopen(0, e.button.x, e.button.y);
        } else {
            mousemng_buttonevent(&e.button);
        }
        break;
    case SDL_QUIT:
        task_avail = 0;
        break;
    default:
        break;
    }
}

void pumpone(void)
{
    SDL_Event e;
    if (SDL_PollEvent(&e)) {
        dispatch(e);
    }
}

} // namespace

void taskmng_initialize(void)
{
    task_avail = 1;
}

void taskmng_exit(void)
{
    task_avail = 0;
}

void sighandler(int signo)
{
    task_avail = 0;
}

void taskmng_rol(void)
{
    if (task_avail) {
        pumpone();
    }
}

int taskmng_sleep(UINT32 tick)
{
    if (!task_avail) {
        return 0;
    }
    const UINT32 base = SDL_GetTicks();
    // Unsigned subtraction survives the wrap of the tick counter: from 0xfffffff0 to 0x10 counts
    // as 32 ms.
    while (SDL_GetTicks() - base < tick) {
        pumpone();
        // A quit handled during the wait ends it early with 0.
        if (!task_avail) {
            return 0;
        }
        // Yields the processor for just under a millisecond, so the loop keeps handling events
        // during the wait.
        usleep(960);
    }
    return task_avail != 0;
}
