// OPNA front end: capability checks, routing to the generators, reads, and
// the rebuild of the generators from the register file.
#include "machine_fixture.h"
#include "sound/fmboard.h"
#include "x/ext/opna.h"

namespace {

// Drives the OPNA front end through w and wx, then inspects the shared g_opna[0]: the register
// file in s and the FM, SSG and ADPCM state behind it. The base SetUp has to run first, because it
// builds the I/O core, the stream and the generators before fmboard_construct is called. A test
// then calls opna_reset with a set of capability bits, and these decide which generator a write
// reaches and what a read returns.
class OpnaTest : public SoundMachine {
protected:
    POPNA opna = &g_opna[0];
    void SetUp() override {
        SoundMachine::SetUp();
        enable_altfm = 0;
        fmboard_construct();
    }
    void w(UINT r, UINT8 v) { opna_writeRegister(opna, r, v); }
    void wx(UINT r, UINT8 v) { opna_writeExtendedRegister(opna, r, v); }
};

TEST_F(OpnaTest, ResetDefaults) {
    opna_reset(opna, OPNA_MODE_2608);
    EXPECT_EQ(opna->s.reg[0x07], 0xbf);
    EXPECT_EQ(opna->s.reg[0x0e], 0xff);
    EXPECT_EQ(opna->s.reg[0xff], 1);
    EXPECT_EQ(opna->s.reg[0x30], 0xff);
    EXPECT_EQ(opna->s.reg[0x18f], 0xff);
    EXPECT_EQ(opna->s.reg[0x1b7], 0xc0);
    EXPECT_EQ(opna->s.reg[0x90], 0x00);
    EXPECT_EQ(opna->s.irq, 0xff);
    EXPECT_EQ(opna->s.adpcmmask, 0xe3);
    // keyreg holds the last key-on byte for a channel number, so the value i means channel i with
    // no slot keyed.
    for (UINT8 i = 0; i < 7; i++) {
        EXPECT_EQ(opna->s.keyreg[i], i);
    }
    opna_reset(opna, OPNA_MODE_2203);
    EXPECT_EQ(opna->s.reg[0xff], 0);
}

TEST_F(OpnaTest, RegisterReadsByCapability) {
    opna_reset(opna, OPNA_HAS_FM);
    // With FM alone the SSG and rhythm addresses read as FFh, while 40h still returns the stored
    // byte.
    w(0x05, 0x12);
    w(0x15, 0x34);
    w(0x40, 0x56);
    EXPECT_EQ(opna_readRegister(opna, 0x05), 0xff);
    EXPECT_EQ(opna_readRegister(opna, 0x15), 0xff);
    EXPECT_EQ(opna_readRegister(opna, 0x40), 0x56);
    EXPECT_EQ(opna_readRegister(opna, 0xff), 0);

    opna_reset(opna, OPNA_MODE_2608);
    w(0x05, 0x12);
    w(0x15, 0x34);
    // The written 77h is kept, as the last read shows, yet the ordinary read of FFh goes on
    // reporting the identification value 1.
    w(0xff, 0x77);
    EXPECT_EQ(opna_readRegister(opna, 0x05), 0x12);
    EXPECT_EQ(opna_readRegister(opna, 0x15), 0x34);
    EXPECT_EQ(opna_readRegister(opna, 0xff), 1);
    EXPECT_EQ(opna_read3438ExtRegister(opna, 0xff), 0x77);
}

TEST_F(OpnaTest, KeyOnChannelNumbers) {
    // The low three bits number the channels with a gap: 0-2 are channels 0-2, 4-6 are channels
    // 3-5, and 3 and 7 select nothing. F4h therefore keys channel 3 in 2608 mode but nothing in
    // 2203 mode, which has no second bank. F8h has bit 3 set and keys nothing.
    struct { UINT8 caps; UINT8 data; int channel; } cases[] = {
        {OPNA_MODE_2608, 0xf0, 0}, {OPNA_MODE_2608, 0xf2, 2}, {OPNA_MODE_2608, 0xf4, 3},
        {OPNA_MODE_2608, 0xf6, 5}, {OPNA_MODE_2608, 0xf3, -1}, {OPNA_MODE_2608, 0xf7, -1},
        {OPNA_MODE_2203, 0xf4, -1}, {OPNA_MODE_2608, 0xf8, -1}};
    for (const auto& c : cases) {
        opna_reset(opna, c.caps);
        w(0x28, c.data);
        for (int ch = 0; ch < OPNCH_MAX; ch++) {
            EXPECT_EQ(opna->opngen.opnch[ch].playing, ch == c.channel ? 0x0f : 0)
                << std::hex << (int)c.data << " ch " << ch;
        }
        // The byte is remembered even when it reaches no channel: F3h still lands in keyreg[3].
        if (!(c.data & 0x08)) {
            EXPECT_EQ(opna->s.keyreg[c.data & 7], c.data);
        }
    }
}

TEST_F(OpnaTest, VrSwapsThePanBits) {
    opna_reset(opna, OPNA_MODE_2608 | OPNA_HAS_VR);
    struct { UINT8 in, out; } cases[] = {{0xc0, 0xc0}, {0x00, 0x00}, {0x80, 0x40}, {0x40, 0x80}};
    for (const auto& c : cases) {
        w(0xb4, c.in);
        EXPECT_EQ(opna->opngen.opnch[0].pan, c.out);
        EXPECT_EQ(opna->s.reg[0xb4], c.in);
    }
    opna_reset(opna, OPNA_MODE_2608);
    w(0xb4, 0x80);
    EXPECT_EQ(opna->opngen.opnch[0].pan, 0x80);
}

TEST_F(OpnaTest, TimerValuesStayInTheRegisterFile) {
    opna_reset(opna, OPNA_MODE_2608);
    // The whole structure is compared, so a timer write that leaked into any generator field would
    // show.
    const _OPNGEN before = opna->opngen;
    w(0x24, 0x12);
    w(0x25, 0x03);
    w(0x26, 0x45);
    EXPECT_EQ(std::memcmp(&before, &opna->opngen, sizeof(before)), 0);
    EXPECT_EQ(opna->s.reg[0x26], 0x45);
}

TEST_F(OpnaTest, SecondGroup) {
    opna_reset(opna, OPNA_MODE_2608 | OPNA_HAS_ADPCM);
    wx(0xb0, 0x05);
    EXPECT_EQ(opna->opngen.opnch[3].algorithm, 5);
    // ADPCM data read advances the memory address
    wx(0x00, 0x20);
    wx(0x02, 0x00);
    wx(0x03, 0x00);
    const UINT32 pos = opna->adpcm.pos;
    opna_readExtendedRegister(opna, 0x08);
    EXPECT_EQ(opna->adpcm.pos, pos + 8);

    // without the ADPCM unit the stored byte reads back and the flag mask is kept here
    opna_reset(opna, OPNA_MODE_2608);
    wx(0x08, 0x5a);
    EXPECT_EQ(opna_readExtendedRegister(opna, 0x08), 0x5a);
    // The reset mask E3h lacks bit 3, so the 08h flag is hidden and 0 is read. Writing 08h to
    // register 10h stores the inverse, F7h, which hides it too.
    EXPECT_EQ(opna_readExtendedStatus(opna), 0xe3 & 0x08);
    wx(0x10, 0x08);
    EXPECT_EQ(opna->s.adpcmmask, (UINT8)~0x08);
    EXPECT_EQ(opna_readExtendedStatus(opna), 0x00);
    // With bit 7 set the write leaves the mask alone; otherwise it would become 7Fh.
    wx(0x10, 0x80);
    EXPECT_EQ(opna->s.adpcmmask, (UINT8)~0x08);
    // without the extended FM the second FM bank is only stored
    opna_reset(opna, OPNA_MODE_2203);
    wx(0xb0, 0x05);
    // 7 is the algorithm left by the reset, so the write did not reach the generator.
    EXPECT_EQ(opna->opngen.opnch[3].algorithm, 7);
}

TEST_F(OpnaTest, StatusReads) {
    opna_reset(opna, OPNA_MODE_2608);
    opna->s.status = 3;
    EXPECT_EQ(opna_readStatus(opna), 0);
    opna_reset(opna, OPNA_MODE_2608 | OPNA_HAS_TIMER | OPNA_HAS_ADPCM);
    opna->s.status = 3;
    EXPECT_EQ(opna_readStatus(opna), 3);
    wx(0x10, 0x00);
    EXPECT_EQ(opna_readExtendedStatus(opna), 0x08 | 0x03);
}

TEST_F(OpnaTest, BindRebuildsTheGeneratorsFromTheRegisterFile) {
    opna_reset(opna, OPNA_MODE_2608);
    w(0xb1, 0x2c);
    // A5h has to come before A1h: the high byte takes effect when the low byte is written.
    w(0xa5, 0x22);
    w(0xa1, 0x6a);
    w(0x28, 0xf1);
    w(0x01, 0x03);
    w(0x00, 0x40);
    const _OPNGEN fm = opna->opngen;
    // Resetting the generators directly leaves the register file intact, so whatever reappears
    // after opna_bind was rebuilt from it.
    opngen_reset(&opna->opngen);
    psggen_reset(&opna->psg);
    opna_bind(opna);
    const OPNCH& ch = opna->opngen.opnch[1];
    EXPECT_EQ(ch.algorithm, fm.opnch[1].algorithm);
    EXPECT_EQ(ch.feedback, fm.opnch[1].feedback);
    EXPECT_EQ(ch.keynote[0], fm.opnch[1].keynote[0]);
    EXPECT_EQ(ch.playing, 0x0f);
    EXPECT_EQ(opna->psg.tone[0].freq, (SINT32)((psggencfg.base / 0x340) << PSGFREQPADBIT));
}

} // namespace
