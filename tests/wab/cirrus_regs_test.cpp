// GD54xx register file through its ports.
#include <gtest/gtest.h>

#include <cstring>

#include "io/pci/pcidev.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

namespace {

// Checks the GD54xx register model through its port read and write wrappers, without booting a
// machine. A test selects a model, writes an index and data through the ports, then compares both
// the port read and the field in the global cirrusvga, so masks on storage and on read-back are
// seen apart. That global, vq7clvga, vq7wab and the PCI switch are shared by the tests, so the
// fixture resets them before each one. Some tests plant a value straight into a register array
// where a port write would be dropped or masked.
class CirrusRegs : public ::testing::Test {
protected:
    void SetUp() override
    {
        cirrusvga = CirrusVGAState{};
        std::memset(&vq7clvga, 0, sizeof(vq7clvga));
        std::memset(&vq7wab, 0, sizeof(vq7wab));
        cirrusvga_melcowab_ofs = 0;
        cirrusvga_updated = 0;
        // Sr08OnThePciModel turns this switch on and leaves it on, so it has to be cleared here
        // for the tests that run after it.
        pcidev.enable = 0;
        // Must follow the memset, which would otherwise wipe the model type again.
        model(0x5b, 0xa0);
    }

    // Type and chip id are set separately because different rules look at them: port conversion
    // and the SR07 mask follow the type, while access to CR31h-3Fh follows the id. Tests combine
    // them freely, such as type 5Bh with id B8h.
    static void model(UINT32 type, int id)
    {
        vq7clvga.gd54xxtype = type;
        cirrusvga.device_id = id;
    }

