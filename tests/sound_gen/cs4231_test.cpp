// CS4231 codec: rate step, DAC gain, the companded and ADPCM formats, the
// status register, the playback-count interrupt and the record round trip.
#include <cmath>
#include <cstring>

#include "../sound/machine_fixture.h"
#include "../sound/sound_testutil.h"
#include "io/dmac.h"
#include "sound/cs4231.h"

namespace {

// Drives the codec through its register and data calls and compares what it renders, buffers and
// signals with values worked out here. The base fixture restarts the codec and the DMA controller
// for each test; playback tests then program registers, queue bytes and render frames, which
// drains the queue counted in bufdatas. The derived DMA fixture replaces the direct byte feed with
// channel 0 and calls the timer handler by hand. Codec, DMA controller, interrupt controller and
// memory are globals, so the setup has to run before any register write.
class Cs4231Test : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        cs4231_initialize(RATE);
        cs4231_reset();
        dmac_reset(&vq7cfg);
    }
    SINT32 vol() const { return (SINT32)(vq7cfg.vol_pcm * vq7cfg.vol_master / 100); }
    // programmed-I/O playback at the output rate (264600 / 6 = 44100 Hz)
    void pio(UINT8 format, UINT8 dacl = 0, UINT8 dacr = 0) {
        // The low nibble 0x0b picks 264600 / 6, so step12 is 4096 and each output frame uses
        // exactly one input frame. The queue counts checked below depend on that.
        cs4231_control(8, (UINT8)(format | 0x0b));
        cs4231_control(6, dacl);
        cs4231_control(7, dacr);
        cs4231_control(9, 0x41);
    }
    // Repeats the whole pattern, so {0x00, 0x10} sent 64 times queues 128 bytes, or 64 mono 16-bit
    // samples.
    void send(std::initializer_list<UINT8> bytes, int times) {
        for (int i = 0; i < times; i++) {
            for (UINT8 b : bytes) {
                cs4231_datasend(b);
            }
        }
    }
    // The product needs 64 bits: 1024 x 32124 is already about 32.9 million, and a volume above 65
    // takes it past the 32-bit range. At full gain the result equals vol x sample / 32, rounded by
    // the shift.
    static SINT32 expect(SINT32 gain, SINT32 vol, SINT32 sample) {
        return (SINT32)(((SINT64)gain * vol * sample) >> 15);
    }
};

TEST_F(Cs4231Test, StepFromCrystalAndDivider) {
    const struct { UINT8 fmt; UINT32 xtal, div; } cases[] = {
        {0x00, 384000, 48}, {0x01, 264600, 48}, {0x0b, 264600, 6}, {0x0c, 384000, 8},
        {0x0e, 384000, 40}, {0x07, 264600, 12},
    };
    for (const auto& c : cases) {
        cs4231_control(8, c.fmt);
        // The division by the divider comes first and the result is truncated: 384000 / 48 = 8000,
        // and 8000 x 4096 / 44100 gives 743. The literal after the loop pins that same value
        // without the formula.
        EXPECT_EQ(cs4231.step12, c.xtal / c.div * 4096 / RATE) << std::hex << (int)c.fmt;
    }
    cs4231_control(8, 0x00);
    EXPECT_EQ(cs4231.step12, 743u);
}

TEST_F(Cs4231Test, DacGainAndMute) {
    pio(0x40, 10, 0);
    send({0x00, 0x10}, 64);   // 16-bit little-endian 4096
    const auto pcm = render(cs4231_getpcm, nullptr, 32);
    // 1024 x 10^(-1.5 x 10 / 20) = 182.1
    EXPECT_EQ(pcm[0], expect(182, vol(), 4096));
    EXPECT_EQ(pcm[1], expect(1024, vol(), 4096));
    // Bit 7 mutes the left side only. 32 of the 64 queued samples are still left, so the right
    // side must go on at full level.
    cs4231_control(6, 0x80);
    const auto muted = render(cs4231_getpcm, nullptr, 8);
    EXPECT_EQ(muted[0], 0);
    EXPECT_EQ(muted[1], expect(1024, vol(), 4096));
}

TEST_F(Cs4231Test, CompandedFormatsPlay) {
    // G.711: mu-law 80h = +32124, 00h = -32124; A-law AAh = +32256, 2Ah = -32256
    const struct { UINT8 fmt; UINT8 a, b; SINT32 va, vb; } cases[] = {
        {0x20, 0x80, 0x00, 32124, -32124}, {0x60, 0xaa, 0x2a, 32256, -32256},
        {0x60, 0xd5, 0x55, 8, -8},
    };
    for (const auto& c : cases) {
        cs4231_reset();
        pio(c.fmt);
        send({c.a}, 16);
        send({c.b}, 16);
        // Output is interleaved, so index 2 x 4 is the left sample of frame 4, within the first 16
        // bytes, and 2 x 20 lies in the second 16. Rendering 30 of the 32 queued frames leaves 2
        // bytes.
        const auto pcm = render(cs4231_getpcm, nullptr, 30);
        EXPECT_EQ(pcm[2 * 4], expect(1024, vol(), c.va)) << std::hex << (int)c.a;
        EXPECT_EQ(pcm[2 * 20], expect(1024, vol(), c.vb));
        EXPECT_EQ(cs4231.bufdatas, 2u);
    }
    // stereo mu-law takes two bytes per frame
    cs4231_reset();
    pio(0x30);
    send({0x80, 0x00}, 16);
    const auto pcm = render(cs4231_getpcm, nullptr, 8);
    EXPECT_EQ(pcm[0], expect(1024, vol(), 32124));
    EXPECT_EQ(pcm[1], expect(1024, vol(), -32124));
}

