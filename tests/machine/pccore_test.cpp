// Machine reset derivations, processor identity, presets and the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "nevent.h"
#include "pccore.h"
#include "io/gdc.h"
#include "io/iocore.h"

namespace {

// Checks what pccore_reset() derives from the configuration, how the processor identity and its
// presets are filled in, and how pccore_exec() treats frames and reset requests. The machine is
// built once for the suite, while each test gets a fresh headless state and default configuration.
// Changes to vq7cfg reach the machine only through a reset, so the tests edit the configuration
// first, reset, and then read pccore, i386cpuid, CPU registers or guest memory. The write-back
// tests go the other way, from the machine to vq7cfg.
class MachineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        headless_reset();
        keystat_initialize();
        pccore_init();
    }
    static void TearDownTestSuite() { pccore_term(); }

    void SetUp() override
    {
        headless_reset();
        vq7cfg = vq7cfg_default;
    }
};

TEST_F(MachineTest, ClockDerivations)
{
    // A base of 2227200 is the lowest that selects the 2.5 MHz family; one less falls to the other
    // clock and sets the 8 MHz mode. The multiple is held within 1 to 2048, so 0 becomes 1 and
    // 5000 becomes 2048.
    const struct {
        UINT base;
        UINT multiple;
        UINT32 wantbase;
        UINT8 wantmode;
        UINT wantmult;
    } cases[] = {
        {2227199, 10, PCBASECLOCK20, CPUMODE_8MHZ, 10},
        {2227200, 10, PCBASECLOCK25, 0, 10},
        {2457600, 0, PCBASECLOCK25, 0, 1},
        {2457600, 5000, PCBASECLOCK25, 0, 2048},
        {0, 2048, PCBASECLOCK20, CPUMODE_8MHZ, 2048},
    };
    for (const auto &c : cases) {
        vq7cfg.baseclock = c.base;
        vq7cfg.multiple = c.multiple;
        pccore_reset();
        EXPECT_EQ(pccore.baseclock, c.wantbase) << c.base;
        EXPECT_EQ(pccore.cpumode, c.wantmode) << c.base;
        EXPECT_EQ(pccore.multiple, c.wantmult) << c.multiple;
        EXPECT_EQ(pccore.maxmultiple, c.wantmult);
        EXPECT_EQ(pccore_realclock64(), (UINT64)c.wantbase * c.wantmult);
    }
}

TEST_F(MachineTest, RealClockSaturatesWhereItCannotHoldTheProduct)
{
    vq7cfg.multiple = 1747;
    pccore_reset();
    // 2457600 x 1747 is 4293427200 and still fits 32 bits. One more gives 4295884800, so realclock
    // stops at its maximum and only the 64-bit function tells the true rate.
    EXPECT_EQ(pccore.realclock, 2457600u * 1747);
    vq7cfg.multiple = 1748;
    pccore_reset();
    EXPECT_EQ(pccore.realclock, 0xffffffffu);
    EXPECT_EQ(pccore_realclock64(), 2457600ull * 1748);
}

