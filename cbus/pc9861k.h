// PC-9861K RS-232C board: two 8251A-style channels on port objects.
#pragma once

#include <cstddef>

#include "common/vq7types.h"
#include "nevent.h"
#include "x/commng.h"

struct VQ7CFG;

// Saved raw as a state section: layout is file format.
struct _PC9861CH {
    UINT8 result;
    UINT8 data;
    UINT8 signal;
    UINT8 send;
    UINT32 pos;
    UINT32 dummyinst;
    UINT32 speed;
    SINT32 clk;
    UINT8 dip;
    UINT8 vect;
    UINT8 irq;
    UINT8 reserved;
};
static_assert(sizeof(_PC9861CH) == 24);

struct _PC9861K {
    _PC9861CH ch1;
    _PC9861CH ch2;
    UINT8 en;
    UINT8 reserved[3];
};
static_assert(sizeof(_PC9861K) == 52);

extern _PC9861K pc9861k;
extern COMMNG cm_pc9861ch1;
extern COMMNG cm_pc9861ch2;

void pc9861k_initialize(void);
void pc9861k_deinitialize(void);
void pc9861k_reset(const VQ7CFG *cfg);
void pc9861k_bind(void);
void pc9861k_midipanic(void);
// Whether a record from a state file holds usable lines, speeds and intervals.
bool pc9861k_validstate(const _PC9861K &rec);

void pc9861ch1cb(NEVENTITEM item);
void pc9861ch2cb(NEVENTITEM item);
