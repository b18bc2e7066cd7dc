// Transfer-engine operations as a guest programs them, against the results
// the engine's rules give.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wabtest.h"

namespace {

UINT8 *vram(void)
{
    return cirrusvga.vram_ptr;
}

// The width counts bytes, not pixels: 16 pixels at 16 bits need 32. The defaults describe a plain
// copy of one byte, 0dh being the code that takes the source unchanged.
struct Blt {
    int width = 1, height = 1, dstpitch = 0, srcpitch = 0;
    UINT32 dst = 0, src = 0;
    UINT8 mode = 0, rop = 0x0d, gr2f = 0;
};

// Writes everything except GR31, so a test can still set colours before start(). Sizes are stored
// less one. GR2A comes before the source address, so auto-start must be off while this runs.
void program(const Blt &b)
{
    wab_gr(0x20, (UINT8)(b.width - 1));
    wab_gr(0x21, (UINT8)((b.width - 1) >> 8));
    wab_gr(0x22, (UINT8)(b.height - 1));
    wab_gr(0x23, (UINT8)((b.height - 1) >> 8));
    wab_gr(0x24, (UINT8)b.dstpitch);
    wab_gr(0x25, (UINT8)(b.dstpitch >> 8));
    wab_gr(0x26, (UINT8)b.srcpitch);
    wab_gr(0x27, (UINT8)(b.srcpitch >> 8));
    wab_gr(0x28, (UINT8)b.dst);
    wab_gr(0x29, (UINT8)(b.dst >> 8));
    wab_gr(0x2a, (UINT8)(b.dst >> 16));
    wab_gr(0x2c, (UINT8)b.src);
    wab_gr(0x2d, (UINT8)(b.src >> 8));
    wab_gr(0x2e, (UINT8)(b.src >> 16));
    wab_gr(0x2f, b.gr2f);
    wab_gr(0x30, b.mode);
    wab_gr(0x32, b.rop);
}

// Reads through the ports as a guest does, which leaves the index register at the index asked for.
UINT8 gr(UINT index)
{
    vga_ioport_write(&cirrusvga, 0x3ce, (UINT8)index);
    return vga_ioport_read(&cirrusvga, 0x3cf);
}

void start(void)
{
    wab_gr(0x31, 0x02);
}

// Programs the operation and starts it.
void blt(const Blt &b)
{
    program(b);
    start();
}

class WabBlt : public ::testing::Test {
protected:
    void SetUp() override
    {
        wab_boot(0x5b);
        wab_sr(0x07, 0x01);     // 8 bits a pixel
        for (UINT32 i = 0; i < 0x10000; i++) {
            // The second term makes rows differ: 1024 * 7 is a multiple of 256, so without it
            // bytes 1024 apart would be equal. With it they differ by 4.
            vram()[i] = (UINT8)(i * 7 + (i >> 8));
        }
        std::memset(vram() + 0x100000, 0, 0x10000);
        // Taken after the pattern and the cleared target area are in place, so changed() counts
        // only what a test does. It covers the first 2 MB.
        before.assign(vram(), vram() + 0x200000);
    }
    // Bytes that differ from the picture before the operation.
    size_t changed(void) const
    {
        size_t n = 0;
        for (size_t i = 0; i < before.size(); i++) {
            n += vram()[i] != before[i];
        }
        return n;
    }
    std::vector<UINT8> before;
};

TEST_F(WabBlt, ForwardCopy)
{
    Blt b{.width = 16, .height = 2, .dstpitch = 1024, .srcpitch = 1024, .dst = 0x100000, .src = 0x0010};
    blt(b);
    for (int y = 0; y < 2; y++) {
        EXPECT_EQ(0, std::memcmp(vram() + 0x100000 + y * 1024, before.data() + 0x10 + y * 1024, 16)) << y;
    }
    // Two rows of 16. The source bytes run from 70h to ddh, none of them 0, so each one shows
    // against the cleared target.
    EXPECT_EQ(changed(), 32u);
    EXPECT_EQ(gr(0x31), 0x00);
}

TEST_F(WabBlt, BackwardCopyRunsFromTheLastByte)
{
    // from the last byte of the source rectangle to the destination next to it
    Blt b{.width = 16, .height = 2, .dstpitch = 1024, .srcpitch = 1024, .dst = 0x0020 + 1024 + 15,
          .src = 0x0010 + 1024 + 15, .mode = 0x01};
    blt(b);
    for (int y = 0; y < 2; y++) {
        EXPECT_EQ(0, std::memcmp(vram() + 0x20 + y * 1024, before.data() + 0x10 + y * 1024, 16)) << y;
    }
    // The engine keeps the pitch negated for a backward operation, so that adding it moves up one
    // row.
    EXPECT_EQ(cirrusvga.cirrus_blt_dstpitch, -1024);
}

TEST_F(WabBlt, ProcessorToVideoLineByLine)
{
    Blt b{.width = 10, .height = 2, .dstpitch = 1024, .dst = 0x100000, .mode = 0x04};
    blt(b);
    // Lines from the processor are padded to a multiple of four: 10 bytes become 12, and two lines
    // make 24.
    EXPECT_EQ(cirrusvga.cirrus_srcptr_end, 12u);
    EXPECT_EQ(cirrusvga.cirrus_srccounter, 24u);
    // The twelfth byte completes the line, and only then is it drawn and the counter lowered.
    for (int i = 0; i < 12; i++) {
        cirrus_windowfn.linear_bitblt_writeb(0, (UINT8)(0x40 + i));
    }
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(vram()[0x100000 + i], 0x40 + i);
    }
    EXPECT_EQ(vram()[0x100000 + 10], 0x00);   // the line's padding is not drawn
    EXPECT_EQ(cirrusvga.cirrus_srccounter, 12u);
    for (int i = 0; i < 12; i++) {
        cirrus_windowfn.linear_bitblt_writeb(0, (UINT8)(0x80 + i));
    }
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(vram()[0x100000 + 1024 + i], 0x80 + i);
    }
    // Equal pointers mean that no transfer is open, which is how later writes are recognised and
    // dropped.
    EXPECT_EQ(cirrusvga.cirrus_srcptr, cirrusvga.cirrus_srcptr_end);
    EXPECT_EQ(cirrusvga.cirrus_srccounter, 0u);
    EXPECT_EQ(gr(0x31) & 0x03, 0);
    cirrus_windowfn.linear_bitblt_writeb(0, 0xee);  // no transfer: dropped
    EXPECT_EQ(changed(), 20u);
}

