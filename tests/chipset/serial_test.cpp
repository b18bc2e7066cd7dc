// The built-in RS-232C port through its ports, with a test communication
// port in place of the host's.
#include "tests/io/io_fixture.h"

#include "io/pic.h"
#include "io/pit.h"
#include "io/serial.h"
#include "io/sysport.h"
#include "testcomm.h"

namespace {

class Serial : public IoFixture {
protected:
    TESTCOMM port;

    void SetUp() override
    {
        IoFixture::SetUp();
        iocore.busclock = 0;
        pic_reset(&vq7cfg);
        itimer_reset(&vq7cfg);
        systemport_reset(&vq7cfg);
        rs232c_reset(&vq7cfg);
        commng_destroy(cm_rs232c);
        cm_rs232c = &port.com;
        pic_bind();
        itimer_bind();
        systemport_bind();
        rs232c_bind();
    }

    void TearDown() override
    {
        cm_rs232c = nullptr;
        IoFixture::TearDown();
    }

    // Internal reset through the dummy sequence, then mode and command.
    static void program(UINT8 mode, UINT8 command)
    {
        for (UINT8 b : {0x00, 0x00, 0x00, 0x40}) {
            iocore_out8(0x32, b);
        }
        iocore_out8(0x32, mode);
        iocore_out8(0x32, command);
    }
};

TEST_F(Serial, ModeByteSetsTheCharacterLength)
{
    struct CASE {
        UINT8 mode;
        UINT mul;
    };
    const CASE cases[] = {
        {0x4E, 144},  // 8 bits, no parity, 1 stop, factor 16: (16 + 2) x 8
        {0x4D, 9},    // factor 1: 18 / 2
        {0x4F, 576},  // factor 64: 18 x 32
        {0xFE, 176},  // 8 bits, parity, 2 stop: (16 + 2 + 4) x 8
        {0xBA, 152},  // 7 bits, parity, 1.5 stop: (14 + 2 + 3) x 8
        {0x42, 96},   // 5 bits: (10 + 2) x 8
        {0x4C, 160},  // synchronous
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.mode);
        program(c.mode, 0x37);
        EXPECT_EQ(rs232c.mul, c.mul);
        EXPECT_EQ(rs232c.rawmode, c.mode);
        EXPECT_EQ(rs232c.cmd, 0x37);
        EXPECT_EQ(rs232c.pos, 2);
    }
    // a further command byte with internal reset expects a mode byte again
    iocore_out8(0x32, 0x40);
    EXPECT_EQ(rs232c.pos, 1);
    iocore_out8(0x32, 0x4E);
    EXPECT_EQ(rs232c.mul, 144u);
}

TEST_F(Serial, FastSpeedRegister)
{
    struct CASE {
        UINT8 value;
        UINT32 speed;
    };
    const CASE cases[] = {
        {0x81, 115200}, {0x82, 57600}, {0x83, 38400}, {0x84, 28800},
        {0x86, 19200},  {0x88, 14400}, {0x8C, 9600},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.value);
        port.speed = 0;
        iocore_out8(0x13A, 0x00);
        iocore_out8(0x13A, c.value);
        EXPECT_EQ(port.speed, c.speed);
        EXPECT_EQ(iocore_inp8(0x13A), c.value);
    }
    // pending causes are dropped
    rs232cfifo.irqflag = 2;
    iocore_out8(0x13A, 0x00);
    EXPECT_EQ(rs232cfifo.irqflag, 0);
}

TEST_F(Serial, Port130hOnlyInFifoMode)
{
    program(0x4E, 0x37);
    port.incoming = {0x41};
    rs232c_callback();
    EXPECT_EQ(iocore_inp8(0x130), 0xFF);
    EXPECT_EQ(iocore_inp8(0x130), 0xFF);  // and nothing left the ring
    iocore_out8(0x138, 0x01);
    EXPECT_EQ(iocore_inp8(0x138), 0x01);
    EXPECT_EQ(iocore_inp8(0x130), 0x41);
    // writes of 130h go out only in FIFO mode
    iocore_out8(0x138, 0x00);
    iocore_out8(0x130, 0x11);
    EXPECT_TRUE(port.sent.empty());
    iocore_out8(0x30, 0x22);
    EXPECT_EQ(port.sent, (std::vector<UINT8>{0x22}));
}