    static void out(UINT port, UINT8 v) { vga_ioport_write_wrap(port, v); }
    static UINT8 in(UINT port) { return vga_ioport_read_wrap(port); }
    // index port, then data port one above it
    static void wr(UINT port, UINT i, UINT8 v)
    {
        // The index stays selected after the call, so a later bare access to the data port still
        // hits the same register.
        out(port, (UINT8)i);
        out(port + 1, v);
    }
    static UINT8 rd(UINT port, UINT i)
    {
        out(port, (UINT8)i);
        return in(port + 1);
    }
    static void sr(UINT i, UINT8 v) { wr(0x3c4, i, v); }
    static UINT8 sr(UINT i) { return rd(0x3c4, i); }
    // Uses the monochrome address, which answers only while bit 0 of the miscellaneous output
    // register is 0, as it is after SetUp. Once a test sets that bit, these helpers no longer
    // reach the CR registers.
    static void cr(UINT i, UINT8 v) { wr(0x3b4, i, v); }
    static UINT8 cr(UINT i) { return rd(0x3b4, i); }
    static void gr(UINT i, UINT8 v) { wr(0x3ce, i, v); }
    static UINT8 gr(UINT i) { return rd(0x3ce, i); }
};

// One conversion: vga is the port expected for the given type and board offset, and equals port
// where the model leaves the address alone.
struct PortCase {
    UINT32 type;
    UINT32 ofs;
    UINT port;
    UINT vga;
};

TEST_F(CirrusRegs, PortConversionByModel)
{
    const PortCase cases[] = {
        {0x5b, 0, 0xc54, 0x3c4}, {0x5b, 0, 0xca4, 0x3c4}, {0x60, 0, 0xc5f, 0x3cf},
        {0x5b, 0, 0xb54, 0x3b4}, {0x5b, 0, 0xba4, 0x3b4}, {0x5b, 0, 0xb55, 0x3b5},
        {0x5b, 0, 0xba5, 0x3b5}, {0x5b, 0, 0xd54, 0x3d4}, {0x5b, 0, 0xda4, 0x3d4},
        {0x5b, 0, 0xd55, 0x3d5}, {0x5b, 0, 0xda5, 0x3d5}, {0x5b, 0, 0xb5a, 0x3ba},
        {0x5b, 0, 0xbaa, 0x3ba}, {0x5b, 0, 0xd5a, 0x3da}, {0x5b, 0, 0xdaa, 0x3da},
        {0x5b, 0, 0x3c4, 0x3c4}, {0x5b, 0, 0x44e0, 0x44e0}, {0xa0, 0, 0xca4, 0x3c4},
        {0x100, 0, 0x40e0, 0x3c0}, {0x100, 0, 0x44e0, 0x3c4}, {0x100, 0, 0x4fe0, 0x3cf},
        {0x100, 0, 0x58e0, 0x3b4}, {0x100, 0, 0x59e0, 0x3b5}, {0x100, 0, 0x54e0, 0x3d4},
        {0x100, 0, 0x55e0, 0x3d5}, {0x100, 0, 0x5ae0, 0x3da}, {0x100, 0, 0x40e1, 0x40e1},
        {0x100, 0, 0xca4, 0xca4}, {0x100, 0x10, 0x44f0, 0x3c4}, {0x100, 0x10, 0x44e0, 0x44e0},
        {0x101, 2, 0x44e2, 0x3c4}, {0x101, 2, 0x58e2, 0x3b4}, {0x101, 2, 0x58e0, 0x58e0},
        {0xfffd, 0, 0x44e0, 0x3c4},
    };
    for (const PortCase &c : cases) {
        vq7clvga.gd54xxtype = c.type;
        cirrusvga_melcowab_ofs = c.ofs;
        EXPECT_EQ(vga_convert_ioport(c.port), c.vga) << std::hex << c.type << " " << c.port;
        // An already converted port must come through unchanged, so converting twice does no harm.
        EXPECT_EQ(vga_convert_ioport(c.vga), c.vga) << std::hex << c.type << " " << c.vga;
    }
}

TEST_F(CirrusRegs, BuiltInPortsReachRegisters)
{
    // monochrome after bind: CR ports at 3B4h/3B5h
    out(0xba4, 0x3d);
    EXPECT_EQ(in(0x3b4), 0x3d);
    // Planted directly, since a port write to CR3Dh is dropped for this chip id.
    cirrusvga.cr[0x3d] = 0x55;
    EXPECT_EQ(in(0xba5), 0x00);  // CR31h-3Fh need the GD5446
    model(0x5b, 0xb8);
    // Index 3Dh is still selected from the write to BA4h; only the chip id has changed.
    EXPECT_EQ(in(0xba5), 0x55);
    out(0xca4, 0x0e);
    EXPECT_EQ(in(0x3c4), 0x0e);
}

TEST_F(CirrusRegs, MonoColourGating)
{
    out(0x3b4, 0x0c);
    out(0x3b5, 0x12);
    out(0x3d4, 0x0d);
    out(0x3d5, 0x34);
    EXPECT_EQ(cirrusvga.cr[0x0c], 0x12);
    EXPECT_EQ(cirrusvga.cr[0x0d], 0x00);
    EXPECT_EQ(in(0x3d5), 0xff);
    EXPECT_EQ(in(0x3da), 0xff);
    // Shows that the index write to 3D4h was dropped too: had 0Dh been latched, this would read
    // the 0 in CR0Dh.
    EXPECT_EQ(in(0x3b5), 0x12);

    out(0x3c2, 0xff);
    // Bit 4 is not kept, so FFh reads back as EFh. Bit 0 is now set, which moves the CR ports from
    // 3B4h/3B5h to 3D4h/3D5h.
    EXPECT_EQ(in(0x3cc), 0xef);
    EXPECT_EQ(in(0x3b4), 0xff);
    EXPECT_EQ(in(0x3b5), 0xff);
    out(0x3d4, 0x0d);
    out(0x3d5, 0x34);
    EXPECT_EQ(in(0x3d5), 0x34);
    // ports without a register
    for (UINT p : {0x3c3u, 0x3cbu, 0x3cdu, 0x3d0u, 0x3d9u, 0x3c1u + 0x100u}) {
        EXPECT_EQ(in(p), 0) << std::hex << p;
    }
}

TEST_F(CirrusRegs, HiddenDacUnlocksOnFifthRead)
{
    cirrusvga.cirrus_hidden_dac_data = 0x01;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(in(0x3c6), 0xff) << i;
    }
    EXPECT_EQ(in(0x3c6), 0x01);
    EXPECT_EQ(in(0x3c6), 0xff);  // counting starts again

