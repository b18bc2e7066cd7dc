// PC-9801-86 board through its ports: OPNA register ports and their aliases,
// options, the 86-PCM ports, the FIFO and its interrupt, and the Wave Star.
#include <cstring>

#include "../sound/machine_fixture.h"
#include "../sound/sound_testutil.h"
#include "cbus/board86.h"
#include "cbus/pcm86io.h"
#include "io/iocore.h"
#include "sound/fmboard.h"
#include "sound/soundrom.h"

namespace {

// Runs the board through the port table as a guest program would, and checks the chip and PCM
// state behind it. SetUp() installs a default board; tests that change vq7cfg.snd86opt must call
// install() again, because the options take effect at reset. opn() writes the first register bank,
// opnx() the extended one, and time moves only through run() or advance().
class Board86Test : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        // a stream buffer longer than any test's run, so nothing is dropped
        sound_destroy();
        // The base fixture's stream is destroyed first, because this one replaces it with a longer
        // buffer.
        ASSERT_EQ(sound_create(RATE, 1000), (UINT)SUCCESS);
        sound_changeclock();
        enable_altfm = 0;
        fmboard_construct();
        install(SOUNDID_PC_9801_86);
    }
    void TearDown() override {
        // The boards are torn down before the base fixture, the reverse of the order in SetUp().
        fmboard_destruct();
        SoundMachine::TearDown();
    }
    // The order matters: iocore_build() returns the port table to its defaults, so it has to run
    // before fmboard_bind() attaches the board's handlers, and fmboard_reset() settles base and
    // IRQ before they are attached.
    void install(SOUNDID id) {
        sound_reset();
        iocore_build();
        fmboard_reset(&vq7cfg, id);
        fmboard_bind();
    }
    // The register number goes to the base port and the data to base + 2. The base argument lets a
    // test reach a board moved to another address.
    static void opn(UINT reg, UINT8 v, UINT base = 0x188) {
        iocore_out8(base, reg);
        iocore_out8(base + 2, v);
    }
    static void opnx(UINT reg, UINT8 v, UINT base = 0x188) {
        iocore_out8(base + 4, reg);
        iocore_out8(base + 6, v);
    }
    static UINT8 opnread(UINT reg, UINT base = 0x188) {
        iocore_out8(base, reg);
        return iocore_inp8(base + 2);
    }
};

TEST_F(Board86Test, DefaultOptions) {
    EXPECT_EQ(g_nSoundID, SOUNDID_PC_9801_86);
    EXPECT_EQ(g_opna[0].s.cCaps, 0x9f);
    EXPECT_EQ(g_opna[0].s.irq, 12);
    EXPECT_EQ(g_pcm86.irq, 12);
    // The ID sits in the upper bits. Bit 0 is clear because the extended OPNA mode is off after
    // reset.
    EXPECT_EQ(iocore_inp8(0xa460), 0x40);
    EXPECT_EQ(opnread(0xff), 0x01);
    // no ROM file: the default entry at CC000h + 2E00h
    const UINT8 entry[9] = {0x01, 0x00, 0x00, 0x00, 0xd2, 0x00, 0x08, 0x00, 0xcb};
    EXPECT_EQ(std::memcmp(mem + 0xcc000 + 0x2e00, entry, 9), 0);
    EXPECT_EQ(soundrom.address, 0xcc000U);
}

TEST_F(Board86Test, RegisterPortsAnswerOnTheirAliases) {
    for (UINT alias : {0x0188U, 0x1188U, 0x9188U, 0xf188U}) {
        iocore_out8(alias, 0x25);
        EXPECT_EQ(g_opna[0].s.addrl, 0x25) << std::hex << alias;
        iocore_out8(alias + 2, 0x3a);
        EXPECT_EQ(g_opna[0].s.reg[0x25], 0x3a) << std::hex << alias;
    }
    // The top four address bits are ignored, but bit 8 is decoded, so 188h + 100h reaches nothing.
    EXPECT_EQ(iocore_inp8(0x188 + 0x100), 0xff);   // 288h is not the board's
}

