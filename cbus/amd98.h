// AMD-98: three SSG chips, four drum sounds triggered through the third
// chip's register 15, two joystick ports and interval-timer channel 4.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"
#include "sound/psggen.h"
#include "statsave.h"

struct amd98_t {
    struct {
        UINT8 psg1reg;
        UINT8 psg2reg;
        UINT8 psg3reg;
        UINT8 rhythm;
    } s;
    _PSGGEN psg[3];
};

extern amd98_t g_amd98;

// Size of the board's image in the sound-board state section.
constexpr UINT AMD98_SAVESIZE = 52;

void amd98_initialize(UINT rate);
void amd98_deinitialize(void);
void amd98_reset(void);
void amd98_bind(void);
void amd98_unbind(void);
int amd98_sfsave(STFLAGH sfh);
int amd98_sfload(STFLAGH sfh);
UINT8 amd98_getjoy(int num);
void amd98int(NEVENTITEM item);
