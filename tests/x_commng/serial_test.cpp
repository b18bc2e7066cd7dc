// Serial back end on a pseudo-terminal: line settings, the settings derived
// from the emulated hardware, byte traffic, a refused byte and the modem lines.
#include <gtest/gtest.h>

#include <cstring>

#include "hostends.h"
#include "pccore.h"
#include "x/cmserial.h"

namespace {

class SerialLine : public ::testing::Test {
protected:
    OscfgGuard guard;
    VQ7CFG savedcfg = vq7cfg;
    Pty pty;

    void SetUp() override
    {
        ASSERT_GE(pty.master, 0);
        for (COMCFG &c : vq7oscfg.com) {
            c.direct = 0;
            c.port = COMPORT_COM1;
            std::snprintf(c.mout, sizeof(c.mout), "%s", pty.name);
        }
    }
    void TearDown() override { vq7cfg = savedcfg; }
};

struct LINE {
    speed_t speed;
    tcflag_t csize;
    bool parity;
    bool odd;
    bool twostop;
};

// A pseudo-terminal keeps the speed, the stop bits and the input flags, but
// its driver forces 8 bits without parity into the control flags.
void expectline(const struct termios &t, const LINE &w, bool pty)
{
    EXPECT_EQ(cfgetospeed(&t), w.speed);
    EXPECT_EQ(cfgetispeed(&t), w.speed);
    if (!pty) {
        EXPECT_EQ(t.c_cflag & CSIZE, w.csize);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, w.parity);
    }
    EXPECT_EQ(t.c_iflag & (INPCK | ISTRIP), w.parity ? (tcflag_t)(INPCK | ISTRIP) : 0u);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, w.parity && w.odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, w.twostop);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), (tcflag_t)(CREAD | CLOCAL));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SerialSettings, SpeedAndParameters)
{
    struct CASE {
        UINT8 param;
        UINT32 speed;
        bool stopbefore;    // CSTOPB as the device had it
        LINE want;
    };
    const CASE cases[] = {
        {0x3E, 0, true, {B110, CS8, true, false, false}},          // the default: 8 bits, even, one stop
        {0x3E, 50, false, {B110, CS8, true, false, false}},
        {0x7E, 9601, true, {B19200, CS8, true, false, false}},     // stop code 01b: one
        {0xFE, 115200, false, {B115200, CS8, true, false, true}},  // 11b: two
        {0xBE, 4800, true, {B4800, CS8, true, false, true}},       // 10b: as the device had it
        {0xBE, 4800, false, {B4800, CS8, true, false, false}},
        {0x14, 1200, false, {B1200, CS6, true, true, false}},      // odd parity
        {0x28, 300, false, {B300, CS7, false, false, false}},      // parity code 10b: none
        {0x00, 2400, false, {B2400, CS5, false, false, false}},
        {0x0C, 57600, false, {B57600, CS8, false, false, false}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.param << std::dec << " " << c.speed);
        struct termios orig = {};
        orig.c_cflag = CS7 | PARENB | PARODD | (c.stopbefore ? CSTOPB : 0);
        orig.c_iflag = INPCK | ICRNL;
        orig.c_lflag = ICANON | ECHO | ECHOE | ISIG;
        struct termios t;
        ASSERT_TRUE(cmserial_settings(&orig, c.param, c.speed, &t));
        expectline(t, c.want, false);
    }
    struct termios orig = {}, t;
    EXPECT_FALSE(cmserial_settings(&orig, 0x3E, 115201, &t));
}

TEST_F(SerialLine, SettingsReachTheLineAndGoBack)
{
    const struct termios before = pty.line();
    struct CASE {
        UINT8 param;
        UINT32 speed;
        LINE want;
    };
    const CASE cases[] = {
        {0xFE, 115200, {B115200, CS8, true, false, true}},
        {0x5C, 9600, {B9600, CS8, true, true, false}},
    };
    for (const CASE &c : cases) {
        COMMNG cm = cmserial_create(1, c.param, c.speed);
        ASSERT_NE(cm, nullptr);
        EXPECT_EQ(cm->connect, 2u);
        expectline(pty.line(), c.want, true);
        commng_destroy(cm);
        const struct termios after = pty.line();
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
    }
    EXPECT_EQ(cmserial_create(1, 0x3E, 115201), nullptr);
}

