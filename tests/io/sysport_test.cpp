// Processor-control ports, the 8255 system port, NMI control and the ARTIC counter.
#include "cpu_fixture.h"

#include "io/artic.h"
#include "io/cpuio.h"
#include "io/epsonio.h"
#include "io/nmiio.h"
#include "io/serial.h"
#include "io/sysport.h"
#include "io/upd4990.h"

namespace {

class SysPortTest : public CpuFixture {
protected:
    // The serial port and the calendar chip are reset as well, because the system port writes
    // rs232c.send and reads uPD4990.cdat. The devices are bound after their resets.
    void SetUp() override
    {
        CpuFixture::SetUp();
        systemport_reset(&vq7cfg);
        nmiio_reset(&vq7cfg);
        artic_reset(&vq7cfg);
        rs232c_reset(&vq7cfg);
        uPD4990_reset(&vq7cfg);
        cpuio_bind();
        nmiio_bind();
        systemport_bind();
        artic_bind();
    }
};

TEST_F(SysPortTest, ProcessorResetRequestEndsTheSlice)
{
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    CPU_BASECLOCK = 1000;
    CPU_REMAINCLOCK = 500;
    iocore_out8(0xf0, 0);
    EXPECT_EQ(CPU_RESETREQ, 1);
    EXPECT_EQ(CPU_ADRSMASK, CPU_ADRSMASK_A20OFF);
    EXPECT_EQ(CPU_REMAINCLOCK, 0);
    EXPECT_EQ(epsonio.cpumode, 0x52);

    CPU_RESETREQ = 0;
    // The mode flag is set directly, with no real switch to protected mode; it changes the value
    // left in epsonio.cpumode from 52h to 50h.
    i386core.s.cpu_stat.protected_mode = 1;
    iocore_out8(0xf0, 0);
    EXPECT_EQ(epsonio.cpumode, 0x50);
}

TEST_F(SysPortTest, AddressLineTwenty)
{
    const struct {
        UINT port;
        UINT8 value;
        UINT8 f2;
        UINT8 f6;
    } cases[] = {
        {0xf2, 0x00, 0xfe, 0x00},
        {0xf6, 0x03, 0xff, 0x01},
        {0xf6, 0x02, 0xfe, 0x00},
        {0xf6, 0x55, 0xfe, 0x00},  // ignored
    };
    CPU_ADRSMASK = CPU_ADRSMASK_A20OFF;
    for (const auto &c : cases) {
        iocore_out8(c.port, c.value);
        EXPECT_EQ(iocore_inp8(0xf2), c.f2);
        EXPECT_EQ(iocore_inp8(0xf6), c.f6);
    }
    iocore_out8(0x52, 0);
    EXPECT_EQ(iocore_inp8(0xf6), 0x02);
    iocore_out8(0x5c, 0);  // an even NMI port disables
    EXPECT_EQ(nmiio.enable, 0);
    // The data byte is 0 in both writes, so the port address alone decides between clearing and
    // setting the enable.
    iocore_out8(0x5a, 0);
    EXPECT_EQ(nmiio.enable, 1);
    EXPECT_EQ(iocore_inp8(0xf4), 0xff);
}

TEST_F(SysPortTest, BoardIdentityBitsAtF0)
{
    pccore.sound = SOUNDID_SOUNDORCHESTRAV;
    EXPECT_EQ(iocore_inp8(0xf0), 0x18);
    pccore.sound = SOUNDID_PC_9801_86;
    EXPECT_EQ(iocore_inp8(0xf0), 0x00);
}

TEST_F(SysPortTest, PortCBitSetAndReset)
{
    EXPECT_EQ(iocore_inp8(0x35), 0xf9);
    // Bits 1 to 3 name the port C bit and bit 0 is its new value: 06h clears bit 3, turning F9h
    // into F1h, and 07h sets it again.
    iocore_out8(0x37, 0x06);
    EXPECT_EQ(iocore_inp8(0x35), 0xf1);
    iocore_out8(0x37, 0x07);
    EXPECT_EQ(iocore_inp8(0x35), 0xf9);
    iocore_out8(0x37, 0x80);  // a mode word: nothing
    EXPECT_EQ(iocore_inp8(0x35), 0xf9);
    iocore_out8(0x3f, 0x00);  // the mirror of 37h
    EXPECT_EQ(iocore_inp8(0x3d), 0xf8);
    rs232c.send = 0;
    // Port C holds F8h at this point, so writing FCh changes bit 2 alone, and that change sets
    // rs232c.send.
    iocore_out8(0x35, 0xfc);  // bit 2 changes
    EXPECT_EQ(rs232c.send, 1);
}

TEST_F(SysPortTest, PortsAAndB)
{
    pccore.dipsw[1] = 0xa5;
    EXPECT_EQ(iocore_inp8(0x31), 0xa5);
    pccore.dipsw[0] = 0x01;
    uPD4990.cdat = 1;
    // Bit 0 follows the calendar chip's data and bit 3 is the inverse of DIP switch bit 0, so the
    // first case reads 01h and the second 08h.
    EXPECT_EQ(iocore_inp8(0x33) & 0x09, 0x01);
    pccore.dipsw[0] = 0x00;
    uPD4990.cdat = 0;
    EXPECT_EQ(iocore_inp8(0x33) & 0x09, 0x08);
    EXPECT_EQ(iocore_inp8(0x33) & 0xe0, 0xe0);  // no host line is active
}

TEST_F(SysPortTest, ArticCountsAt307200Hertz)
{
    const struct {
        UINT32 base;
        UINT multiple;
        SINT32 clocks;  // per count
    } cases[] = {{PCBASECLOCK25, 8, 64}, {PCBASECLOCK20, 10, 65}};
    iocore.busclock = 0;  // reads must not move the clock here
    for (const auto &c : cases) {
        setclock(c.base, c.multiple);
        artic_reset(&vq7cfg);
        CPU_CLOCK = 0;
        CPU_BASECLOCK = 100000;
        // Elapsed time is base minus remainder, set here to one clock short of ten counts. At 64
        // clocks a count that is 639, which still reads 9; one clock more makes 640 and reads 10.
        CPU_REMAINCLOCK = 100000 - (c.clocks * 10 - 1);
        EXPECT_EQ(iocore_inp8(0x5c), 9);
        CPU_REMAINCLOCK -= 1;
        EXPECT_EQ(iocore_inp8(0x5c), 10);
    }
}

TEST_F(SysPortTest, ArticFrameUpdateKeepsTheRemainder)
{
    setclock(PCBASECLOCK25, 8);
    iocore.busclock = 0;
    artic_reset(&vq7cfg);
    // The clock stands 30 clocks past a whole number of counts. The callback must carry those
    // over, because 30 + 34 = 64 completes the next count below.
    CPU_CLOCK = 64 * 0x12345 + 30;
    CPU_BASECLOCK = 0;
    CPU_REMAINCLOCK = 0;
    artic_callback();
    EXPECT_EQ(artic.counter, 0x12345);
    // 5Dh and 5Eh both return bits 8 to 15, and 5Fh returns bits 16 to 23.
    EXPECT_EQ(iocore_inp8(0x5d), 0x23);
    EXPECT_EQ(iocore_inp8(0x5e), 0x23);
    EXPECT_EQ(iocore_inp8(0x5f), 0x01);
    CPU_CLOCK += 34;
    EXPECT_EQ(iocore_inp8(0x5c), 0x46);  // the 30 left over count
    CPU_REMAINCLOCK = 100;
    // The bus clock is 0 here, so the 20 clocks lost come from the write itself.
    iocore_out8(0x5f, 0);
    EXPECT_EQ(CPU_REMAINCLOCK, 80);
}

}  // namespace
