// The few SDL 1.2 event types and calls the input layer uses, declared here
// because the target's SDL development files are not installed. Layouts and
// values are those of the SDL 1.2 interface.
#pragma once

#include <cstdint>

extern "C" {

typedef uint8_t Uint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;

typedef int SDLKey;     // an enumeration in SDL: key symbols 0-322
typedef int SDLMod;

enum {
    SDL_KEYDOWN = 2,
    SDL_KEYUP = 3,
    SDL_MOUSEMOTION = 4,
    SDL_MOUSEBUTTONDOWN = 5,
    SDL_MOUSEBUTTONUP = 6,
    SDL_QUIT = 12
};

enum {
    SDL_BUTTON_LEFT = 1,
    SDL_BUTTON_MIDDLE = 2,
    SDL_BUTTON_RIGHT = 3
};

enum {
    SDL_PRESSED = 1,
    SDL_RELEASED = 0
};

enum {
    SDLK_F11 = 292,
    SDLK_F12 = 293,
    SDLK_LAST = 323
};

typedef enum {
    SDL_GRAB_QUERY = -1,
    SDL_GRAB_OFF = 0,
    SDL_GRAB_ON = 1
} SDL_GrabMode;

typedef struct SDL_keysym {
    Uint8 scancode;
    SDLKey sym;
    SDLMod mod;
    Uint16 unicode;
} SDL_keysym;

typedef struct SDL_KeyboardEvent {
    Uint8 type;
    Uint8 which;
    Uint8 state;
    SDL_keysym keysym;
} SDL_KeyboardEvent;

typedef struct SDL_MouseMotionEvent {
    Uint8 type;
    Uint8 which;
    Uint8 state;
    Uint16 x, y;
    Sint16 xrel;
    Sint16 yrel;
} SDL_MouseMotionEvent;

typedef struct SDL_MouseButtonEvent {
    Uint8 type;
    Uint8 which;
    Uint8 button;
    Uint8 state;
    Uint16 x, y;
} SDL_MouseButtonEvent;

// The largest event of the union; SDL_PollEvent fills a whole SDL_Event.
typedef struct SDL_UserEvent {
    Uint8 type;
    int code;
    void *data1;
    void *data2;
} SDL_UserEvent;

typedef union SDL_Event {
    Uint8 type;
    SDL_KeyboardEvent key;
    SDL_MouseMotionEvent motion;
    SDL_MouseButtonEvent button;
    SDL_UserEvent user;
} SDL_Event;

int SDL_PollEvent(SDL_Event *event);
Uint32 SDL_GetTicks(void);
int SDL_EnableKeyRepeat(int delay, int interval);
int SDL_ShowCursor(int toggle);
SDL_GrabMode SDL_WM_GrabInput(SDL_GrabMode mode);
}