TEST_F(SerialLine, PortsAndPathsThatGiveNoDevice)
{
    EXPECT_EQ(cmserial_create(4, 0x3E, 9600), nullptr);   // COM4 has no settings
    EXPECT_EQ(cmserial_create(0, 0x3E, 9600), nullptr);
    vq7oscfg.com[1].mout[0] = '\0';
    EXPECT_EQ(cmserial_create(2, 0x3E, 9600), nullptr);
    std::snprintf(vq7oscfg.com[1].mout, sizeof(vq7oscfg.com[1].mout), "/dev/null");   // not a terminal
    EXPECT_EQ(cmserial_create(2, 0x3E, 9600), nullptr);
    std::snprintf(vq7oscfg.com[1].mout, sizeof(vq7oscfg.com[1].mout), "/nonexistent/tty");
    EXPECT_EQ(cmserial_create(2, 0x3E, 9600), nullptr);
    // through the manager: the null device
    vq7oscfg.com[0].port = COMPORT_COM4;
    COMMNG cm = commng_create(COMCREATE_SERIAL, FALSE);
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->connect, (UINT)COMCONNECT_OFF);
}

TEST_F(SerialLine, DirectTakesTheMemorySwitches)
{
    struct CASE {
        UINT8 sw0;
        UINT8 sw1;
        LINE want;
    };
    const CASE cases[] = {
        {0x4C, 0x08, {B9600, CS8, false, false, false}},   // index 8: 9600
        {0x4C, 0x00, {B110, CS8, false, false, false}},    // index 0: the slowest host speed
        {0x7C, 0x05, {B1200, CS8, true, false, false}},    // even parity
        {0xD8, 0x03, {B300, CS7, true, true, true}},       // odd, two stop bits
        {0x4C, 0x09, {B9600, CS8, false, false, false}},   // beyond the list: its last entry
        {0x4C, 0xFF, {B9600, CS8, false, false, false}},
    };
    vq7oscfg.com[0].direct = 1;
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.sw0 << " " << (int)c.sw1);
        vq7cfg.memsw[0] = c.sw0;
        vq7cfg.memsw[1] = c.sw1;
        COMMNG cm = cmserial_create(1, 0x00, 115200);
        ASSERT_NE(cm, nullptr);
        expectline(pty.line(), c.want, true);
        commng_destroy(cm);
    }
}

TEST(SerialConvert, Pc9861kSpeedCodes)
{
    const VQ7CFG saved = vq7cfg;
    struct CASE {
        UINT8 sw;
        UINT32 speed;
    };
    const CASE cases[] = {
        {0x3C, 150},     // synchronous, n = 15
        {0x20, 19200},   // synchronous, n = 8
        {0x22, 1200},    // asynchronous, n = 8
        {0x32, 75},      // asynchronous, n = 12
        {0x12, 19200},   // asynchronous, n = 4
        {0x3E, 75},      // n = 15 lies past the list: its nearest end
        {0x02, 19200},   // n = 0
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.sw);
        for (UINT channel : {1u, 2u}) {
            vq7cfg.pc9861sw[0] = (channel == 1) ? c.sw : 0;
            vq7cfg.pc9861sw[2] = (channel == 2) ? c.sw : 0;
            UINT8 param = 0xff;
            UINT32 speed = 0;
            EXPECT_EQ(convert_vq7tocm(channel, &param, &speed), 0);
            EXPECT_EQ(speed, c.speed);
            EXPECT_EQ(param, 0x0C);
        }
    }
    UINT8 param = 0x55;
    UINT32 speed = 1234;
    convert_vq7tocm(3, &param, &speed);
    EXPECT_EQ(param, 0);
    EXPECT_EQ(speed, 1234u);
    vq7cfg = saved;
}

