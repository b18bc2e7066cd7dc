/*
 * Holds the shared VRAM state; initialisation clears vramop, then calls memm_vram with 0.
 */
#include "vram/vram.h"

#include <cstring>

#include "cpucore.h"

_VRAMOP vramop;
UINT8 vramupdate[0x8000];
UINT8 tramupdate[0x1000];
#if defined(VQ7_IA32)
UINT8 vramex[0x80000];
#endif

void vram_initialize(void) {
    std::memset(&vramop, 0, sizeof(vramop));
    memm_vram(0);
}
