// Shared VRAM access state: the access mode, waits, 256-colour registers,
// and the dirty maps of the graphic planes and the text VRAM.
#pragma once

#include "common/vq7types.h"

// Bit numbers of vramop.operate.
enum {
    VOPBIT_ACCESS = 0,
    VOPBIT_EGC = 1,
    VOPBIT_GRCG = 2,
    VOPBIT_ANALOG = 4,
    VOPBIT_VGA = 5
};

struct _VRAMOP {
    UINT32 operate;
    UINT32 tramwait;
    UINT32 vramwait;
    UINT32 grcgwait;
    UINT8 mio1[4];
    UINT8 mio2[0x100];
};
static_assert(sizeof(_VRAMOP) == 0x114);

// Plane offsets in mem of page 0; page 1 adds VRAM_PAGE1.
constexpr UINT32 VRAM_B = 0xa8000;
constexpr UINT32 VRAM_R = 0xb0000;
constexpr UINT32 VRAM_G = 0xb8000;
constexpr UINT32 VRAM_E = 0xe0000;
constexpr UINT32 VRAM_PAGE1 = 0x100000;

extern _VRAMOP vramop;
extern UINT8 vramupdate[0x8000];
extern UINT8 tramupdate[0x1000];
#if defined(VQ7_IA32)
extern UINT8 vramex[0x80000];
#endif

void vram_initialize(void);
