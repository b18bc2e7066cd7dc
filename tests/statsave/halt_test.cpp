// A state saved while the processor waits on a HLT and an interrupt is
// already requested: a line raised after the frame's last slice (the MIDI
// boards' input poll raises theirs there) is taken before the next frame's
// first instruction. The loaded machine returns from that interrupt after
// the HLT, as the machine that was never saved does.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "statsave.h"
#include "diskimage/fddfile.h"
#include "io/pic.h"
#include "tests/common/statefile.h"

namespace {

#if defined(VQ7_I286)
const char guest[] = VQ7_GUEST_DIR "/statsave/roundtrip286.bin";
const char dir[] = VQ7_BINARY_DIR "/statsave_halt_i286";
UINT32 codeaddr(void)
{
    return CPU_CS_BASE + CPU_IP;
}
#else
const char guest[] = VQ7_GUEST_DIR "/statsave/roundtrip.bin";
const char dir[] = VQ7_BINARY_DIR "/statsave_halt";
// the guest's code segment is flat and its pages one to one
UINT32 codeaddr(void)
{
    return CPU_EIP;
}
#endif

void frames(int n)
{
    for (int f = 0; f < n; f++) {
        pccore_exec(TRUE);
    }
}

TEST(HaltedAtTheSave, InterruptAlreadyRequested)
{
    mkdir(dir, 0755);
    const std::string base(dir);
    Bytes boot = readbytes(guest);
    ASSERT_EQ(boot.size(), 1024u);
    boot.resize(77 * 2 * 8 * 1024, 0);
    writebytes(base + "/boot.hdm", boot);

    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    vq7cfg.calendar = 0;
    vq7cfg.usealtfm = 0;
    pccore_init();
    pccore_reset();
    ASSERT_EQ(fdd_set(0, (base + "/boot.hdm").c_str(), FTYPE_NONE, 0), SUCCESS);
    frames(60);
    // the guest idles on its HLT with the timer's line open
    ASSERT_EQ(mem[codeaddr()], 0xf4);
    ASSERT_EQ(pic.pi[0].imr & 1, 0);

    pic_setirq(0);
    ASSERT_EQ(state_save(base + "/halted.sav"), 0);
    frames(10);
    ASSERT_EQ(state_save(base + "/never.sav"), 0);
    ASSERT_EQ(state_load(base + "/halted.sav"), STATFLAG_SUCCESS);
    frames(10);
    ASSERT_EQ(state_save(base + "/loaded.sav"), 0);
    samemachine(base + "/never.sav", base + "/loaded.sav");
    pccore_term();
}

}  // namespace