TEST_F(Board86Test, OptionBits) {
    // Bit 0 clear moves the base to 288h. Bits 2 and 3 choose the IRQ: 73h has 00 for IRQ 3, 77h
    // has 01 for 10, 7Bh has 10 for 13, 7Fh has 11 for 12. Bit 4 clear means no IRQ, shown as FFh.
    // The top three bits are inverted into the ID: 1Fh has 0 and gives 70h, FFh has 7 and gives
    // 00h.
    struct { UINT8 opt; UINT base; UINT8 irq; UINT8 id; } cases[] = {
        {0x7f, 0x188, 12, 0x40}, {0x7e, 0x288, 12, 0x40}, {0x73, 0x188, 3, 0x40},
        {0x77, 0x188, 10, 0x40}, {0x7b, 0x188, 13, 0x40}, {0x6f, 0x188, 0xff, 0x40},
        {0x1f, 0x188, 12, 0x70}, {0xff, 0x188, 12, 0x00}};
    for (const auto& c : cases) {
        vq7cfg.snd86opt = c.opt;
        install(SOUNDID_PC_9801_86);
        // The stored base is relative to 188h, so it is 0 or 100h.
        EXPECT_EQ(g_opna[0].s.base + 0x188U, c.base) << std::hex << (int)c.opt;
        EXPECT_EQ(g_pcm86.irq, c.irq) << std::hex << (int)c.opt;
        EXPECT_EQ(iocore_inp8(0xa460), c.id) << std::hex << (int)c.opt;
        iocore_out8(c.base, 0xff);
        EXPECT_EQ(iocore_inp8(c.base + 2), 0x01) << std::hex << (int)c.opt;
    }
}

TEST_F(Board86Test, ExtendedPortsNeedTheOpnaMode) {
    // This write comes before the extended mode is enabled and must be lost, which the zero in
    // register 1B0h confirms.
    iocore_out8(0x18c, 0xb0);
    iocore_out8(0x18e, 0x05);
    EXPECT_EQ(iocore_inp8(0x18c), 0xff);
    EXPECT_EQ(iocore_inp8(0x18e), 0xff);
    EXPECT_EQ(g_opna[0].s.reg[0x1b0], 0x00);
    // Bit 0 of A460h opens the second bank and raises the FM channels from 3 to 6.
    iocore_out8(0xa460, 0x01);
    EXPECT_EQ(iocore_inp8(0xa460), 0x41);
    EXPECT_EQ(g_opna[0].opngen.playchannels, 6U);
    opnx(0xb0, 0x05);
    EXPECT_EQ(g_opna[0].s.reg[0x1b0], 0x05);
    // Register B0h of the second bank belongs to the fourth channel, index 3, and its low three
    // bits are the algorithm.
    EXPECT_EQ(g_opna[0].opngen.opnch[3].algorithm, 5);
    EXPECT_EQ(iocore_inp8(0x18e), 0x05);   // other addresses read the data latch
    iocore_out8(0xa460, 0x00);
    EXPECT_EQ(g_opna[0].opngen.playchannels, 3U);
}

TEST_F(Board86Test, ReadsOfThePortGroup) {
    opn(0x07, 0x38);
    EXPECT_EQ(opnread(0x07), 0x38);
    EXPECT_EQ(opnread(0x0e), 0xff);   // no joystick, interrupt bits C0h
    iocore_out8(0x188, 0x40);
    EXPECT_EQ(iocore_inp8(0x18a), 0x40);   // unreadable register: the latch
    EXPECT_EQ(iocore_inp8(0x188), 0x00);
}

TEST_F(Board86Test, FmCarrierFromAPortProgram) {
    StreamTap tap;
    tap.regist();
    // Algorithm 7 makes the four operators independent carriers. Three are muted with total level
    // 7Fh, so what remains is one plain sine whose zero crossings give its frequency.
    opn(0xb0, 0x07);
    for (UINT op = 0; op < 4; op++) {
        opn(0x30 + op * 4, 0x01);
        opn(0x40 + op * 4, op == 3 ? 0x00 : 0x7f);
        opn(0x50 + op * 4, 0x1f);
        opn(0x60 + op * 4, 0x00);
        opn(0x70 + op * 4, 0x00);
        opn(0x80 + op * 4, 0x0f);
    }
    // The block and high F-number bits are latched and take effect with the write to A0h, so A4h
    // must be written first.
    opn(0xa4, (4 << 3) | 0x02);
    opn(0xa0, 0x6a);
    // 80h keys on just the fourth operator of channel 0, the one left audible.
    opn(0x28, 0x80);
    // The first stretch is thrown away so that the start of the note does not disturb the
    // measurement.
    advance(tap, 1000);
    auto s = channel(advance(tap, clocks_per_second() / 2), 0);
    // F-number 26Ah is 618 and block 4 gives the factor 16: 618 * 16 * 55466.7 / 2097152 is about
    // 261.5 Hz.
    const double expect = 0x26a * 16 * (3993600.0 / 72) / 2097152;
    EXPECT_NEAR(zerocrossfreq(s, RATE), expect, expect * 0.002);
}

