// The replay of queued port writes through the stub's OUT and second trap.
#include "bios/bios.h"
#include "bios/biosioemu.h"
#include "bios_fixture.h"
#include "cpucore.h"

namespace {

class BiosIoEmu : public BiosTest {
protected:
    void SetUp() override
    {
        reset([](VQ7CFG &c) { c.biosioemu = 1; });
        biosioemu.count = 0;
        CPU_CS = 0xFD80;
        CPU_CS_BASE = 0xFD800;
    }

    // The instructions the stub runs: each placed OUT/IN is recorded with the
    // registers, then the second trap places the next one.
    struct STEP {
        UINT8 op;
        UINT16 port;
        UINT32 value;
    };

    std::vector<STEP> replay(void)
    {
        std::vector<STEP> steps;
        CPU_IP = 0x0099;  // after the trap at FD898h
        biosioemu_begin();
        while (CPU_IP == 0x0099) {
            steps.push_back({mem[0xFD899], CPU_DX, CPU_EAX});
            CPU_IP = 0x009B;  // past the OUT and the second trap
            biosioemu_proc();
            if (CPU_IP == 0x0099) {
                continue;
            }
            break;
        }
        return steps;
    }
};

}  // namespace

TEST_F(BiosIoEmu, PushRunsFirstEnqueueRunsLast)
{
    CPU_EAX = 0x12345678;
    CPU_EDX = 0xCAFE0000;
    biosioemu_push8(0x62, 0x0D);
    biosioemu_push8(0xA2, 0x0C);
    biosioemu_enq8(0x68, 0x08);
    biosioemu_enq8(0x6A, 0x41);
    biosioemu_push8_read(0x60);
    const std::vector<STEP> steps = replay();
    ASSERT_EQ(steps.size(), 5u);
    const UINT16 ports[5] = {0x60, 0xA2, 0x62, 0x68, 0x6A};
    for (UINT i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].port, ports[i]);
        EXPECT_EQ(steps[i].op, i == 0 ? 0xEC : 0xEE);
    }
    EXPECT_EQ((UINT8)steps[2].value, 0x0D);
    EXPECT_EQ((UINT8)steps[4].value, 0x41);
    // the caller's registers come back, and the stub goes on to its IRET
    EXPECT_EQ(CPU_EAX, 0x12345678u);
    EXPECT_EQ(CPU_EDX, 0xCAFE0000u);
    EXPECT_EQ(CPU_IP, 0x009B);
    EXPECT_EQ(biosioemu.oldEAX, 0u);
}

TEST_F(BiosIoEmu, EmptyQueueSkipsTheOut)
{
    CPU_IP = 0x0099;
    biosioemu_begin();
    EXPECT_EQ(CPU_IP, 0x009B);
}

TEST_F(BiosIoEmu, FullOrDisabledQueueDropsEntries)
{
    for (UINT i = 0; i < 25; i++) {
        biosioemu_enq8((UINT16)i, 0);
    }
    EXPECT_EQ(biosioemu.count, 20);
    biosioemu.count = 0;
    biosioemu.enable = 0;
    biosioemu_push8(0x62, 0x0D);
    EXPECT_EQ(biosioemu.count, 0);
}

TEST_F(BiosIoEmu, ServiceThatMovesIpDropsItsQueue)
{
    // INT 18h AH=00h with no key waits at its trap; nothing is replayed
    biosioemu_push8(0x62, 0x0D);
    CPU_AH = 0x00;
    inttrap(BIOS_TRAP_INT18);
    EXPECT_EQ(CPU_IP, 0x0098);
    EXPECT_EQ(biosioemu.count, 0);
}
