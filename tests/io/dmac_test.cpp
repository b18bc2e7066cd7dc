// DMA controller: programming through the ports, working set and pump.
#include "io_fixture.h"

#include <string>

#include "io/dmac.h"

namespace {

// Order of the device callbacks: "o" with the byte for output, "i" for input, and the names of the
// ext actions. Tests compare the whole string, so a missing or extra call shows up as well.
std::string g_log;
UINT8 g_accept;
UINT8 g_next;

void t_out(UINT8 data)
{
    g_log += "o" + std::to_string(data) + " ";
}

UINT8 t_in(void)
{
    g_log += "i ";
    return g_next++;
}

UINT8 t_ext(UINT8 action)
{
    static const char *names[] = {"START ", "END ", "BREAK "};
    // Actions past the table are logged as "? " rather than read outside it.
    g_log += (action < 3) ? names[action] : "? ";
    return g_accept;
}

class DmacTest : public IoFixture {
protected:
    void SetUp() override
    {
        IoFixture::SetUp();
        dmac_reset(&vq7cfg);
        dmac_bind();
        g_log.clear();
        g_accept = 1;
        g_next = 0xa0;
    }

    // channel ch takes the test device's callbacks
    static void fit(UINT ch)
    {
        dmac.dmach[ch].proc = {t_out, t_in, t_ext};
        dmac.dmach[ch].ready = 1;
    }

