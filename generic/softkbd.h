// Software keyboard model: the built-in keyboard picture, the hit test that
// turns a mouse press into a key of the emulated keyboard, and the lamps.
#pragma once

#include "common/vq7types.h"
#include "generic/cmndraw.h"

struct SOFTKBD {
    UINT8 key;          // the key held by the mouse, FFh none
    UINT8 led;          // bit 2 caps lock, bit 3 kana lock
    UINT8 flag;         // bit 0 lamps changed, bit 1 picture to draw
    UINT8 *ptr;         // the unpacked picture, null when it is missing
    CMNBMP bmp;
    CMNPAL pal[16];
};

extern SOFTKBD softkbd;
extern const UINT8 softkbd_bmp[];

void softkbd_initialize(void);
void softkbd_deinitialize(void);
UINT softkbd_getsize(int *width, int *height);
UINT8 softkbd_process(void);
BOOL softkbd_paint(CMNVRAM *vram, CMNPALCNV cnv, BOOL redraw);
// (x, y) in picture pixels.
BOOL softkbd_down(int x, int y);
void softkbd_up(void);
// The lock state of the keyboard changed.
void softkbd_led(UINT8 led);
