// PC-9801-118 family: the OPN3 group, the OPL3 ports, the ID and control
// ports, and the codec-only and Wave Star variants.
#include "boards_fixture.h"
#include "sound/cs4231.h"

namespace {

// Checks how the -118 family spreads over its ports and which chip records the writes reach. The
// fixture adds nothing to its base: a test fills vq7cfg, calls install(), then writes ports and
// reads g_opna, g_opl3 or cs4231. Settings changed after install() would not be seen until the
// next one, so loops over settings install again on each pass.
class Board118 : public BoardMachine {};

TEST_F(Board118, Defaults) {
    install(SOUNDID_PC_9801_118);
    EXPECT_EQ(g_opna[0].s.cCaps, 0x9f);
    EXPECT_EQ(g_opna[0].s.irq, 12);
    EXPECT_EQ(g_opl3[0].s.cCaps, 0x18);
    // The upper bits are the fixed ID and bit 0 is what the guest wrote. Setting it turns on
    // extended mode, which the upper-bank write below needs.
    EXPECT_EQ(iocore_inp8(0xa460), 0x80);
    iocore_out8(0xa460, 0x01);
    EXPECT_EQ(iocore_inp8(0xa460), 0x81);
    EXPECT_EQ(g_opna[0].opngen.playchannels, 6u);
    // OPN3 at 188h with its upper bank open in extended mode
    iocore_out8(0x18c, 0x30);
    iocore_out8(0x18e, 0x42);
    // The upper bank is stored from 100h on, so its register 30h appears at 0x130. Ports 1188h and
    // 118Ah reach the lower bank.
    EXPECT_EQ(g_opna[0].s.reg[0x130], 0x42);
    iocore_out8(0x1188, 0x31);
    iocore_out8(0x118a, 0x43);
    EXPECT_EQ(g_opna[0].s.reg[0x31], 0x43);
    // OPL3 at 1488h-148Bh
    iocore_out8(0x1488, 0x20);
    iocore_out8(0x1489, 0x01);
    EXPECT_EQ(g_opl3[0].s.reg[0x20], 0x01);
    iocore_out8(0x148a, 0x05);
    iocore_out8(0x148b, 0x01);
    EXPECT_EQ(g_opl3[0].s.reg[0x105], 0x01);
    EXPECT_NE(g_ymf_opl3[0], nullptr);
    EXPECT_EQ(iocore_inp8(0x881e), 0xdc);
    EXPECT_EQ(iocore_inp8(0x486), 0x00);
}

TEST_F(Board118, ControlAndIdentificationPorts) {
    install(SOUNDID_PC_9801_118);
    // The value read depends on both the selector and the control byte. Selector 05h gives 04h
    // while control bit 2 is set, FFh for control 01h and 00h for control 00h.
    struct { UINT8 sel, ctrl, read; } ctl[] = {
        {0x00, 0x00, 0xf3}, {0xff, 0x00, 0x05}, {0x05, 0x04, 0x04}, {0x05, 0x0c, 0x04},
        {0x05, 0x01, 0xff}, {0x05, 0x00, 0x00}, {0x21, 0x00, 0x00}, {0x33, 0x00, 0xff}};
    for (const auto& c : ctl) {
        iocore_out8(0x148e, c.sel);
        iocore_out8(0x148f, c.ctrl);
        EXPECT_EQ(iocore_inp8(0x148f), c.read) << std::hex << (int)c.sel << " " << (int)c.ctrl;
    }
    struct { UINT8 idx, read; } ymf[] = {
        {0x00, 0xe8}, {0x01, 0xfe}, {0x02, 0x40}, {0x03, 0x30}, {0x04, 0xff},
        {0x20, 0x04}, {0x40, 0x20}, {0x41, 0x00}};
    for (const auto& c : ymf) {
        iocore_out8(0x548e, c.idx);
        EXPECT_EQ(iocore_inp8(0x548e), c.idx);
        EXPECT_EQ(iocore_inp8(0x548f), c.read) << std::hex << (int)c.idx;
    }
}

TEST_F(Board118, TimerLineFromTheFmSetting) {
    // IRQ 5 is not a line the board can use, so the timer ends up with FFh, no interrupt.
    struct { UINT8 irqf; UINT8 irq; } cases[] = {{12, 12}, {3, 3}, {10, 10}, {13, 13}, {5, 0xff}};
    for (const auto& c : cases) {
        vq7cfg.snd118irqf = c.irqf;
        install(SOUNDID_PC_9801_118);
        EXPECT_EQ(g_opna[0].s.irq, c.irq) << (int)c.irqf;
    }
}

TEST_F(Board118, BesideA86TheOpn3Moves) {
    // The -118 is given the same address and IRQ as the -86, so it has to give way on both: to
    // 288h and to IRQ 3. It becomes g_opna[1], and the -86 keeps g_opna[0].
    vq7cfg.snd86opt = 0x7f;   // -86 at 188h, IRQ 12
    vq7cfg.snd118io = 0x188;
    vq7cfg.snd118irqp = 12;
    install(SOUNDID_PC_9801_86_118);
    EXPECT_EQ(cs4231.port[4], 0x288);
    EXPECT_EQ(g_opna[1].s.irq, 3);
    EXPECT_EQ(g_opna[1].s.extend, 1);
    iocore_out8(0x288, 0x32);
    iocore_out8(0x28a, 0x44);
    EXPECT_EQ(g_opna[1].s.reg[0x32], 0x44);
    iocore_out8(0x188, 0x32);
    iocore_out8(0x18a, 0x45);
    EXPECT_EQ(g_opna[0].s.reg[0x32], 0x45);
    // Bit 0 is masked out because it carries the extended-mode setting, not the ID.
    EXPECT_EQ(iocore_inp8(0xb460) & 0xfe, 0x80);
}

TEST_F(Board118, MateXHasOnlyTheCodec) {
    install(SOUNDID_MATE_X_PCM);
    iocore_out8(0x1488, 0x20);
    iocore_out8(0x1489, 0x01);
    EXPECT_EQ(g_opl3[0].s.reg[0x20], 0xff);   // the reset value stays
    EXPECT_EQ(iocore_inp8(0x148f), 0xff);
    EXPECT_EQ(iocore_inp8(0xa460) & 0xfe, vq7cfg.sndwssid);
    // Port 881Eh is worked out from the codec's IRQ at the time of the read, so changing the field
    // directly is enough.
    cs4231.dmairq = 3;
    EXPECT_EQ(iocore_inp8(0x881e), 0xf4);
}

TEST_F(Board118, OplVolumeRegistersScaleTheCore) {
    install(SOUNDID_PC_9801_118);
    StreamTap tap;
    tap.regist();
    // one operator pair at full level, note on
    const UINT8 prog[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3f}, {0x43, 0x00},
                             {0x60, 0xf0}, {0x63, 0xf0}, {0x80, 0x00}, {0x83, 0x00},
                             {0xc0, 0x31}, {0xa0, 0x41}, {0xb0, 0x32}};
    // The order of the table matters: B0h carries the key-on bit and comes last, once the
    // operators are set. 40h = 3Fh silences the modulator and 43h = 00h leaves the carrier at full
    // level. C0h = 31h enables both sides, so a silent left side can only come from the volume
    // registers.
    for (const auto& p : prog) {
        iocore_out8(0x1488, p[0]);
        iocore_out8(0x1489, p[1]);
    }
    // These are the bytes that ports F4Ah and F4Bh store. They are set before any sample is taken
    // from the stream, so the left side is muted from the first one.
    cs4231.devvolume[0x30] = 0x80;   // left muted
    cs4231.devvolume[0x31] = 0x00;   // right at 31
    const auto pcm = advance(tap, clocks_per_second() / 20);
    double l = 0;
    double r = 0;
    // Samples alternate left and right; the i + 1 bound keeps the pair inside the vector.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        l = std::fmax(l, std::fabs((double)pcm[i]));
        r = std::fmax(r, std::fabs((double)pcm[i + 1]));
    }
    EXPECT_EQ(l, 0.0);
    EXPECT_GT(r, 100.0);
}

} // namespace