    // The read just above already counts as the first of a new series. Without this reset the loop
    // would complete the five and the write would come too early in the next series.
    cirrusvga.cirrus_hidden_dac_lockindex = 0;
    for (int i = 0; i < 4; i++) {
        in(0x3c6);
    }
    // After exactly four reads the next access goes to the hidden register, whether it is a read
    // or a write.
    out(0x3c6, 0x5a);
    EXPECT_EQ(cirrusvga.cirrus_hidden_dac_data, 0x5a);

    for (int i = 0; i < 3; i++) {
        in(0x3c6);
    }
    out(0x3c6, 0x77);  // three reads are not enough
    EXPECT_EQ(cirrusvga.cirrus_hidden_dac_data, 0x5a);

    for (int i = 0; i < 4; i++) {
        in(0x3c6);
    }
    in(0x3c8);  // the write-index read relocks
    out(0x3c6, 0x77);
    EXPECT_EQ(cirrusvga.cirrus_hidden_dac_data, 0x5a);
}

// A register write and what is left of it after the mask; the graphics and attribute tests use it
// as well.
struct SrCase {
    UINT index;
    UINT8 value;
    UINT8 stored;
};

TEST_F(CirrusRegs, SequencerWrites)
{
    // Nonzero start values make preserved bits visible: SR07 keeps its high nibble here, so
    // writing 5Fh gives A0h | 0Fh = AFh, and SR17 keeps bits 3-5, so writing 00h leaves 38h.
    cirrusvga.sr[0x07] = 0xa0;
    cirrusvga.sr[0x17] = 0x38;
    const SrCase cases[] = {
        {0x00, 0xff, 0x03}, {0x01, 0xff, 0x3d}, {0x02, 0xff, 0xff}, {0x03, 0xff, 0x3f},
        {0x04, 0xff, 0x0e}, {0x06, 0x12, 0x12}, {0x06, 0x92, 0x12}, {0x06, 0x00, 0x0f},
        {0x06, 0x16, 0x0f}, {0x07, 0x5f, 0xaf}, {0x08, 0x5a, 0x5a}, {0x0f, 0x81, 0x81},
        {0x12, 0x33, 0x33}, {0x17, 0x00, 0x38}, {0x17, 0xff, 0xff}, {0x1f, 0x2d, 0x2d},
    };
    for (const SrCase &c : cases) {
        sr(c.index, c.value);
        EXPECT_EQ(cirrusvga.sr[c.index], c.stored) << std::hex << c.index << " " << (int)c.value;
        EXPECT_EQ(sr(c.index), c.stored) << std::hex << c.index;
    }
    cirrusvga.sr[0x17] = 0x20;
    sr(0x17, 0x18);
    EXPECT_EQ(cirrusvga.sr[0x17], 0x20);  // bus type bits stay

    // the whole SR07 on boards and the PCI model
    for (UINT32 t : {0xa0u, 0x100u, 0xfffdu}) {
        // The chip id stays A0h throughout, so the wider SR07 mask comes from the type alone.
        model(t, 0xa0);
        sr(0x07, 0x5f);
        EXPECT_EQ(cirrusvga.sr[0x07], 0x5f) << std::hex << t;
    }

    // no register there: ignored, reads FFh
    for (UINT i : {0x05u, 0x20u, 0x2fu, 0x32u, 0x4fu, 0x52u, 0xefu, 0xffu}) {
        sr(i, 0x42);
        EXPECT_EQ(cirrusvga.sr[i], 0) << std::hex << i;
        if (i != 0x05) {
            EXPECT_EQ(sr(i), 0xff) << std::hex << i;
        }
    }
}

