// CS4231 codec ports: configuration by identifier, the codec registers
// through the default handlers, the relocatable port table.
#include "../sound/machine_fixture.h"
#include "cbus/cs4231io.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"

namespace {

// Drives the codec's ports as a guest program would and compares the result with the fields of the
// shared cs4231 record. Settings in vq7cfg go in before setup(), which carries them into the
// record and binds the ports; port traffic comes after it. The identifier reaches the reset and
// bind calls only through g_nSoundID, so setup() stores it before them.
class Cs4231IoTest : public SoundMachine {
protected:
    void setup(SOUNDID id) {
        g_nSoundID = id;
        iocore_build();
        cs4231_reset();
        cs4231io_reset();
        cs4231io_bind();
    }
};

TEST_F(Cs4231IoTest, ConfigurationByIdentifier) {
    // The configuration byte holds an IRQ code in bits 3-5 and a DMA code in the low bits. Row 1:
    // IRQ 12 is code 4 and DMA 3 is code 3, so 20h + 03h = 23h. A setting without a code leaves
    // its bits 0 and its field FFh. The Wave Star row gets 23h although its settings say 3 and 0.
    struct { SOUNDID id; UINT8 irq, dma; UINT8 adrs, dmairq, dmach; } cases[] = {
        {SOUNDID_PC_9801_118, 12, 3, 0x23, 12, 3},
        {SOUNDID_MATE_X_PCM, 3, 1, 0x0a, 3, 1},
        {SOUNDID_PC_9801_118, 7, 3, 0x03, 0xff, 3},    // IRQ 7 has no code
        {SOUNDID_PC_9801_118, 5, 2, 0x10, 5, 0xff},    // DMA 2 has no code
        {SOUNDID_WAVESTAR, 3, 0, 0x23, 12, 3},
    };
    for (const auto& c : cases) {
        // Both pairs of settings get the same values, so a row need not know which pair its
        // identifier reads.
        vq7cfg.snd118irqp = c.irq;
        vq7cfg.snd118dma = c.dma;
        vq7cfg.sndwssirq = c.irq;
        vq7cfg.sndwssdma = c.dma;
        setup(c.id);
        EXPECT_EQ(cs4231.adrs, c.adrs) << std::hex << c.id;
        EXPECT_EQ(cs4231.dmairq, c.dmairq) << std::hex << c.id;
        EXPECT_EQ(cs4231.dmach, c.dmach) << std::hex << c.id;
        EXPECT_EQ(iocore_inp8(0xf40), c.adrs) << std::hex << c.id;
    }
    // a -118 sharing the -86's line moves away from it
    vq7cfg.snd86opt = 0x7f;   // -86 on IRQ 12
    vq7cfg.snd118irqp = 12;
    setup(SOUNDID_PC_9801_86_118);
    EXPECT_EQ(cs4231.dmairq, 3);
    vq7cfg.snd86opt = 0x73;   // -86 on IRQ 3
    vq7cfg.snd118irqp = 3;
    setup(SOUNDID_PC_9801_86_118);
    EXPECT_EQ(cs4231.dmairq, 12);
    EXPECT_EQ(cs4231.port[1], 0xb460);
}

TEST_F(Cs4231IoTest, ResetRegisters) {
    setup(SOUNDID_PC_9801_118);
    EXPECT_EQ(cs4231.reg.chipid, 0xa2);
    EXPECT_EQ(cs4231.reg.iface, 0x08);
    EXPECT_EQ(cs4231.reg.mode_id, 0xca);
    EXPECT_EQ(cs4231.intflag, 0xcc);
    EXPECT_EQ(cs4231.port[4], 0x188);
    setup(SOUNDID_MATE_X_PCM);
    EXPECT_EQ(cs4231.reg.chipid, 0x80);
    EXPECT_EQ(iocore_inp8(0xf43), 0x04);
    EXPECT_EQ(iocore_inp8(0xf47), 0x80);
}

TEST_F(Cs4231IoTest, ConfigurationWrite) {
    setup(SOUNDID_PC_9801_118);
    // 1Dh has 3 in bits 3-5, which selects IRQ 10, and 1 in the low two bits, which selects DMA 0.
    iocore_out8(0xf40, 0x1d);
    EXPECT_EQ(cs4231.adrs, 0x1d);
    EXPECT_EQ(cs4231.dmairq, 10);
    EXPECT_EQ(cs4231.dmach, 0);
}

TEST_F(Cs4231IoTest, AutoCalibrationShowsOnce) {
    setup(SOUNDID_PC_9801_118);
    iocore_out8(0xf44, 0x09);
    iocore_out8(0xf45, 0x18);   // interface: auto-calibration enabled
    // 4Bh is index 0Bh with bit 6 set. The interface register has to be written first, because
    // this write raises the calibration bits. The index reads back without bit 6.
    iocore_out8(0xf44, 0x4b);   // mode change, register 11
    EXPECT_EQ(cs4231.intflag & 0x22, 0x22);
    EXPECT_EQ(iocore_inp8(0xf44), 0x0b);
    // The first read clears bit 5, so another read of the data port put before this one would
    // break the check.
    EXPECT_EQ(iocore_inp8(0xf45) & 0x20, 0x20);
    EXPECT_EQ(iocore_inp8(0xf45) & 0x20, 0x00);
}

TEST_F(Cs4231IoTest, ExtendedVolumePair) {
    setup(SOUNDID_PC_9801_118);
    iocore_out8(0xf4a, 0x30);
    iocore_out8(0xf4b, 0x1c);
    EXPECT_EQ(iocore_inp8(0xf4a), 0x30);
    EXPECT_EQ(iocore_inp8(0xf4b), 0x1c);
    EXPECT_EQ(cs4231.devvolume[0x30], 0x1c);
    iocore_out8(0xf4a, 0x01);
    EXPECT_EQ(iocore_inp8(0xf4b), 0x00);
    iocore_out8(0xf4a, 0x40);
    // Index 40h has no volume register: the write is dropped and the data port reads FFh, while
    // index 01h above reads 00h.
    iocore_out8(0xf4b, 0x99);
    EXPECT_EQ(iocore_inp8(0xf4b), 0xff);
    EXPECT_EQ(cs4231.devvolume[0x40], 0x00);
}

TEST_F(Cs4231IoTest, PortTableRelocatesTheCodec) {
    setup(SOUNDID_PC_9801_118);
    iocore_out8(0xc24, 0x20);   // without both enable bits nothing changes
    iocore_out8(0xc2b, 0x00);
    iocore_out8(0xc2d, 0x0e);
    EXPECT_EQ(cs4231.port[0], 0xf40);
    // 60h sets bits 5 and 6 together; 20h above set bit 5 alone. The value reads back with bit 7
    // added.
    iocore_out8(0xc24, 0x60);
    EXPECT_EQ(iocore_inp8(0xc24), 0xe0);
    iocore_out8(0xc2b, 0x00);
    // 0Eh becomes the high byte of the new base E00h. The codec then answers at E03h and E04h, and
    // F43h falls back to the FFh of an unclaimed port.
    iocore_out8(0xc2d, 0x0e);
    EXPECT_EQ(cs4231.port[0], 0xe00);
    EXPECT_EQ(iocore_inp8(0xc2d), 0x0e);
    EXPECT_EQ(iocore_inp8(0xe03), 0x04);
    EXPECT_EQ(iocore_inp8(0xf43), 0xff);
    iocore_out8(0xe04, 0x0c);
    EXPECT_EQ(cs4231.index, 0x0c);
}

TEST_F(Cs4231IoTest, ControlPair) {
    setup(SOUNDID_PC_9801_118);
    iocore_out8(0x480, 0x07);
    EXPECT_EQ(iocore_inp8(0x480), 0x07);
    EXPECT_EQ(iocore_inp8(0x481), 0x07);
    iocore_out8(0x480, 0x09);
    EXPECT_EQ(iocore_inp8(0x481), 0x00);
    EXPECT_EQ(iocore_inp8(0xac6d), 0x54);
    cs4231io_unbind();
    EXPECT_EQ(iocore_inp8(0xac6d), 0xff);
}

} // namespace