TEST_F(WabBlt, ColourExpansionLineSizes)
{
    Blt b{.width = 100, .height = 1, .dstpitch = 1024, .dst = 0x100000, .mode = 0x84};
    blt(b);
    // Each pixel takes one bit, so 100 pixels need 12.5 bytes, rounded up to 13.
    EXPECT_EQ(cirrusvga.cirrus_srcptr_end, 13u);
    wab_gr(0x31, 0x04);
    wab_gr(0x31, 0x00);     // reset released: ends the transfer here

    // the CL-GD5446 pads each line to 32 bits
    wab_boot(0xa0, true);
    vga_ioport_write(&cirrusvga, 0x3d4, 0x5e);
    vga_ioport_write(&cirrusvga, 0x3d5, 0x20);
    wab_gr(0x0e, 0x20);
    wab_gr(0x33, 0x01);
    program(b);
    start();
    // The same 13 bytes rounded up to a multiple of four.
    EXPECT_EQ(cirrusvga.cirrus_srcptr_end, 16u);
}

TEST_F(WabBlt, PatternExpansionFromTheProcessorTakesEightBytes)
{
    Blt b{.width = 16, .height = 4, .dstpitch = 1024, .dst = 0x100000, .mode = 0xc4};
    program(b);
    wab_gr(0x01, 0x11);
    wab_gr(0x00, 0x22);
    start();
    // The pattern is 8 by 8 bits, so its size does not depend on the rectangle.
    EXPECT_EQ(cirrusvga.cirrus_srccounter, 8u);
    const UINT8 pattern[8] = {0xff, 0x00, 0xf0, 0x0f, 0xaa, 0x55, 0x81, 0x18};
    for (int i = 0; i < 7; i++) {
        cirrus_windowfn.linear_bitblt_writeb(0, pattern[i]);
    }
    // Seven bytes draw nothing; the operation runs when the pattern is complete.
    EXPECT_EQ(changed(), 0u);
    cirrus_windowfn.linear_bitblt_writeb(0, pattern[7]);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 16; x++) {
            // One pattern byte serves one row, leftmost pixel in bit 7, and repeats every 8
            // pixels.
            const bool bit = (pattern[y] >> (7 - (x & 7))) & 1;
            EXPECT_EQ(vram()[0x100000 + y * 1024 + x], bit ? 0x11 : 0x22) << x << "," << y;
        }
    }
    EXPECT_EQ(cirrusvga.cirrus_srcptr, cirrusvga.cirrus_srcptr_end);
}

