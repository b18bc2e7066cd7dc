// MPU-PC98II through its ports with a recording port object: status and
// acknowledge bytes, UART mode, short and system messages, the sequencer's
// track requests and the clock to host.
#include "boards_fixture.h"
#include "cbus/mpu98ii.h"
#include "io/pic.h"

namespace {

class Mpu98ii : public BoardMachine {
protected:
    FakeCommng midi;
    void SetUp() override {
        BoardMachine::SetUp();
        vq7cfg.mpuenable = 1;
        vq7cfg.mpuopt = 0x82;
        mpu98ii_construct();
        // The base class has reset the board as not fitted, so it is reset again with mpuenable
        // set before its ports are bound.
        mpu98ii_reset(&vq7cfg);
        mpu98ii_bind();
        cm_mpu98 = &midi;
    }
    void TearDown() override {
        // midi is destroyed with the fixture, so the global pointer is cleared before the rest is
        // torn down.
        cm_mpu98 = nullptr;
        BoardMachine::TearDown();
    }
    static void cmd(UINT8 c) { iocore_out8(0xe0d2, c); }
    static void data(UINT8 d) { iocore_out8(0xe0d0, d); }
    static UINT8 readdata() { return iocore_inp8(0xe0d0); }
    static UINT8 status() { return iocore_inp8(0xe0d2); }
    std::vector<UINT8> drain() {
        std::vector<UINT8> v;
        // Status bit 7 is low while a byte is waiting. Reading the last byte raises it and ends
        // the loop.
        while (!(status() & 0x80)) {
            v.push_back(readdata());
        }
        return v;
    }
    // Waits out the busy time so that the next write is not held.
    void settle() { run(pccore.realclock / 100); }
};

TEST_F(Mpu98ii, FreshBoardAndPortSelect) {
    EXPECT_EQ(status(), 0x80);
    EXPECT_EQ(readdata(), 0xfe);
    EXPECT_EQ(mpu98.irqnum, 6);
    // The high digit selects the port, 8 for E0D0h and 0 for C0D0h. The low digit selects the
    // interrupt: 2 gave IRQ 6 and Fh gives IRQ 12.
    vq7cfg.mpuopt = 0x0f;
    mpu98ii_reset(&vq7cfg);
    EXPECT_EQ(mpu98.port, 0xc0d0);
    EXPECT_EQ(mpu98.irqnum, 12);
}

TEST_F(Mpu98ii, RequestCommandsReply) {
    // The acknowledge FEh comes first, then the value if the command has one: ACh gives 01h and
    // AFh the tempo, 100. 33h has no value.
    struct { UINT8 c; std::vector<UINT8> reply; } cases[] = {
        {0xac, {0xfe, 0x01}}, {0xaf, {0xfe, 100}}, {0xab, {0xfe, 0x00}}, {0x33, {0xfe}}};
    for (const auto& c : cases) {
        cmd(c.c);
        EXPECT_EQ(drain(), c.reply) << std::hex << (int)c.c;
        settle();
    }
    EXPECT_FALSE(irqpending(6) && !(status() & 0x80));
}

TEST_F(Mpu98ii, UartMode) {
    cmd(0x3f);
    EXPECT_TRUE(irqpending(6));
    EXPECT_EQ(drain(), std::vector<UINT8>{0xfe});
    // Three bytes for each of 16 channels make 48; the last message starts at 45 with BFh, channel
    // 16.
    ASSERT_EQ(midi.sent.size(), 48u);   // all notes off
    EXPECT_EQ(midi.sent[45], 0xbf);
    EXPECT_EQ(midi.sent[46], 0x7b);
    midi.sent.clear();
    data(0x90);
    data(0x3c);
    // In UART mode bytes go out as they arrive, even though this note-on still lacks its third
    // byte.
    EXPECT_EQ(midi.sent, (std::vector<UINT8>{0x90, 0x3c}));
    EXPECT_EQ(status() & 0x40, 0x40);   // busy for the byte time
    cmd(0xac);                           // ignored in UART mode
    EXPECT_EQ(status() & 0x80, 0x80);
    // Clears the earlier request, so the check below sees only what the reset does: it leaves UART
    // mode and queues FEh without an interrupt.
    pic.pi[1].irr = 0;
    cmd(0xff);
    EXPECT_EQ(mpu98.mode, 0);
    EXPECT_FALSE(irqpending(6));
    EXPECT_EQ(drain(), std::vector<UINT8>{0xfe});
}

TEST_F(Mpu98ii, ShortMessagesWithRunningStatus) {
    cmd(0xd0);
    drain();
    data(0x90);
    data(0x3c);
    // Outside UART mode the message is held until its length is complete, three bytes for a
    // note-on.
    EXPECT_TRUE(midi.sent.empty());
    data(0x7f);
    EXPECT_EQ(midi.sent, (std::vector<UINT8>{0x90, 0x3c, 0x7f}));
    midi.sent.clear();
    settle();
    cmd(0xd0);
    drain();
    // No status byte follows this D0h, so the 90h of the previous message is used again.
    data(0x40);
    data(0x00);
    EXPECT_EQ(midi.sent, (std::vector<UINT8>{0x90, 0x40, 0x00}));
}

TEST_F(Mpu98ii, SystemMessages) {
    cmd(0xdf);
    drain();
    for (UINT8 b : {0xf0, 0x41, 0x10, 0x42}) {
        data(b);
    }
    EXPECT_TRUE(midi.sent.empty());
    data(0xf7);
    EXPECT_EQ(midi.sent, (std::vector<UINT8>{0xf0, 0x41, 0x10, 0x42, 0xf7}));
    midi.sent.clear();
    settle();
    cmd(0xdf);
    drain();
    // F2h takes two data bytes. The message is consumed to its end, and phase returns to 0, but
    // nothing is sent.
    for (UINT8 b : {0xf2, 0x01, 0x02}) {
        data(b);
    }
    EXPECT_TRUE(midi.sent.empty());
    EXPECT_EQ(mpu98.cmd.phase, 0);
}

TEST_F(Mpu98ii, OverlongSysexIsDroppedWhole) {
    for (UINT total : {512u, 513u, 2000u}) {
        midi.sent.clear();
        cmd(0xdf);
        drain();
        data(0xf0);
        // Sends total - 2 bytes, since F0h and F7h count too: 510 for the 512 that still fit. Past
        // that limit no part goes out, yet the command must still end at F7h.
        for (UINT i = 1; i + 1 < total; i++) {
            data(0x11);
        }
        data(0xf7);
        EXPECT_EQ(mpu98.cmd.phase, 0) << total;
        if (total <= 512) {
            EXPECT_EQ(midi.sent.size(), total);
        } else {
            EXPECT_TRUE(midi.sent.empty()) << total;
        }
        settle();
    }
}

TEST_F(Mpu98ii, TempoAndClockToHostSettings) {
    cmd(0xe1);
    data(0x20);
    // The ratio is in 64ths: 100 x 32 / 64 = 50. The ratio 1/64 would give 1, which is raised to
    // the minimum of 5, and 255 below is cut to 250.
    EXPECT_EQ(mpu98.curtempo, 50);
    cmd(0xe1);
    data(0x01);
    EXPECT_EQ(mpu98.curtempo, 5);
    cmd(0xe0);
    data(0xff);
    EXPECT_EQ(mpu98.curtempo, 250);
    cmd(0xe0);
    data(100);
    // Tempo 100 gives 200 ticks a second. Without the timebase factor of 5 the step becomes five
    // times as long, 40 ticks a second.
    EXPECT_EQ(mpu98.stepclock, (SINT32)(pccore.realclock * 5 / (200 * 5)));
    cmd(0x93);   // timebase factor off
    EXPECT_EQ(mpu98.stepclock, (SINT32)(pccore.realclock * 5 / 200));
    cmd(0xe7);
    data(0x05);
    // The value is spread over four steps: 5 becomes 2 for the first and 1 for the next. A value
    // of 0 counts as 256, so a step is 256 / 4 = 64.
    EXPECT_EQ(mpu98.hclk_step[0], 2);
    EXPECT_EQ(mpu98.hclk_step[1], 1);
    cmd(0xe7);
    data(0x00);
    EXPECT_EQ(mpu98.hclk_step[3], 64);
}

TEST_F(Mpu98ii, ClockToHostEverySixtyTicks) {
    cmd(0x95);
    drain();
    // The ten extra clocks carry the run just past the sixtieth tick.
    run((UINT64)mpu98.stepclock * 60 + 10);
    EXPECT_EQ(drain(), std::vector<UINT8>{0xfd});
}

TEST_F(Mpu98ii, TrackRequestsAndTheirMessages) {
    cmd(0xec);
    data(0x01);          // track 0 active
    cmd(0x0a);           // start
    drain();
    run(mpu98.stepclock + 10);
    // the first tick asks track 0 for its event
    EXPECT_EQ(drain(), std::vector<UINT8>{0xf0});
    // The first byte after a request is the delay in ticks. The message is held for that time, and
    // once it has been sent the board asks for the next event.
    data(0x02);          // in two ticks
    data(0x90);
    data(0x40);
    data(0x7f);
    EXPECT_TRUE(midi.sent.empty());
    run((UINT64)mpu98.stepclock * 2);
    EXPECT_EQ(midi.sent, (std::vector<UINT8>{0x90, 0x40, 0x7f}));
    EXPECT_EQ(drain(), std::vector<UINT8>{0xf0});
    // timing overflow: no request for 240 ticks
    data(0xf8);
    run((UINT64)mpu98.stepclock * 100);
    EXPECT_TRUE(drain().empty());
    // 240 - 100 = 140 ticks are left before the next request.
    EXPECT_EQ(mpu98.tr[0].step, 140);
}

TEST_F(Mpu98ii, NoDeviceReadsFf) {
    FakeCommng off(COMCONNECT_OFF);
    cm_mpu98 = &off;
    cmd(0xac);
    EXPECT_EQ(status(), 0xff);
    EXPECT_EQ(readdata(), 0xff);
    EXPECT_EQ(mpu98.r.cnt, 0);
    // off is local to this test, so the pointer must leave it before it is destroyed.
    cm_mpu98 = &midi;
}

TEST_F(Mpu98ii, MidiInputIsQueued) {
    midi.input = {0x90, 0x3c, 0x7f};
    // One call takes in all three waiting bytes. The request stays up until the queue has been
    // read empty.
    mpu98ii_callback();
    EXPECT_TRUE(irqpending(6));
    EXPECT_EQ(drain(), (std::vector<UINT8>{0x90, 0x3c, 0x7f}));
    EXPECT_FALSE(irqpending(6));
}

TEST_F(Mpu98ii, DamagedStateIsRefused) {
    _MPU98II rec = mpu98;
    // The untouched record has to pass, or the refusals below would prove nothing.
    EXPECT_TRUE(mpu98ii_validstate(rec));
    // Each row damages the record in one place, some just past a limit: datapos 513 is one more
    // than the 512 bytes a message may have.
    struct { void (*spoil)(_MPU98II&); } cases[] = {
        {[](_MPU98II& r) { r.intphase = 10; }},
        {[](_MPU98II& r) { r.r.cnt = 129; }},
        {[](_MPU98II& r) { r.inttimebase = 0; }},
        {[](_MPU98II& r) { r.cmd.datapos = 513; }},
        {[](_MPU98II& r) { r.tr[3].datas = 5; }},
        {[](_MPU98II& r) { r.recvevent = 1; r.intphase = 1; }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps the damage from adding up and leaves the live record
        // alone.
        _MPU98II bad = mpu98;
        c.spoil(bad);
        EXPECT_FALSE(mpu98ii_validstate(bad));
    }
}

} // namespace