TEST_F(MachineTest, ModelMemoryAndDevices)
{
    // An unknown model name falls back to VX, and extended memory is capped at 4000. Bit 7 of the
    // third switch selects the V30, which drops the 64 asked for in the VX row.
    const struct {
        const char *model;
        UINT16 extmem;
        UINT8 dip3;
        UINT8 wantmodel;
        UINT16 wantext;
    } cases[] = {
        {"VM", 13, 0x7b, PCMODEL_VM, 13},
        {"epson", 5000, 0x7b, PCMODEL_EPSON | PCMODEL_VX, 4000},
        {"VX", 64, 0xfb, PCMODEL_VX, 0},  // V30 mode: no extended memory
        {"other", 0, 0x7b, PCMODEL_VX, 0},
    };
    for (const auto &c : cases) {
        std::strcpy(vq7cfg.model, c.model);
        vq7cfg.EXTMEM = c.extmem;
        vq7cfg.dipsw[2] = c.dip3;
        pccore_reset();
        EXPECT_EQ(pccore.model, c.wantmodel) << c.model;
        EXPECT_EQ(pccore.extmem, c.wantext) << c.model;
        EXPECT_EQ(CPU_TYPE, (c.dip3 & 0x80) ? 1 : 0);
        EXPECT_EQ(pccore.dipsw[2], c.dip3);
    }
    vq7cfg = vq7cfg_default;
    vq7cfg.pc9861enable = 1;
    vq7cfg.smpuenable = 1;
    vq7cfg.SOUND_SW = 0x26;
    pccore_reset();
    EXPECT_EQ(pccore.device, (UINT32)(PCCBUS_PC9861K | PCCBUS_SMPU98));
    EXPECT_EQ(pccore.sound, (SOUNDID)0x26);
    // The two MPU boards exclude each other here: with smpuenable off, the default configuration's
    // MPU98 takes the place of the SMPU98.
    vq7cfg.smpuenable = 0;
    pccore_reset();
    EXPECT_EQ(pccore.device, (UINT32)(PCCBUS_PC9861K | PCCBUS_MPU98));
}

TEST_F(MachineTest, ResetStateOfMemoryAndProcessor)
{
    mem[0x1234] = 0x55;
    mem[0xc1000] = 0x00;
    // Of all these pending update bits the reset keeps just the two that stand for unsaved
    // configuration.
    sys_updates = 0x7ff;
    pccore_reset();
    EXPECT_EQ(mem[0x1234], 0);
    EXPECT_EQ(mem[0xc1000], 0xff);
    for (int i = 0; i < 8; i++) {
        // The eight memory switches lie four bytes apart, from A3FE2h to A3FFEh.
        EXPECT_EQ(mem[0xa3fe2 + i * 4], vq7cfg.memsw[i]);
    }
    EXPECT_EQ(CPU_CS, 0xf000);
    EXPECT_EQ(CPU_CS_BASE, 0xf0000u);
    EXPECT_EQ(CPU_IP, 0xfff0);
    EXPECT_EQ(sys_updates, (UINT)(SYS_UPDATECFG | SYS_UPDATEOSCFG));
    EXPECT_EQ(iocore.busclock, pccore.multiple);
    EXPECT_EQ(headless.soundplay, 1u);
}

TEST_F(MachineTest, IdentityRowsByFamilyAndModel)
{
    const struct {
        UINT32 family;
        UINT32 model;
        UINT32 feature_ex;
        const char *vendor;
        const char *brand;
    } cases[] = {
        {3, 0, 0, "GenuineIntel", "Intel(R) 80386 Processor "},
        {6, 1, 0, "GenuineIntel", "Intel(R) Pentium(R) Pro CPU "},
        {6, 1, 0x80000000, "AuthenticAMD", "AMD-K7(tm) Processor "},
        {6, 3, 0x80000000, "Vornhallowma", "Vorn Processor "},
        {5, 8, 0x80000000, "AuthenticAMD", "AMD-K6(tm) 3D processor "},
        {15, 44, 0, "AuthenticAMD", "AMD Athlon(tm) 64 Processor "},
        {6, 37, 0, "GenuineIntel", "Intel(R) Core(TM) i3/5/7 CPU "},
        {7, 0, 0, "Vornhallowma", "Vorn Processor "},
    };
    // Family and model choose the row, and bit 31 of feature_ex can change it: 6/1 appears with
    // and without the bit and gets different vendors. Pairs without a row, such as 7/0, take the
    // built-in identity.
    for (const auto &c : cases) {
        vq7cfg.cpu_family = c.family;
        vq7cfg.cpu_model = c.model;
        vq7cfg.cpu_feature_ex = c.feature_ex;
        pccore_reset();
        EXPECT_STREQ(vq7cfg.cpu_vendor, c.vendor) << c.family << "/" << c.model;
        EXPECT_STREQ(vq7cfg.cpu_brandstring, c.brand) << c.family << "/" << c.model;
        EXPECT_STREQ(i386cpuid.cpu_vendor, c.vendor);
    }
}