TEST_F(WabBlt, ColourExpansionFromVideoMemory)
{
    // 16 x 2 pixels at 16 bits from bits stored on without the source pitch
    const UINT8 bits[4] = {0xc3, 0x5a, 0x0f, 0xf0};
    std::memcpy(vram() + 0x2000, bits, 4);
    // GR0 and GR10 hold the low and high byte of the background colour, GR1 and GR11 those of the
    // foreground. A set bit therefore gives 3311h and a clear one 4422h.
    wab_gr(0x00, 0x22);
    wab_gr(0x10, 0x44);
    wab_gr(0x01, 0x11);
    wab_gr(0x11, 0x33);
    Blt b{.width = 32, .height = 2, .dstpitch = 1024, .srcpitch = 1, .dst = 0x100000, .src = 0x2000, .mode = 0x90};
    blt(b);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 16; x++) {
            // The second row starts at bit 16, the third byte. Had the source pitch of 1 been
            // used, it would start at the second.
            const int bit = y * 16 + x;
            const bool on = (bits[bit / 8] >> (7 - bit % 8)) & 1;
            const UINT8 *p = vram() + 0x100000 + y * 1024 + x * 2;
            EXPECT_EQ(p[0], on ? 0x11 : 0x22) << x << "," << y;
            EXPECT_EQ(p[1], on ? 0x33 : 0x44) << x << "," << y;
        }
    }
    EXPECT_EQ(changed(), 4u + 64u);     // the source bits and the rectangle
}

TEST_F(WabBlt, TransparentCopyAt24BitsIsRefused)
{
    Blt b{.width = 30, .height = 2, .dstpitch = 1024, .srcpitch = 1024, .dst = 0x100000, .mode = 0x28};
    program(b);
    testing::internal::CaptureStdout();
    start();
    // Mode 28h asks for transparency at 24 bits. The engine prints this line, draws nothing and
    // clears its status bits.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "src transparent without colorexpand must be 8bpp or 16bpp\n");
    EXPECT_EQ(changed(), 0u);
    EXPECT_EQ(gr(0x31) & 0x03, 0);
}

TEST_F(WabBlt, SolidFillOfTheGd5446)
{
    wab_boot(0xa0, true);
    wab_sr(0x07, 0x01);
    vga_ioport_write(&cirrusvga, 0x3d4, 0x5e);
    vga_ioport_write(&cirrusvga, 0x3d5, 0x20);
    wab_gr(0x0e, 0x20);
    wab_gr(0x33, 0x04);
    EXPECT_EQ(cirrusvga.gr[0x33], 0x04);
    wab_gr(0x01, 0x77);
    std::memset(vram() + 0x1000, 0, 0x2000);
    Blt b{.width = 8, .height = 3, .dstpitch = 0x100, .dst = 0x1000, .mode = 0xc0};
    blt(b);
    for (int y = 0; y < 3; y++) {
        // Two columns beyond the width are checked as well, so a fill that runs too wide is
        // noticed.
        for (int x = 0; x < 10; x++) {
            EXPECT_EQ(vram()[0x1000 + y * 0x100 + x], x < 8 ? 0x77 : 0x00) << x << "," << y;
        }
    }
    // a rectangle reaching past 4 MB is not drawn
    std::memset(vram() + 0x3ffe00, 0, 0x200);
    // Two of the three rows would still fit, from 3ffe00h on, but the third would start at
    // 400000h. The whole rectangle is dropped, not just that row.
    b.dst = 0x400000 - 2 * 0x100;
    program(b);
    start();
    EXPECT_EQ(vram()[0x3ffe00], 0x00);
    EXPECT_EQ(gr(0x31) & 0x03, 0);
}

TEST_F(WabBlt, UnlistedCodesLeaveVideoMemory)
{
    for (UINT8 rop : {0x06, 0x01, 0xff}) {
        Blt b;
        b.width = 16;
        b.height = 2;
        b.dstpitch = b.srcpitch = 1024;
        b.dst = 0x100000;
        b.rop = rop;
        program(b);
        start();
        // The target was cleared and the source is not, so drawing with a wrong operation would be
        // likely to show.
        EXPECT_EQ(changed(), 0u) << (int)rop;
    }
}

TEST_F(WabBlt, ResetReleaseRunsOneOperation)
{
    Blt b{.width = 4, .height = 1, .dstpitch = 1024, .srcpitch = 1024, .dst = 0x100000, .src = 0x10};
    program(b);
    // Setting bit 2 draws nothing by itself; clearing it again is what runs the programmed
    // operation.
    wab_gr(0x31, 0x04);
    EXPECT_EQ(changed(), 0u);
    wab_gr(0x31, 0x00);
    EXPECT_EQ(changed(), 4u);
    EXPECT_EQ(gr(0x31) & 0x13, 0);
}

