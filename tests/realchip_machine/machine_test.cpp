// The PC-9801-86's FM chip in the whole machine: the box's chip when one is
// attached, the built-in generator when none is.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../realchip/fakeusb.h"
#include "cpucore.h"
#include "headless.h"
#include "io/iocore.h"
#include "keystat.h"
#include "pccore.h"
#include "sound/soundid.h"
#include "x/ext/externalchipmanager.h"
#include "sound/fmboard.h"
#include "x/ext/serchip/soundinterfacemanager.h"

namespace {

void boot()
{
    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    vq7cfg.usealtfm = 0;
    vq7cfg.SOUND_SW = SOUNDID_PC_9801_86;
    serchip::CSoundInterfaceManager::SetSettingsPath("/nonexistent/SERCHIP.ini");
    pccore_init();
    testing::internal::CaptureStdout();
    pccore_reset();
    testing::internal::GetCapturedStdout();
}

TEST(RealChipMachine, BoardPlaysTheBoxChip)
{
    FAKEBOX c86;
    c86.pid = 0x27d8;
    c86.product = "C86BOX";
    c86.slot[0] = slotrecord(35, 1, {usbchip::CHIP_OPNA});
    FakeBus bus({&c86});
    boot();
    ASSERT_NE(g_opna[0].userdata, 0);
    // the guest's write to the FM key register reaches the box as one word
    iocore_out8(0x188, 0x28);
    iocore_out8(0x18a, 0xf2);
    // the sender thread may be slow on a loaded host: wait for the word itself,
    // not for the first packet (the chip's reset words come before it)
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        for (const Packet &p : c86.waitout(1)) {
            for (size_t i = 0; i + 4 <= p.size(); i += 4) {
                seen |= p[i] == 0xf2 && p[i + 1] == 0x28 && p[i + 2] == 0x00 && p[i + 3] == 0x00;
            }
        }
        if (!seen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(seen);
    pccore_term();
    EXPECT_EQ(g_opna[0].userdata, 0);
    CExternalChipManager::GetInstance()->Deinitialize();
    EXPECT_FALSE(c86.opened);
}

TEST(RealChipMachine, WithoutDevicesTheBuiltInGeneratorPlays)
{
    FakeBus bus({});
    boot();
    EXPECT_EQ(g_opna[0].userdata, 0);
    pccore_term();
    CExternalChipManager::GetInstance()->Deinitialize();
}

}  // namespace
