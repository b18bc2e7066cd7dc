// The host side the SDL input modules call: an event queue, a clock that
// the sleeps advance, the pointer calls and the key-state module, recorded.
#pragma once

#include <unistd.h>

#include <deque>
#include <vector>

#include "keystat.h"
#include "thirdcfg/sdl12.h"
#include "x/oscfg.h"

// Stands in for SDL, the key-state module and usleep at link time: tests queue events and read
// back the recorded calls. The functions below are not inline, so only one source file of a
// program may include this header.
VQ7OSCFG vq7oscfg;

namespace sdlfake {
inline std::deque<SDL_Event> queue;
// Moves only when usleep is called or a test sets it, so timing is exact.
inline Uint32 ticks;
inline int sleeps;
inline std::vector<int> sent;       // keystat_senddata
inline std::vector<int> released;   // keystat_forcerelease
inline std::vector<int> showcursor;
inline std::vector<int> grab;
// -1 means that no repeat setting was made since the last clear.
inline int repeatdelay = -1;
inline int repeatinterval = -1;

// The records outlive a test, so each test starts with this call. vq7oscfg is not touched and has
// to be reset separately.
inline void clear(void)
{
    queue.clear();
    ticks = 0;
    sleeps = 0;
    sent.clear();
    released.clear();
    showcursor.clear();
    grab.clear();
    repeatdelay = repeatinterval = -1;
}

// SDL_Event is a union, so setting key.type also sets the type the pump switches on; the remaining
// fields are zero.
inline SDL_Event key(Uint8 type, int sym)
{
    SDL_Event e{};
    e.key.type = type;
    e.key.state = (type == SDL_KEYDOWN) ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return e;
}

inline SDL_Event motion(int x, int y, int xrel, int yrel)
{
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Uint16>(x);
    e.motion.y = static_cast<Uint16>(y);
    e.motion.xrel = static_cast<Sint16>(xrel);
    e.motion.yrel = static_cast<Sint16>(yrel);
    return e;
}

inline SDL_Event button(Uint8 type, int button, int x = 0, int y = 0)
{
    SDL_Event e{};
    e.button.type = type;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = (type == SDL_MOUSEBUTTONDOWN) ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
    return e;
}
} // namespace sdlfake

void keystat_senddata(UINT8 data)
{
    sdlfake::sent.push_back(data);
}

void keystat_forcerelease(UINT8 data)
{
    sdlfake::released.push_back(data);
}

extern "C" {

// Takes events in the order they were queued. With an empty queue it returns at once and leaves
// the caller's event as it was.
int SDL_PollEvent(SDL_Event *event)
{
    if (sdlfake::queue.empty()) {
        return 0;
    }
    *event = sdlfake::queue.front();
    sdlfake::queue.pop_front();
    return 1;
}

Uint32 SDL_GetTicks(void)
{
    return sdlfake::ticks;
}

int SDL_EnableKeyRepeat(int delay, int interval)
{
    sdlfake::repeatdelay = delay;
    sdlfake::repeatinterval = interval;
    return 0;
}

int SDL_ShowCursor(int toggle)
{
    sdlfake::showcursor.push_back(toggle);
    return 0;
}

SDL_GrabMode SDL_WM_GrabInput(SDL_GrabMode mode)
{
    sdlfake::grab.push_back(mode);
    return mode;
}

// The sleeps of the task layer advance the clock by a millisecond.
int usleep(useconds_t us)
{
    // The clock gains one tick whatever us is, so a loop waiting for 20 ms ends after 20 sleeps;
    // with a fixed clock it would never end.
    sdlfake::sleeps++;
    sdlfake::ticks += 1;
    return 0;
}
}
