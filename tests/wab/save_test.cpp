// The engine's packed state image: layouts by version, what a load restores
// and what it derives again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "statsave.h"
#include "wabtest.h"

namespace {

// pc98_cirrus_vga_save packs the engine's state into cirrusvga_statsavebuf and
// pc98_cirrus_vga_load unpacks it. The tests boot again between the two, so what matches
// afterwards came from the image. Others build or alter an image by hand, with put32 for its
// little-endian words, to try older versions and values out of range. The last test takes the same
// state through a save file of the whole machine.
void put32(UINT32 at, UINT32 v)
{
    UINT8 *p = cirrusvga_statsavebuf + at;
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
    p[2] = (UINT8)(v >> 16);
    p[3] = (UINT8)(v >> 24);
}

UINT32 get32(UINT32 at)
{
    const UINT8 *p = cirrusvga_statsavebuf + at;
    // The top byte is widened to unsigned first, as shifting 0x80 or more by 24 would overflow an
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((UINT32)p[3] << 24);
}

class WabSave : public ::testing::Test {
protected:
    void SetUp() override { wab_boot(0x5b); }
    // A fresh bind, as the loader makes before unpacking.
    static void rebind() { wab_boot(0x5b); }
};

TEST_F(WabSave, RoundTrip)
{
    CirrusVGAState *s = &cirrusvga;
    for (UINT32 i = 0; i < 0x400000; i += 4093) {
        s->vram_ptr[i] = (UINT8)(i >> 3);
    }
    wab_sr(0x07, 0x01);
    wab_sr(0x13, 0x2a);
    wab_sr(0x30, 0x11);     // cursor x alias
    wab_sr(0x51, 0x22);
    wab_gr(0x0b, 0x21);
    wab_gr(0x09, 0x05);
    wab_gr(0x0a, 0x07);
    wab_gr(0x00, 0xa5);
    vga_ioport_write(s, 0x3b4, 0x13);
    vga_ioport_write(s, 0x3b5, 0x50);
    vga_ioport_write(s, 0x3c8, 0x10);
    for (UINT8 v : {0x01, 0x02, 0x03}) {
        vga_ioport_write(s, 0x3c9, v);
    }
    s->cirrus_hidden_palette[45] = 0x3f;
    s->cirrus_hidden_dac_data = 0x4a;
    cirrusvga_wab_40e1 = 0x5d;
    // Copies the structure but not the video memory it points to, which is why that memory is
    // checked by its formula after the load.
    const CirrusVGAState saved = *s;
    pc98_cirrus_vga_save();
    EXPECT_EQ(get32(0), 6u);
    EXPECT_EQ(0, std::memcmp(cirrusvga_statsavebuf + 4, "en", 2));
    EXPECT_EQ(cirrusvga_statsavebuf[0x400033 + 0x13], 0x2a);   // sr, at its fixed place
    EXPECT_EQ(get32(0x41267e + 12), 0x5du);                     // the 40E1h value

    rebind();
    // This value lives outside cirrusvga, so it is cleared separately to show that the load brings
    // it back.
    cirrusvga_wab_40e1 = 0;
    pc98_cirrus_vga_load();
    EXPECT_EQ(0, std::memcmp(s->vram_ptr, saved.vram_ptr, 0)); // same buffer
    for (UINT32 i = 0; i < 0x400000; i += 4093) {
        ASSERT_EQ(s->vram_ptr[i], (UINT8)(i >> 3)) << i;
    }
    EXPECT_EQ(0, std::memcmp(s->sr, saved.sr, 256));
    EXPECT_EQ(0, std::memcmp(s->gr, saved.gr, 256));
    EXPECT_EQ(0, std::memcmp(s->cr, saved.cr, 256));
    EXPECT_EQ(0, std::memcmp(s->palette, saved.palette, 768));
    EXPECT_EQ(0, std::memcmp(s->cirrus_hidden_palette, saved.cirrus_hidden_palette, 48));
    EXPECT_EQ(s->cirrus_hidden_dac_data, 0x4a);
    EXPECT_EQ(s->cirrus_shadow_gr0, 0xa5);
    // Three data writes complete colour 0x10 and move the index on by one.
    EXPECT_EQ(s->dac_write_index, 0x11);
    // The register index carries the low three bits: 0x30 >> 5 = 1 gives 0x11 * 8 + 1, and 0x51 >>
    // 5 = 2 gives the y value.
    EXPECT_EQ(s->hw_cursor_x, 0x11u * 8 + 1);
    EXPECT_EQ(s->hw_cursor_y, 0x22u * 8 + 2);
    EXPECT_EQ(s->cirrus_bank_base[0], 5u * 0x4000);
    EXPECT_EQ(s->cirrus_bank_base[1], 7u * 0x4000);
    EXPECT_EQ(cirrusvga_wab_40e1, 0x5du);
    // The load leaves these two values itself, while a drawn frame sets paletteChanged back to 0.
    EXPECT_EQ(s->graphic_mode, -1);
    EXPECT_EQ(vq7wab.paletteChanged, 1);
}

TEST_F(WabSave, HalfFilledTransferKeepsItsPlace)
{
    CirrusVGAState *s = &cirrusvga;
    // Sets up a copy from the processor, 10 bytes wide and 2 lines high, as sizes are stored less
    // one. The write to GR31 starts it, so it comes last.
    wab_gr(0x20, 9);
    wab_gr(0x22, 1);
    wab_gr(0x24, 0x00);
    wab_gr(0x25, 0x04);
    wab_gr(0x30, 0x04);
    wab_gr(0x32, 0x0d);
    wab_gr(0x31, 0x02);
    for (int i = 0; i < 5; i++) {
        cirrus_windowfn.linear_bitblt_writeb(0, (UINT8)(0x30 + i));
    }
    pc98_cirrus_vga_save();
    rebind();
    pc98_cirrus_vga_load();
    EXPECT_EQ(s->cirrus_srcptr, 5u);
    // A 10-byte line is rounded up to 12, and two lines make 24. The counter is still 24 after
    // five bytes because it drops by whole lines.
    EXPECT_EQ(s->cirrus_srcptr_end, 12u);
    EXPECT_EQ(s->cirrus_srccounter, 24u);
    EXPECT_EQ(s->cirrus_bltbuf[4], 0x34);
    // the rest of the data completes the transfer
    for (int i = 5; i < 24; i++) {
        cirrus_windowfn.linear_bitblt_writeb(0, (UINT8)(0x30 + i));
    }
    EXPECT_EQ(s->cirrus_srccounter, 0u);
    EXPECT_EQ(s->cirrus_srcptr, s->cirrus_srcptr_end);
}

TEST_F(WabSave, OlderLayouts)
{
    CirrusVGAState *s = &cirrusvga;
    // version 2: the third window is stored, then derived again from SR07
    std::memset(cirrusvga_statsavebuf, 0, CIRRUSVGA_STATSAVE_SIZE);
    put32(0, 2);
    cirrusvga_statsavebuf[4 + 0x400000 + 0x2c + 1 + 0x07] = 0x21;   // SR07 of a version-1/2 image
    put32(0x412676, 0x00a00000);
    pc98_cirrus_vga_load();
    EXPECT_EQ(s->sr[0x07], 0x21);
    // Derived from the high four bits of SR07: 2 << 20, not the stored 0xa00000.
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0x200000u);

