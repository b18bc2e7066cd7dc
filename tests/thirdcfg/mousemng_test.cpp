// The SDL mouse manager: motion sums, buttons and the pointer count.
#include "check.h"
#include "sdlfakes.h"
#include "thirdcfg/mousemng.h"

// Motion adds up until it is read with a nonzero third argument, which clears the sums after
// returning them. Buttons are active low: 0x80 is left, 0x20 is right, and 0xa0 means none
// pressed.
TEST(MouseMng, MotionAndButtons)
{
    sdlfake::clear();
    mousemng_initialize();
    SINT16 x = 1;
    SINT16 y = 1;
    CHECK_EQ(mousemng_getstat(&x, &y, 0), 0xa0);
    CHECK_EQ(x, 0);
    CHECK_EQ(y, 0);
    // 30000 + 10000 passes the 16-bit limit, so the sum wraps to -25536.
    SDL_Event e = sdlfake::motion(0, 0, 30000, -5);
    mousemng_onmove(&e.motion);
    e = sdlfake::motion(0, 0, 10000, -7);
    mousemng_onmove(&e.motion);
    CHECK_EQ(mousemng_getstat(&x, &y, 0), 0xa0);
    CHECK_EQ(x, static_cast<SINT16>(40000 - 65536));
    CHECK_EQ(y, -12);
    mousemng_getstat(&x, &y, 1);
    CHECK_EQ(x, static_cast<SINT16>(40000 - 65536));
    mousemng_getstat(&x, &y, 0);
    CHECK_EQ(x, 0);
    CHECK_EQ(y, 0);
    // The rows build on each other, since the button state carries over; the middle button and
    // button 4 leave it unchanged.
    const struct {
        Uint8 type;
        int button;
        UINT8 btn;
    } rows[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0x20},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0x00},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0x00},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0x80},
        {SDL_MOUSEBUTTONUP, 4, 0x80},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0xa0},
    };
    for (const auto &r : rows) {
        e = sdlfake::button(r.type, r.button);
        mousemng_buttonevent(&e.button);
        CHECK_EQ(mousemng_getstat(&x, &y, 0), r.btn);
    }
}

TEST(MouseMng, PointerCount)
{
    sdlfake::clear();
    mousemng_initialize();
    mousemng_hidecursor();
    CHECK_EQ(sdlfake::showcursor.size(), 1u);
    CHECK_EQ(sdlfake::showcursor[0], 0);
    CHECK_EQ(sdlfake::grab[0], SDL_GRAB_ON);
    // The count goes 1, 0, -1, 0, 1, and SDL is called only when it leaves 1 or comes back to it.
    mousemng_hidecursor();
    mousemng_showcursor();
    CHECK_EQ(sdlfake::showcursor.size(), 1u);     // still hidden
    mousemng_showcursor();
    CHECK_EQ(sdlfake::showcursor.size(), 2u);
    CHECK_EQ(sdlfake::showcursor[1], 1);
    CHECK_EQ(sdlfake::grab[1], SDL_GRAB_OFF);
    CHECK_EQ(mousemng.showcount, 1);
}

CHECK_MAIN
