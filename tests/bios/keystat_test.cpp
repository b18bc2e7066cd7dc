// Host keys to PC-98 key codes: the table and "key.txt", holders, lock
// keys, keyboard commands, software repeat and the pad keys.
#include "bios_fixture.h"
#include "headless.h"
#include "io/keyboard.h"
#include "generic/softkbd.h"
#include "keystat.h"
#include "tests/common/keysent.h"

namespace {

class KeyStat : public BiosTest {
protected:
    void SetUp() override
    {
        BiosTest::SetUp();
        init();
    }

    static void init(void)
    {
        keystat_initialize();
        keyboard_reset(&vq7cfg);
        keyboard_changeclock();
    }

    static std::vector<UINT8> replies(void)
    {
        std::vector<UINT8> bytes;
        for (UINT i = 0; i < keybrd.ctrls; i++) {
            bytes.push_back(keybrd.ctr[(keybrd.ctrpos + i) % KEYBRD_CTRLS]);
        }
        keybrd.ctrls = 0;
        return bytes;
    }

    typedef std::vector<UINT8> B;
};

}  // namespace

TEST_F(KeyStat, DefaultTableAndRemapping)
{
    keystat_senddata(0x1D);
    keystat_senddata(0x9D);
    EXPECT_EQ(keysent(), B({0x1D, 0x9D}));
    // 71h is the CAPS toggle: press latches, the release does nothing
    keystat_senddata(0x71);
    keystat_senddata(0xF1);
    EXPECT_EQ(keysent(), B({0x71}));
    EXPECT_EQ(softkbd.led, 0x04);
    keystat_senddata(0x71);
    EXPECT_EQ(keysent(), B({0xF1}));
    EXPECT_EQ(softkbd.led, 0x00);
    // 7Ah is KANA held while pressed
    keystat_senddata(0x7A);
    keystat_senddata(0xFA);
    EXPECT_EQ(keysent(), B({0x72, 0xF2}));
}

TEST_F(KeyStat, KeyTableFile)
{
    writefile("key.txt",
              "  Q=A B\n"
              "W\tA B C D\n"
              "userkey1\tCTRL STOP\n"
              "E = NOSUCH S\n"
              "NOSUCH=A\n"
              "R A\n"
              "[=]\tf1\n");
    init();
    EXPECT_EQ(nkeytbl.key[0x10].keys, 2);
    keystat_senddata(0x10);  // host Q
    EXPECT_EQ(keysent(), B({0x1D, 0x2D}));
    keystat_senddata(0x90);
    EXPECT_EQ(keysent(), B({0x9D, 0xAD}));
    EXPECT_EQ(nkeytbl.key[0x11].keys, 3);  // only the first three
    EXPECT_EQ(nkeytbl.key[0x11].key[2], 0x2B);
    EXPECT_EQ(nkeytbl.key[0x12].keys, 1);  // unknown names are skipped
    EXPECT_EQ(nkeytbl.key[0x12].key[0], 0x1E);
    EXPECT_EQ(nkeytbl.key[0x13].key[0], 0x13);  // no TAB and no "=": ignored
    EXPECT_EQ(nkeytbl.key[0x4D].key[0], 0x62);  // names compare ignoring case
    keystat_senddata(0x76);  // user key 1
    EXPECT_EQ(keysent(), B({0x74, 0x60}));
    EXPECT_EQ(keystat.ref[0x74], NKEYREF_USER);
    EXPECT_EQ(keystat.ref[0x60], NKEYREF_USER);
}

TEST_F(KeyStat, SharedCodeKeepsTheLatestHolder)
{
    const UINT8 a = 0x1D;
    keystat_tblset(0x10, &a, 1);
    keystat_senddata(0x1D);
    keystat_senddata(0x10);  // a second host key on the same code
    EXPECT_EQ(keysent(), B({0x1D, 0x9D, 0x1D}));
    keystat_senddata(0x9D);  // the first key's release does not release it
    EXPECT_EQ(keysent(), B({}));
    keystat_senddata(0x90);
    EXPECT_EQ(keysent(), B({0x9D}));
}

TEST_F(KeyStat, XshiftGrphLatches)
{
    vq7cfg.XSHIFT = 0x04;
    keystat_senddata(0x73);
    keystat_senddata(0xF3);
    EXPECT_EQ(keysent(), B({0x73}));
    keystat_senddata(0x73);
    keystat_senddata(0xF3);
    EXPECT_EQ(keysent(), B({0xF3}));
    vq7cfg.XSHIFT = 0;
    keystat_senddata(0x73);
    keystat_senddata(0xF3);
    EXPECT_EQ(keysent(), B({0x73, 0xF3}));
}

