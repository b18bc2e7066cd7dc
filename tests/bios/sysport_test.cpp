// Dialogues with the guest command port 7EDh/7EFh.
#include <cstring>

#include "bios_fixture.h"
#include "headless.h"
#include "io/iocore.h"
#include "io/keyboard.h"
#include "io/vq7sysp.h"
#include "sound/fmboard.h"

namespace {

class GuestCommandPort : public BiosTest {
protected:
    static void write(const char *text)
    {
        for (; *text; text++) {
            // Only the characters are sent, with no terminator: a command takes effect as soon as
            // its last letter arrives.
            iocore_out8(0x7EF, (UINT8)*text);
        }
    }

    static void param(UINT32 value)
    {
        // The low byte goes first, so after four writes the register holds the value as written
        // here.
        for (UINT i = 0; i < 4; i++) {
            iocore_out8(0x7ED, (UINT8)(value >> (8 * i)));
        }
    }

    // The reply up to its end; reads past it keep returning 0.
    static std::string reply(void)
    {
        std::string text;
        // Twenty reads are more than the longest reply of 15 characters, and the limit ends the
        // loop even if no zero comes.
        for (UINT i = 0; i < 20; i++) {
            const UINT8 c = iocore_inp8(0x7EF);
            if (!c) {
                break;
            }
            text += (char)c;
        }
        return text;
    }

    static std::string ask(const char *command)
    {
        write(command);
        return reply();
    }
};

}  // namespace

TEST_F(GuestCommandPort, TextReplies)
{
    struct CASE {
        const char *command;
        const char *reply;
    };
    // Stray characters in front of a command do not keep it from being recognised, as "xyVQ7"
    // shows.
    const CASE cases[] = {
        {"xyVQ7", "VQ7"}, {"ver", "C"}, {"check_hostdrv", "0.74"}, {"cpu", "PENTIUM"}, {"credit", ""},
    };
    for (const CASE &c : cases) {
        EXPECT_EQ(ask(c.command), c.reply) << c.command;
    }
    write("VQ7");
    EXPECT_EQ(reply(), "VQ7");
    EXPECT_EQ(iocore_inp8(0x7EF), 0);
    EXPECT_EQ(iocore_inp8(0x7EF), 0);
}

TEST_F(GuestCommandPort, ClockAndMultiple)
{
    reset([](VQ7CFG &c) {
        c.baseclock = 2457600;
        c.multiple = 20;
    });
    // 2457600 * 20 = 49152000 Hz, reported as the nearest whole MHz.
    EXPECT_EQ(ask("clock"), "49MHz");
    EXPECT_EQ(ask("multiple"), "20");
    // Commands take their argument from the top byte of the parameter, here 4.
    param(0x04000000);
    EXPECT_EQ(ask("changeclockmul"), "4");
    EXPECT_EQ(pccore.multiple, 4u);
    EXPECT_EQ(pccore.maxmultiple, 4u);
    EXPECT_EQ(pccore.realclock, 4u * 2457600);
    // The keyboard's byte time must follow the new clock: 9830400 / 1920 = 5120.
    EXPECT_EQ(keybrd.xferclock, 4u * 2457600 / 1920);
    // the parameter register keeps the old multiple above the shifted value
    EXPECT_EQ(vq7sysp.outval >> 24, 20u);
    // a parameter that is no multiple changes nothing and reports the current one
    param(0x00FFFFFF);
    EXPECT_EQ(ask("changeclockmul"), "4");
    // 9.8304 MHz is rounded up to 10, not cut to 9.
    EXPECT_EQ(ask("clock"), "10MHz");
}

TEST_F(GuestCommandPort, Configuration)
{
    param(0x02000000);
    EXPECT_EQ(ask("getconfig"), std::to_string((UINT)g_nSoundID));
    param(0x09000000);
    EXPECT_EQ(ask("getconfig"), "0");
    // The top byte names the item, 5, and the next byte holds its new value, 12h = 18.
    param(0x05120000);
    EXPECT_EQ(ask("changeconfig"), "18");
    param(0x09120000);  // out of range: no action, the value is reported
    EXPECT_EQ(ask("changeconfig"), "18");
}

TEST_F(GuestCommandPort, HostRequests)
{
    write("hardwarereset");
    // The reset is only noted in a flag and does not ask the host to exit, unlike the power-off
    // below.
    EXPECT_EQ(pcstat.hardwarereset, 1);
    EXPECT_EQ(headless.exitrequests, 0u);
    write("poweroff");
    EXPECT_EQ(headless.exitrequests, 1u);
    // without a host drive mounting is refused
    EXPECT_EQ(ask("open_hostdrv"), "ng");
}

TEST_F(GuestCommandPort, LongRepliesAreCut)
{
    vq7sysp_outstr("0123456789ABCDEFGH");
    // Of the 18 characters 15 are kept, and the reply still ends with a zero.
    EXPECT_EQ(reply(), "0123456789ABCDE");
}

TEST_F(GuestCommandPort, ParameterAndValueRegisters)
{
    param(0x44332211);
    EXPECT_EQ(vq7sysp.outval, 0x44332211u);
    vq7sysp.inpval = 0x04030201;
    std::vector<UINT8> bytes;
    // Bytes come out lowest first, and the fifth read starts again at the first byte.
    for (UINT i = 0; i < 5; i++) {
        bytes.push_back(iocore_inp8(0x7ED));
    }
    EXPECT_EQ(bytes, std::vector<UINT8>({1, 2, 3, 4, 1}));
}
