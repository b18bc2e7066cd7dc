// The GD54xx accelerator as the bus, the port dispatcher and the machine see it.
#pragma once

#include "common/vq7types.h"
#include "mem/memhandler.h"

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

constexpr UINT32 pcidev_cirrus_deviceid = 10;
// The packed engine image of the save-state file.
constexpr UINT32 CIRRUSVGA_STATSAVE_SIZE = 0x500000;
extern UINT8 cirrusvga_statsavebuf[CIRRUSVGA_STATSAVE_SIZE];
// Configuration writes of the engine's PCI device: base addresses move the windows.
void pcidev_cirrus_cfgreg_w(UINT32 dev, UINT8 func, UINT8 offset, UINT8 size, UINT32 value);

void pc98_cirrus_vga_init(void);
void pc98_cirrus_vga_shutdown(void);
void pc98_cirrus_vga_reset(const VQ7CFG *cfg);
void pc98_cirrus_vga_initVRAMWindowAddr(void);
void pc98_cirrus_vga_setVRAMWindowAddr3(UINT32 addr);
void pc98_cirrus_vga_resetresolution(void);
void pc98_cirrus_vga_bind(void);
void pc98_cirrus_vga_unbind(void);
void pc98_cirrus_vga_save(void);
void pc98_cirrus_vga_load(void);
BOOL pc98_cirrus_isWABport(UINT port);
void pc98_cirrus_setWABreg(void);
void cirrusvga_setAutoWABID(void);
void cirrusvga_setAutoPCI(void);
bool cirrusvga_autopci_port(UINT port);

void cirrusvga_ioport_write_wrap16(UINT port, UINT16 dat);
UINT16 cirrusvga_ioport_read_wrap16(UINT port);
void cirrusvga_ioport_write_wrap32(UINT port, UINT32 dat);
UINT32 cirrusvga_ioport_read_wrap32(UINT port);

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