TEST_F(MachineTest, AllZeroIdentityTakesTheDefaults)
{
    vq7cfg.cpu_family = 0;
    vq7cfg.cpu_model = 0;
    vq7cfg.cpu_stepping = 0;
    vq7cfg.cpu_feature = 0;
    vq7cfg.cpu_feature_ex = 0;
    // All ones asks the reset to derive the brand index, which is 0 for the default identity.
    vq7cfg.cpu_brandid = 0xffffffff;
    pccore_reset();
    EXPECT_STREQ(vq7cfg.cpu_vendor, "Vornhallowma");
    EXPECT_STREQ(vq7cfg.cpu_brandstring, "Vorn Processor II ");
    EXPECT_EQ(i386cpuid.cpu_family, 6u);
    EXPECT_EQ(i386cpuid.cpu_model, 7u);
    EXPECT_EQ(i386cpuid.cpu_stepping, 2u);
    EXPECT_EQ(i386cpuid.cpu_feature, 0x07888913u);
    EXPECT_EQ(i386cpuid.cpu_feature_ex, 0xc0000000u);
    EXPECT_EQ(i386cpuid.cpu_feature_ecx, 0x00980201u);
    EXPECT_EQ(i386cpuid.cpu_feature_ex_ecx, 0x40u);
    EXPECT_EQ(i386cpuid.cpu_brandid, 0u);
}

TEST_F(MachineTest, CustomIdentityIsMaskedAndItsBrandIndexDerived)
{
    vq7cfg.cpu_feature = 0xffffffff;
    vq7cfg.cpu_feature_ex = 0xffffffff;
    vq7cfg.cpu_feature_ecx = 0xffffffff;
    vq7cfg.cpu_feature_ex_ecx = 0xffffffff;
    vq7cfg.cpu_eflags_mask = 0xffffffff;
    vq7cfg.allowMOVCS = 1;
    pccore_reset();
    // Bits the emulated processor does not offer are removed, so asking for everything ends with
    // the same feature words as the default identity.
    EXPECT_EQ(i386cpuid.cpu_feature, 0x07888913u);
    EXPECT_EQ(i386cpuid.cpu_feature_ex, 0xc0000000u);
    EXPECT_EQ(i386cpuid.cpu_feature_ecx, 0x00980201u);
    EXPECT_EQ(i386cpuid.cpu_feature_ex_ecx, 0x40u);
    EXPECT_EQ(i386cpuid.cpu_eflags_mask, 0x40000u);
    EXPECT_EQ(i386cpuid.allow_movCS, 1);
    EXPECT_EQ(i386cpuid.cpu_brandid, 0u);  // P6 model 7 with bit 31 set: own brand

    const struct {
        UINT32 family;
        UINT32 model;
        UINT32 want;
    } cases[] = {{6, 7, 2}, {6, 9, 22}, {15, 2, 9}, {5, 2, 0}};
    for (const auto &c : cases) {
        // Reloading the defaults drops the all-ones feature words from above. That is why 6/7
        // yields index 2 here but 0 before.
        vq7cfg = vq7cfg_default;
        vq7cfg.cpu_family = c.family;
        vq7cfg.cpu_model = c.model;
        vq7cfg.cpu_brandid = 0xffffffff;
        pccore_reset();
        EXPECT_EQ(i386cpuid.cpu_brandid, c.want) << c.family << "/" << c.model;
    }
}

