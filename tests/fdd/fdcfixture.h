// The floppy controller on its ports, with the DMA controller, interrupt
// controller and event scheduler it works with, and images written by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpucore.h"
#include "diskimage/fddfile.h"
#include "io/dmac.h"
#include "io/fdc.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "nevent.h"
#include "pccore.h"
#include "tests/common/testtmp.h"
#include "tests/diskimage/imgbuild.h"

class FdcTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.dir().empty());
        memset(&vq7cfg, 0, sizeof(vq7cfg));
        vq7cfg.fddequip = 0x03;
        pccore.multiple = 20;
        pccore.baseclock = PCBASECLOCK25;
        pccore.realclock = PCBASECLOCK25 * 20;
        CPU_BASECLOCK = 0;
        CPU_REMAINCLOCK = 0;
        nevent_allreset();
        iocore_create();
        iocore_build();
        pic_reset(&vq7cfg);
        dmac_reset(&vq7cfg);
        fddfile_initialize();
        fdc_reset(&vq7cfg);
        fdc_bind();
        fdd320_reset(&vq7cfg);
        fdd320_bind();
    }
    void TearDown() override {
        for (UINT d = 0; d < 4; d++) {
            fdd_eject(d);
        }
    }

    BOOL mount(UINT drv, const char *name, const imgbuild::Bytes &b, int ro = 0) {
        std::string p = tmp.write(name, std::string(b.begin(), b.end()));
        return fdd_set(drv, p.c_str(), FTYPE_NONE, ro);
    }
    imgbuild::Bytes contents(const char *name) {
        std::string s = tmp.read(name);
        return imgbuild::Bytes(s.begin(), s.end());
    }

    UINT8 status() { return iocore_inp8(0x90); }
    // Command and parameter bytes, each when the controller asks for it.
    void command(std::initializer_list<UINT8> bytes) {
        for (UINT8 b : bytes) {
            ASSERT_EQ(status() & 0xc0, 0x80) << "byte " << int(b);
            iocore_out8(0x92, b);
        }
    }
    // Result bytes while the controller offers them.
    std::vector<UINT8> result() {
        std::vector<UINT8> r;
        while ((status() & 0xd0) == 0xd0 && fdc.event == FDCEVENT_BUFSEND && r.size() < 16) {
            r.push_back(iocore_inp8(0x92));
        }
        return r;
    }

    // SEEK, its delayed status and SENSE INTERRUPT STATUS.
    void seekto(UINT8 drive, UINT8 cyl) {
        command({0x0f, drive, cyl});
        fdc_intdelay();
        for (int i = 0; i < 5; i++) fdc_intdelay();
        command({0x08});
        result();
    }

    // DMA channel 2 moves count bytes between memory at addr and the controller.
    void dma(UINT32 addr, UINT count, UINT8 mode) {
        _DMACH &ch = dmac.dmach[2];
        ch.adrs.d = addr;
        ch.leng.w = static_cast<UINT16>(count - 1);
        ch.mode = mode;
        dmac.mask &= ~0x04;
        dmac_check();
    }
    void pump() {
        for (int i = 0; i < 0x20000 && (dmac.working & 0x04); i++) {
            dmax86();
        }
    }
    imgbuild::Bytes memory(UINT32 addr, size_t len) {
        imgbuild::Bytes b(len);
        for (size_t i = 0; i < len; i++) b[i] = memp_read8(addr + UINT32(i));
        return b;
    }

    // Runs the event scheduler forward by that many processor clocks.
    void advance(SINT32 clocks) {
        while (clocks > 0) {
            if (CPU_REMAINCLOCK > clocks) {
                CPU_REMAINCLOCK -= clocks;
                return;
            }
            clocks -= CPU_REMAINCLOCK > 0 ? CPU_REMAINCLOCK : 0;
            CPU_REMAINCLOCK = 0;
            nevent_progress();
        }
    }
    void frames(UINT n) {
        for (UINT i = 0; i < n; i++) fdc_intdelay();
    }
    bool irq11() { return (pic.pi[1].irr & 0x08) != 0; }
    bool irq10() { return (pic.pi[1].irr & 0x04) != 0; }

    TestTmpDir tmp;
};
