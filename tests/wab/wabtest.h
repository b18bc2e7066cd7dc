// A machine with the accelerator fitted, for the accelerator's tests.
#pragma once

#include "headless.h"
#include "io/iocore.h"
#include "pccore.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

// Power-on reset of a machine with the model fitted.
inline void wab_boot(UINT16 type, bool pci = false, UINT8 melofs = 0, UINT8 answ = 0)
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    vq7cfg.usegd5430 = 1;
    vq7cfg.gd5430type = type;
    vq7cfg.usepci = pci ? 1 : 0;
    vq7cfg.gd5430melofs = melofs;
    vq7cfg.wabasw = answ;
    pccore_reset();
}

// Registers written straight into the engine, as a guest would set them.
inline void wab_gr(UINT index, UINT8 v)
{
    vga_ioport_write(&cirrusvga, 0x3ce, (UINT8)index);
    vga_ioport_write(&cirrusvga, 0x3cf, v);
}

inline void wab_sr(UINT index, UINT8 v)
{
    vga_ioport_write(&cirrusvga, 0x3c4, (UINT8)index);
    vga_ioport_write(&cirrusvga, 0x3c5, v);
}