TEST_F(CirrusRegs, CursorPositionAliases)
{
    // The top three index bits are the low three bits of the position: 90h selects SR10 with 4 in
    // them, so X is 10h * 8 + 4 = 84h. Reads ignore those bits, which is why 31h and 50h return
    // SR11 and SR10.
    sr(0x90, 0x10);
    EXPECT_EQ(cirrusvga.hw_cursor_x, 0x84u);
    EXPECT_EQ(cirrusvga.sr[0x10], 0x10);
    EXPECT_EQ(cirrusvga_updated, 1);
    sr(0xf1, 0x03);
    EXPECT_EQ(cirrusvga.hw_cursor_y, 3u * 8 + 7);
    EXPECT_EQ(sr(0x31), 0x03);
    EXPECT_EQ(sr(0x50), 0x10);
    sr(0x11, 0x20);
    EXPECT_EQ(cirrusvga.hw_cursor_y, 0x100u);
}

TEST_F(CirrusRegs, Sr08OnThePciModel)
{
    cirrusvga.sr[0x08] = 0x12;
    model(0xa0, 0xb8);
    EXPECT_EQ(sr(0x08), 0x12);  // no PCI bus
    pcidev.enable = 1;
    EXPECT_EQ(sr(0x08), 0xfe);
    EXPECT_EQ(cirrusvga.sr[0x08], 0xfe);
    model(0x5b, 0xa0);
    // The read on the PCI model overwrote the stored value with FEh, so it is planted again. The
    // PCI switch is still on, leaving the model as the only difference.
    cirrusvga.sr[0x08] = 0x12;
    EXPECT_EQ(sr(0x08), 0x12);
}

TEST_F(CirrusRegs, GraphicsController)
{
    const SrCase cases[] = {
        {0x00, 0xff, 0x0f}, {0x01, 0xf5, 0x05}, {0x02, 0xff, 0x0f}, {0x03, 0xff, 0x1f},
        {0x04, 0xff, 0x03}, {0x05, 0xff, 0x7f}, {0x06, 0xff, 0x0f}, {0x07, 0xff, 0x0f},
        {0x08, 0xff, 0xff}, {0x09, 0x81, 0x81}, {0x0a, 0x82, 0x82}, {0x0b, 0x21, 0x21},
    };
    for (const SrCase &c : cases) {
        gr(c.index, c.value);
        EXPECT_EQ(cirrusvga.gr[c.index], c.stored) << std::hex << c.index;
    }
    // the first two read back the full value written
    EXPECT_EQ(gr(0x00), 0xff);
    // The array holds the masked 05h, yet the port returns F5h, so the unmasked value is kept
    // outside gr[].
    EXPECT_EQ(gr(0x01), 0xf5);
    EXPECT_EQ(gr(0x05), 0x7f);
    cirrusvga.gr[0x39] = 0x44;
    EXPECT_EQ(gr(0x39), 0x44);
    cirrusvga.gr[0x3a] = 0x44;
    EXPECT_EQ(gr(0x3a), 0xff);
    EXPECT_EQ(gr(0xff), 0xff);
}

TEST_F(CirrusRegs, CrtWriteProtect)
{
    // CR07 and CR00 get their values before bit 7 of CR11 locks CR00-CR07. Under the lock only bit
    // 4 of CR07 can change, hence FFh gives 10h; CR08 and above stay writable.
    cr(0x07, 0x00);
    cr(0x00, 0x5f);
    cr(0x11, 0x80);
    cr(0x07, 0xff);
    EXPECT_EQ(cirrusvga.cr[0x07], 0x10);
    cr(0x00, 0x11);
    EXPECT_EQ(cirrusvga.cr[0x00], 0x5f);
    cr(0x08, 0x11);
    EXPECT_EQ(cirrusvga.cr[0x08], 0x11);
    cr(0x1d, 0x22);
    EXPECT_EQ(cr(0x1d), 0x22);
    cr(0x1e, 0x22);
    EXPECT_EQ(cirrusvga.cr[0x1e], 0);
}

