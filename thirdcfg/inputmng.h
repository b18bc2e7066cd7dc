// Up to 32 bindings of SDL keys to input bits.
#pragma once

#include "common/vq7types.h"

struct INPMNGKEY {
    SINT16 key;
    UINT32 bits;
};

struct INPMNG {
    UINT32 count;
    INPMNGKEY kb[32];
};

extern INPMNG inpmng;

void inputmng_init(void);
void inputmng_keybind(SINT16 key, UINT32 bits);
UINT32 inputmng_getkey(SINT16 key);