// A fixed register program: FM with feedback and SSG, then a key off.
void registerprogram() {
    auto opn = [](UINT reg, UINT8 v) {
        iocore_out8(0x188, reg);
        iocore_out8(0x18a, v);
    };
    opn(0xb0, 0x32);   // feedback 6, algorithm 2
    const UINT8 tl[4] = {0x20, 0x18, 0x28, 0x00};
    for (UINT op = 0; op < 4; op++) {
        opn(0x30 + op * 4, (UINT8)(0x01 + op));
        opn(0x40 + op * 4, tl[op]);
        opn(0x50 + op * 4, 0x1c);
        opn(0x60 + op * 4, 0x08);
        opn(0x70 + op * 4, 0x04);
        opn(0x80 + op * 4, 0x35);
    }
    opn(0xa4, 0x22);
    opn(0xa0, 0x9a);
    // F0h keys on all four operators of channel 0. The key off is written by the test, so that it
    // can choose the moment.
    opn(0x28, 0xf0);
    opn(0x00, 0x40);
    opn(0x01, 0x01);
    opn(0x08, 0x0c);
    opn(0x07, 0x3e);
}

// The SSG part answers on the same register ports: a tone period P sounds
// at 125000 / P Hz.
TEST_F(Board86Test, SsgToneThroughThePorts) {
    StreamTap tap;
    tap.regist();
    opn(0x00, 0x40);
    opn(0x01, 0x01);   // period 140h
    opn(0x08, 0x0c);
    opn(0x07, 0x3e);   // tone A alone
    advance(tap, 1000);
    auto s = channel(advance(tap, clocks_per_second() / 2), 0);
    // Rules out silence before the crossings are counted.
    EXPECT_GT(peak(s), 0);
    // Period 140h is 320, so the tone is 125000 / 320 = 390.6 Hz.
    const double expect = 125000.0 / 0x140;
    EXPECT_NEAR(zerocrossfreq(s, RATE), expect, expect * 0.003);
}

// The samples do not depend on where the frames end: every write syncs first.
TEST_F(Board86Test, SyncPointsDoNotChangeTheSamples) {
    std::vector<SINT32> out[2];
    // The first pass advances in even steps, the second in uneven ones, so the frame ends fall at
    // different clocks.
    const UINT64 steps[2][3] = {{20000, 20000, 20000}, {777, 13001, 4099}};
    for (int pass = 0; pass < 2; pass++) {
        // Both passes must start from the same chip state, so the board is reset and bound again.
        install(SOUNDID_PC_9801_86);
        StreamTap tap;
        tap.regist();
        registerprogram();
        const UINT64 start = now();
        int k = 0;
        auto until = [&](UINT64 t) {
            while (now() < t) {
                // The last step is cut short so that both passes stop at exactly the same clock;
                // otherwise the key off would fall at different times.
                run(std::min<UINT64>(steps[pass][k++ % 3], t - now()));
                soundcfg.writecount = 0;
                sound_sync();
            }
        };
        until(start + clocks_per_second() / 20 + 333);
        opn(0x28, 0x00);   // the key off lands inside a frame
        until(start + clocks_per_second() / 10);
        out[pass] = tap.pcm;
    }
    ASSERT_GT(out[0].size(), 2U * 4400);
    // The passes may end with different numbers of samples, so 4400 stereo frames of each are
    // compared.
    out[0].resize(2 * 4400);
    out[1].resize(2 * 4400);
    EXPECT_EQ(out[0], out[1]);
}

TEST_F(Board86Test, FifoFillsAndSaturates) {
    for (int i = 0; i < 40000; i++) {
        iocore_out8(0xa46c, (UINT8)i);
        // At this point 32767 bytes have been written, one short of 8000h, so the full flag must
        // still be clear.
        if (i == 32766) {
            EXPECT_EQ(iocore_inp8(0xa466) & 0x80, 0);
        }
        // Checked after every write, because the real level has to stay bounded even while the
        // program goes on writing to a full FIFO.
        ASSERT_LE(g_pcm86.realbuf, g_pcm86.rescue + 0x7fff);
    }
    EXPECT_EQ(iocore_inp8(0xa466) & 0x80, 0x80);
    EXPECT_EQ(g_pcm86.virbuf, 0x8000);
}

