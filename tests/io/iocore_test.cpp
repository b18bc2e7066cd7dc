// Port dispatch: pages, mirrors, 16- and 32-bit rules, bus clock.
#include "io_fixture.h"

#include "io/artic.h"

namespace {

// The port handlers are plain functions with no context argument, so what they record has to live
// in file-level variables that the tests read back.
UINT g_lastport;
UINT g_lastdat;
UINT g_writes;

void rec_out(UINT port, UINT8 dat)
{
    g_lastport = port;
    g_lastdat = dat;
    g_writes++;
}

// Only the low byte survives the cast, so ports in different pages can answer alike: 0010h gives
// 4Ah, and both 0003h and 0403h give 59h.
UINT8 rec_inp(UINT port)
{
    return (UINT8)(port ^ 0x5a);
}

// Bit 8 marks this handler's writes, which no byte written through rec_out can set: a 7 arrives as
// 107h here and as 7 there. It leaves g_writes alone, so that count covers rec_out only.
void other_out(UINT port, UINT8 dat)
{
    (void)port;
    g_lastdat = 0x100 | dat;
}

class IoCoreTest : public IoFixture {
protected:
    // The recorders outlive a test, so they are cleared here after the base class has built an
    // empty dispatcher.
    void SetUp() override
    {
        IoFixture::SetUp();
        g_lastport = 0;
        g_lastdat = 0;
        g_writes = 0;
    }