TEST_F(Serial, EmptyFifoReadKeepsTheByteThePortOffers)
{
    program(0x4E, 0x37);
    iocore_out8(0x138, 0x01);
    port.incoming = {0x5A};
    EXPECT_EQ(iocore_inp8(0x130), 0xFF);  // the old data register
    EXPECT_TRUE(port.incoming.empty());
    EXPECT_TRUE(iocore_inp8(0x132) & 0x04);  // RxRDY
    EXPECT_EQ(iocore_inp8(0x130), 0x5A);
    // nothing more: the receive-empty cause
    EXPECT_FALSE(iocore_inp8(0x132) & 0x04);
    EXPECT_EQ(rs232cfifo.irqflag, 3);
    EXPECT_EQ(iocore_inp8(0x136) & 0x0F, 0x06);
}

TEST_F(Serial, TransmitFifoReadyUpTo192Bytes)
{
    program(0x4E, 0x37);
    iocore_out8(0x138, 0x01);
    port.stall = true;
    for (UINT i = 0; i < 192; i++) {
        iocore_out8(0x130, (UINT8)i);
    }
    EXPECT_TRUE(iocore_inp8(0x132) & 0x02);
    iocore_out8(0x130, 192);
    EXPECT_FALSE(iocore_inp8(0x132) & 0x02);
    EXPECT_FALSE(iocore_inp8(0x32) & 0x01);
    // the port takes bytes again: the retry drains the FIFO in order
    port.stall = false;
    EXPECT_TRUE(iocore_inp8(0x32) & 0x05);
    ASSERT_EQ(port.sent.size(), 193u);
    for (UINT i = 0; i < 193; i++) {
        EXPECT_EQ(port.sent[i], (UINT8)i);
    }
    EXPECT_GE(port.ends, 1u);
}

TEST_F(Serial, ReceiverLosesAByteEvery16TicksWithoutReads)
{
    program(0x4E, 0x37);
    for (UINT i = 0; i < 40; i++) {
        port.incoming.push_back((UINT8)i);
    }
    for (UINT t = 0; t < 32; t++) {
        rs232c_callback();
    }
    // 32 bytes taken, the oldest dropped at the 16th and the 32nd tick
    EXPECT_TRUE(iocore_inp8(0x32) & 0x02);
    for (UINT i = 0; i < 30; i++) {
        EXPECT_EQ(iocore_inp8(0x30), i + 2) << i;
    }
}

TEST_F(Serial, ReceiveInterruptWithPortCBit0)
{
    program(0x4E, 0x37);
    sysport.c = 0x00;
    port.incoming = {0x31, 0x32};
    rs232c_callback();
    EXPECT_FALSE(pic.pi[0].irr & 0x10);
    sysport.c = 0x01;
    iocore_inp8(0x30);
    rs232c_callback();
    EXPECT_TRUE(pic.pi[0].irr & 0x10);
}

TEST_F(Serial, ModemStatusReportsChanges)
{
    port.stat = 0x00;  // every line active
    EXPECT_EQ(iocore_inp8(0x134), 0xFF);
    EXPECT_EQ(iocore_inp8(0x134), 0xF0);
    port.stat = COMSTAT_CD;
    EXPECT_EQ(iocore_inp8(0x134), 0x78);
    EXPECT_EQ(iocore_inp8(0x32) & 0x80, 0x80);  // DSR on
    port.stat = COMSTAT_DSR;
    EXPECT_EQ(iocore_inp8(0x32) & 0x80, 0x00);
}

TEST_F(Serial, RestoreBoundsALoadedState)
{
    rs232c.pos = 9;
    rs232c.mul = 0;
    rs232c.result = 0xFF;
    rs232cfifo.irqflag = 7;
    rs232c_restore();
    EXPECT_EQ(rs232c.pos, 2);
    EXPECT_EQ(rs232c.mul, 160u);
    EXPECT_EQ(rs232c.result, 0x07);
    EXPECT_EQ(rs232cfifo.irqflag, 0);
    rs232c.mul = 100000;
    rs232c_restore();
    EXPECT_EQ(rs232c.mul, 160u);
    rs232c.mul = 704;
    rs232c_restore();
    EXPECT_EQ(rs232c.mul, 704u);
}

}  // namespace
