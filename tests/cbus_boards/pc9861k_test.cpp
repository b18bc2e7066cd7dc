// PC-9861K: channel opening from the switches, the mode byte's poll
// interval, the programming sequence and the interrupt rules.
#include "boards_fixture.h"
#include "cbus/pc9861k.h"

namespace {

// Fits the PC-9861K serial board into the test machine and checks its two channels through the
// ports from B0h up and through the pc9861k record. fit() enables the board, then initializes,
// resets and binds it. A channel takes its speed, interrupt line and poll interval from the
// switches when a port access opens it. Tests that move data then put a fake port behind channel 1
// and run the clock from poll to poll.
class Pc9861k : public BoardMachine {
protected:
    FakeCommng ch1{COMCONNECT_SERIAL};
    FakeCommng ch2{COMCONNECT_SERIAL};
    void fit() {
        vq7cfg.pc9861enable = 1;
        pc9861k_initialize();
        // Reset is given the configuration, so a test has to change the switch bytes before it
        // calls fit().
        pc9861k_reset(&vq7cfg);
        pc9861k_bind();
    }
    // Opens channel 1 by a port access and puts the fake behind it.
    void open1() {
        iocore_inp8(0xb0);
        cm_pc9861ch1 = &ch1;
    }
    void TearDown() override {
        // The fakes are members of the fixture, so the global pointers must let go of them before
        // they are destroyed.
        cm_pc9861ch1 = nullptr;
        cm_pc9861ch2 = nullptr;
        BoardMachine::TearDown();
    }
};

TEST_F(Pc9861k, NotFittedByDefault) {
    pc9861k_initialize();
    pc9861k_reset(&vq7cfg);
    pc9861k_bind();
    EXPECT_EQ(pc9861k.en, 0);
    EXPECT_EQ(iocore_inp8(0xb0), 0xff);
    EXPECT_EQ(cm_pc9861ch1, nullptr);
}

TEST_F(Pc9861k, DefaultSwitchesOpenBothAt9600) {
    fit();
    EXPECT_EQ(iocore_inp8(0xb1), 0xff);
    EXPECT_EQ(pc9861k.ch1.speed, 9600u);
    EXPECT_EQ(pc9861k.ch1.irq, 3);
    // The interval is 20 half-bits at 9600 baud, which is 10 bits or 1/960 second.
    EXPECT_EQ(pc9861k.ch1.clk, (SINT32)(pccore.realclock * 20 / 19200));
    EXPECT_EQ(nevent_getremain(NEVENT_PC9861CH1), pc9861k.ch1.clk);
    iocore_inp8(0xbb);
    EXPECT_EQ(pc9861k.ch2.speed, 9600u);
    EXPECT_EQ(pc9861k.ch2.irq, 6);
    // the null port: status F0h, no carrier bit clear so no 80h
    EXPECT_EQ(iocore_inp8(0xb0), 0xf0 | pc9861k.ch1.vect);
    // Bits 0 and 2 are set: the transmitter is ready and empty.
    EXPECT_EQ(iocore_inp8(0xb3), 0x05);
}

TEST_F(Pc9861k, SpeedFromTheSwitchByte) {
    struct { bool bit1; UINT code; UINT32 speed; } cases[] = {
        {true, 0, 75},    {true, 3, 75},    {true, 4, 150},  {true, 10, 9600},
        {true, 13, 76800}, {true, 15, 76800}, {false, 0, 150}, {false, 6, 9600},
        {false, 9, 76800}, {false, 15, 76800}};
    for (const auto& c : cases) {
        // The code sits inverted in bits 5-2. With bit 1 set, the speed is 75 shifted left by code
        // - 3; with it clear, by code + 1; the shift is held between 0 and 10. Code 10 with bit 1
        // set makes the byte 17h and gives 75 x 128 = 9600.
        vq7cfg.pc9861sw[0] = (UINT8)(((c.code ^ 0x0f) << 2) | (c.bit1 ? 0x02 : 0x00) | 0x01);
        fit();
        iocore_inp8(0xb1);
        EXPECT_EQ(pc9861k.ch1.speed, c.speed) << c.bit1 << " " << c.code;
    }
}

TEST_F(Pc9861k, InterruptSelect) {
    // Bits 1-0 select for channel 1 and bits 3-2 for channel 2, each pair with its two bits
    // swapped to form vect. Values 0 to 3 of vect stand for IRQ 3, 5, 6 and 9, so sel 01h gives
    // vect 2 and IRQ 6.
    struct { UINT8 sel; UINT8 vect1, irq1, vect2, irq2; } cases[] = {
        {0x01, 2, 6, 0, 3}, {0x02, 1, 5, 0, 3}, {0x03, 3, 9, 0, 3},
        {0x04, 0, 3, 2, 6}, {0x08, 0, 3, 1, 5}};
    for (const auto& c : cases) {
        vq7cfg.pc9861sw[1] = c.sel;
        fit();
        iocore_inp8(0xb0);
        iocore_inp8(0xb2);
        EXPECT_EQ(pc9861k.ch1.vect, c.vect1) << (int)c.sel;
        EXPECT_EQ(pc9861k.ch1.irq, c.irq1) << (int)c.sel;
        EXPECT_EQ(pc9861k.ch2.vect, c.vect2) << (int)c.sel;
        EXPECT_EQ(pc9861k.ch2.irq, c.irq2) << (int)c.sel;
    }
}

TEST_F(Pc9861k, ProgrammingSequenceAndModeBytes) {
    fit();
    open1();
    const UINT32 rc = pccore.realclock;
    iocore_out8(0xb3, 0x00);
    EXPECT_EQ(pc9861k.ch1.pos, 1u);
    iocore_out8(0xb3, 0x00);   // taken as a mode byte: synchronous, 20 half-bits
    EXPECT_EQ(pc9861k.ch1.clk, (SINT32)(20ull * rc / (2 * 9600)));
    iocore_out8(0xb3, 0x00);
    EXPECT_EQ(pc9861k.ch1.pos, 3u);
    iocore_out8(0xb3, 0x40);   // internal reset after three dummies
    EXPECT_EQ(pc9861k.ch1.pos, 1u);
    iocore_out8(0xb3, 0x4e);
    EXPECT_EQ(pc9861k.ch1.clk, (SINT32)(9ull * rc / 9600));
    EXPECT_EQ(pc9861k.ch1.pos, 2u);
    iocore_out8(0xb3, 0x37);
    EXPECT_EQ(pc9861k.ch1.pos, 3u);

    // m counts half-bits: 16 for eight data bits, 2, 3 or 4 for the stop bits and 2 for parity.
    // 8Eh has one and a half stop bits, so 16 + 3 = 19. 4Ch has its two low bits clear, which is
    // synchronous and takes the fixed 20.
    struct { UINT8 mode; UINT m; } modes[] = {
        {0x4f, 18}, {0xce, 20}, {0x8e, 19}, {0x5e, 20}, {0x4c, 20}};
    for (const auto& c : modes) {
        // Three dummies and 40h bring the sequence back to position 1, so the next byte is taken
        // as a mode byte.
        for (UINT8 b : {0x00, 0x00, 0x00, 0x40}) {
            iocore_out8(0xb3, b);
        }
        iocore_out8(0xb3, c.mode);
        EXPECT_EQ(pc9861k.ch1.clk, (SINT32)((UINT64)c.m * rc / (2 * 9600))) << std::hex << (int)c.mode;
    }
    // 40h after fewer than three dummies is an ordinary byte
    for (UINT8 b : {0x00, 0x00, 0x40}) {
        iocore_out8(0xb3, b);
    }
    EXPECT_NE(pc9861k.ch1.pos, 1u);
}

TEST_F(Pc9861k, InterruptsOnReceiveAndTransmit) {
    fit();
    open1();
    // reset values: a transmit interrupt is owed at the first poll
    run(pc9861k.ch1.clk + 1);
    EXPECT_TRUE(irqpending(3));
    // Requests are cleared by hand so that the next check can only see a new one.
    pic.pi[0].irr = 0;
    iocore_out8(0xb0, 0x05);
    iocore_out8(0xb1, 0x41);
    EXPECT_EQ(ch1.sent, std::vector<UINT8>{0x41});
    EXPECT_TRUE(irqpending(3));
    pic.pi[0].irr = 0;
    // Without bit 2 the byte raises no interrupt, but send records that one is owed.
    iocore_out8(0xb0, 0x01);
    iocore_out8(0xb1, 0x42);
    EXPECT_FALSE(irqpending(3));
    EXPECT_EQ(pc9861k.ch1.send, 1);
    ch1.input = {0x55};
    run(pc9861k.ch1.clk);
    EXPECT_TRUE(irqpending(3));
    EXPECT_EQ(iocore_inp8(0xb1), 0x55);
    EXPECT_EQ(iocore_inp8(0xb3) & 0x02, 0x02);
    // Reading the data leaves the receive bit standing; it takes another poll with no input to
    // clear it.
    run(pc9861k.ch1.clk);
    EXPECT_EQ(iocore_inp8(0xb3) & 0x02, 0x00);
}

TEST_F(Pc9861k, DamagedStateIsRefused) {
    fit();
    EXPECT_TRUE(pc9861k_validstate(pc9861k));
    _PC9861K bad = pc9861k;
    // The speed is a divisor in the poll interval, so zero must not get in from a loaded state.
    bad.ch2.speed = 0;
    EXPECT_FALSE(pc9861k_validstate(bad));
    bad = pc9861k;
    bad.ch1.clk = 0;
    EXPECT_FALSE(pc9861k_validstate(bad));
    bad = pc9861k;
    bad.ch1.irq = 0xff;
    EXPECT_FALSE(pc9861k_validstate(bad));
}

} // namespace