TEST_F(Board86Test, InterruptSizeAndDacControl) {
    iocore_out8(0xa46a, 0xf2);   // DAC control: 8-bit stereo
    EXPECT_EQ(iocore_inp8(0xa46a), 0xf2);
    EXPECT_EQ(g_pcm86.stepbit, 1);
    EXPECT_EQ(g_pcm86.rescue, 640 << 1);
    // Bit 5 of A468h turns A46Ah from DAC control into the interrupt size. Value 03h gives (3 + 1)
    // * 128 = 200h, while FFh would give 8000h and is held at 7FFCh. Reading the port still
    // returns the DAC control F2h.
    iocore_out8(0xa468, 0x20);
    iocore_out8(0xa46a, 0xff);
    EXPECT_EQ(g_pcm86.fifosize, 0x7ffc);
    iocore_out8(0xa46a, 0x03);
    EXPECT_EQ(g_pcm86.fifosize, 0x200);
    EXPECT_EQ(iocore_inp8(0xa46a), 0xf2);
}

TEST_F(Board86Test, VolumePort) {
    // The top three bits of A5h are 5, which addresses the volume, and the low nibble is inverted:
    // 15 - 5 = 10. In 05h the top bits are 0, so the volume stays.
    iocore_out8(0xa466, 0xa5);
    EXPECT_EQ(g_pcm86.vol5, 10);
    EXPECT_EQ(g_pcm86.volume, (SINT32)(pcm86cfg.vol * 10));
    iocore_out8(0xa466, 0x05);   // not a volume value
    EXPECT_EQ(g_pcm86.vol5, 10);
}

// The program's view of the FIFO drains at the sample rate.
TEST_F(Board86Test, FifoStatusDrainsAtTheRate) {
    iocore_out8(0xa46a, 0x30);   // 16-bit stereo
    for (int i = 0; i < 8000; i++) {
        iocore_out8(0xa46c, 0);
    }
    const UINT8 rates[3] = {0, 2, 4};
    const double hz[3] = {44100, 22050, 11025};
    for (int r = 0; r < 3; r++) {
        // Bit 3 empties the FIFO and the low bits select the rate, so each rate starts from the
        // same 8000 bytes.
        iocore_out8(0xa468, 0x08 | rates[r]);   // reset the FIFO
        for (int i = 0; i < 8000; i++) {
            iocore_out8(0xa46c, 0);
        }
        iocore_out8(0xa468, 0x80 | rates[r]);
        const SINT32 before = g_pcm86.virbuf;
        run(clocks_per_second() / 100);   // 10 ms
        // The status read brings virbuf up to the current clock; without it the level would not
        // yet show the 10 ms.
        iocore_inp8(0xa466);
        // A 16-bit stereo frame takes four bytes. At 44100 Hz, 10 ms should drain 441 frames.
        const double frames = (before - g_pcm86.virbuf) / 4.0;
        EXPECT_NEAR(frames, hz[r] / 100, 1.0) << r;
        iocore_out8(0xa468, rates[r]);
    }
}

TEST_F(Board86Test, FifoInterruptAtTheThreshold) {
    iocore_out8(0xa46a, 0x30);
    for (int i = 0; i < 300; i++) {
        iocore_out8(0xa46c, 0);
    }
    iocore_out8(0xa468, 0xb0);   // play, interrupt enable, flag select
    EXPECT_TRUE(nevent_iswork(NEVENT_86PCM));
    EXPECT_EQ(nevent_getremain(NEVENT_86PCM), 23960);
    EXPECT_EQ(iocore_inp8(0xa468) & 0x10, 0);
    // Stops one clock before the event is due, so an early interrupt is noticed.
    run(23959);
    EXPECT_FALSE(irqpending(12));
    // the event finds the level one frame above the threshold (the stream
    // counts whole samples) and waits one frame more
    run(2000);
    EXPECT_TRUE(irqpending(12));
    EXPECT_EQ(iocore_inp8(0xa468) & 0x10, 0x10);
    // A0h keeps play and interrupt enable on and changes bit 4 alone.
    iocore_out8(0xa468, 0xa0);   // bit 4 written 0 acknowledges
    EXPECT_EQ(g_pcm86.irqflag, 0);
}