TEST_F(KeyStat, LedCommandSetsTheLocks)
{
    keystat_ctrlsend(0x9D);
    EXPECT_EQ(replies(), B({0xFA}));
    keystat_ctrlsend(0x7C);
    EXPECT_EQ(replies(), B({0xFA}));
    EXPECT_EQ(keystat.ref[0x71], NKEYREF_uPD8255);
    EXPECT_EQ(keystat.ref[0x72], NKEYREF_uPD8255);
    EXPECT_EQ(keysent(), B({}));  // no make codes for the locks
    keystat_ctrlsend(0x9D);
    replies();
    keystat_ctrlsend(0x60);
    EXPECT_EQ(replies(), B({0xFA, 0x7C}));
    keystat_ctrlsend(0x9D);
    keystat_ctrlsend(0x70);
    replies();
    EXPECT_EQ(keystat.ref[0x71], NKEYREF_NC);
    EXPECT_EQ(softkbd.led, 0x00);
}

TEST_F(KeyStat, OtherCommands)
{
    // replies of a command and of its parameter
    struct CASE {
        std::vector<UINT8> cmd;
        std::vector<std::vector<UINT8>> reply;
    };
    const CASE cases[] = {
        {{0x96}, {{0xFA, 0xA0, 0x83}}}, {{0x9F}, {{0xFA, 0xA0, 0x80}}}, {{0x95, 0x03}, {{0xFA}, {0xFA}}},
        {{0x9C, 0x55}, {{0xFA}, {0xFA}}}, {{0x12}, {{0xFC}}},           {{0x9D, 0x50}, {{0xFA}, {}}},
    };
    for (const CASE &c : cases) {
        for (UINT i = 0; i < c.cmd.size(); i++) {
            keystat_ctrlsend(c.cmd[i]);
            EXPECT_EQ(replies(), c.reply[i]) << (int)c.cmd[0];
        }
    }
    EXPECT_EQ(keyctrl.kbdtype, 3);
}

TEST_F(KeyStat, SoftwareRepeat)
{
    vq7cfg.keyrepeat_enable = 1;
    vq7cfg.keyrepeat_delay = 500;
    vq7cfg.keyrepeat_interval = 50;
    headless.faketick = true;
    headless.tick = 1000;
    keystat_senddata(0x1D);
    EXPECT_EQ(keysent(), B({0x1D}));
    std::vector<UINT32> repeats;
    for (UINT32 t = 1000; t <= 1620; t += 10) {
        headless.tick = t;
        keyrepeat_proc();
        if (!keysent().empty()) {
            repeats.push_back(t - 1000);
        }
    }
    EXPECT_EQ(repeats, std::vector<UINT32>({500, 550, 600}));
    // a repeat is a break and a make of the last key pressed
    headless.tick = 1650;
    keyrepeat_proc();
    EXPECT_EQ(keysent(), B({0x9D, 0x1D}));
    // function keys never repeat
    keystat_senddata(0x62);
    keysent();
    headless.tick = 5000;
    keyrepeat_proc();
    keyrepeat_proc();
    headless.tick = 5100;
    keyrepeat_proc();
    EXPECT_EQ(keysent(), B({0x9D, 0x1D, 0x9D, 0x1D}));
}

TEST_F(KeyStat, SeventeenthRepeatableKeySendsNothing)
{
    vq7cfg.keyrepeat_enable = 1;
    for (UINT8 code = 0x10; code < 0x21; code++) {
        keystat_senddata(code);
    }
    const std::vector<UINT8> makes = keysent();
    ASSERT_EQ(makes.size(), 16u);
    EXPECT_EQ(makes.back(), 0x1F);
}

TEST_F(KeyStat, PadKeysDriveTheMouse)
{
    vq7cfg.KEY_MODE = 3;
    SINT16 x0 = 0;
    SINT16 y0 = 0;
    keystat_getmouse(&x0, &y0);  // a reading with the key up
    keystat_senddata(0x3A);  // UP, as a pad key: nothing reaches the keyboard
    EXPECT_EQ(keysent(), B({}));
    std::vector<int> moves;
    for (UINT i = 0; i < 21; i++) {
        SINT16 x = 0;
        SINT16 y = 0;
        const UINT8 buttons = keystat_getmouse(&x, &y);
        EXPECT_EQ(x, 0);
        moves.push_back(-y);
        EXPECT_EQ(buttons, 0xFF);
    }
    const std::vector<int> expect = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4};
    EXPECT_EQ(moves, expect);
    keystat_senddata(0x1C);  // button 1
    keystat_senddata(0x34);  // button 2
    SINT16 x = 0;
    SINT16 y = 0;
    EXPECT_EQ(keystat_getmouse(&x, &y), 0x5F);
    EXPECT_EQ(keystat_getjoy(), (UINT8)~0x31);
}
