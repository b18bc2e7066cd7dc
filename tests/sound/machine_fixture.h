// A bare machine for the sound tests: scheduler, port dispatcher, interrupt
// controller and a sound stream at 44100 Hz whose clock the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "nevent.h"
#include "pccore.h"
#include "sound/adpcm.h"
#include "sound/beep.h"
#include "sound/opngen.h"
#include "sound/pcm86.h"
#include "sound/psggen.h"
#include "sound/rhythm.h"
#include "sound/sound.h"

// A stream source registered last: sees every frame as the others left it.
struct StreamTap {
    std::vector<SINT32> pcm;
    static void cb(void* hdl, SINT32* p, UINT count) {
        auto* t = static_cast<StreamTap*>(hdl);
        t->pcm.insert(t->pcm.end(), p, p + count * 2);
    }
    void regist() { sound_streamregist(this, cb); }
    size_t frames() const { return pcm.size() / 2; }
};

class SoundMachine : public ::testing::Test {
protected:
    static constexpr UINT RATE = 44100;

    void SetUp() override {
        headless_reset();
        vq7cfg = vq7cfg_default;
        std::memset(&pccore, 0, sizeof(pccore));
        setclock(PCBASECLOCK25, 10);
        nevent_allreset();
        CPU_BASECLOCK = 0;
        CPU_REMAINCLOCK = 0;
        CPU_CLOCK = 0;
        iocore_create();
        iocore_build();
        pic_reset(&vq7cfg);
        ASSERT_EQ(sound_create(RATE, 100), (UINT)SUCCESS);
        initgenerators(RATE);
        sound_changeclock();
        beep_changeclock();
        sound_reset();
    }

    void TearDown() override {
        sound_destroy();
        rhythm_deinitialize();
        iocore_destroy();
    }

    static void initgenerators(UINT rate) {
        opngen_initialize(rate);
        opngen_setvol(vq7cfg.vol_fm);
        psggen_initialize(rate);
        psggen_setvol(vq7cfg.vol_ssg);
        rhythm_initialize(rate);
        rhythm_setvol(vq7cfg.vol_rhythm);
        adpcm_initialize(rate);
        adpcm_setvol(vq7cfg.vol_adpcm);
        pcm86gen_initialize(rate);
        pcm86gen_setvol(vq7cfg.vol_pcm);
        beep_initialize(rate);
        beep_setvol(3);
    }

    static void setclock(UINT32 base, UINT multiple) {
        pccore.baseclock = base;
        pccore.cpumode = (base == PCBASECLOCK20) ? CPUMODE_8MHZ : 0;
        pccore.multiple = multiple;
        pccore.maxmultiple = multiple;
        pccore.realclock = base * multiple;
    }

    static UINT64 now() { return (UINT64)CPU_CLOCK + CPU_BASECLOCK - CPU_REMAINCLOCK; }

    // Runs the clock forward through the scheduler as if the processor used every slice.
    static void run(UINT64 clocks) {
        const UINT64 end = now() + clocks;
        while ((UINT64)CPU_CLOCK + (UINT64)CPU_BASECLOCK <= end) {
            CPU_REMAINCLOCK = 0;
            nevent_progress();
        }
        CPU_REMAINCLOCK = (SINT32)((UINT64)CPU_CLOCK + CPU_BASECLOCK - end);
    }

    static UINT64 clocks_per_second() { return (UINT64)pccore.baseclock * pccore.multiple; }

    // Brings the stream up to `clocks` later and returns what `tap` saw of it.
    static std::vector<SINT32> advance(StreamTap& tap, UINT64 clocks) {
        tap.pcm.clear();
        const UINT64 end = now() + clocks;
        while (now() < end) {
            const UINT64 step = std::min<UINT64>(end - now(), 20000);
            run(step);
            soundcfg.writecount = 0;
            sound_sync();
        }
        return tap.pcm;
    }

    static bool irqpending(UINT irq) {
        return (pic.pi[irq >> 3].irr >> (irq & 7)) & 1;
    }
};
