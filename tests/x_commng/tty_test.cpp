// The serial-device class: parameter texts, speeds, and opening a
// pseudo-terminal.
#include <gtest/gtest.h>

#include "hostends.h"
#include "x/misc/tty.h"

namespace {

TEST(Tty, ParameterTexts)
{
    struct CASE {
        const char *text;
        int ok;
        tcflag_t want;      // from a start of CS5 | CSTOPB | PARODD
    };
    const tcflag_t start = CS5 | CSTOPB | PARODD;
    const CASE cases[] = {
        {"8N1", 1, CS8},
        {"7E2", 1, CS7 | PARENB | CSTOPB},
        {"6O1", 1, CS6 | PARENB | PARODD},
        {"5N2", 1, CS5 | CSTOPB},
        {"8N", 0, start},
        {"9N1", 0, start},
        {"8X1", 0, start},
        {"8N12", 0, start},
        {"", 0, start},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.text);
        tcflag_t f = start;
        EXPECT_EQ(CTty::SetParam(c.text, &f), c.ok);
        EXPECT_EQ(f, c.want);
    }
    tcflag_t f = start;
    EXPECT_EQ(CTty::SetParam(nullptr, &f), 1);   // nothing to change
    EXPECT_EQ(f, start);
    EXPECT_EQ(CTty::SetParam("8N1", nullptr), 1);
}

TEST(Tty, SpeedConstants)
{
    EXPECT_EQ(speed_to_const(50), (int)B50);
    EXPECT_EQ(speed_to_const(9600), (int)B9600);
    EXPECT_EQ(speed_to_const(1500000), (int)B1500000);
    EXPECT_EQ(speed_to_const(4000000), (int)B4000000);
    EXPECT_EQ(speed_to_const(0), 0);
    EXPECT_EQ(speed_to_const(1234567), 0);
    EXPECT_EQ(speed_to_const(14400), 0);
}

TEST(Tty, OpenAPseudoTerminal)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    CTty tty;
    const char byte = 'k';
    EXPECT_EQ(tty.Write(&byte, 1), 0);   // closed
    EXPECT_EQ(tty.Open("/dev/null", 9600, "8N1"), 0);
    EXPECT_EQ(tty.Open(pty.name, 1500000, "9N1"), 0);
    EXPECT_EQ(tty.Open(pty.name, 0, "8N1"), 0);

    ASSERT_EQ(tty.Open(pty.name, 1500000, "8N1"), 1);
    const struct termios t = pty.line();
    EXPECT_EQ(cfgetospeed(&t), (speed_t)B1500000);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), (tcflag_t)CS8);
    EXPECT_EQ(t.c_cc[VTIME], 10);
    EXPECT_EQ(tty.Write(&byte, 1), 1);
    EXPECT_EQ(pty.take(1), (std::vector<UINT8>{'k'}));
    pty.send({'z'});
    char in = 0;
    EXPECT_EQ(tty.Read(&in, 1), 1);
    EXPECT_EQ(in, 'z');
    EXPECT_EQ(tty.Read(nullptr, 1), 0);
    EXPECT_EQ(tty.Write(&byte, 0), 0);

    // a speed of its own needs the serial driver's divisor, which a
    // pseudo-terminal lacks; the old device is closed first all the same
    EXPECT_EQ(tty.Open(pty.name, 1234567, "8N1"), 0);
    EXPECT_EQ(tty.Write(&byte, 1), 0);
}

}  // namespace
