// The GD54xx accelerator as the bus, the port dispatcher and the machine see it.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

// Binding record: the accelerator sets it while it exists.
struct VQ7CLVGA {
    UINT8 enabled;
    UINT32 VRAMWindowAddr;
    UINT32 VRAMWindowAddr2;
    UINT32 VRAMWindowAddr3;
    UINT32 pciLFB_Addr;
    UINT32 pciLFB_Mask;
    UINT32 pciMMIO_Addr;
    UINT32 pciMMIO_Mask;
    UINT8 mmioenable;
    UINT32 gd54xxtype;
    UINT32 defgd54xxtype;
    UINT8 modex;
};
extern VQ7CLVGA vq7clvga;
extern void *cirrusvga_opaque;
extern UINT8 cirrusvga_wab_46e8;

void pc98_cirrus_vga_reset(const VQ7CFG *cfg);
void pc98_cirrus_vga_initVRAMWindowAddr(void);
void pc98_cirrus_vga_setVRAMWindowAddr3(UINT32 addr);
void pc98_cirrus_vga_resetresolution(void);
void pc98_cirrus_vga_bind(void);
void pc98_cirrus_vga_unbind(void);
void pc98_cirrus_vga_save(void);
void pc98_cirrus_vga_load(void);
BOOL pc98_cirrus_isWABport(UINT port);

void cirrusvga_ioport_write_wrap16(UINT port, UINT16 dat);
UINT16 cirrusvga_ioport_read_wrap16(UINT port);
void cirrusvga_ioport_write_wrap32(UINT port, UINT32 dat);
UINT32 cirrusvga_ioport_read_wrap32(UINT port);