TEST(SerialConvert, Pc9861kCodeRoundTrip)
{
    // every speed of a mode comes back from its stored code
    for (UINT l = 0; l <= 8; l++) {
        const UINT8 n = cmserial_pc9861k_code(l, TRUE);
        EXPECT_EQ(cmserial_pc9861k_index((UINT8)((n << 2) | 0x02)), l) << l;
    }
    for (UINT l = 1; l <= 8; l++) {
        const UINT8 n = cmserial_pc9861k_code(l, FALSE);
        EXPECT_EQ(cmserial_pc9861k_index((UINT8)(n << 2)), l) << l;
    }
    // the synchronous modes have no 75: the nearest, 150
    EXPECT_EQ(cmserial_pc9861k_index((UINT8)(cmserial_pc9861k_code(0, FALSE) << 2)), 1u);
    // and every code in the list comes back from its speed
    for (UINT8 n = 4; n <= 12; n++) {
        EXPECT_EQ(cmserial_pc9861k_code(cmserial_pc9861k_index((UINT8)((n << 2) | 2)), TRUE), n) << (int)n;
    }
    for (UINT8 n = 8; n <= 15; n++) {
        EXPECT_EQ(cmserial_pc9861k_code(cmserial_pc9861k_index((UINT8)(n << 2)), FALSE), n) << (int)n;
    }
}

TEST_F(SerialLine, BytesBothWaysAndARefusedByte)
{
    vq7oscfg.com[0].param = 0x4C;   // 8 bits without parity: no bit is stripped
    COMMNG cm = commng_create(COMCREATE_SERIAL, FALSE);
    ASSERT_NE(cm, nullptr);
    ASSERT_EQ(cm->connect, 2u);
    EXPECT_EQ(cm->write(cm, 'A'), 1u);
    EXPECT_EQ(cm->lastdata, 'A');
    EXPECT_EQ(cm->lastwritesuccess(cm), 1u);
    EXPECT_EQ(pty.take(1), (std::vector<UINT8>{'A'}));

    UINT8 b = 0;
    EXPECT_EQ(cm->read(cm, &b), 0u);
    pty.send({'x', 0xFF});
    usleep(20000);
    EXPECT_EQ(cm->read(cm, &b), 1u);
    EXPECT_EQ(b, 'x');
    EXPECT_EQ(cm->read(cm, &b), 1u);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(cm->read(cm, &b), 0u);

    // fill the line until it takes no more; the refused byte waits
    size_t queued = 0;
    while (cm->write(cm, (UINT8)(queued & 0x7f)) == 1 && queued < (1u << 22)) {
        queued++;
    }
    ASSERT_LT(queued, 1u << 22);
    const UINT8 refused = (UINT8)(queued & 0x7f);
    EXPECT_EQ(cm->lastwritesuccess(cm), 0u);
    EXPECT_EQ(cm->writeretry(cm), 0u);
    EXPECT_EQ(cm->lastwritesuccess(cm), 0u);
    const std::vector<UINT8> line = pty.take(queued);
    ASSERT_EQ(line.size(), queued);
    EXPECT_EQ(line.back(), (UINT8)((queued - 1) & 0x7f));
    EXPECT_EQ(cm->writeretry(cm), 1u);
    EXPECT_EQ(cm->lastwritesuccess(cm), 1u);
    EXPECT_EQ(pty.take(2, 100), (std::vector<UINT8>{refused}));   // the refused byte, once

    // a pseudo-terminal has no modem lines to read: DSR off, the others on
    EXPECT_EQ(cm->getstat(cm), 1u);
    EXPECT_EQ(cm->msg(cm, COMMSG_GETFLAG, 0), 0);
    EXPECT_EQ(cm->msg(cm, COMMSG_SETRSFLAG, 0x22), 0);

    // the far end goes away: the byte stays pending and the errors are counted
    pty.closemaster();
    EXPECT_EQ(cm->write(cm, 'Q'), 0u);
    EXPECT_EQ(cm->writeretry(cm), 0u);
    EXPECT_EQ(cm->writeretry(cm), 0u);
    EXPECT_EQ(cm->lastwritesuccess(cm), 0u);
    EXPECT_EQ(cm->lastdata, 'Q');
    EXPECT_EQ(reinterpret_cast<CMSER>(cm)->errors, 3u);
    commng_destroy(cm);
}

}  // namespace
