// The accelerator's memory windows through the IA-32 program's memory bus.
#include <gtest/gtest.h>

#include <cstring>

#include "cpucore.h"
#include "io/gdc.h"
#include "wabtest.h"

namespace {

// Each test resets the machine with wab_boot, sets engine registers, then accesses guest memory
// and compares the result with raw video memory or engine state. The first tests go through
// memp_read and memp_write, so address decoding is covered too. The legacy-window tests call the
// A0000h handlers, and the planar tests call vga_mem_readb and vga_mem_writeb on fields set
// directly. All of them share the global cirrusvga, so register values last until the next boot.
UINT8 *vram(void)
{
    return cirrusvga.vram_ptr;
}

struct BankCase {
    UINT16 type;
    UINT8 gr0b, gr09, gr0a;
    UINT32 address;     // guest physical
    UINT32 lands;       // VRAM offset
};

TEST(WabWindow, BankedWindowAddressing)
{
    // A bank register counts 4 KB steps, or 16 KB with GR0B bit 5. With GR0B bit 0 set, address
    // bit 14 picks GR09 or GR0A and drops out of the offset. F64010h takes GR0A = 4, so 4000h +
    // 10h = 4010h; F63FF0h takes GR09 = 2, so 2000h + 3FF0h = 5FF0h. In the last row bit 15 stays:
    // 8000h + 3000h = B000h.
    const BankCase cases[] = {
        {0x5b, 0x00, 0x02, 0x00, 0xf60010, 0x2010},
        {0x5b, 0x01, 0x02, 0x04, 0xf64010, 0x4010},
        {0x5b, 0x01, 0x02, 0x04, 0xf63ff0, 0x5ff0},
        {0x5b, 0x20, 0x03, 0x00, 0xf60001, 0xc001},    // 16 KB steps
        {0x100, 0x21, 0x01, 0x02, 0xe4000, 0x8000},
        {0x100, 0x00, 0x01, 0x00, 0xe4000, 0x5000},    // one bank: bit 14 stays in the offset
        {0x50, 0x01, 0x00, 0x03, 0xf0c000, 0xb000},    // 64 KB window
    };
    for (const BankCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.address);
        wab_boot(c.type);
        gdc.analog = 0;
        wab_gr(0x0b, c.gr0b);
        wab_gr(0x09, c.gr09);
        wab_gr(0x0a, c.gr0a);
        vram()[c.lands] = 0x00;
        memp_write8(c.address, 0x5a);
        EXPECT_EQ(vram()[c.lands], 0x5a);
        // A second value is planted behind the window's back, so the read is checked separately
        // from the write.
        vram()[c.lands] = 0xc3;
        EXPECT_EQ(memp_read8(c.address), 0xc3);
    }
}

TEST(WabWindow, ThirdWindowFollowsSr07AndGr0b)
{
    wab_boot(0x100);
    cirrusvga_wab_42e1 = 0x00;
    wab_sr(0x07, 0x31);         // 3 MB
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0x300000u);
    wab_gr(0x0b, 0x21);         // bit 20 dropped, two 32 KB banks of 16 KB steps
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0x200000u);
    wab_gr(0x0a, 0x02);
    // Offset 8010h has bit 15 set, which selects GR0A: 2 x 16 KB + 10h = 8010h.
    memp_write8(0x208010, 0x77);
    EXPECT_EQ(vram()[0x8010], 0x77);
    cirrusvga_wab_42e1 = 0x18;  // the board's own third window
    // SR07 gets the same value again, so the new address comes from the 42E1h setting and not from
    // SR07.
    wab_sr(0x07, 0x31);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0xf00000u);
}

TEST(WabWindow, TransferRegistersAtTheTopOfVideoMemory)
{
    wab_boot(0x5b);
    iocore_out8(0xfaa, 2);
    iocore_out8(0xfab, 0x03);   // window 1 at 48 MB
    wab_gr(0x00, 0x5a);
    // The byte under the registers differs from GR00, so the two reads show which source answered.
    // 3FFF00h starts the last 256 bytes of 4 MB.
    vram()[0x3fff00] = 0x11;
    EXPECT_EQ(memp_read8(0x033fff00), 0x11);
    wab_sr(0x17, 0x44);
    EXPECT_EQ(memp_read8(0x033fff00), 0x5a);
    vram()[0x3fff04] = 0x00;
    memp_write8(0x033fff04, 0x66);  // foreground byte 0
    EXPECT_EQ(cirrusvga.cirrus_shadow_gr1, 0x66);
    EXPECT_EQ(vram()[0x3fff04], 0x00);
}

