// State of the native 80286 core: a 136-byte register block followed at once
// by the machine's 2 MB of memory.
#pragma once

#include <array>
#include <cstddef>

#include "common/vq7types.h"
#include "thirdcfg/i286a_const.h"

// Layout of the memory array.
constexpr UINT32 I286A_MEMSIZE = 0x200000;
constexpr UINT32 USE_HIMEM = 0x110000;
constexpr UINT32 VRAM_STEP = 0x100000;
constexpr UINT32 FONT_ADRS = 0x110000;
constexpr UINT32 ITF_ADRS = 0x1f8000;

struct I286AREGS {
    union {
        UINT16 w[8];    // AX CX DX BX SP BP SI DI
        UINT8 b[16];    // AL AH CL CH DL DH BL BH
    } r;
    UINT16 es, cs, ss, ds;
    UINT16 flag;
    UINT16 ip;
    UINT32 es_base, cs_base, ss_base, ds_base;
    UINT32 ss_fix, ds_fix;
    UINT32 adrsmask;
    UINT16 prefix;
    UINT8 gdtr[6];
    UINT16 msw;
    UINT8 idtr[6];
    UINT16 ldtr;
    UINT8 ldtrc[6];
    UINT16 tr;
    UINT8 trc[6];
    UINT8 resv88;
    UINT8 itfbank;
    UINT16 ram_d0;  // one bit per 4 KB of D0000h-DFFFFh that is RAM
    SINT32 remainclock;
    UINT32 baseclock;
    UINT32 resv100;
    UINT8 *ext;
    UINT32 extmemsize;
    UINT8 *ems[4];
    UINT32 input;
    UINT8 tramwait;
    UINT8 vramwait;
    UINT8 grcgwait;
    UINT8 resv135;
};

struct I286ACORE {
    I286AREGS s;
    UINT8 m[I286A_MEMSIZE];
};

extern I286ACORE i286acore;
// SF, ZF, PF of a byte result and CF of a 9-bit one.
extern const std::array<UINT8, 512> iflags;

void i286a_initialize(void);
void i286a_deinitialize(void);
void i286a_reset(void);
void i286a_shut(void);
void i286a_setextsize(UINT32 size);
void i286a_setemm(UINT frame, UINT32 addr);