TEST_F(Cs4231Test, AdpcmDataIsConsumed) {
    pio(0xa0);
    send({0x77}, 100);
    const auto pcm = render(cs4231_getpcm, nullptr, 60);
    EXPECT_EQ(peak(channel(pcm, 0)), 0.0);
    // The output is silent, yet one byte goes per frame: 100 - 60 = 40.
    EXPECT_EQ(cs4231.bufdatas, 40u);
}

TEST_F(Cs4231Test, StatusWriteClearsInterrupt) {
    cs4231.dmairq = 12;
    cs4231.reg.featurestatus = 0x10;
    cs4231.intflag = 1;
    pic_setirq(12);
    // IRQ 12 is input 4 of the second controller, hence pi[1] and mask 0x10.
    ASSERT_TRUE(pic.pi[1].irr & 0x10);
    // One write to register 24 has to clear all three traces of the interrupt: the status bit, the
    // codec's own flag and the pending request.
    cs4231_control(24, 0x00);
    EXPECT_EQ(cs4231.reg.featurestatus & 0x10, 0);
    EXPECT_EQ(cs4231.intflag & 1, 0);
    EXPECT_FALSE(pic.pi[1].irr & 0x10);
}

class Cs4231DmaTest : public Cs4231Test {
protected:
    void SetUp() override {
        Cs4231Test::SetUp();
        cs4231.dmach = 0;
        cs4231.dmairq = 12;
        _DMACH& ch = dmac.dmach[0];
        ch.proc.extproc = cs4231dmafunc;
        ch.startaddr = 0x10000;
        ch.lastaddr = 0x1ffff;
        ch.adrs.d = 0x10000;
        ch.startcount = 0x8000;
        ch.leng.w = 0x8000;
        ch.mode = DMA_MODE_READ;
        // Multiplying by 7 gives 256 different bytes before the pattern repeats, so a transfer
        // from a shifted address fails the comparison.
        for (UINT i = 0; i < 0x1000; i++) {
            mem[0x10000 + i] = (UINT8)(i * 7);
        }
        cs4231_control(8, 0x0b);   // 8-bit mono
        cs4231_control(10, 0x02);  // interrupt enable
        cs4231_control(14, 0);
        cs4231_control(15, 63);    // 63 frames between interrupts
    }
    // Marks the event as due and calls the handler directly, so no emulated time has to pass.
    void event() {
        NEVENTITEM item = &g_nevent.item[NEVENT_CS4231];
        item->flag = NEVENT_SETEVENT;
        cs4231_dma(item);
    }
    // True only if codec flag, status register and interrupt controller all agree.
    bool irq() const { return (cs4231.intflag & 1) && (cs4231.reg.featurestatus & 0x10) && (pic.pi[1].irr & 0x10); }
};

TEST_F(Cs4231DmaTest, PlaybackCountRaisesInterrupt) {
    cs4231_control(9, 0x05);
    event();
    EXPECT_EQ(cs4231.bufdatas, 63u);
    EXPECT_EQ(std::memcmp(cs4231.buffer, &mem[0x10000], 63), 0);
    EXPECT_TRUE(irq());
}

TEST_F(Cs4231DmaTest, FiveAfterFourSuppressesNextInterrupt) {
    cs4231_control(9, 0x04);
    // Going from 4 to 5 holds back the interrupt of the first event but not its data. Nothing is
    // rendered in between, so the second event brings the queue to 2 x 63 = 126.
    cs4231_control(9, 0x05);
    event();
    EXPECT_EQ(cs4231.bufdatas, 63u);
    EXPECT_FALSE(irq());
    event();
    EXPECT_EQ(cs4231.bufdatas, 126u);
    EXPECT_TRUE(irq());
}

TEST_F(Cs4231DmaTest, MuLawKeepsTheDmaMoving) {
    cs4231_control(8, 0x2b);
    cs4231_control(9, 0x05);
    UINT total = 0;
    for (int i = 0; i < 40; i++) {
        const UINT before = cs4231.bufdatas;
        event();
        // Measured before rendering, while the event can only have added bytes; the unsigned
        // difference would wrap if the queue had shrunk.
        total += cs4231.bufdatas - before;
        render(cs4231_getpcm, nullptr, 128);
        cs4231_control(24, 0x00);
    }
    // At 63 bytes an event, 40 events make 2520, so a transfer that stalls early stays below this
    // bound.
    EXPECT_GT(total, 2048u);
}

TEST_F(Cs4231Test, RecordRoundTripContinues) {
    pio(0x50, 3, 5);
    for (int i = 0; i < 300; i++) {
        const SINT16 l = (SINT16)(std::sin(i * 0.1) * 20000);
        const SINT16 r = (SINT16)(std::cos(i * 0.07) * 20000);
        send({(UINT8)l, (UINT8)(l >> 8), (UINT8)r, (UINT8)(r >> 8)}, 1);
    }
    cs4231_control(8, 0x5c);   // another rate, same format
    render(cs4231_getpcm, nullptr, 50);
    _CS4231 saved;
    // The copy is taken before the reference is rendered, so both renders start from the same
    // position. The new rate gives a step of 4458, which leaves that position between two input
    // frames.
    std::memcpy(&saved, &cs4231, sizeof(saved));
    const auto ref = render(cs4231_getpcm, nullptr, 150);
    cs4231_reset();
    std::memcpy(&cs4231, &saved, sizeof(saved));
    EXPECT_EQ(render(cs4231_getpcm, nullptr, 150), ref);
    EXPECT_GT(peak(channel(ref, 0)), 0);
}

} // namespace