TEST_F(CirrusRegs, CrtExtendedByChip)
{
    cr(0x3d, 0x12);
    cr(0x5d, 0x34);
    cr(0x5e, 0x07);
    EXPECT_EQ(cirrusvga.cr[0x3d], 0);
    EXPECT_EQ(cirrusvga.cr[0x5d], 0);
    EXPECT_EQ(cirrusvga.cr[0x5e], 0);

    model(0xa0, 0xb8);
    cirrusvga.graphics_dblbuf_index = 1;
    cr(0x3d, 0x12);
    cr(0x5d, 0x34);
    EXPECT_EQ(cr(0x3d), 0x12);
    EXPECT_EQ(cr(0x5d), 0x34);
    const struct {
        UINT8 value;
        UINT8 dbl;
    } dbl[] = {{0x03, 1}, {0x02, 0}, {0x0b, 1}, {0x00, 0}, {0x0b, 1}, {0x05, 1}, {0x0a, 0}};
    // The index carries over from row to row, so the order of the table matters. Bit 3 makes no
    // difference: 0Bh acts like 03h and 0Ah like 02h.
    for (const auto &c : dbl) {
        cr(0x5e, c.value);
        EXPECT_EQ(cirrusvga.graphics_dblbuf_index, c.dbl) << (int)c.value;
        EXPECT_EQ(cr(0x5e), c.value);
    }
}

TEST_F(CirrusRegs, ChipIdentity)
{
    const struct {
        UINT32 type;
        UINT8 cr27;
        UINT8 cr28;
    } cases[] = {{0x100, 0x98, 0}, {0x101, 0xa8, 3}, {0x102, 0xa8, 3}, {0x200, 0xa8, 3},
                 {0x203, 0xa8, 3}, {0x5b, 0x90, 0}, {0xa0, 0x90, 0}};
    for (const auto &c : cases) {
        model(c.type, 0xb8);
        cirrusvga.cr[0x27] = 0x90;
        // Reading CR27 has a side effect that sets CR5E to 20h, so it is cleared for each case and
        // checked only after that read.
        cirrusvga.cr[0x5e] = 0;
        EXPECT_EQ(cr(0x27), c.cr27) << std::hex << c.type;
        EXPECT_EQ(cirrusvga.cr[0x5e], 0x20) << std::hex << c.type;
        EXPECT_EQ(cr(0x28), c.cr28) << std::hex << c.type;
    }
    cirrusvga.cr[0x22] = 0x66;
    cirrusvga.cr[0x25] = 0x67;
    cirrusvga.cr[0x23] = 0x68;
    EXPECT_EQ(cr(0x22), 0x66);
    EXPECT_EQ(cr(0x25), 0x67);
    // CR23 holds 68h but is not readable, unlike its neighbours.
    EXPECT_EQ(cr(0x23), 0);
}

TEST_F(CirrusRegs, AttributeControllerFlipFlop)
{
    // Reading the status port puts the flip-flop in the index phase, so the next write to 3C0h is
    // taken as an index.
    in(0x3ba);
    out(0x3c0, 0xd0);  // index bits 6-7 dropped
    EXPECT_EQ(in(0x3c0), 0);  // data phase
    // CR24 shows the phase in bit 7, set while data is expected, and CR26 shows the current
    // attribute index.
    EXPECT_EQ(cr(0x24), 0x80);
    EXPECT_EQ(cr(0x26), 0x10);
    out(0x3c0, 0xff);
    EXPECT_EQ(cirrusvga.ar[0x10], 0xef);
    EXPECT_EQ(cr(0x24), 0x00);
    EXPECT_EQ(in(0x3c0), 0x10);

    const SrCase cases[] = {{0x00, 0xff, 0x3f}, {0x0f, 0xff, 0x3f}, {0x11, 0xff, 0xff},
                            {0x12, 0xff, 0x3f}, {0x13, 0xff, 0x0f}, {0x14, 0xff, 0x0f},
                            {0x34, 0xf5, 0x05}};
    for (const SrCase &c : cases) {
        out(0x3c0, (UINT8)c.index);
        out(0x3c0, c.value);
        EXPECT_EQ(cirrusvga.ar[c.index & 0x1f], c.stored) << std::hex << c.index;
        // Selects the register again and stops in the data phase, where 3C1h returns its value.
        // The status read at the end of the loop restores the index phase for the next case.
        out(0x3c0, (UINT8)c.index);
        EXPECT_EQ(in(0x3c0), 0);  // data phase reads 0
        EXPECT_EQ(in(0x3c1), c.stored);
        in(0x3ba);
    }
    out(0x3c0, 0x15);
    out(0x3c0, 0xff);
    out(0x3c0, 0x15);
    EXPECT_EQ(in(0x3c1), 0);
    in(0x3ba);

    // the status read resets the flip-flop and toggles bits 0 and 3
    cirrusvga.st01 = 0x01;
    EXPECT_EQ(in(0x3ba), 0x08);
    EXPECT_EQ(cirrusvga.ar_flip_flop, 0);
    EXPECT_EQ(in(0x3ba), 0x01);
    out(0x3ba, 0xff);
    // Written at 3BAh but read back at 3CAh, with only bit 4 kept.
    EXPECT_EQ(in(0x3ca), 0x10);
}

