// S-MPU98: the native mode's registers, the immediate write buffer sent as
// MIDI to ports A and B, the input packed into words, and the MPU-401 side.
#include "boards_fixture.h"
#include "cbus/mpu98ii.h"
#include "cbus/smpu98.h"

namespace {

// Sets up an S-MPU98 with the MPU-PC98II switched off and a fake MIDI port behind each of its
// outputs, A and B. Native mode is driven by 16-bit accesses to registers counted from E0D0h,
// while the MPU-401 side uses byte accesses to E0D0h and E0D2h. Words written at offset 4 collect
// in a buffer until a write at offset 8 sends them, and input travels the other way when
// smpu98_callback() runs.
class Smpu98 : public BoardMachine {
protected:
    FakeCommng porta;
    FakeCommng portb;
    void SetUp() override {
        BoardMachine::SetUp();
        vq7cfg.mpuenable = 0;
        vq7cfg.smpuenable = 1;
        mpu98ii_construct();
        mpu98ii_reset(&vq7cfg);
        smpu98_construct();
        smpu98_reset(&vq7cfg);
        mpu98ii_bind();
        smpu98_bind();
        cm_smpu98[0] = &porta;
        cm_smpu98[1] = &portb;
    }
    void TearDown() override {
        // The fakes belong to the fixture, so the pointers are dropped before the base class tears
        // down.
        cm_smpu98[0] = nullptr;
        cm_smpu98[1] = nullptr;
        BoardMachine::TearDown();
    }
    static void word(UINT off, UINT16 w) { iocore_out16(0xe0d0 + off, w); }
    static UINT16 rword(UINT off) { return (UINT16)iocore_inp16(0xe0d0 + off); }
};

TEST_F(Smpu98, StartsInNativeMode) {
    EXPECT_EQ(rword(0x0a), 0x3e07);
    iocore_out8(0xe0d0, 0x90);          // the data port is deaf in native mode
    EXPECT_TRUE(porta.sent.empty());
    iocore_out8(0xe0d2, 0xac);
    EXPECT_EQ(iocore_inp8(0xe0d0), 0xfe);
    EXPECT_EQ(iocore_inp8(0xe0d0), 0x20);
    EXPECT_EQ(rword(0x06), 0xffff);
    EXPECT_EQ(rword(0x08), 0xffff);
}

TEST_F(Smpu98, ImmediateWriteBufferGoesOut) {
    // The first word holds the status in its high byte, then the port and the channel as the two
    // low nibbles. C012h is status C0h for port B, channel 2, so C2h goes out, and of 0500h just
    // the one data byte 05h follows. In the EF10h case the bytes end at F7h and the filler 00h is
    // not sent.
    struct { std::vector<UINT16> words; std::vector<UINT8> a, b; } cases[] = {
        {{0x9001, 0x3c7f}, {0x91, 0x3c, 0x7f}, {}},
        {{0xc012, 0x0500}, {}, {0xc2, 0x05}},
        {{0x9100, 0x3c7f}, {}, {}},
        {{0xef10, 0x4110, 0xf700}, {}, {0x41, 0x10, 0xf7}},
    };
    for (const auto& c : cases) {
        porta.sent.clear();
        portb.sent.clear();
        for (UINT16 w : c.words) {
            word(4, w);
        }
        word(8, 1);
        EXPECT_EQ(porta.sent, c.a) << std::hex << c.words[0];
        EXPECT_EQ(portb.sent, c.b) << std::hex << c.words[0];
        EXPECT_EQ(smpu98.native_immbuf_w_len, 0);
    }
    // a 33rd word is dropped
    for (UINT i = 0; i < 40; i++) {
        word(4, 0x3c7f);
    }
    EXPECT_EQ(smpu98.native_immbuf_w_len, 32);
}

TEST_F(Smpu98, InputIsPackedIntoWords) {
    porta.input = {0x90, 0x3c, 0x7f, 0xc5, 0x10};
    smpu98_callback();
    EXPECT_EQ(rword(0x0a) & 0x41, 0x40);   // not empty, data arrived
    // C5h 10h becomes C005h and 1000h: the channel moves to the low byte, and a lone data byte is
    // filled up with zero.
    const UINT16 expect[] = {0x9000, 0x3c7f, 0xc005, 0x1000};
    for (UINT16 w : expect) {
        EXPECT_EQ(rword(4), w);
    }
    EXPECT_EQ(rword(0x0a) & 0x41, 0x01);
    EXPECT_EQ(rword(4), 0xffff);
}

TEST_F(Smpu98, UartModeFansOutUnlessMuted) {
    iocore_out8(0xe0d2, 0x3f);
    // Cleared after the mode change, so that the checks below see just the bytes written from here
    // on.
    porta.sent.clear();
    portb.sent.clear();
    iocore_out8(0xe0d0, 0xf8);
    EXPECT_EQ(porta.sent, std::vector<UINT8>{0xf8});
    EXPECT_EQ(portb.sent, std::vector<UINT8>{0xf8});
    smpu98.muteB = 1;
    iocore_out8(0xe0d0, 0xfa);
    EXPECT_EQ(portb.sent, std::vector<UINT8>{0xf8});
}

TEST_F(Smpu98, NativeNotesOffGoToBothPorts) {
    iocore_out8(0xe0d2, 0xfe);
    // 48 bytes is the size of sixteen three-byte messages, one for each MIDI channel.
    EXPECT_EQ(porta.sent.size(), 48u);
    EXPECT_EQ(portb.sent.size(), 48u);
}

TEST_F(Smpu98, WithoutPortBTheRegistersAreDeaf) {
    FakeCommng off(COMCONNECT_OFF);
    cm_smpu98[1] = &off;
    EXPECT_EQ(rword(0x0a), 0xffff);
    word(4, 0x9001);
    EXPECT_EQ(smpu98.native_immbuf_w_len, 0);
    // an 8-bit access to a native offset is not the board's
    EXPECT_EQ(iocore_inp8(0xe0d4), 0xff);
    // The switched-off port is local, so the pointer goes back to the fixture's fake before it is
    // destroyed.
    cm_smpu98[1] = &portb;
}

TEST_F(Smpu98, DamagedBufferCountsAreRefused) {
    EXPECT_TRUE(smpu98_validstate(smpu98));
    _SMPU98 bad = smpu98;
    bad.native_immbuf_r_len = 17;
    EXPECT_FALSE(smpu98_validstate(bad));
    bad = smpu98;
    // The position lies beyond the length, 3 in a buffer of 2 words.
    bad.native_immbuf_w_pos = 3;
    bad.native_immbuf_w_len = 2;
    EXPECT_FALSE(smpu98_validstate(bad));
    bad = smpu98;
    bad.r.pos = 0;
    bad.r.cnt = -1;
    EXPECT_FALSE(smpu98_validstate(bad));
}

} // namespace
