// The display devices on a bare chipset: reset and bound as the machine does,
// reached through the port dispatcher and the memory bus.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "cpucore.h"
#include "font/font.h"
#include "headless.h"
#include "io/cgrom.h"
#include "io/crtc.h"
#include "io/egc.h"
#include "io/gdc.h"
#include "io/gdc_sub.h"
#include "io/iocore.h"
#include "io/pegc.h"
#include "nevent.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/makegrph.h"
#include "vram/maketext.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "vram/vram.h"
#include "x/scrnmng.h"

// Base of the display tests: derived fixtures call its SetUp first and then change single
// settings. The static helpers reach the devices by port or address, as a guest program would.
class DisplayTest : public ::testing::Test {
protected:
    // These tables do not depend on the settings of a single test, so they are built once per
    // suite.
    static void SetUpTestSuite() {
        pal_initlcdtable();
        maketext_initialize();
        makegrph_initialize();
        gdcsub_initialize();
    }

    // The order matters: the default configuration is in place before the resets that take it, and
    // the port core is created and built before the devices are reset and bound. The palette is
    // rebuilt last, from the state the resets leave.
    void SetUp() override {
        headless_reset();
        vq7cfg = vq7cfg_default;
        std::memset(&pccore, 0, sizeof(pccore));
        std::memset(&pcstat, 0, sizeof(pcstat));
        // Set after the memset above, which would otherwise leave the machine with a clock of
        // zero.
        pccore.baseclock = PCBASECLOCK25;
        pccore.multiple = 1;
        std::memcpy(pccore.dipsw, vq7cfg.dipsw, 3);
        nevent_allreset();
        CPU_BASECLOCK = 0;
        CPU_REMAINCLOCK = 0;
        CPU_CLOCK = 0;
        CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
        std::memset(mem, 0, MEMORY_SIZE);
        std::memset(vramupdate, 0, sizeof(vramupdate));
        std::memset(tramupdate, 0, sizeof(tramupdate));
        std::memset(vq7_vram, 0, sizeof(vq7_vram));
        std::memset(vq7_tram, 0, sizeof(vq7_tram));
        std::memset(renewal_line, 0, sizeof(renewal_line));
        std::memset(&palevent, 0, sizeof(palevent));
        std::memset(&tramflag, 0, sizeof(tramflag));
        pal_makelcdpal();
        pal_makeskiptable();
        dispsync_initialize();
        font_initialize();
        iocore_create();
        iocore_build();
        cgrom_reset(&vq7cfg);
        crtc_reset(&vq7cfg);
        gdc_reset(&vq7cfg);
        egc_reset(&vq7cfg);
        pegc_reset(&vq7cfg);
        cgrom_bind();
        crtc_bind();
        gdc_bind();
        egc_bind();
        vram_initialize();
        pal_change(TRUE);
    }

    // Pairs with iocore_create in SetUp, so each test starts with a fresh port core.
    void TearDown() override { iocore_destroy(); }

    static void out(UINT port, UINT8 v) { iocore_out8(port, v); }
    static UINT8 in(UINT port) { return iocore_inp8(port); }
    // Writes the bytes one after another to the same port, as devices expect that take a command's
    // parameters in sequence.
    static void outs(UINT port, std::initializer_list<UINT8> bytes) {
        for (UINT8 b : bytes) {
            iocore_out8(port, b);
        }
    }

    static void wr8(UINT32 a, UINT8 v) { memp_write8(a, v); }
    static void wr16(UINT32 a, UINT16 v) { memp_write16(a, v); }
    static void wr32(UINT32 a, UINT32 v) { memp_write32(a, v); }
    static UINT8 rd8(UINT32 a) { return memp_read8(a); }
    static UINT16 rd16(UINT32 a) { return memp_read16(a); }
    static UINT32 rd32(UINT32 a) { return memp_read32(a); }

    // Collects the colour 0 to 15 of one dot from the four planes, blue as bit 0, then red, green
    // and E as bit 3. A line has 80 bytes with the leftmost dot in the top bit: x = 10, y = 2
    // reads byte 161 with mask 0x20. x has to lie within 0 to 639.
    static UINT8 grphdot(int page, int x, int y) {
        const UINT32 base = page ? VRAM_PAGE1 : 0;
        const UINT o = (UINT)y * 80 + (UINT)x / 8;
        const UINT8 bit = (UINT8)(0x80 >> (x & 7));
        return (UINT8)(((mem[base + VRAM_B + o] & bit) ? 1 : 0) | ((mem[base + VRAM_R + o] & bit) ? 2 : 0) |
                       ((mem[base + VRAM_G + o] & bit) ? 4 : 0) | ((mem[base + VRAM_E + o] & bit) ? 8 : 0));
    }

    // Number of set dots in plane A8000h of page 0.
    static int bluedots(void) {
        int n = 0;
        // Counts the full 32 KB of the plane, so dots written behind the 32000 bytes of a 640 by
        // 400 picture are found as well.
        for (UINT i = 0; i < 0x8000; i++) {
            n += __builtin_popcount(mem[VRAM_B + i]);
        }
        return n;
    }
};
