// The OPN and OPNA board family: per identifier the chip records, interrupt
// lines and the port groups that answer.
#include <cstring>

#include "boards_fixture.h"
#include "sound/soundrom.h"

namespace {

// Installs one board of the OPN family at a time and checks it through guest port reads and writes
// against the chip records in g_opna and g_opl3. The options go into vq7cfg before install(),
// which settles the ports, interrupt lines and capabilities that the tests then look up. Most port
// checks write a register through an address and data port pair and look for the byte in a
// record's register image. The last test measures the generated sound instead.
class OpnFamily : public BoardMachine {};

// A register write through a group reaches the record's register image.
bool reaches(UINT base, UINT rec, UINT reg = 0x30) {
    // The byte is made from the record and the port base, so two records differ at the same base.
    // Record 0 at 188h gets 11h + 18h = 29h, and record 1 at 588h gets 11h + 22h + 58h = 8Bh.
    const UINT8 v = (UINT8)(0x11 + rec * 0x22 + (base >> 4));
    iocore_out8(base, reg);
    iocore_out8(base + 2, v);
    return g_opna[rec].s.reg[reg] == v;
}

TEST_F(OpnFamily, PortGroupsByIdentifier) {
    // In the rows, bit 4 of the option byte moves a port group: 188h or 088h, and 588h or 488h for
    // the second Spark Board chip. Bits 7-6 pick the line: 00 is IRQ 3, 01 is 13, 10 is 10 and 11
    // is 12. An irq of FFh means that the chip has no line.
    struct CASE {
        SOUNDID id;
        UINT8 opt26, optspb;
        UINT base;
        UINT rec;
        UINT8 caps;
        UINT8 irq;
    } cases[] = {
        {SOUNDID_PC_9801_26K, 0xd1, 0xd1, 0x188, 0, 0x87, 12},
        {SOUNDID_PC_9801_26K, 0x01, 0xd1, 0x088, 0, 0x87, 3},
        {SOUNDID_PC_9801_26K, 0x51, 0xd1, 0x188, 0, 0x87, 13},
        {SOUNDID_SPEAKBOARD, 0xd1, 0x91, 0x188, 0, 0xff, 10},
        {SOUNDID_SPEAKBOARD, 0xd1, 0x81, 0x088, 0, 0xff, 10},
        {SOUNDID_SPARKBOARD, 0xd1, 0xd1, 0x188, 0, 0xff, 12},
        {SOUNDID_SPARKBOARD, 0xd1, 0xd1, 0x588, 1, 0x4c, 0xff},
        {SOUNDID_SPARKBOARD, 0xd1, 0xc1, 0x488, 1, 0x4c, 0xff},
        {SOUNDID_LITTLEORCHESTRAL, 0xd1, 0xd1, 0x188, 0, 0x07, 12},
        {SOUNDID_SOUNDORCHESTRA, 0x91, 0xd1, 0x188, 0, 0x87, 10},
        {SOUNDID_PC_9801_86_26K, 0xd1, 0xd1, 0x088, 1, 0x06, 10},
        {SOUNDID_PC_9801_86_26K, 0xd1, 0xd1, 0x188, 0, 0x9f, 12},
    };
    for (const auto& c : cases) {
        vq7cfg.snd26opt = c.opt26;
        vq7cfg.spbopt = c.optspb;
        install(c.id);
        EXPECT_EQ(g_nSoundID, c.id);
        EXPECT_TRUE(reaches(c.base, c.rec)) << std::hex << c.id << " " << c.base;
        EXPECT_TRUE(reaches(c.base + 0x1000, c.rec)) << "alias of " << std::hex << c.base;
        EXPECT_EQ(g_opna[c.rec].s.cCaps, c.caps) << std::hex << c.id;
        EXPECT_EQ(g_opna[c.rec].s.irq, c.irq) << std::hex << c.id << " " << (int)c.opt26;
        fmboard_unbind();
        // Register 31h is used here because 30h still holds the byte from the checks above and
        // would match even if the write went nowhere.
        EXPECT_FALSE(reaches(c.base, c.rec, 0x31)) << "unbound " << std::hex << c.base;
    }
}

TEST_F(OpnFamily, Pc26kHasTwoPortsAndItsRom) {
    vq7cfg.snd26opt = 0xd1;
    install(SOUNDID_PC_9801_26K);
    EXPECT_EQ(soundrom.address, 0xcc000U);
    const UINT8 entry[9] = {0x01, 0x00, 0x00, 0x00, 0xd2, 0x00, 0x08, 0x00, 0xcb};
    EXPECT_EQ(std::memcmp(mem + 0xcc000 + 0x2e00, entry, 9), 0);
    // 18Ch/18Eh are not the board's, and 288h is never its alternative
    iocore_out8(0x18c, 0x30);
    EXPECT_EQ(iocore_inp8(0x18c), 0xff);
    EXPECT_EQ(iocore_inp8(0x18e), 0xff);
    EXPECT_FALSE(reaches(0x288, 0));
    // an OPN: SSG registers read back, the second bank is absent
    opn(0x07, 0x38, 0x188);
    // The address is selected again so that the read at 18Ah is for register 07h.
    iocore_out8(0x188, 0x07);
    EXPECT_EQ(iocore_inp8(0x18a), 0x38);
}

TEST_F(OpnFamily, DoubleBoardMovesTheSecondInterrupt) {
    // Record 0 keeps the line of the -86 option and record 1 gives way when both ask for the same
    // one: 12 moves to 10, and 3 moves to 12.
    struct { UINT8 opt86, opt26; UINT8 irq0, irq1; } cases[] = {
        {0x1f, 0xd1, 12, 10},   // both IRQ 12
        {0x13, 0x11, 3, 12},    // both IRQ 3
        {0x1f, 0x11, 12, 3},    // different lines stay
        {0x0f, 0xd1, 0xff, 12}, // -86 interrupt off: no clash
    };
    for (const auto& c : cases) {
        vq7cfg.snd86opt = c.opt86;
        vq7cfg.snd26opt = c.opt26;
        install(SOUNDID_PC_9801_86_26K);
        EXPECT_EQ(g_opna[0].s.irq, c.irq0) << std::hex << (int)c.opt86 << " " << (int)c.opt26;
        EXPECT_EQ(g_opna[1].s.irq, c.irq1) << std::hex << (int)c.opt86 << " " << (int)c.opt26;
    }
}

TEST_F(OpnFamily, SpeakBoardUpperDataPort) {
    vq7cfg.spbopt = 0xd1;
    install(SOUNDID_SPEAKBOARD);
    // Both banks get a different byte at the same register number, 5Ah below and 66h above, so the
    // read of 18Eh further down shows which image answered.
    opn(0x30, 0x5a, 0x188);
    iocore_out8(0x18c, 0x30);
    iocore_out8(0x18e, 0x66);
    EXPECT_EQ(g_opna[0].s.reg[0x130], 0x66);
    // an upper address other than 08h/0Fh reads the lower image at addrl
    iocore_out8(0x188, 0x30);
    EXPECT_EQ(iocore_inp8(0x18e), 0x5a);
    EXPECT_EQ(g_opna[0].s.extend, 1);
}

TEST_F(OpnFamily, Px1FixedPortsAndPartnerStatus) {
    // D1h and C1h differ in bit 4, which moves the port groups of the Speak and Spark Boards. Here
    // the four groups must stay where they are.
    for (UINT8 opt : {0xd1, 0xc1}) {
        vq7cfg.spbopt = opt;
        install(SOUNDID_PX1);
        EXPECT_TRUE(reaches(0x088, 0));
        EXPECT_TRUE(reaches(0x188, 1));
        EXPECT_TRUE(reaches(0x488, 2));
        EXPECT_TRUE(reaches(0x588, 3));
        // The two chips get different status values, so the reads show the pairing: the group at
        // 488h reports record 0 and the one at 588h reports record 1.
        g_opna[0].s.status = 0x03;
        g_opna[1].s.status = 0x01;
        EXPECT_EQ(iocore_inp8(0x488), 0x03);
        EXPECT_EQ(iocore_inp8(0x48c), 0x03);
        EXPECT_EQ(iocore_inp8(0x588), 0x01);
        g_opna[0].s.status = 0;
        g_opna[1].s.status = 0;
    }
    // Checked after the loop, so this is the board as installed with C1h.
    EXPECT_EQ(g_opna[1].s.irq, 10);   // bits 7-6 = 11: the second chip gives way
}

TEST_F(OpnFamily, Px2AddsA86TypeChip) {
    install(SOUNDID_PX2);
    EXPECT_TRUE(reaches(0x288, 4));
    EXPECT_EQ(g_opna[4].s.cCaps, 0x3e);
    EXPECT_EQ(g_opna[4].s.irq, 0xff);
    EXPECT_EQ(iocore_inp8(0xa460), 0x70);   // PCM interrupt none
    iocore_out8(0xa460, 0x01);
    EXPECT_EQ(g_opna[4].s.extend, 1);
    g_opna[4].s.status = 0x02;
    EXPECT_EQ(iocore_inp8(0x28c), 0x02);
}

TEST_F(OpnFamily, SoundOrchestraOplMode) {
    install(SOUNDID_SOUNDORCHESTRA);
    EXPECT_EQ(g_opl3[2].s.cCaps, 0x06);
    iocore_out8(0x18c, 0x20);
    iocore_out8(0x18e, 0x21);
    EXPECT_EQ(g_opl3[2].s.reg[0x20], 0x21);
    // 18Ch reads as a status port and does not give back the address 20h written to it.
    EXPECT_EQ(iocore_inp8(0x18c), 0x00);
    install(SOUNDID_SOUNDORCHESTRAV);
    EXPECT_EQ(g_opl3[2].s.cCaps, 0x22);
}

TEST_F(OpnFamily, MultimediaOrchestraKeepsPanAndOplImages) {
    install(SOUNDID_MMORCHESTRA);
    EXPECT_EQ(g_opl3[2].s.cCaps, 0x06);
    EXPECT_EQ(g_opl3[3].s.cCaps, 0x06);
    iocore_out8(0x28c, 0x40);
    iocore_out8(0x28e, 0x3f);
    EXPECT_EQ(g_opl3[3].s.reg[0x40], 0x3f);
    EXPECT_EQ(iocore_inp8(0x288), 0x00);
    EXPECT_EQ(iocore_inp8(0x28a), 0xff);
    // pan registers are the board's wiring
    opn(0xb4, 0x00, 0x188);
    EXPECT_EQ(g_opna[0].s.reg[0xb4], 0xc0);   // not even stored: the reset value
    opn(0x07, 0x3e, 0x188);
    iocore_out8(0x188, 0x07);
    EXPECT_EQ(iocore_inp8(0x18a), 0x3e);   // from the SSG generator's image
}

TEST_F(OpnFamily, SsgToneThroughThe26k) {
    install(SOUNDID_PC_9801_26K);
    StreamTap tap;
    tap.regist();
    // channel A: period 100h -> 1996800 / (16 x 256) = 487.5 Hz
    opn(0x00, 0x00, 0x188);
    opn(0x01, 0x01, 0x188);
    // A clear bit switches a source on: 3Eh leaves the tone of channel A as the one source.
    // Register 08h then sets its volume to the fixed maximum, 0Fh.
    opn(0x07, 0x3e, 0x188);
    opn(0x08, 0x0f, 0x188);
    // A quarter of a second holds about 122 periods of the expected tone.
    const auto pcm = advance(tap, clocks_per_second() / 4);
    const double f = zerocrossfreq(channel(pcm, 0), RATE, 100);
    EXPECT_NEAR(f, 1996800.0 / 16 / 256, 3.0);
}

} // namespace
