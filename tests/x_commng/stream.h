// A sound stream at 44100 Hz whose processor clock the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "pccore.h"
#include "sound/sound.h"
#include "x/sndbuf.h"

class SoundStream : public ::testing::Test {
protected:
    static constexpr UINT RATE = 44100;

    void SetUp() override
    {
        headless_reset();
        std::memset(&pccore, 0, sizeof(pccore));
        pccore.baseclock = PCBASECLOCK25;
        pccore.multiple = 10;
        pccore.maxmultiple = 10;
        pccore.realclock = PCBASECLOCK25 * 10;
        CPU_BASECLOCK = 0;
        CPU_REMAINCLOCK = 0;
        CPU_CLOCK = 0;
        ASSERT_EQ(sound_create(RATE, 100), (UINT)SUCCESS);
        sound_changeclock();
        sound_reset();
    }
    void TearDown() override { sound_destroy(); }

    // Frames of one stream buffer.
    static size_t frames() { return soundmng_samples(RATE, 100); }
    // The first processor clock whose sample position is p.
    static UINT32 clockof(UINT p)
    {
        const UINT64 c = (UINT64)p * soundcfg.clockbase;
        return (UINT32)((c + soundcfg.hzbase - 1) / soundcfg.hzbase);
    }
    // The next whole buffer of the stream (left, right pairs).
    static std::vector<SINT32> take()
    {
        const SINT32 *p = sound_pcmlock();
        EXPECT_NE(p, nullptr);
        std::vector<SINT32> v(p, p + frames() * 2);
        sound_pcmunlock(p);
        return v;
    }
};