    // The mask has to be stored before iocore_build runs. The tests attach their handlers after
    // this call, to the newly built pages.
    void rebuild(UINT16 sysiomsk)
    {
        vq7cfg.sysiomsk = sysiomsk;
        iocore_build();
    }
};

TEST_F(IoCoreTest, SystemPortsMirrorWhereTheMaskAllows)
{
    rebuild(0);
    static const IOOUT out[1] = {rec_out};
    iocore_attachsysoutex(0x20, 0xff, out, 1);
    for (UINT port : {0x0020u, 0x0120u, 0x0220u, 0x0320u, 0x1020u}) {
        g_writes = 0;
        iocore_out8(port, 1);
        EXPECT_EQ(g_writes, 1u) << std::hex << port;
    }
    // With mask 0 the mirrors cover high bytes 00h to 03h and 10h, but a port with address bit 10
    // set, such as 0420h, stays undecoded.
    g_writes = 0;
    iocore_out8(0x0420, 1);
    EXPECT_EQ(g_writes, 0u);
}

TEST_F(IoCoreTest, DefaultMaskDecodesOnlyPageZero)
{
    static const IOOUT out[1] = {rec_out};
    iocore_attachsysoutex(0x20, 0xff, out, 1);
    iocore_out8(0x0120, 1);
    EXPECT_EQ(g_writes, 0u);
    iocore_out8(0x0020, 1);
    EXPECT_EQ(g_writes, 1u);
}

TEST_F(IoCoreTest, SinglePortGetsAPrivatePageThatStaysASystemPage)
{
    rebuild(0);
    static const IOOUT sys[1] = {other_out};
    iocore_attachsysoutex(0x21, 0xff, sys, 1);
    // This comes after the system-wide attachment and must win in page 0 alone; 0121h still
    // reaches other_out, hence the 107h below.
    iocore_attachout(0x0021, rec_out);
    iocore_out8(0x0021, 7);
    EXPECT_EQ(g_lastdat, 7u);
    iocore_out8(0x0121, 7);
    EXPECT_EQ(g_lastdat, 0x107u);
    EXPECT_EQ(iocore.base[0]->type, (UINT)(IOFUNC_SYS | IOFUNC_EXT));
    // a later system-wide attachment reaches both pages
    static const IOOUT later[1] = {rec_out};
    iocore_attachsysoutex(0x23, 0xff, later, 1);
    g_writes = 0;
    iocore_out8(0x0023, 1);
    iocore_out8(0x0123, 1);
    EXPECT_EQ(g_writes, 2u);
}

TEST_F(IoCoreTest, TableCyclesOverMatchingPortsAndNullKeepsTheHandler)
{
    iocore_attachout(0x62, other_out);
    static const IOOUT tbl[2] = {rec_out, nullptr};
    // Mask F1h leaves bits 1 to 3 free, so the eight even ports 60h to 6Eh match and the two table
    // entries alternate over them. The null entry falls on 62h, 66h, 6Ah and 6Eh, and 62h keeps
    // other_out.
    iocore_attachcmnoutex(0x60, 0xf1, tbl, 2);  // 60, 64, 68, 6C get rec_out
    g_writes = 0;
    for (UINT port = 0x60; port <= 0x6e; port += 2) {
        iocore_out8(port, 3);
    }
    EXPECT_EQ(g_writes, 4u);
    iocore_out8(0x62, 3);
    EXPECT_EQ(g_lastdat, 0x103u);
}

TEST_F(IoCoreTest, SoundAttachmentCoversSixteenPages)
{
    iocore_attachsndout(0x0188, rec_out);
    // The high byte takes the sixteen values 01h, 11h, up to F1h; the low digit of the high byte
    // must match, so 0288h gets nothing.
    for (UINT high = 0x01; high < 0x100; high += 0x10) {
        g_writes = 0;
        iocore_out8((high << 8) | 0x88, 1);
        EXPECT_EQ(g_writes, 1u) << std::hex << high;
    }
    g_writes = 0;
    iocore_out8(0x0288, 1);
    EXPECT_EQ(g_writes, 0u);
    iocore_detachsndout(0x0188);
    iocore_out8(0x0188, 1);
    EXPECT_EQ(g_writes, 0u);
}

TEST_F(IoCoreTest, UnattachedPortsReadFF)
{
    EXPECT_EQ(iocore_inp8(0x1234), 0xff);
    EXPECT_EQ(iocore_inp16(0x1234), 0xffff);
}

TEST_F(IoCoreTest, SixteenBitReadsByTerminationClass)
{
    static const IOINP inp[1] = {rec_inp};
    iocore_attachcmninpex(0x00, 0x00, inp, 1);  // every port answers port ^ 5Ah
    CPU_AH = 0x77;
    struct {
        UINT port;
        UINT16 want;
    } const cases[] = {
        {0x0003, 0x2588},                                        // word
        {0x00d0, (UINT16)(0x7700 | (0xd0 ^ 0x5a))},              // active: AH high
        {0x0042, (UINT16)(0xff00 | (0x42 ^ 0x5a))},              // plus
        {0x0060, (UINT16)(0x60 ^ 0x5a)},                         // minus
        {0x0020, (UINT16)(0x0800 | (0x20 ^ 0x5a))},              // ext08
        {0x0010, (UINT16)((0x10 ^ 0x5a) | ((0x11 ^ 0x5a) << 8))}, // two bytes
        {0x0403, (UINT16)((0x03 ^ 0x5a) | ((0x04 ^ 0x5a) << 8))}, // class ignored outside
    };
    // Port 0003h returns a fixed word that rec_inp could not have produced, since it would give
    // 59h and 5Eh. Port 0403h has the same low byte but lies outside page 0, so it is read as
    // those two bytes, 5E59h.
    for (const auto &c : cases) {
        EXPECT_EQ(iocore_inp16(c.port), c.want) << std::hex << c.port;
    }
}

TEST_F(IoCoreTest, SixteenBitWritesByTerminationClass)
{
    static const IOOUT out[1] = {rec_out};
    iocore_attachcmnoutex(0x00, 0x00, out, 1);
    iocore_out16(0x0003, 0x1234);
    EXPECT_EQ(g_writes, 0u);
    iocore_out16(0x0042, 0x1234);
    EXPECT_EQ(g_writes, 1u);
    EXPECT_EQ(g_lastdat, 0x34u);
    g_writes = 0;
    // The low byte 34h goes to 10h first and 12h to 11h second, so the recorder is left holding
    // the second write.
    iocore_out16(0x0010, 0x1234);
    EXPECT_EQ(g_writes, 2u);
    EXPECT_EQ(g_lastport, 0x11u);
    EXPECT_EQ(g_lastdat, 0x12u);
}

TEST_F(IoCoreTest, EveryAccessChargesTheBusClock)
{
    // The bus clock equals the multiple, 10. An 8- or 16-bit access is charged once, while a
    // 32-bit access costs 30.
    CPU_REMAINCLOCK = 1000;
    iocore_out8(0x10, 0);
    EXPECT_EQ(CPU_REMAINCLOCK, 990);
    iocore_inp16(0x10);
    EXPECT_EQ(CPU_REMAINCLOCK, 980);
    iocore_out32(0x10, 0);
    EXPECT_EQ(CPU_REMAINCLOCK, 950);
    iocore_inp32(0x10);
    EXPECT_EQ(CPU_REMAINCLOCK, 920);
}

TEST_F(IoCoreTest, ArticWordReadsThroughTheSixteenBitPath)
{
    artic_reset(&vq7cfg);
    // 5Ch returns bits 0 to 15 and 5Eh bits 8 to 23. A count lasts 80 clocks at this multiple, so
    // the 20 clocks charged for the two reads do not advance it.
    artic.counter = 0x123456;
    EXPECT_EQ(iocore_inp16(0x5c), 0x3456);
    EXPECT_EQ(iocore_inp16(0x5e), 0x1234);
}

}  // namespace
