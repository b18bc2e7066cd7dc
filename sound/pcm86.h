// 86-PCM: the PC-9801-86's 32 KB PCM FIFO, its playback and its threshold
// interrupt. The ports A460h-A46Eh live in cbus/pcm86io.
#pragma once

#include <cstddef>

#include "common/vq7types.h"
#include "nevent.h"

typedef struct {
    UINT rate;   // output rate
    UINT vol;    // PCM volume 0..128 after the master volume
} PCM86CFG;

extern PCM86CFG pcm86cfg;

enum {
    PCM86_LOGICALBUF = 0x8000,    // the FIFO as the program sees it
    PCM86_BUFSIZE = 0x10000,      // the ring
    PCM86_BUFMSK = PCM86_BUFSIZE - 1
};

// Saved as a raw image in state files: field order and widths are file format.
typedef struct {
    SINT32 divremain;
    SINT32 div;
    SINT32 div2;
    SINT32 smp;
    SINT32 lastsmp;
    SINT32 smp_l;
    SINT32 lastsmp_l;
    SINT32 smp_r;
    SINT32 lastsmp_r;
    UINT32 readpos;
    UINT32 wrtpos;
    SINT32 realbuf;
    SINT32 virbuf;
    SINT32 rescue;
    SINT32 fifosize;
    SINT32 volume;
    SINT32 vol5;
    UINT32 lastclock_obsolate;
    UINT32 stepclock_obsolate;
    UINT stepmask;
    UINT8 fifo;
    UINT8 soundflags;
    UINT8 dactrl;
    UINT8 _write;
    UINT8 stepbit;
    UINT8 irq;
    UINT8 reqirq;
    UINT8 irqflag;
    UINT8 buffer[PCM86_BUFSIZE];
    UINT rateval;
    UINT32 padding;
    UINT64 lastclock;
    UINT64 stepclock;
} _PCM86, *PCM86;
static_assert(sizeof(_PCM86) == 65648);
static_assert(offsetof(_PCM86, buffer) == 88);
static_assert(offsetof(_PCM86, lastclock) == 65632);

extern _PCM86 g_pcm86;

// source rate x 8 by rate index (the low 3 bits of fifo)
inline constexpr UINT pcm86rate8[8] = {352800, 264600, 176400, 132300, 88200, 66150, 44010, 33075};

void pcm86gen_initialize(UINT rate);
void pcm86gen_setvol(UINT vol);
void pcm86gen_update();

void pcm86_reset();
void pcm86_setpcmrate(UINT8 val);
void pcm86_changeclock(UINT oldmultiple);
void pcm86_setnextintr();
void pcm86_cb(NEVENTITEM item);

BOOL pcm86gen_intrq();
void pcm86gen_checkbuf(PCM86 pcm86, UINT count);
void pcm86gen_getpcm(void* hdl, SINT32* pcm, UINT count);