    static void program(UINT ch, UINT8 mode, UINT32 addr, UINT16 count)
    {
        // The write to 19h resets the low/high byte order, so that the address and count ports
        // take the low byte first. For channel 1 and 12345h, port 05h gets 45h then 23h, and bank
        // port 21h gets 01h. The bank ports do not follow channel order, hence the table.
        iocore_out8(0x17, (UINT8)(mode | ch));
        iocore_out8(0x19, 0);
        iocore_out8(0x01 + ch * 4, (UINT8)addr);
        iocore_out8(0x01 + ch * 4, (UINT8)(addr >> 8));
        static const UINT bank[4] = {0x27, 0x21, 0x23, 0x25};
        iocore_out8(bank[ch], (UINT8)(addr >> 16));
        iocore_out8(0x03 + ch * 4, (UINT8)count);
        iocore_out8(0x03 + ch * 4, (UINT8)(count >> 8));
    }
};

TEST_F(DmacTest, ResetLeavesEveryChannelMaskedAndIdle)
{
    EXPECT_EQ(dmac.mask, 0x0f);
    EXPECT_EQ(dmac.devices, 0u);
    EXPECT_EQ(dmac.dmach[0].proc.inproc(), 0xff);
    EXPECT_EQ(dmac.dmach[0].proc.extproc(DMAEXT_START), 0);
}

TEST_F(DmacTest, CountZeroMovesOneByteWithEndBeforeIt)
{
    fit(1);
    program(1, 0x44, 0x12345, 0);
    // Bits 0-1 select the channel and bit 2 is the new mask state, so 01h unmasks channel 1 and
    // 05h would mask it.
    iocore_out8(0x15, 0x01);  // unmask channel 1
    EXPECT_EQ(dmac.working, 0x02);
    dmax86();
    // The count register holds one less than the bytes to move, so this first byte is also the
    // last, and END is signalled before the device is asked for it.
    EXPECT_EQ(g_log, "START END i ");
    EXPECT_EQ(mem[0x12345], 0xa0);
    EXPECT_EQ(dmac.working, 0);
    EXPECT_EQ(iocore_inp8(0x11) & 0x0f, 0x02);
    EXPECT_EQ(iocore_inp8(0x11) & 0x0f, 0x00);  // reading cleared it
}

TEST_F(DmacTest, ReadFromMemoryInDecrementMode)
{
    mem[0x10000] = 1;
    mem[0x0ffff] = 2;
    mem[0x0fffe] = 3;
    fit(2);
    // A count of 2 moves three bytes, from 10000h, 0FFFFh and 0FFFEh, so the address has to borrow
    // from its bank byte and ends at 0FFFDh.
    program(2, 0x28, 0x10000, 2);  // memory to device, address down
    iocore_out8(0x15, 0x02);
    for (int i = 0; i < 3; i++) {
        dmax86();
    }
    EXPECT_EQ(g_log, "START o1 o2 END o3 ");
    EXPECT_EQ(dmac.dmach[2].adrs.d, 0x0fffdu);
}

TEST_F(DmacTest, V30PumpWrapsInsideItsBank)
{
    fit(0);
    program(0, 0x04, 0x2ffff, 1);
    iocore_out8(0x15, 0x00);
    // Only the low 16 bits advance in this pump: 2FFFFh is followed by 20000h, and 30000h stays
    // untouched.
    dmav30();
    dmav30();
    EXPECT_EQ(mem[0x2ffff], 0xa0);
    EXPECT_EQ(mem[0x20000], 0xa1);
    EXPECT_EQ(mem[0x30000], 0x00);
}

TEST_F(DmacTest, MaskingAWorkingChannelBreaksIt)
{
    fit(3);
    program(3, 0x44, 0x1000, 10);
    iocore_out8(0x15, 0x03);
    EXPECT_EQ(dmac.working, 0x08);
    CPU_BASECLOCK = 100;
    CPU_REMAINCLOCK = 50;
    // 07h is channel 3 with the mask bit set.
    iocore_out8(0x15, 0x07);
    EXPECT_EQ(dmac.working, 0);
    EXPECT_EQ(g_log, "START BREAK ");
    EXPECT_EQ(CPU_REMAINCLOCK, 0);  // the working set changed: slice ended
}

TEST_F(DmacTest, RefusingDeviceStaysStartedButIdle)
{
    g_accept = 0;
    fit(1);
    program(1, 0x44, 0x1000, 4);
    iocore_out8(0x1d, 0);  // clear all masks
    // The channel is in the work set because it is unmasked and ready, but not in the working set
    // because the device returned 0 to START. dmac_check() does not ask it again while that is
    // unchanged.
    EXPECT_EQ(dmac.work, 0x02);
    EXPECT_EQ(dmac.working, 0);
    dmac_check();
    EXPECT_EQ(g_log, "START ");
}

TEST_F(DmacTest, AttachmentsMoveReplaceAndStopAtEight)
{
    dmac_attach(DMADEV_SASI, 0);
    dmac_attach(DMADEV_SCSI, 1);
    // The entry keeps its place in the list and only its channel changes.
    dmac_attach(DMADEV_SASI, 2);  // moves
    EXPECT_EQ(dmac.devices, 2u);
    EXPECT_EQ(dmac.device[1].device, DMADEV_SASI);
    EXPECT_EQ(dmac.device[1].channel, 2);
    // Two entries exist, so only six of these ten fit.
    for (UINT8 id = 10; id < 20; id++) {
        dmac_attach(id, 3);
    }
    EXPECT_EQ(dmac.devices, 8u);
    // Later entries move down to close the gap, which brings SASI from index 1 to 0.
    dmac_detach(DMADEV_SCSI);
    EXPECT_EQ(dmac.devices, 7u);
    EXPECT_EQ(dmac.device[0].device, DMADEV_SASI);

    // the later attachment to a channel wins
    dmac_reset(&vq7cfg);
    dmac_attach(DMADEV_2HD, 2);
    dmac_attach(DMADEV_CS4231, 2);
    EXPECT_EQ(dmac.dmach[2].proc.outproc, (DMAOUT)dma_dummyout);
    EXPECT_NE(dmac.dmach[2].proc.extproc, (DMAEXT)dma_dummyproc);
}

TEST_F(DmacTest, DeviceCountFromABrokenStateIsBounded)
{
    // A count far beyond the eight entries must be bounded before it is used as an index or loop
    // limit.
    dmac.devices = 1000;
    dmac.device[0] = {DMADEV_2HD, 1};
    dmac_procset();
    dmac_attach(DMADEV_SCSI, 0);
    EXPECT_LE(dmac.devices, 8u);
}

TEST_F(DmacTest, AddressCountAndBankRegisters)
{
    program(1, 0x44, 0x0c1234, 0x00ff);
    EXPECT_EQ(dmac.dmach[1].adrs.d, 0x0c1234u);
    EXPECT_EQ(dmac.dmach[1].startaddr, 0x0c1234u);
    EXPECT_EQ(dmac.dmach[1].startcount, 0x00ff);
    // Supplies address bits 24-31 and updates the start address too, giving 120C1234h.
    iocore_out8(0x0e07, 0x12);  // extended bank of channel 1
    EXPECT_EQ(dmac.dmach[1].adrs.b[3], 0x12);
    EXPECT_EQ(dmac.dmach[1].startaddr, 0x120c1234u);
    // 0Dh is 1101b: the low two bits pick channel 1 and the next two are mode 3.
    iocore_out8(0x29, 0x0d);  // bank mode 3 for channel 1
    EXPECT_EQ(dmac.dmach[1].bound, 3);
    iocore_out8(0x19, 0);
    EXPECT_EQ(iocore_inp8(0x05), 0x34);
    EXPECT_EQ(iocore_inp8(0x05), 0x12);
    EXPECT_EQ(iocore_inp8(0x07), 0xff);
    iocore_out8(0x1b, 0);  // master clear
    EXPECT_EQ(dmac.mask, 0x0f);
    EXPECT_EQ(dmac.dmach[1].adrs.d, 0u);
    EXPECT_EQ(iocore_inp8(0x2b), 0xff);  // stays unattached
}

TEST_F(DmacTest, BlockPullStopsAtTheCount)
{
    for (int i = 0; i < 8; i++) {
        mem[0x3000 + i] = (UINT8)(0x30 + i);
    }
    fit(0);
    // The channel is never unmasked, so no START is logged; dmac_getdatas() works on it directly.
    program(0, 0x48, 0x3000, 5);
    UINT8 buf[16] = {};
    EXPECT_EQ(dmac_getdatas(&dmac.dmach[0], buf, 3), 3u);
    // Only two of the 16 bytes asked for are left: here a count of 5 gives five bytes, whereas
    // dmax86() moves one more than the count. END comes once, and a further pull returns 0.
    EXPECT_EQ(dmac_getdatas(&dmac.dmach[0], buf + 3, 16), 2u);
    EXPECT_EQ(g_log, "END ");
    EXPECT_EQ(dmac_getdatas(&dmac.dmach[0], buf, 16), 0u);
    EXPECT_EQ(buf[4], 0x34);
}

}  // namespace