TEST_F(MachineTest, VendorAndBrandOverrides)
{
    std::strcpy(vq7cfg.cpu_vendor_o, "ABC");
    std::strcpy(vq7cfg.cpu_brandstring_o, "My CPU");
    pccore_reset();
    // The vendor field has a fixed width of 12 characters: shorter text is padded with blanks and
    // longer text is cut. The brand gets one blank at its end.
    EXPECT_STREQ(vq7cfg.cpu_vendor, "ABC         ");
    EXPECT_STREQ(vq7cfg.cpu_brandstring, "My CPU ");

    std::strcpy(vq7cfg.cpu_vendor_o, "ABCDEFGHIJKLMNO");
    std::memset(vq7cfg.cpu_brandstring_o, 'x', 63);
    vq7cfg.cpu_brandstring_o[63] = '\0';
    pccore_reset();
    EXPECT_STREQ(vq7cfg.cpu_vendor, "ABCDEFGHIJKL");
    // The result is limited to 63 characters, so the final blank replaces the last x.
    EXPECT_EQ(std::strlen(vq7cfg.cpu_brandstring), 63u);
    EXPECT_EQ(vq7cfg.cpu_brandstring[62], ' ');
}

TEST_F(MachineTest, PresetsRoundTripThroughTheirIndex)
{
    for (UINT n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 15u, 16u, 17u, 18u, 255u}) {
        vq7cfg = vq7cfg_default;
        EXPECT_EQ(SetCpuTypeIndex(n), (int)n);
        // The index is found again by comparing the numeric identity fields, which is why the
        // changed vendor text below makes no difference.
        EXPECT_EQ(GetCpuTypeIndex(), (int)n) << n;
        std::strcpy(vq7cfg.cpu_vendor, "Other");  // texts play no part
        EXPECT_EQ(GetCpuTypeIndex(), (int)n) << n;
    }
    vq7cfg = vq7cfg_default;
    EXPECT_EQ(GetCpuTypeIndex(), 8);
    vq7cfg.cpu_stepping = 3;
    // The defaults equal preset 8 except that one changed stepping is enough to match no preset,
    // reported as 0.
    EXPECT_EQ(GetCpuTypeIndex(), 0);
}

TEST_F(MachineTest, NonPresetIndexChangesNothingAndBrandTailsStay)
{
    for (UINT n : {0u, 11u, 14u, 19u, 254u, 256u}) {
        const VQ7CFG before = vq7cfg;
        EXPECT_EQ(SetCpuTypeIndex(n), 0);
        // The whole structure is compared, so a refused index may not leave even a partly written
        // text behind.
        EXPECT_EQ(0, std::memcmp(&before, &vq7cfg, sizeof(VQ7CFG))) << n;
    }
    const char longer[] = "Intel(R) Pentium(R) Processor ";
    const char shorter[] = "AMD Athlon(tm) XP ";
    SetCpuTypeIndex(4);
    SetCpuTypeIndex(18);
    EXPECT_STREQ(vq7cfg.cpu_brandstring, shorter);
    // Only the new text and its terminator, 19 bytes, are written. From offset 19 on, the buffer
    // still holds the end of preset 4's longer brand.
    EXPECT_STREQ(vq7cfg.cpu_brandstring + sizeof(shorter), longer + sizeof(shorter));
    EXPECT_EQ(vq7cfg.cpu_feature_ex_ecx, 0u);
}

TEST_F(MachineTest, FramesKeepTheirPhase)
{
    pccore_reset();
    // The first frame brings the clock to a frame boundary, from which the exact periods below can
    // be measured.
    pccore_exec(TRUE);
    const UINT32 period = gdc.dispclock + gdc.vsyncclock;
    ASSERT_GT(period, 0u);
    const UINT32 start = CPU_CLOCK;
    for (int i = 0; i < 5; i++) {
        // Drawn and skipped frames alternate, since drawing must not influence emulated time.
        pccore_exec(i & 1);
        EXPECT_EQ(pcstat.screendispflag, 0);
    }
    EXPECT_EQ(CPU_CLOCK - start, 5 * period);
}

