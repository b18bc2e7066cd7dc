// The firmware's setup menu, driven by keys from power-on with HELP held;
// the screens are read back as text.
#include <string>
#include <vector>

#include "cpucore.h"
#include "keystat.h"
#include "pccore.h"
#include "tests/bios/bios_fixture.h"
#include "vram/textdump.h"

namespace {

enum : UINT8 {
    K_ESC = 0x00,
    K_RETURN = 0x1C,
    K_UP = 0x3A,
    K_LEFT = 0x3B,
    K_RIGHT = 0x3C,
    K_DOWN = 0x3D,
    K_HELP = 0x3F,
    K_60 = 0x60
};

class SetupMenu : public BiosTest {
protected:
    void SetUp() override {}

    static bool has(UINT row, const std::string &text) { return line(row).find(text) != std::string::npos; }

    // Power-on with HELP held until the main menu shows.
    static void enter(const std::function<void(VQ7CFG &)> &tweak = {})
    {
        reset(tweak);
        keystat_senddata(K_HELP);
        bool shown = false;
        for (UINT i = 0; i < 300 && !shown; i++) {
            pccore_exec(TRUE);
            shown = has(1, "メインメニュー");
        }
        ASSERT_TRUE(shown) << line(0);
        keystat_senddata(K_HELP | 0x80);
        frames(3);
    }

    static void keys(std::initializer_list<UINT8> codes)
    {
        for (UINT8 k : codes) {
            keystat_senddata(k);
            frames(3);
            keystat_senddata((UINT8)(k | 0x80));
            frames(3);
        }
    }

    // The firmware leaves through a machine reset that keeps the switches.
    static void leave(void)
    {
        keys({K_ESC});
        frames(30);
    }

    static UINT8 memsw(UINT n) { return mem[0xA3FE2 + 4 * (n - 1)]; }
};

TEST_F(SetupMenu, MainMenuAtPowerOnWithHelp)
{
    enter();
    EXPECT_EQ(line(0), "    システムセットアップメニュー");
    EXPECT_TRUE(has(2, "インフォメーション"));
    EXPECT_TRUE(has(3, "ディップスイッチ１の設定"));
    EXPECT_TRUE(has(9, "メモリスイッチの設定"));
    EXPECT_TRUE(has(11, "終了"));
    EXPECT_TRUE(has(4, "プラズマディスプレイ"));  // information of item 0
    EXPECT_TRUE(has(10, "グラフィックモード"));
    EXPECT_TRUE(has(18, "ディップスイッチイメージ"));
    EXPECT_TRUE(has(19, "ＳＷ１"));
    EXPECT_TRUE(has(24, "HOME CLR"));
    EXPECT_EQ(mem[0xA2000 + 2 * (3 * 80 + 4)], 0xE5);  // the selected item
    EXPECT_EQ(mem[0xA2000 + 2 * (5 * 80 + 4)], 0xA1);
    EXPECT_EQ(CPU_ITFBANK, 1);

    keys({K_DOWN, K_DOWN, K_DOWN});
    EXPECT_EQ(mem[0xA2000 + 2 * (9 * 80 + 4)], 0xE5);
    EXPECT_TRUE(has(4, "ＲＳ−２３２Ｃ"));
    EXPECT_TRUE(has(20, "メモリスイッチを設定します．"));
    keys({K_UP, K_UP, K_UP, K_UP});  // wraps to the exit item
    EXPECT_EQ(mem[0xA2000 + 2 * (11 * 80 + 4)], 0xE5);
    EXPECT_TRUE(has(20, "システムセットアップメニューを終了します．"));
}

TEST_F(SetupMenu, StoringTheDataBitLength)
{
    enter();
    keys({K_DOWN, K_DOWN, K_DOWN, K_RETURN});
    EXPECT_TRUE(has(0, "ｓｗｉｔｃｈ　ｓｅｔ．ＭＥＮＵ"));
    EXPECT_TRUE(has(2, "ＲＳ−２３２Ｃ （初期設定）"));
    EXPECT_TRUE(has(12, "終了"));
    keys({K_RETURN});
    EXPECT_TRUE(has(0, "----  ＲＳ−２３２Ｃ （初期設定）  ----"));
    // the defaults of memory switch 1 (48h)
    EXPECT_TRUE(has(5, "データｂｉｔ長"));
    EXPECT_TRUE(has(6, "(７ｂｉｔ)")) << line(6);
    EXPECT_TRUE(has(8, "(使わない)")) << line(8);
    EXPECT_TRUE(has(10, "(１ｂｉｔ)")) << line(10);
    EXPECT_TRUE(has(13, "(1200)")) << line(13);  // field 5
    keys({K_DOWN, K_DOWN, K_RIGHT, K_RETURN, K_HELP});
    EXPECT_TRUE(has(6, "(８ｂｉｔ)")) << line(6);
    EXPECT_TRUE(has(18, "データのビット長を指定します")) << line(18);
    EXPECT_EQ(memsw(1), 0x48);  // nothing stored yet
    keys({K_ESC, K_UP, K_RETURN});
    EXPECT_EQ(memsw(1), 0x4C);
    EXPECT_EQ(mem[0xA2000 + 2 * (9 * 80 + 4)], 0xE5);  // back at item 3
    leave();
    EXPECT_EQ(vq7cfg.memsw[0], 0x4C);
    EXPECT_EQ(memsw(1), 0x4C);
}

TEST_F(SetupMenu, MemorySwitchConversions)
{
    struct CASE {
        UINT8 before;
        std::vector<UINT8> keys;  // in the group screen of group 0
        UINT8 after;
    };
    const CASE cases[] = {
        {0x48, {K_DOWN, K_DOWN, K_DOWN, K_RIGHT, K_RETURN}, 0x58},         // parity odd: bits 4-5 01b
        {0x48, {K_DOWN, K_DOWN, K_DOWN, K_LEFT, K_RETURN}, 0x78},          // even: 11b (left wraps)
        {0x68, {K_DOWN, K_DOWN, K_DOWN}, 0x68},                             // "none" keeps bit 5
        {0x78, {K_DOWN, K_DOWN, K_DOWN, K_RIGHT, K_RETURN}, 0x68},         // even to none (wraps): bit 4 only
        {0x48, {K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_RIGHT, K_RIGHT, K_RETURN}, 0xC8},  // 2 stop bits: field 3
        {0x48, {K_RIGHT, K_RETURN, K_DOWN, K_RIGHT, K_RETURN}, 0x4B},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.before << " -> " << (int)c.after);
        enter([&c](VQ7CFG &cfg) { cfg.memsw[0] = c.before; });
        keys({K_DOWN, K_DOWN, K_DOWN, K_RETURN, K_RETURN});
        for (UINT8 k : c.keys) {
            keys({k});
        }
        keys({K_ESC, K_UP, K_RETURN});
        EXPECT_EQ(memsw(1), c.after);
    }
}

