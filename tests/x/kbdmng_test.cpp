// Host key symbols to PC-98 key codes for the JIS and ASCII layouts.
#include <gtest/gtest.h>

#include "x/kbdmng.h"
#include "x/oscfg.h"

namespace {

// Checks how kbdmng_keycode turns a host keysym and a press or release flag into a PC-98 key code.
// The fixture saves the global vq7oscfg, starts on KEYBOARD 0, the JIS layout, and puts the
// settings back at the end. kbdmng_init picks the layout table, so layout() runs it after changing
// KEYBOARD, whereas xrollkey and F12KEY are written straight into vq7oscfg and count from the next
// lookup. A result of 0xff means that the keysym has no key.
class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = vq7oscfg;
        layout(0);
    }

    void TearDown() override
    {
        vq7oscfg = saved;
        // Restoring the settings alone would leave the table of the last layout in use, so it is
        // chosen again here.
        kbdmng_init();
    }

    void layout(UINT8 keyboard)
    {
        vq7oscfg.KEYBOARD = keyboard;
        kbdmng_init();
    }

    UINT8 press(UINT keysym)
    {
        return kbdmng_keycode(keysym, 0x80);
    }

    UINT8 release(UINT keysym)
    {
        return kbdmng_keycode(keysym, 0);
    }

    VQ7OSCFG saved;
};

TEST_F(Keys, LettersDigitsAndCommonSymbolsAreTheSameInBothLayouts)
{
    struct Case {
        UINT keysym;
        UINT8 code;
    };
    const Case cases[] = {
        {'a', 0x1d}, {'A', 0x1d}, {'q', 0x10}, {'z', 0x29}, {'M', 0x2f}, {'1', 0x01}, {'9', 0x09},
        {'0', 0x0a}, {' ', 0x34}, {',', 0x30}, {'<', 0x30}, {'.', 0x31}, {'?', 0x32}, {'\\', 0x0d},
        {'|', 0x0d}, {'-', 0x0b},
    };
    for (UINT8 kb : {0, 1}) {
        layout(kb);
        for (const Case &c : cases) {
            EXPECT_EQ(press(c.keysym), c.code) << "layout " << (int)kb << " keysym " << c.keysym;
        }
    }
}

TEST_F(Keys, SymbolsFollowTheHostLayout)
{
    struct Case {
        char ch;
        UINT8 jis;
        UINT8 ascii;
    };
    const Case cases[] = {
        {'"', 0x02, 0x27}, {'&', 0x06, 0x07}, {'\'', 0x07, 0x27}, {'(', 0x08, 0x09}, {')', 0x09, 0x0a},
        {'*', 0x27, 0x08}, {'+', 0x26, 0x0c}, {':', 0x27, 0x26}, {';', 0x26, 0x26}, {'=', 0x0b, 0x0c},
        {'@', 0x1a, 0x02}, {'^', 0x0c, 0x06}, {'_', 0x33, 0x0b}, {'[', 0x1b, 0x1a}, {']', 0x28, 0x1b},
        {'`', 0x1a, 0x28}, {'{', 0x1b, 0x1a}, {'}', 0x28, 0x1b},
    };
    for (const Case &c : cases) {
        layout(0);
        EXPECT_EQ(press((UINT8)c.ch), c.jis) << "JIS " << c.ch;
        layout(1);
        EXPECT_EQ(press((UINT8)c.ch), c.ascii) << "ASCII " << c.ch;
    }
    layout(0);
    EXPECT_EQ(press(0xe9), 0xff);      // e acute: no key
}

TEST_F(Keys, KeysOutsideTheCharacterRange)
{
    struct Case {
        UINT keysym;
        UINT8 code;
    };
    // The last two entries share their low bits with 'A' and 0xff08 but must give 0xff: a lookup
    // that cut the keysym to 8 or 16 bits would wrongly find a key.
    const Case cases[] = {
        {0xff08, 0x0e}, {0xff09, 0x0f}, {0xff0d, 0x1c}, {0xff1b, 0x00}, {0xff22, 0x51},
        {0xff23, 0x35}, {0xff27, 0x72}, {0xff50, 0x3e}, {0xff51, 0x3b}, {0xff52, 0x3a},
        {0xff53, 0x3c}, {0xff54, 0x3d}, {0xff57, 0x3f}, {0xff63, 0xff}, {0xff8d, 0x1c},
        {0xff9a, 0x37}, {0xff9b, 0x36}, {0xffaa, 0x45}, {0xffad, 0x40}, {0xffb0, 0x4e},
        {0xffb5, 0x47}, {0xffb9, 0x44}, {0xffbe, 0x62}, {0xffc7, 0x6b}, {0xffc8, 0x73},
        {0xffe1, 0x70}, {0xffe2, 0x7d}, {0xffe3, 0x74}, {0xffe5, 0x71}, {0xffe9, 0x51},
        {0xffea, 0x35}, {0xffff, 0x39}, {0xffffff, 0xff}, {0x1000041, 0xff}, {0x1ff08, 0xff},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(press(c.keysym), c.code) << std::hex << c.keysym;
    }
}

TEST_F(Keys, JisTildeWithShiftIsTheZeroKey)
{
    // The SHIFT press is remembered between calls, so it has to come before the '~' whose code
    // depends on it.
    EXPECT_EQ(press(0xffe1), 0x70);
    EXPECT_EQ(press('~'), 0x0a);
    // The release must name the same key as the press, 0x0a, or the guest would see the zero key
    // stay down; hence '~' goes up before SHIFT does.
    EXPECT_EQ(release('~'), 0x0a);
    EXPECT_EQ(release(0xffe1), 0x70);
    EXPECT_EQ(press('~'), 0x0c);        // without SHIFT the '^' key
    layout(1);
    EXPECT_EQ(press(0xffe2), 0x7d);
    EXPECT_EQ(press('~'), 0x28);
}

TEST_F(Keys, PageKeysFollowTheSwapSetting)
{
    vq7oscfg.xrollkey = 1;
    EXPECT_EQ(press(0xff55), 0x37);
    EXPECT_EQ(press(0xff56), 0x36);
    vq7oscfg.xrollkey = 0;
    EXPECT_EQ(press(0xff55), 0x36);
    EXPECT_EQ(press(0xff56), 0x37);
}

TEST_F(Keys, F12StandsForTheConfiguredKey)
{
    // Indexed by F12KEY: 1 to 7 select a key, while 0 and the out-of-range 8 give 0xff. The loop
    // can use sizeof as the count because the elements are single bytes.
    const UINT8 want[] = {0xff, 0x61, 0x60, 0x4f, 0x4d, 0x76, 0x77, 0x3f, 0xff};
    for (UINT8 f12 = 0; f12 < sizeof(want); f12++) {
        vq7oscfg.F12KEY = f12;
        EXPECT_EQ(press(0xffc9), want[f12]) << (int)f12;
        EXPECT_EQ(kbdmng_getf12key(), want[f12]);
    }
}

TEST_F(Keys, TheLayoutIsChosenAtStart)
{
    // Set directly and not through layout(), which would run kbdmng_init and hide the difference.
    vq7oscfg.KEYBOARD = 1;
    EXPECT_EQ(press('@'), 0x1a);        // still the JIS table
    kbdmng_init();
    EXPECT_EQ(press('@'), 0x02);
}

}  // namespace
