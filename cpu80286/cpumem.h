// Physical memory of the 80286 program: the 2 MB array, the 32 KB page
// handler tables of the first megabyte (+64 KB) and the access entry points.
#pragma once

#include "common/vq7types.h"

#include "mem/memhandler.h"

constexpr UINT32 MEMORY_SIZE = 0x200000;
extern UINT8 mem[MEMORY_SIZE];

// Pages 0-33 (000000h-10FFFFh), 32 KB each.
struct MEMFN0 {
    MEM8READ rd8[34];
    MEM8WRITE wr8[34];
    MEM16READ rd16[34];
    MEM16WRITE wr16[34];
};

// F00000h-FFFFFFh in 128 KB units.
struct MEMFNF {
    MEM8READ rd8[8];
    MEM8WRITE wr8[8];
    MEM16READ rd16[8];
    MEM16WRITE wr16[8];
};

// Graphics-VRAM handlers of one VRAM access mode.
struct VACCTBL {
    MEM8READ rd8;
    MEM8WRITE wr8;
    MEM16READ rd16;
    MEM16WRITE wr16;
};

// ROM-area handlers: b = E8000h-F7FFFh, i = reads of F8000h-FFFFFh,
// bwr = writes of E8000h-FFFFFh.
struct MMAPTBL {
    MEM8READ brd8;
    MEM8READ ird8;
    MEM8WRITE bwr8;
    MEM16READ brd16;
    MEM16READ ird16;
    MEM16WRITE bwr16;
};

extern MEMFN0 memfn0;

// Window-accelerator binding and its window and MMIO functions.
#include "wab/cirrus_vga_extern.h"

void memm_vram(UINT mode);
void memm_arch(UINT type);

UINT8 memp_read8(UINT32 address);
UINT16 memp_read16(UINT32 address);
UINT32 memp_read32(UINT32 address);
void memp_write8(UINT32 address, UINT8 value);
void memp_write16(UINT32 address, UINT16 value);
void memp_write32(UINT32 address, UINT32 value);
void memp_reads(UINT32 address, void *dat, UINT leng);
void memp_writes(UINT32 address, const void *dat, UINT leng);

UINT8 memr_read8(UINT seg, UINT off);
UINT16 memr_read16(UINT seg, UINT off);
void memr_write8(UINT seg, UINT off, UINT8 value);
void memr_write16(UINT seg, UINT off, UINT16 value);
void memr_reads(UINT seg, UINT off, void *dat, UINT leng);
void memr_writes(UINT seg, UINT off, const void *dat, UINT leng);

// Handlers of this bus (also reached through the mirror of the top megabyte).
UINT8 memmain_rd8(UINT32 address);
UINT16 memmain_rd16(UINT32 address);
void memmain_wr8(UINT32 address, UINT8 value);
void memmain_wr16(UINT32 address, UINT16 value);
UINT8 membms_rd8(UINT32 address);
UINT16 membms_rd16(UINT32 address);
void membms_wr8(UINT32 address, UINT8 value);
void membms_wr16(UINT32 address, UINT16 value);
UINT8 memnc_rd8(UINT32 address);
UINT16 memnc_rd16(UINT32 address);
void memnc_wr8(UINT32 address, UINT8 value);
void memnc_wr16(UINT32 address, UINT16 value);
UINT8 memsys_rd8(UINT32 address);
UINT16 memsys_rd16(UINT32 address);
void memsys_wr8(UINT32 address, UINT8 value);
void memsys_wr16(UINT32 address, UINT16 value);