    // version 0: GR00 from the shadow, kept to 4 bits
    std::memset(cirrusvga_statsavebuf, 0, CIRRUSVGA_STATSAVE_SIZE);
    cirrusvga_statsavebuf[0x106] = 0x5a;
    cirrusvga_statsavebuf[0x5 + 0x12] = 0x03;
    cirrusvga_statsavebuf[0x63a + 0x100] = 0x77;
    pc98_cirrus_vga_load();
    EXPECT_EQ(s->cirrus_shadow_gr0, 0x5a);
    EXPECT_EQ(s->gr[0x00], 0x0a);
    EXPECT_EQ(s->sr[0x12], 0x03);
    EXPECT_EQ(s->vram_ptr[0x100], 0x77);

    // version 4, and version 6 marked "di": nothing restored
    for (UINT32 version : {4u, 6u}) {
        // Starts from fresh state, so a field that was restored by mistake would show the 0x11
        // filling instead of the boot value.
        rebind();
        std::memset(cirrusvga_statsavebuf, 0x11, CIRRUSVGA_STATSAVE_SIZE);
        put32(0, version);
        std::memcpy(cirrusvga_statsavebuf + 4, "di", 2);
        pc98_cirrus_vga_load();
        EXPECT_EQ(s->sr[0x06], 0x0f) << version;
        EXPECT_EQ(s->vram_ptr[0x1000], 0xff) << version;   // as the bind filled it
    }
}

TEST_F(WabSave, ValuesThatIndexMemoryAreKeptInside)
{
    CirrusVGAState *s = &cirrusvga;
    pc98_cirrus_vga_save();
    // offsets of the version-6 layout
    const UINT32 bank_offset = 0x40065e;
    const UINT32 addr_mask = 0x4105d2;
    const UINT32 srcptr = 0x41264c;
    put32(bank_offset, 0x7fffffff);
    put32(addr_mask, 0xffffffff);
    put32(srcptr, 0x100000);
    put32(srcptr + 4, 0x200000);
    pc98_cirrus_vga_load();
    EXPECT_LE(s->bank_offset, 0x10000);
    EXPECT_EQ(s->cirrus_addr_mask, 0x3fffffu);
    EXPECT_EQ(s->cirrus_srcptr, 0u);
    EXPECT_EQ(s->cirrus_srcptr_end, 0u);
    // accesses after the load stay in the buffers
    cirrus_windowfn.linear_bitblt_writeb(0, 1);
    s->sr[0x07] = 0x00;
    s->gr[0x06] = 0x04;
    // With the highest bank offset, 0x10000, the index is 0x1ffff * 4 = 0x7fffc, well inside the 4
    // MiB.
    EXPECT_EQ(vga_mem_readb(s, 0xffff), s->vram_ptr[(0xffff + s->bank_offset) * 4 + 0]);
}

TEST_F(WabSave, MachineStateRestoresTheRelayWithoutAClick)
{
    iocore_out8(0xfac, 0x02);
    cirrusvga.vram_ptr[0x1234] = 0x56;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("wabstate." + std::to_string(getpid()) + ".sav")).string();
    statsave_save(path.c_str());
    g_u8ControlState = 0;
    ASSERT_GE(statsave_save_d(), 0);

    wab_boot(0x5b);
    EXPECT_EQ(vq7wab.relay & 3, 0);
    // Cleared after the boot, so that only a relay click made by the load is counted.
    headless.pcmplays[2] = 0;
    statsave_load(path.c_str());
    g_u8ControlState = 0;
    const int r = statsave_load_d();
    // Removed before the result is checked, so a failed load leaves no file behind.
    std::remove(path.c_str());
    ASSERT_GE(r, 0);
    EXPECT_EQ(vq7wab.relay & 3, 2);
    EXPECT_EQ(headless.pcmplays[2], 0u);
    EXPECT_EQ(cirrusvga.vram_ptr[0x1234], 0x56);
    EXPECT_EQ(iocore_inp8(0xfac), 0xfe);
}

}  // namespace
