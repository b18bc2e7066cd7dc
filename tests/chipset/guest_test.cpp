// Guest programs in the headless machine: the BIOS finds no system and its
// INT 1Eh enters the program at E800:0000, which drives the bus mouse, EMS,
// the RS-232C port and (IA-32) the PCI BIOS.
#include <cstdio>
#include <cstring>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "io/serial.h"
#include "testcomm.h"
#include "tests/bios/bios_fixture.h"

namespace {

constexpr UINT32 RESULT = 0x7000;
constexpr UINT32 FLAG = 0x6FFE;
constexpr UINT16 READY = 0x1111;
constexpr UINT16 DONE = 0xD0DE;

class ChipsetGuest : public BiosTest {
protected:
    void SetUp() override {}

    static std::vector<UINT8> program(const char *name)
    {
        std::vector<UINT8> data;
        FILE *fp = std::fopen((std::string(VQ7_GUEST_DIR) + "/chipset/" + name).c_str(), "rb");
        if (fp) {
            int c;
            while ((c = std::fgetc(fp)) != EOF) {
                data.push_back((UINT8)c);
            }
            std::fclose(fp);
        }
        return data;
    }

    // Power-on without the firmware; the program replaces the no-system
    // screen's code.
    static void start(const char *name, const std::function<void(VQ7CFG &)> &tweak = {})
    {
        const std::vector<UINT8> code = program(name);
        ASSERT_FALSE(code.empty()) << name;
        ASSERT_LT(code.size(), 0xDD8u);
        reset([&tweak](VQ7CFG &c) {
            c.ITF_WORK = 0;
            if (tweak) {
                tweak(c);
            }
        });
        std::memcpy(mem + 0xE8000, code.data(), code.size());
    }

    static bool runto(UINT16 flag, UINT frames)
    {
        for (UINT i = 0; i < frames; i++) {
            pccore_exec(TRUE);
            if (!headless.msgboxes.empty()) {
                ADD_FAILURE() << headless.msgboxes[0].title << ": " << headless.msgboxes[0].text;
                return false;
            }
            if (rd16(FLAG) == flag) {
                return true;
            }
        }
        return false;
    }

    static UINT32 rd32(UINT32 a) { return rd16(a) | ((UINT32)rd16(a + 2) << 16); }
};

TEST_F(ChipsetGuest, BusMouseMovementAndClick)
{
    start("mouse.bin");
    ASSERT_TRUE(runto(READY, 300));
    headless_mouse(40, -20, true, false);
    ASSERT_TRUE(runto(DONE, 20));
    EXPECT_EQ((SINT8)mem[RESULT + 0], 40);
    EXPECT_EQ((SINT8)mem[RESULT + 1], -20);
    EXPECT_EQ(mem[RESULT + 2], 0x60);  // left down, right up, and the fixed bit 6
    EXPECT_EQ(mem[RESULT + 3], 0);     // the latch cleared the counter
    // port C as last written (latched, high nibble), DIP-switch bits below
    EXPECT_EQ(mem[RESULT + 4], 0xB8);
}

TEST_F(ChipsetGuest, EmsPagesReadBack)
{
    start("ems.bin", [](VQ7CFG &c) { c.EXTMEM = 4; });
    ASSERT_TRUE(runto(DONE, 300));
    EXPECT_EQ(mem[RESULT + 0], 0x00);
    EXPECT_EQ(rd16(RESULT + 2), 0x2222);
    EXPECT_EQ(rd16(RESULT + 4), 0x1111);
    EXPECT_EQ(mem[RESULT + 6], 0xFF);
    EXPECT_EQ(rd16(RESULT + 8), 0xFFFF);
    EXPECT_EQ(rd16(RESULT + 10), 0x3333);
    // the data sits in extended memory, not in the conventional C0000h
    const UINT32 mask = CPU_ADRSMASK;
    CPU_ADRSMASK = 0x00FFFFFF;
    EXPECT_EQ(memp_read16(0x100010), 0x1111);
    EXPECT_EQ(memp_read16(0x104010), 0x2222);
    EXPECT_EQ(memp_read16(0x2FC020), 0x3333);
    CPU_ADRSMASK = mask;
    EXPECT_EQ(mem[0xC0010], 0xFF);
}

TEST_F(ChipsetGuest, SerialByteOutAndIn)
{
    start("serial.bin");
    TESTCOMM port;
    port.incoming.push_back('Z');
    commng_destroy(cm_rs232c);
    cm_rs232c = &port.com;
    const bool done = runto(DONE, 300);
    cm_rs232c = nullptr;
    ASSERT_TRUE(done);
    EXPECT_EQ(port.sent, (std::vector<UINT8>{'A'}));
    EXPECT_EQ(mem[RESULT + 3], 0) << "no byte arrived";
    EXPECT_EQ(mem[RESULT + 0], 'Z');
    EXPECT_EQ(mem[RESULT + 1] & 0x05, 0x05);  // sent at once: ready and empty
    EXPECT_EQ(mem[RESULT + 2] & 0x02, 0x00);  // the read took it
}

#if defined(VQ7_IA32)
TEST_F(ChipsetGuest, PciDevicesThroughTheBios)
{
    start("pci.bin", [](VQ7CFG &c) { c.usepci = 1; });
    ASSERT_TRUE(runto(DONE, 300));
    EXPECT_EQ(rd16(RESULT + 0), 0x0001);
    EXPECT_EQ(rd16(RESULT + 2), 0x0200);
    EXPECT_EQ(rd32(RESULT + 4), 0x20494350u);  // "PCI "
    EXPECT_EQ(mem[RESULT + 8], 0);
    struct FOUND {
        UINT8 bl;
        UINT32 id;
    };
    const FOUND expect[] = {{0x00, 0x04A38086}, {0x30, 0x00011033}, {0x38, 0x00091033}};
    ASSERT_EQ(mem[RESULT + 9], 3);
    for (UINT i = 0; i < 3; i++) {
        EXPECT_EQ(mem[RESULT + 10 + 5 * i], expect[i].bl) << i;
        EXPECT_EQ(rd32(RESULT + 11 + 5 * i), expect[i].id) << i;
    }
    EXPECT_EQ(rd16(RESULT + 0x60), 0x0030);
    EXPECT_EQ(mem[RESULT + 0x62], 0x00);
    EXPECT_EQ(mem[RESULT + 0x63], 0x30);
    EXPECT_EQ(mem[RESULT + 0x64], 0x89);  // four entries need 64 bytes
    EXPECT_EQ(rd16(RESULT + 0x66), 64);
}

TEST_F(ChipsetGuest, Bios32FromProtectedMode)
{
    start("bios32.bin", [](VQ7CFG &c) {
        c.usepci = 1;
        c.pci_bios32 = 1;
    });
    ASSERT_TRUE(runto(DONE, 300));
    EXPECT_EQ(rd32(RESULT + 0) & 0xFF, 0x00u);  // the service is present
    EXPECT_EQ(rd32(RESULT + 4) + rd32(RESULT + 12), 0xFFFE0u);
    EXPECT_EQ(rd32(RESULT + 8), 1u);
    EXPECT_EQ(rd32(RESULT + 16), 0x20494350u);  // "PCI "
    EXPECT_EQ(rd32(RESULT + 20) & 0xFFFF, 0x0200u);
    EXPECT_EQ(mem[RESULT + 24], 0);
}
#endif

}  // namespace
