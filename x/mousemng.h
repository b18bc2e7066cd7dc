// Host mouse: pointer capture in the main window and its movement.
#pragma once

#include "common/vq7types.h"

enum {
    MOUSE_RATIO_050 = 0x12,
    MOUSE_RATIO_075 = 0x34,
    MOUSE_RATIO_100 = 0x00,
    MOUSE_RATIO_150 = 0x32,
    MOUSE_RATIO_200 = 0x21,
    MOUSE_RATIO_400 = 0x41,
    MOUSE_RATIO_800 = 0x81
};

// Button bits (bit 7 left, bit 5 right, set while released); stores the
// movement since the last call, clearing it when asked.
UINT8 mousemng_getstat(SINT16 *x, SINT16 *y, int clear);

UINT8 mousemng_initialize(void);
void mousemng_term(void);
// Bits 6-7: 00h clear, 40h toggle, 80h/C0h set state bit (flag & 7).
void mouse_running(UINT8 flag);
UINT8 mouse_flag(void);
// Once per frame before the frame runs.
void mousemng_callback(void);
// 0 left down, 1 left up, 2 right down, 3 right up.
void mouse_btn(UINT8 event);
void mousemng_set_ratio(UINT8 ratio);