TEST_F(Board86Test, NoInterruptLineWithInterruptsDisabled) {
    vq7cfg.snd86opt = 0x6f;
    install(SOUNDID_PC_9801_86);
    iocore_out8(0xa46a, 0x30);
    for (int i = 0; i < 300; i++) {
        iocore_out8(0xa46c, 0);
    }
    iocore_out8(0xa468, 0xb0);
    run(26000);
    // Every line is checked, since an IRQ of FFh must not be turned into a valid line number.
    for (UINT irq = 0; irq < 16; irq++) {
        EXPECT_FALSE(irqpending(irq)) << irq;
    }
    EXPECT_EQ(iocore_inp8(0xa468) & 0x10, 0x10);   // the pending flag still reads
}

TEST_F(Board86Test, OpnTimerInterruptThroughThePorts) {
    opn(0x24, 0xff);
    // Timer A has ten bits, the upper eight in 24h and the lower two in 25h: FFh * 4 + 3 = 1023,
    // leaving 1024 - 1023 = 1 unit.
    opn(0x25, 0x03);   // timer A 1023: one unit
    opn(0x27, 0x05);
    // The division is done in integers before the multiplication: 27648 / 625 = 44, times 10 is
    // 440 clocks. Reordering it would give 442.
    const SINT32 per = (SINT32)(1 * 27648 / 625) * 10;
    run(per - 1);
    EXPECT_EQ(iocore_inp8(0x188) & 1, 0);
    run(1);
    EXPECT_EQ(iocore_inp8(0x188) & 1, 1);
    EXPECT_TRUE(irqpending(12));
    // Bit 4 resets the timer A flag while the timer keeps running.
    opn(0x27, 0x15);
    EXPECT_EQ(iocore_inp8(0x188) & 1, 0);
}

TEST_F(Board86Test, UnbindRestoresTheDefaultPorts) {
    fmboard_unbind();
    EXPECT_EQ(iocore_inp8(0xa460), 0xff);
    iocore_out8(0x188, 0x12);
    // The write must no longer reach the chip's address latch.
    EXPECT_NE(g_opna[0].s.addrl, 0x12);
    EXPECT_EQ(iocore_inp8(0x1188), 0xff);
}

TEST_F(Board86Test, WaveStarUnlockAndCodecMode) {
    g_nSoundID = SOUNDID_WAVESTAR;
    // Clears the ports bound in SetUp(), so that the answers below come from the new binding.
    iocore_build();
    board86_reset(&vq7cfg, FALSE);
    board86_bind();
    EXPECT_EQ(iocore_inp8(0xa460), 0x41);
    EXPECT_EQ(g_opna[0].s.irq, 12);
    EXPECT_EQ(iocore_inp8(0xa462), 0xff);
    EXPECT_EQ(iocore_inp8(0xa464), 0xff);   // not unlocked
    // The bytes must be written in this order to unlock A464h. Its next two reads then give 0Bh
    // and 00h, after which it reads FFh again.
    for (UINT8 b : {0xa6, 0xd3, 0x69, 0xb4, 0x5a}) {
        iocore_out8(0xa462, b);
    }
    EXPECT_EQ(iocore_inp8(0xa464), 0x0b);
    EXPECT_EQ(iocore_inp8(0xa464), 0x00);
    EXPECT_EQ(iocore_inp8(0xa464), 0xff);
    // In codec mode A466h belongs to the codec, A460h stops answering, and both the PCM part and
    // the OPNA give up their IRQ. Writing 00h brings the IRQs and the ID port back.
    iocore_out8(0xa464, 0x04);   // codec mode
    EXPECT_EQ(cs4231.devvolume[254], 1);
    EXPECT_EQ(g_pcm86.irq, 0xff);
    EXPECT_EQ(g_opna[0].s.irq, 0xff);
    iocore_out8(0xa466, 0x09);   // codec index register
    EXPECT_EQ(cs4231.index, 0x09);
    EXPECT_EQ(iocore_inp8(0xa466), 0x09);
    EXPECT_EQ(iocore_inp8(0xa460), 0xff);
    iocore_out8(0xa464, 0x00);   // back to 86 mode
    EXPECT_EQ(g_pcm86.irq, 12);
    EXPECT_EQ(g_opna[0].s.irq, 12);
    EXPECT_EQ(iocore_inp8(0xa460), 0x41);
}

} // namespace