TEST_F(WabBlt, AutoStartAndMemoryMappedRegisters)
{
    Blt b{.width = 4, .height = 1, .dstpitch = 1024, .srcpitch = 1024, .dst = 0x100000, .src = 0x10};
    program(b);
    // Offsets without a register behind them read as ffh.
    EXPECT_EQ(cirrus_mmio_blt_read(&cirrusvga, 0x13), 0xff);
    EXPECT_EQ(cirrus_mmio_blt_read(&cirrusvga, 0x19), 0xff);
    EXPECT_EQ(cirrus_mmio_blt_read(&cirrusvga, 0x08), 3);       // width - 1
    // Auto-start is switched on after program(), whose own write to GR2A would otherwise have
    // started the copy.
    cirrus_mmio_blt_write(&cirrusvga, 0x40, 0x80);                // GR31: auto-start
    EXPECT_EQ(gr(0x31), 0x80);
    EXPECT_EQ(changed(), 0u);
    // Writes the value GR2A already holds: the write itself starts the operation, not a change of
    // the address.
    cirrus_mmio_blt_write(&cirrusvga, 0x12, 0x10);                // GR2A starts
    EXPECT_EQ(changed(), 4u);
    // through the register window of the built-in model: offset 100h on
    cirrus_mmio_write.b(0xf10100 + 0x10, 0x40);
    // Offset 10h past the start of the window is the low byte of the destination address.
    EXPECT_EQ(gr(0x28), 0x40);
}

// Operations whose rows would leave video memory or the transfer buffer.
TEST_F(WabBlt, OperationsLeavingTheBuffersAreRefused)
{
    // backward rows below address 0
    // the first row of the destination would run 53 bytes below 0
    Blt b{.width = 64, .height = 2, .dstpitch = 1024, .srcpitch = 1024, .dst = 1024 + 10, .src = 1024 + 63,
          .mode = 0x01};
    // The second row would begin at 1034 - 1024 = 10 and run down to 10 - 63 = -53. The check
    // covers the whole rectangle, so not even the first row is drawn.
    blt(b);
    EXPECT_EQ(changed(), 0u);
    EXPECT_EQ(gr(0x31) & 0x03, 0);

    // colour expansion reads its bits on, past the end of video memory
    // 8192 rows of 1024 bytes: 8 MB from the source address
    b = Blt{.width = 8192, .height = 8192, .dstpitch = 1, .srcpitch = 1, .dst = 0, .src = 0x300000, .mode = 0x80};
    blt(b);
    EXPECT_EQ(changed(), 0u);

    // a backward copy with the processor
    b = Blt{.width = 16, .height = 2, .dstpitch = 1024, .dst = 0x100000 + 15, .mode = 0x05};
    blt(b);
    // The refusal must also leave no transfer open, or the processor's next writes would be taken
    // as its data.
    EXPECT_EQ(cirrusvga.cirrus_srcptr, cirrusvga.cirrus_srcptr_end);
    EXPECT_EQ(gr(0x31) & 0x03, 0);

    // video to processor at 24 bits: the last pixel would pass the buffer
    // colour expansion into the buffer
    b = Blt{.width = 8192, .height = 1, .srcpitch = 8192, .mode = 0xa2};
    blt(b);
    EXPECT_EQ(cirrusvga.cirrus_srcptr, cirrusvga.cirrus_srcptr_end);
    EXPECT_EQ(changed(), 0u);
}

TEST_F(WabBlt, VideoToProcessor)
{
    Blt b{.width = 4, .height = 2, .srcpitch = 1024, .src = 0x0100, .mode = 0x02};
    blt(b);
    std::vector<UINT8> got;
    // The width of 4 needs no padding, so the two lines follow each other directly in the eight
    // reads.
    for (int i = 0; i < 8; i++) {
        got.push_back(cirrus_windowfn.linear_bitblt_readb(0));
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(got[i], before[0x100 + i]);
        EXPECT_EQ(got[4 + i], before[0x100 + 1024 + i]);
    }
    EXPECT_EQ(cirrusvga.cirrus_srcptr, cirrusvga.cirrus_srcptr_end);
    // The eighth read closed the transfer, and a further one gives 0.
    EXPECT_EQ(cirrus_windowfn.linear_bitblt_readb(0), 0x00);
}

}  // namespace
