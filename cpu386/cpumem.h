// Physical memory bus of the IA-32 program: the memory array, the page-handler
// tables and the physical, linear and real-mode access paths.
#pragma once

#include "common/vq7types.h"

typedef UINT8 (*MEM8READ)(UINT32 address);
typedef void (*MEM8WRITE)(UINT32 address, UINT8 value);
typedef UINT16 (*MEM16READ)(UINT32 address);
typedef void (*MEM16WRITE)(UINT32 address, UINT16 value);
typedef UINT32 (*MEM32READ)(UINT32 address);
typedef void (*MEM32WRITE)(UINT32 address, UINT32 value);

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

// Window-accelerator binding (vq7clvga, cirrusvga_opaque, cirrusvga_wab_46e8).
#include "wab/cirrus_vga_extern.h"

// The accelerator's window functions, one per width; installed by the accelerator
// together with cirrusvga_opaque, and only called while the windows are open.
struct CIRRUSWINDOWFN {
    MEM8READ linear_readb;
    MEM16READ linear_readw;
    MEM32READ linear_readl;
    MEM8WRITE linear_writeb;
    MEM16WRITE linear_writew;
    MEM32WRITE linear_writel;
    MEM8READ linear_bitblt_readb;
    MEM16READ linear_bitblt_readw;
    MEM32READ linear_bitblt_readl;
    MEM8WRITE linear_bitblt_writeb;
    MEM16WRITE linear_bitblt_writew;
    MEM32WRITE linear_bitblt_writel;
    MEM8READ linear_memwnd_readb;
    MEM16READ linear_memwnd_readw;
    MEM32READ linear_memwnd_readl;
    MEM8WRITE linear_memwnd_writeb;
    MEM16WRITE linear_memwnd_writew;
    MEM32WRITE linear_memwnd_writel;
    MEM8READ linear_memwnd3_readb;
    MEM16READ linear_memwnd3_readw;
    MEM32READ linear_memwnd3_readl;
    MEM8WRITE linear_memwnd3_writeb;
    MEM16WRITE linear_memwnd3_writew;
    MEM32WRITE linear_memwnd3_writel;
    MEM8WRITE vga_mem_writeb;
    MEM16WRITE vga_mem_writew;
    MEM32WRITE vga_mem_writel;
};
extern CIRRUSWINDOWFN cirrus_windowfn;

struct CIRRUSMMIOREAD {
    MEM8READ b;
    MEM16READ w;
    MEM32READ l;
};
struct CIRRUSMMIOWRITE {
    MEM8WRITE b;
    MEM16WRITE w;
    MEM32WRITE l;
};
extern CIRRUSMMIOREAD cirrus_mmio_read;
extern CIRRUSMMIOWRITE cirrus_mmio_write;
extern CIRRUSMMIOWRITE g_cirrus_linear_write;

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
