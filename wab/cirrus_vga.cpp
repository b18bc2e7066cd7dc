// GD54xx accelerator: not built, so it never claims a port or a window.
#include "wab/cirrus_vga_extern.h"

#if defined(VQ7_I286)
// The IA-32 program keeps these with its memory bus.
VQ7CLVGA vq7clvga;
void *cirrusvga_opaque;
UINT8 cirrusvga_wab_46e8;
#endif

void pc98_cirrus_vga_reset(const VQ7CFG *cfg)
{
    (void)cfg;
}

void pc98_cirrus_vga_initVRAMWindowAddr(void)
{
}

void pc98_cirrus_vga_setVRAMWindowAddr3(UINT32 addr)
{
    vq7clvga.VRAMWindowAddr3 = addr;
}

void pc98_cirrus_vga_resetresolution(void)
{
}

void pc98_cirrus_vga_bind(void)
{
}

void pc98_cirrus_vga_unbind(void)
{
}

void pc98_cirrus_vga_save(void)
{
}

void pc98_cirrus_vga_load(void)
{
}

BOOL pc98_cirrus_isWABport(UINT port)
{
    (void)port;
    return FALSE;
}