TEST_F(CirrusRegs, DacPaletteAndHiddenPalette)
{
    out(0x3c8, 0xff);
    out(0x3c9, 1);
    out(0x3c9, 2);
    EXPECT_EQ(vq7wab.paletteChanged, 0);
    // The third component commits the whole entry; until then neither the palette nor the change
    // flag moves. Entry FFh starts at 255 * 3 = 765, the last three bytes.
    out(0x3c9, 3);
    EXPECT_EQ(cirrusvga.palette[765], 1);
    EXPECT_EQ(cirrusvga.palette[767], 3);
    EXPECT_EQ(vq7wab.paletteChanged, 1);
    EXPECT_EQ(cirrusvga_updated, 1);
    EXPECT_EQ(in(0x3c8), 0x00);  // wrapped
    EXPECT_EQ(in(0x3c7), 0);

    out(0x3c7, 0xff);
    EXPECT_EQ(in(0x3c7), 3);
    EXPECT_EQ(in(0x3c9), 1);
    EXPECT_EQ(in(0x3c9), 2);
    EXPECT_EQ(in(0x3c9), 3);
    EXPECT_EQ(cirrusvga.dac_read_index, 0);

    vq7wab.paletteChanged = 0;
    // Bit 1 of SR12 sends DAC accesses to the hidden palette, which uses only the low four index
    // bits: 13h and 23h both mean entry 3, at offset 9.
    cirrusvga.sr[0x12] = 0x02;
    out(0x3c8, 0x13);
    out(0x3c9, 7);
    out(0x3c9, 8);
    out(0x3c9, 9);
    EXPECT_EQ(cirrusvga.cirrus_hidden_palette[9], 7);
    EXPECT_EQ(cirrusvga.cirrus_hidden_palette[11], 9);
    EXPECT_EQ(cirrusvga.palette[0x13 * 3], 0);
    EXPECT_EQ(vq7wab.paletteChanged, 0);
    out(0x3c7, 0x23);
    EXPECT_EQ(in(0x3c9), 7);
}

TEST_F(CirrusRegs, WideAccessesGoToConsecutiveVgaPorts)
{
    model(0x100, 0x90);
    cirrusvga_melcowab_ofs = 0x10;
    // The low byte goes to 3C4h as the index and the high byte to 3C5h as data. The address is
    // converted first and then counted up, since the board's own port for 3C5h would be 45F0h.
    cirrusvga_ioport_write_wrap16(0x44f0, 0xab0e);
    EXPECT_EQ(cirrusvga.sr_index, 0x0e);
    EXPECT_EQ(cirrusvga.sr[0x0e], 0xab);
    EXPECT_EQ(cirrusvga_ioport_read_wrap16(0x44f0), 0xab0e);

    cirrusvga_ioport_write_wrap32(0x4cf0, 0x01020309);  // 3CCh..3CFh
    EXPECT_EQ(cirrusvga.gr_index, 0x02);
    EXPECT_EQ(cirrusvga.gr[0x02], 0x01);
    // The upper bytes are GR02 and its index from 3CFh and 3CEh. The 09h and 03h written to 3CCh
    // and 3CDh do not come back; both read 0.
    EXPECT_EQ(cirrusvga_ioport_read_wrap32(0x4cf0), 0x01020000u);
}

}  // namespace
