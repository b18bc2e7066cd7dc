// Power-on in the headless machine: the no-system screen, the firmware's
// screens and memory count, and booting a boot sector from a D88 image.
#include <cstdio>
#include <cstring>

#include "bios_fixture.h"
#include "cpucore.h"
#include "d88image.h"
#include "diskimage/fddfile.h"
#include "io/pic.h"
#include "headless.h"
#include "keystat.h"
#include "vram/textdump.h"

namespace {

class Boot : public BiosTest {
protected:
    void TearDown() override
    {
        for (UINT drv = 0; drv < 4; drv++) {
            fdd_eject(drv);
        }
        BiosTest::TearDown();
    }

    // Runs frames until the text line shows `text` (at most `limit` frames).
    static bool waitfor(UINT row, const std::string &text, UINT limit)
    {
        for (UINT i = 0; i < limit; i++) {
            pccore_exec(TRUE);
            if (line(row).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static std::vector<UINT8> guest(const char *name)
    {
        std::vector<UINT8> data;
        FILE *fp = std::fopen((std::string(VQ7_GUEST_DIR) + "/bios/" + name).c_str(), "rb");
        if (fp) {
            int c;
            while ((c = std::fgetc(fp)) != EOF) {
                data.push_back((UINT8)c);
            }
            std::fclose(fp);
        }
        return data;
    }
};

}  // namespace

TEST_F(Boot, NoSystemScreenWithoutFirmwareAndDisk)
{
    reset([](VQ7CFG &c) { c.ITF_WORK = 0; });
    ASSERT_TRUE(waitfor(12, "システムディスクをセットしてください", 200));
    EXPECT_EQ(line(12), std::string(22, ' ') + "システムディスクをセットしてください");
    EXPECT_EQ(rd16(0xA07AC), 0x3705);  // シ in text-VRAM form
    EXPECT_EQ(mem[0xA27AC], 0xE1);
    EXPECT_EQ(line(11), "");
    // vectors as the BIOS left them, 1Eh the no-system program
    EXPECT_EQ(rd16(0x1E * 4 + 2), 0xE800);
    EXPECT_EQ(rd16(0x09 * 4), 0xDA2B - 0xD800);
    EXPECT_EQ(rd16(0x09 * 4 + 2), 0xFD80);
}

TEST_F(Boot, FirmwareCountsMemory)
{
    struct CASE {
        const char *model;
        UINT16 extmem;
        UINT8 msw3;
        const char *row0;
        const char *row1;
    };
    const CASE cases[] = {
        {"VX", 13, 0x04, "CPU MODE  High", "MEMORY 640KB +13312KB OK"},
        {"VX", 0, 0x07, "CPU MODE  High", "MEMORY 640KB OK"},   // at most four blocks
        {"VX", 0, 0x01, "CPU MODE  High", "MEMORY 256KB OK"},
        {"VX", 20, 0x04, "CPU MODE  High", "MEMORY 640KB +  19456KB OK"},  // above 16 MB: seven columns
        {"EPSON", 13, 0x04, "RAM check    :   640KB Ok", "Extended RAM : 13312KB Ok"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.extmem);
        reset([&c](VQ7CFG &cfg) {
            std::strcpy(cfg.model, c.model);
            cfg.EXTMEM = c.extmem;
            cfg.memsw[2] = c.msw3;
        });
        EXPECT_TRUE(waitfor(1, c.row1, 400)) << line(1);
        EXPECT_EQ(line(0), c.row0);
    }
}

TEST_F(Boot, FirmwareWithTheFastCountAndLargeMemory)
{
    // eight units a pass through the counter trap, and the patched clamp
    reset([](VQ7CFG &c) {
        c.EXTMEM = 260;
        c.memcheckspeed = 8;
    });
    EXPECT_TRUE(waitfor(1, "MEMORY 640KB + 265216KB OK", 400)) << line(1);
}

TEST_F(Boot, FirmwareHandsOverToTheBios)
{
    ASSERT_TRUE(waitfor(1, "MEMORY 640KB +13312KB OK", 400));
    // the BIOS takes over with its own vectors and boots nothing
    ASSERT_TRUE(waitfor(12, "システムディスク", 300));
    EXPECT_EQ(CPU_ITFBANK, 0);
    EXPECT_EQ(rd16(0x09 * 4 + 2), 0xFD80);
    EXPECT_EQ(mem[0xA89D0], 0);  // the firmware's work area is cleared
}

TEST_F(Boot, FirmwareScreensByHeldKeys)
{
    struct CASE {
        std::vector<UINT8> keys;  // host key references held at power-on
        UINT row;
        const char *text;
    };
    const CASE cases[] = {
        {{0x3F, 0x4A}, 0, "NEC PC-9800 SERIES Emulator"},
        {{0x3F, 0x4A}, 2, "ROM BIOS Revision 0.73"},
        {{0x79, 0x7A, 0x73, 0x74}, 3, "Processor  is  PENTIUM"},
        {{0x79, 0x7A, 0x73, 0x74}, 5, "CPU Clock  is  49MHz"},
        {{0x79, 0x7A, 0x73, 0x74}, 7, "Resolution is  Normal (640x400)"},
        {{0x3F, 0x44}, 0, "SET THE SOFTWARE DIP-SWITCH"},
        {{0x3F, 0x43}, 0, "Insert the ROM DATA disk ...Press RETURN key"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.text);
        reset();
        for (UINT8 k : c.keys) {
            keystat_senddata(k);
        }
        EXPECT_TRUE(waitfor(c.row, c.text, 200)) << line(c.row);
    }
}

TEST_F(Boot, KeyboardInterruptStoresKeysAndStopRaisesInt06)
{
    writefile("stop.d88", d88_2hd(1, guest("stopkey.bin")));
    reset([](VQ7CFG &c) { c.ITF_WORK = 0; });
    ASSERT_EQ(fdd_set(0, (biosdir() + "/stop.d88").c_str(), FTYPE_D88, 0), SUCCESS);
    ASSERT_TRUE(waitfor(0, "0", 300));
    for (UINT8 k : {0x1D, 0x9D, 0x60, 0xE0}) {
        keystat_senddata(k);
    }
    frames(5);
    EXPECT_EQ(rd16(0xA0000), '1');          // one STOP
    EXPECT_EQ(mem[0x0528], 1);              // one key word: A
    EXPECT_EQ(rd16(rd16(0x0524)), 0x1D61);
    EXPECT_EQ(mem[0x052A + 0x0C], 0x00);    // STOP is up again
}

TEST_F(Boot, ProtectedModeSwitchOfTheStub)
{
    writefile("pm.d88", d88_2hd(1, guest("protect.bin")));
    reset([](VQ7CFG &c) { c.ITF_WORK = 0; });
    ASSERT_EQ(fdd_set(0, (biosdir() + "/pm.d88").c_str(), FTYPE_D88, 0), SUCCESS);
    ASSERT_TRUE(waitfor(0, "PM", 300)) << line(0);
    EXPECT_TRUE(CPU_ISPM);
    EXPECT_EQ(CPU_CS, 0x30);
    EXPECT_EQ(rd16(0xA0004), 0x28);
    EXPECT_EQ(pic.pi[0].icw[1], 0x20);
    EXPECT_EQ(pic.pi[1].icw[1], 0x28);
}

TEST_F(Boot, BootSectorReadsItsDiskThroughTheBios)
{
    const std::vector<UINT8> boot = guest("bootsector.bin");
    ASSERT_FALSE(boot.empty());
    std::vector<UINT8> image = d88_2hd(2, boot);
    // sector 2 of cylinder 0 holds the text the boot sector shows
    const char text[] = "BOOTED FROM D88";
    const size_t sector2 = 688 + (16 + 1024) + 16;
    std::memcpy(image.data() + sector2, text, sizeof(text));
    writefile("boot.d88", image);
    reset([](VQ7CFG &c) { c.ITF_WORK = 0; });
    ASSERT_EQ(fdd_set(0, (biosdir() + "/boot.d88").c_str(), FTYPE_D88, 0), SUCCESS);
    EXPECT_TRUE(waitfor(0, "BOOTED FROM D88", 300)) << line(0);
    EXPECT_EQ(mem[0x0584], 0x90);
}

TEST_F(Boot, FirmwareResetsTheSwitches)
{
    struct CASE {
        std::vector<UINT8> keys;
        const char *text;
        UINT8 memsw0;  // memory switch 1 after the reset
    };
    const CASE cases[] = {
        {{0x3F, 0x44}, "SET THE SOFTWARE DIP-SWITCH", 0x11},
        {{0x70, 0x74}, "ＤＩＰ　ＳＷ情報を初期化します", 0x48},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.text);
        reset([](VQ7CFG &cfg) { cfg.memsw[0] = 0x11; });
        for (UINT8 k : c.keys) {
            keystat_senddata(k);
        }
        ASSERT_TRUE(waitfor(0, c.text, 100)) << line(0);
        // the firmware ends in a machine reset that keeps what it wrote
        frames(100);
        EXPECT_EQ(vq7cfg.dipsw[0], 0x3E);
        EXPECT_EQ(vq7cfg.dipsw[1], 0x73);
        EXPECT_EQ(vq7cfg.dipsw[2], 0x7B);
        EXPECT_EQ(vq7cfg.memsw[0], c.memsw0);
    }
}