TEST(WabWindow, AddressScalingSwitchesToGuardedWrites)
{
    wab_boot(0x5b);
    iocore_out8(0xfaa, 2);
    iocore_out8(0xfab, 0x03);
    vram()[0x10] = 0;
    vram()[0x80] = 0;
    memp_write8(0x03000010, 0x42);
    EXPECT_EQ(vram()[0x10], 0x42);
    wab_gr(0x0b, 0x02);         // addresses x 8
    memp_write8(0x03000010, 0x43);
    EXPECT_EQ(vram()[0x80], 0x43);
    // Reads are scaled as well: offset 10h still holds 42h, so 43h can only come from 10h x 8 =
    // 80h.
    EXPECT_EQ(memp_read8(0x03000010), 0x43);
    wab_gr(0x0b, 0x00);
    memp_write8(0x03000010, 0x44);
    EXPECT_EQ(vram()[0x10], 0x44);
}

TEST(WabWindow, ColourExpansionWrites)
{
    wab_boot(0x5b);
    iocore_out8(0xfaa, 2);
    iocore_out8(0xfab, 0x03);
    wab_gr(0x00, 0x22);
    wab_gr(0x01, 0x11);
    wab_gr(0x10, 0x44);
    wab_gr(0x11, 0x33);
    wab_sr(0x02, 0xff);
    wab_gr(0x0b, 0x04);
    wab_gr(0x05, 0x05);         // mode 5: zero bits take the background
    // Bit 7 is the leftmost pixel. A5h is 10100101b, so ones take GR01 (11h) and zeros take GR00
    // (22h).
    memp_write8(0x03000100, 0xa5);
    const UINT8 want5[8] = {0x11, 0x22, 0x11, 0x22, 0x22, 0x11, 0x22, 0x11};
    EXPECT_EQ(0, std::memcmp(vram() + 0x100, want5, 8));
    wab_gr(0x05, 0x04);         // mode 4: zero bits stay
    std::memset(vram() + 0x200, 0x99, 8);
    // SR02 bit 7 guards the leftmost pixel. The data byte is all ones, so the mask alone keeps the
    // first 99h.
    wab_sr(0x02, 0x7f);         // pixel 0 masked
    memp_write8(0x03000200, 0xff);
    const UINT8 want4[8] = {0x99, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    EXPECT_EQ(0, std::memcmp(vram() + 0x200, want4, 8));
    // 16-bit pixels: the address x 16 and the high bytes from GR10/GR11
    wab_sr(0x02, 0xff);
    wab_gr(0x05, 0x05);
    wab_gr(0x0b, 0x14);
    // Address 1 becomes offset 10h. Bit 7 gives a foreground pixel 3311h, stored low byte first,
    // and bit 6 a background pixel 4422h.
    memp_write8(0x03000001, 0x80);
    const UINT8 want16[4] = {0x11, 0x33, 0x22, 0x44};
    EXPECT_EQ(0, std::memcmp(vram() + 0x10, want16, 4));
}

TEST(WabWindow, IoDataRegisterOverlayAndReadGate)
{
    wab_boot(0x200);
    gdc.analog = 0;
    iocore_out8(0x46e8, 0x18);  // windows open
    iocore_out8(0x40e1, 0xc0);  // reads through the windows off
    wab_gr(0x0b, 0x01);
    wab_gr(0x0a, 0x00);
    memp_write16(0xe4000, 0x1234);
    EXPECT_EQ(vram()[0x0000], 0x34);
    // The write above landed although reads are gated off; setting bit 1 of 40E1h then lets the
    // same word be read.
    EXPECT_EQ(memp_read16(0xe4000), 0xffff);
    iocore_out8(0x40e1, 0xc2);
    EXPECT_EQ(memp_read16(0xe4000), 0x1234);
    // one bank: bit 14 selects the transfer registers
    wab_gr(0x0b, 0x00);
    memp_write8(0xe4000, 0x5a);
    EXPECT_EQ(cirrusvga.cirrus_shadow_gr0, 0x5a);
    EXPECT_EQ(memp_read8(0xe4000), 0x5a);
}

TEST(WabWindow, LegacyWindowFeedsAnOpenTransferBytewise)
{
    wab_boot(0x5b);
    wab_sr(0x07, 0x01);
    // Sizes are programmed as count minus one: 10 bytes by 2 lines. Each source line is padded to
    // a multiple of 4, so the engine expects 12 bytes per line.
    wab_gr(0x20, 9);
    wab_gr(0x21, 0);
    wab_gr(0x22, 1);
    wab_gr(0x23, 0);
    wab_gr(0x30, 0x04);         // processor to video
    wab_gr(0x32, 0x0d);
    // GR31 starts the transfer, so it must come after the size and mode registers.
    wab_gr(0x31, 0x02);
    ASSERT_EQ(cirrusvga.cirrus_srcptr_end, 12u);
    cirrus_windowfn.vga_mem_writew(0xa0000, 0x1234);
    EXPECT_EQ(cirrusvga.cirrus_srcptr, 2u);
    EXPECT_EQ(cirrusvga.cirrus_bltbuf[0], 0x34);
    EXPECT_EQ(cirrusvga.cirrus_bltbuf[1], 0x12);
}

TEST(WabWindow, LegacyWindowBanks)
{
    wab_boot(0x5b);
    wab_sr(0x07, 0x01);
    wab_gr(0x0b, 0x00);
    wab_gr(0x09, 0x01);
    // GR09 = 1 puts the base at 1000h; bank 1 adds 8000h, so A8010h reads 9010h.
    vram()[0x1010] = 0xab;
    vram()[0x9010] = 0xcd;
    EXPECT_EQ(cirrus_vga_mem_readb(0xa0010), 0xab);
    EXPECT_EQ(cirrus_vga_mem_readb(0xa8010), 0xcd);     // bank 1: base + 32 KB
    EXPECT_EQ(cirrus_vga_mem_readb(0xb0010), 0xff);     // B0000h holds nothing
    wab_gr(0x0b, 0x20);
    // FFh x 16 KB is 3FC000h, which leaves 16 KB of the 4 MB; bank 1 would begin 32 KB further on,
    // so its limit is 0.
    wab_gr(0x09, 0xff);                                 // bank 1 past the end
    EXPECT_EQ(cirrusvga.cirrus_bank_limit[1], 0u);
    EXPECT_EQ(cirrus_vga_mem_readb(0xa8000), 0xff);
}

struct PlanarCase {
    const char *name;
    UINT8 gr05, gr03, gr08, gr00, gr01, sr02;
    UINT8 data;
    // The four bytes of the group before the write, one per plane, and in want the same bytes
    // after it.
    UINT8 latch[4];
    UINT8 want[4];
};

TEST(WabWindow, PlanarWriteModes)
{
    // Mode 2 spreads data bit n over plane n, so 05h fills planes 0 and 2. With bit mask 0Fh the
    // upper bits come from the latch: A0h becomes AFh. In the set/reset row GR01 = 3 hands planes
    // 0 and 1 to GR00, giving FFh and 00h, while planes 2 and 3 take the data 3Ch. In mode 3 the
    // data narrows the bit mask, F0h & 3Ch = 30h, and GR00 = 0Ah sets those bits in planes 1 and
    // 3.
    const PlanarCase cases[] = {
        {"mode 2 replace", 0x02, 0x00, 0xff, 0x00, 0x00, 0x0f, 0x05, {0, 0, 0, 0}, {0xff, 0x00, 0xff, 0x00}},
        {"mode 2 bit mask", 0x02, 0x00, 0x0f, 0x00, 0x00, 0x0f, 0x0f, {0xa0, 0xa0, 0xa0, 0xa0}, {0xaf, 0xaf, 0xaf, 0xaf}},
        {"mode 0 rotate", 0x00, 0x01, 0xff, 0x00, 0x00, 0x0f, 0x81, {0, 0, 0, 0}, {0xc0, 0xc0, 0xc0, 0xc0}},
        {"mode 0 set/reset", 0x00, 0x00, 0xff, 0x05, 0x03, 0x0f, 0x3c, {0, 0, 0, 0}, {0xff, 0x00, 0x3c, 0x3c}},
        {"mode 0 xor", 0x00, 0x18, 0xff, 0x00, 0x00, 0x0f, 0xff, {0x0f, 0xf0, 0x00, 0xff}, {0xf0, 0x0f, 0xff, 0x00}},
        {"mode 0 plane mask", 0x00, 0x00, 0xff, 0x00, 0x00, 0x05, 0x77, {0x11, 0x22, 0x33, 0x44}, {0x77, 0x22, 0x77, 0x44}},
        {"mode 3", 0x03, 0x00, 0xf0, 0x0a, 0x00, 0x0f, 0x3c, {0, 0, 0, 0}, {0x00, 0x30, 0x00, 0x30}},
    };
    for (const PlanarCase &c : cases) {
        SCOPED_TRACE(c.name);
        wab_boot(0x5b);
        CirrusVGAState *s = &cirrusvga;
        s->sr[0x07] = 0x00;
        s->sr[0x04] = 0x00;
        s->gr[0x06] = 0x00;
        s->gr[0x05] = c.gr05;
        s->gr[0x03] = c.gr03;
        s->gr[0x08] = c.gr08;
        s->gr[0x00] = c.gr00;
        s->gr[0x01] = c.gr01;
        s->sr[0x02] = c.sr02;
        // Planar address 10h covers the four bytes at 10h x 4 = 40h.
        std::memcpy(vram() + 0x40, c.latch, 4);
        vga_mem_readb(s, 0x10);     // loads the latch from group 10h
        vga_mem_writeb(s, 0x10, c.data);
        EXPECT_EQ(0, std::memcmp(vram() + 0x40, c.want, 4))
            << std::hex << (int)vram()[0x40] << " " << (int)vram()[0x41] << " " << (int)vram()[0x42] << " "
            << (int)vram()[0x43];
    }
}

TEST(WabWindow, WriteMode1CopiesTheLatch)
{
    wab_boot(0x5b);
    CirrusVGAState *s = &cirrusvga;
    s->sr[0x07] = 0x00;
    s->sr[0x04] = 0x00;
    s->gr[0x06] = 0x00;
    s->gr[0x05] = 0x01;
    s->sr[0x02] = 0x0f;
    const UINT8 group[4] = {0x12, 0x34, 0x56, 0x78};
    std::memcpy(vram() + 0x40, group, 4);
    vga_mem_readb(s, 0x10);
    // Mode 1 ignores the FFh and stores the latch in the next group, 11h x 4 = 44h.
    vga_mem_writeb(s, 0x11, 0xff);
    EXPECT_EQ(0, std::memcmp(vram() + 0x44, group, 4));
}

TEST(WabWindow, PlanarReads)
{
    wab_boot(0x5b);
    CirrusVGAState *s = &cirrusvga;
    s->sr[0x07] = 0x00;
    s->gr[0x06] = 0x04;     // 64 KB at A0000h
    const UINT8 group[4] = {0xf0, 0xcc, 0xaa, 0x0f};
    std::memcpy(vram() + 0x80, group, 4);
    s->gr[0x05] = 0x00;
    s->gr[0x04] = 0x02;
    EXPECT_EQ(vga_mem_readb(s, 0x20), 0xaa);
    // There is no plane 5, and the read gives 00h instead of wrapping to plane 1, which holds CCh.
    s->gr[0x04] = 0x05;
    EXPECT_EQ(vga_mem_readb(s, 0x20), 0x00);
    EXPECT_EQ(vga_mem_readb(s, 0x10020), 0xff);    // outside the 64 KB map
    // read mode 1: bits where every plane matches colour 0101b
    s->gr[0x05] = 0x08;
    s->gr[0x02] = 0x05;
    s->gr[0x07] = 0x0f;
    // plane bytes equal to the colour bit: p0 1s, p1 0s, p2 1s, p3 0s
    const UINT8 match[4] = {0xff, 0x00, 0xf0, 0x0f};
    std::memcpy(vram() + 0x80, match, 4);
    // Planes 0 and 1 match in all bits, plane 2 in F0h and plane 3, which must be 0, also in F0h.
    EXPECT_EQ(vga_mem_readb(s, 0x20), 0xf0);
    s->gr[0x07] = 0x03;     // planes 2 and 3 don't care
    EXPECT_EQ(vga_mem_readb(s, 0x20), 0xff);
}

}  // namespace
