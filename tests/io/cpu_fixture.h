// The chipset fixture with a reset processor in real mode whose interrupt
// vectors point at CS = 1000h + vector, so a delivered vector can be read back.
#pragma once

#include "io_fixture.h"

class CpuFixture : public IoFixture {
protected:
    static void SetUpTestSuite() { CPU_INITIALIZE(); }

    void SetUp() override
    {
        IoFixture::SetUp();
        CPU_RESET();
        std::memset(mem, 0, 0x1000);
        for (UINT v = 0; v < 256; v++) {
            mem[v * 4 + 0] = 0;
            mem[v * 4 + 1] = 0;
            mem[v * 4 + 2] = (UINT8)(0x1000 + v);
            mem[v * 4 + 3] = (UINT8)((0x1000 + v) >> 8);
        }
        CPU_SS = 0;
        CPU_SS_BASE = 0;
        CPU_SP = 0x0800;
        CPU_CS = 0x0000;
        CPU_CS_BASE = 0;
        enable_interrupts();
    }

    static void enable_interrupts(void) { CPU_FLAG |= 0x0200; }

    // The vector the last delivery went to, or -1 when none was delivered.
    static int delivered(void)
    {
        const int v = (CPU_CS >= 0x1000) ? CPU_CS - 0x1000 : -1;
        CPU_CS = 0;
        CPU_CS_BASE = 0;
        CPU_SP = 0x0800;
        enable_interrupts();
        return v;
    }
};
