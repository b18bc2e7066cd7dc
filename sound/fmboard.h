// Sound-board dispatcher: owns the chip records that the boards share and
// resets and binds the configured board combination.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"
#include "sound/soundid.h"
#include "sound/pcm86.h"
#include "sound/cs4231.h"
#include "sound/ymf/ymf262.h"
#include "x/ext/opl3.h"
#include "x/ext/opna.h"

enum { FMBOARD_OPNA_MAX = 5, FMBOARD_OPL3_MAX = 8 };

extern SOUNDID g_nSoundID;
extern OPNA g_opna[FMBOARD_OPNA_MAX];
extern OPL3 g_opl3[FMBOARD_OPL3_MAX];
// YMF262 cores of the boards: 0 the PC-9801-118's, 1 the Sound Blaster 16's.
extern ymf::Instance* g_ymf_opl3[FMBOARD_OPL3_MAX];

typedef void (*FMBOARDEXTFN)(UINT enable);

void fmboard_construct();
void fmboard_destruct();
void fmboard_reset(const VQ7CFG* pConfig, SOUNDID nSoundID);
void fmboard_bind();
void fmboard_unbind();
void fmboard_updatevolume();
// FM, SSG and rhythm volumes scaled by a board mixer's level (0-15), as the Wave Star sets them.
void fmboard_scaleopnvolume(UINT level);
UINT8 fmboard_getjoy(POPNA opna);
void fmboard_extreg(FMBOARDEXTFN ext);
void fmboard_extenable(UINT enable);