TEST_F(MachineTest, GuestHardwareResetWritesSwitchesBackThenResets)
{
    pccore_reset();
    pccore_exec(TRUE);
    sys_updates = 0;
    // Switches changed on the guest's side must be saved before the reset, because the reset
    // reloads both kinds from vq7cfg.
    mem[0xa3fe2] = 0x99;
    pccore.dipsw[0] = 0x12;
    mem[0x2000] = 0x77;
    pcstat.hardwarereset = 1;
    pccore_exec(TRUE);
    EXPECT_EQ(pcstat.hardwarereset, 0);
    EXPECT_EQ(vq7cfg.memsw[0], 0x99);
    EXPECT_EQ(vq7cfg.dipsw[0], 0x12);
    EXPECT_TRUE(sys_updates & SYS_UPDATECFG);
    // Cleared memory proves that the full reset ran after the write-back.
    EXPECT_EQ(mem[0x2000], 0);
    EXPECT_EQ(pccore.dipsw[0], 0x12);
}

TEST_F(MachineTest, ProcessorResetThroughPortF0KeepsTheMachine)
{
    pccore_reset();
    for (int i = 0; i < 3; i++) {
        pccore_exec(TRUE);
    }
    const UINT64 before = CPU_TSC;
    ASSERT_GT(before, 0u);
    mem[0x3000] = 0x5a;
    const UINT32 clock = CPU_CLOCK;
    iocore_out8(0xf0, 0);
    // The port write only raises a request; the next pccore_exec() carries it out and clears it.
    EXPECT_EQ(CPU_RESETREQ, 1);
    pccore_exec(TRUE);
    EXPECT_EQ(CPU_RESETREQ, 0);
    EXPECT_EQ(mem[0x3000], 0x5a);
    // the frame went on; the time-stamp counter restarted within it
    EXPECT_GT(CPU_CLOCK, clock);
    EXPECT_LE(CPU_TSC, (UINT64)(CPU_CLOCK - clock) + NEVENT_MAXCLOCK);
    EXPECT_LT(CPU_TSC, before + (CPU_CLOCK - clock));
}

TEST_F(MachineTest, ConfigurationWriteBackOnlyFlagsRealChanges)
{
    pccore_reset();
    sys_updates = 0;
    pccore_cfgupdate();
    EXPECT_EQ(sys_updates, 0u);
    // This is the last memory switch, A3FE2h + 7 x 4.
    mem[0xa3ffe] = 0x00;
    pccore_cfgupdate();
    EXPECT_EQ(vq7cfg.memsw[7], 0x00);
    EXPECT_EQ(sys_updates, (UINT)SYS_UPDATECFG);
}

// A switch changed in a settings dialog after the reset must survive the write-back; a byte the
// guest changed still wins over the configuration.
TEST_F(MachineTest, ConfigurationWriteBackKeepsSettingsChangedSinceTheReset)
{
    pccore_reset();
    // Flipping one bit makes each value differ from the one in force at the reset, whatever that
    // is. The merge needs such a difference to tell which side changed.
    const UINT8 guestbyte = (UINT8)(mem[0xa3fe2] ^ 0x01);
    const UINT8 dialogbyte = (UINT8)(vq7cfg.memsw[1] ^ 0x80);
    const UINT8 dialogdip = (UINT8)(vq7cfg.dipsw[2] ^ 0x04);
    mem[0xa3fe2] = guestbyte;
    vq7cfg.memsw[1] = dialogbyte;
    vq7cfg.dipsw[2] = dialogdip;
    sys_updates = 0;
    pccore_cfgupdate();
    EXPECT_EQ(vq7cfg.memsw[0], guestbyte);
    EXPECT_EQ(vq7cfg.memsw[1], dialogbyte);
    EXPECT_EQ(vq7cfg.dipsw[2], dialogdip);
    EXPECT_EQ(sys_updates, (UINT)SYS_UPDATECFG);
    // A second reset shows that the merged configuration reaches the machine; A3FE6h holds memory
    // switch 1.
    pccore_reset();
    EXPECT_EQ(mem[0xa3fe6], dialogbyte);
    EXPECT_EQ(pccore.dipsw[2], dialogdip);
}

}  // namespace
