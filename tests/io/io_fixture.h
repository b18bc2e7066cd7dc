// A bare chipset: the port dispatcher with only the devices a test binds,
// the scheduler and a processor whose slices the test runs by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "cpucore.h"
#include "headless.h"
#include "nevent.h"
#include "pccore.h"
#include "io/iocore.h"

class IoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        vq7cfg = vq7cfg_default;
        std::memset(&pccore, 0, sizeof(pccore));
        setclock(PCBASECLOCK25, 10);
        std::memcpy(pccore.dipsw, vq7cfg.dipsw, 3);
        nevent_allreset();
        CPU_BASECLOCK = 0;
        CPU_REMAINCLOCK = 0;
        CPU_CLOCK = 0;
        iocore_create();
        iocore_build();
        iocore.busclock = pccore.multiple;
    }

    void TearDown() override { iocore_destroy(); }

    static void setclock(UINT32 base, UINT multiple)
    {
        pccore.baseclock = base;
        pccore.cpumode = (base == PCBASECLOCK20) ? CPUMODE_8MHZ : 0;
        pccore.multiple = multiple;
        pccore.maxmultiple = multiple;
        pccore.realclock = base * multiple;
    }

    // Runs the machine's clock forward as if the processor used every slice.
    static void run(UINT64 clocks)
    {
        const UINT64 end = now() + clocks;
        while ((UINT64)CPU_CLOCK + (UINT64)CPU_BASECLOCK <= end) {
            CPU_REMAINCLOCK = 0;
            nevent_progress();
        }
        // the rest lies inside the current slice
        CPU_REMAINCLOCK = (SINT32)((UINT64)CPU_CLOCK + CPU_BASECLOCK - end);
    }

    static UINT64 now(void)
    {
        return (UINT64)CPU_CLOCK + CPU_BASECLOCK - CPU_REMAINCLOCK;
    }
};
