// S-MPU98 MIDI interface.
#pragma once

#include "common/vq7types.h"
#include "x/commng.h"

struct VQ7CFG;

typedef void (*SMPU98OUT16)(UINT port, UINT16 dat);
typedef UINT16 (*SMPU98INP16)(UINT port);

struct _SMPU98 {
    UINT8 enable;
    UINT16 port;
};

extern _SMPU98 smpu98;
extern COMMNG cm_smpu98[2];
// 16-bit handlers by port - base; a null entry has none
extern SMPU98OUT16 smpu98_io16outfunc[16];
extern SMPU98INP16 smpu98_io16inpfunc[16];

void smpu98_construct(void);
void smpu98_destruct(void);
void smpu98_reset(const VQ7CFG *cfg);
void smpu98_bind(void);
void smpu98_callback(void);
void smpu98_changeclock(void);
void smpu98_midipanic(void);
