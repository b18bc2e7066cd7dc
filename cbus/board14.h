// PC-9801-14 music generator board: key codes of an eight-channel tone
// generator through an 8255-style port block, and interval-timer channel 3.
#pragma once

#include <cstddef>

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

// Saved in the sound-board state section: layout is file format.
struct musicgen_t {
    UINT8 porta;
    UINT8 portb;
    UINT8 portc;
    UINT8 mask;
    UINT8 key[8];
    SINT32 sync;
    SINT32 ch;
};
typedef musicgen_t MUSICGEN;
static_assert(sizeof(MUSICGEN) == 20);
static_assert(offsetof(MUSICGEN, sync) == 12);

extern MUSICGEN g_musicgen;

void board14_reset(const VQ7CFG *pConfig, BOOL enable);
void board14_bind(void);
void board14_unbind(void);
// After a state load: brings an out-of-range channel back and re-applies the
// keys and the mask to the tone generator.
void board14_allkeymake(void);
UINT16 board14_pitcount(void);
void musicgenint(NEVENTITEM item);
