// A machine with the accelerator fitted, for the accelerator's tests.
#pragma once

#include <gtest/gtest.h>

#include "headless.h"
#include "io/iocore.h"
#include "pccore.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

// The machine and the accelerator's engine and picture, once per program
// (register it in one file of the test program).
class WabMachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        headless_reset();
        vq7cfg = vq7cfg_default;
        pccore_init();
        vq7wab_init();
        pc98_cirrus_vga_init();
    }
    void TearDown() override
    {
        pccore_term();
        pc98_cirrus_vga_shutdown();
        vq7wab_shutdown();
    }
};

// Power-on reset of a machine with the model fitted.
inline void wab_boot(UINT16 type, bool pci = false, UINT8 melofs = 0, UINT8 answ = 0)
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    vq7cfg.usegd5430 = 1;
    vq7cfg.gd5430type = type;
#if !defined(VQ7_I286)
    vq7cfg.usepci = pci ? 1 : 0;
#else
    (void)pci;  // the 80286 program has no PCI bus
#endif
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