TEST_F(SetupMenu, Key60hLeavesWithoutStoring)
{
    enter();
    keys({K_DOWN, K_DOWN, K_DOWN, K_RETURN, K_RETURN, K_DOWN, K_DOWN, K_RIGHT, K_RETURN, K_60});
    EXPECT_EQ(mem[0xA2000 + 2 * (9 * 80 + 4)], 0xE5);
    EXPECT_EQ(memsw(1), 0x48);
    // entering again shows the stored value
    keys({K_RETURN, K_RETURN});
    EXPECT_TRUE(has(6, "(７ｂｉｔ)")) << line(6);
}

TEST_F(SetupMenu, StartDeviceAndBaudRateFields)
{
    struct CASE {
        UINT8 msw2;
        UINT8 msw5;
        const char *rate;
        const char *device;
    };
    const CASE cases[] = {
        {0x08, 0xA0, "(9600)", "(BOOT on hard disk 1)"},
        {0x00, 0xB0, "(1200)", "(BOOT on hard disk 2)"},
        {0x09, 0xF0, "(1200)", "(ROM BASIC)"},
        {0x01, 0x30, "(75)", "(ROM BASIC)"},
        {0x02, 0x20, "(150)", "(BOOT on 640KB ﾌﾛｯﾋﾟｲﾃﾞｨｽｸ)"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.msw2 << " " << (int)c.msw5);
        enter([&c](VQ7CFG &cfg) {
            cfg.memsw[1] = c.msw2;
            cfg.memsw[4] = c.msw5;
        });
        keys({K_DOWN, K_DOWN, K_DOWN, K_RETURN, K_RETURN});
        EXPECT_TRUE(has(12, c.rate) || has(13, c.rate)) << line(12) << "|" << line(13);
        keys({K_ESC, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_RETURN});
        bool found = false;
        for (UINT row = 2; row <= 7; row++) {
            found = found || has(row, c.device);
        }
        EXPECT_TRUE(found) << c.device;
    }
}

TEST_F(SetupMenu, DipSwitchScreenChangesTheSwitchPort)
{
    const UINT8 before = vq7cfg_default.dipsw[0];
    enter();
    keys({K_RETURN});
    EXPECT_TRUE(has(1, "ディップスイッチ")) << line(1);
    EXPECT_TRUE(has(1, "１"));
    EXPECT_TRUE(has(3, "プラズマディスプレイ"));
    EXPECT_TRUE(has(8, "調歩同期"));
    EXPECT_TRUE(has(12, "終了"));
    EXPECT_TRUE(has(17, "通常’使用しない’で固定．")) << line(17);
    keys({K_RIGHT});  // SW1 switch 3
    keys({K_ESC});
    EXPECT_EQ(mem[0xA2000 + 2 * (3 * 80 + 4)], 0xE5);  // main menu, item 0
    leave();
    // switch 3 of SW1 is bit 2 of port 841Eh
    EXPECT_EQ(vq7cfg.dipsw[0] & 0xFC, (before & 0xFC) ^ 0x04);
}

TEST_F(SetupMenu, HomeClrRestoresTheDefaults)
{
    enter([](VQ7CFG &c) {
        c.memsw[0] = 0x11;
        c.dipsw[0] = 0x00;
    });
    keys({K_DOWN, 0x3E});
    EXPECT_EQ(mem[0xA2000 + 2 * (5 * 80 + 4)], 0xE5);  // the same item, redrawn
    EXPECT_EQ(memsw(1), 0x48);
    leave();
    EXPECT_EQ(vq7cfg.dipsw[0], 0x3C);  // SW1 7Ch; bit 1 of the port stays
    EXPECT_EQ(vq7cfg.dipsw[1], 0x73);
    EXPECT_EQ(vq7cfg.dipsw[2], 0x7B);
    EXPECT_EQ(vq7cfg.memsw[0], 0x48);
}

TEST_F(SetupMenu, DipSwitchScreenMovesBetweenBanks)
{
    enter();
    keys({K_RETURN, K_UP});  // from the first item of SW1 to the exit item of SW3
    EXPECT_TRUE(has(1, "３")) << line(1);
    EXPECT_TRUE(has(7, "ＣＰＵモード"));
    keys({K_DOWN});  // past the exit item: SW1 again
    EXPECT_TRUE(has(1, "１")) << line(1);
    EXPECT_TRUE(has(3, "プラズマディスプレイ"));
}

}  // namespace
