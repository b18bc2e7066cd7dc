// Physical memory bus of the IA-32 program: the memory array, the page-handler
// tables and the physical, linear and real-mode access paths.
#pragma once

#include "common/vq7types.h"

#include "mem/memhandler.h"

constexpr UINT32 MEMORY_SIZE = 0x200000;
extern UINT8 mem[MEMORY_SIZE];

// Handler family declarations: memXXX_rd8 ... memXXX_wr32.
#define MEMFN_DECLARE(name)                                   \
    UINT8 name##_rd8(UINT32 address);                         \
    void name##_wr8(UINT32 address, UINT8 value);             \
    UINT16 name##_rd16(UINT32 address);                       \
    void name##_wr16(UINT32 address, UINT16 value);           \
    UINT32 name##_rd32(UINT32 address);                       \
    void name##_wr32(UINT32 address, UINT32 value)

MEMFN_DECLARE(memmain);
MEMFN_DECLARE(memnc);
MEMFN_DECLARE(memsys);

// 32 KB pages 000000h-10FFFFh.
constexpr int MEMFN0_PAGES = 34;
struct MEMFN0 {
    MEM8READ rd8[MEMFN0_PAGES];
    MEM8WRITE wr8[MEMFN0_PAGES];
    MEM16READ rd16[MEMFN0_PAGES];
    MEM16WRITE wr16[MEMFN0_PAGES];
    MEM32READ rd32[MEMFN0_PAGES];
    MEM32WRITE wr32[MEMFN0_PAGES];
};

// 128 KB slices of F00000h-FFFFFFh.
struct MEMFNF {
    MEM8READ rd8[8];
    MEM8WRITE wr8[8];
    MEM16READ rd16[8];
    MEM16WRITE wr16[8];
    MEM32READ rd32[8];
    MEM32WRITE wr32[8];
};

// ROM-area handlers for one machine type.
struct MMAPTBL {
    MEM8READ brd8;
    MEM8READ ird8;
    MEM8WRITE bwr8;
    MEM16READ brd16;
    MEM16READ ird16;
    MEM16WRITE bwr16;
    MEM32READ brd32;
    MEM32READ ird32;
    MEM32WRITE bwr32;
};

// Graphics-VRAM handlers for one VRAM access mode.
struct VACCTBL {
    MEM8READ rd8;
    MEM8WRITE wr8;
    MEM16READ rd16;
    MEM16WRITE wr16;
    MEM32READ rd32;
    MEM32WRITE wr32;
};

extern MEMFN0 memfn0;
extern MEMFNF memfnf;

void memm_arch(UINT type);
void memm_vram(UINT func);

// Window-accelerator binding and its window and MMIO functions.
#include "wab/cirrus_vga_extern.h"


// Physical access.
UINT8 memp_read8(UINT32 address);
UINT16 memp_read16(UINT32 address);
UINT32 memp_read32(UINT32 address);
void memp_write8(UINT32 address, UINT8 value);
void memp_write16(UINT32 address, UINT16 value);
void memp_write32(UINT32 address, UINT32 value);

UINT8 memp_read8_codefetch(UINT32 address);
UINT16 memp_read16_codefetch(UINT32 address);
UINT32 memp_read32_codefetch(UINT32 address);

UINT8 memp_read8_paging(UINT32 address);
UINT16 memp_read16_paging(UINT32 address);
UINT32 memp_read32_paging(UINT32 address);
void memp_write8_paging(UINT32 address, UINT8 value);
void memp_write16_paging(UINT32 address, UINT16 value);
void memp_write32_paging(UINT32 address, UINT32 value);

void memp_reads(UINT32 address, void *dat, UINT leng);
void memp_writes(UINT32 address, const void *dat, UINT leng);
void meml_reads(UINT32 address, void *dat, UINT leng);
void meml_writes(UINT32 address, const void *dat, UINT leng);

// Linear to physical without faults (not present gives 1000000h).
UINT32 physicaladdr(UINT32 addr, BOOL wr);

// Real-mode-style access by segment value and 16-bit offset.
UINT8 memr_read8(UINT seg, UINT off);
UINT16 memr_read16(UINT seg, UINT off);
void memr_write8(UINT seg, UINT off, UINT8 value);
void memr_write16(UINT seg, UINT off, UINT16 value);
void memr_reads(UINT seg, UINT off, void *dat, UINT leng);
void memr_writes(UINT seg, UINT off, const void *dat, UINT leng);
