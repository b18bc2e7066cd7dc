// The TAP bridge's threads against the board, in a network namespace of the
// test's own: frames both ways while the emulation side keeps sending.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "../network/tapns.h"
#include "network/lgy98.h"
#include "network/net.h"
#include "pccore.h"
#include "services.h"

namespace {

constexpr UINT BASE = 0x10d0;
constexpr UINT8 MAC[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

void out(UINT off, UINT8 v)
{
    tsan_out(BASE + off, v);
}

// Board and bridge as a reset and bind leave them.
void start(bool pmm)
{
    tsan_services_reset();
    std::memset(&vq7cfg, 0, sizeof(vq7cfg));
    vq7cfg.uselgy98 = 1;
    vq7cfg.lgy98io = BASE;
    vq7cfg.lgy98irq = 5;
    vq7cfg.vq7netpmm = pmm ? 1 : 0;
    std::memcpy(vq7cfg.lgy98mac, MAC, 6);
    std::strcpy(vq7cfg.vq7nettap, "vq7tap0");
    vq7net_init();
    vq7net_reset(&vq7cfg);
    lgy98_reset(&vq7cfg);
    vq7net_bind();
    lgy98_bind();
    out(0, 0x21);
    out(1, 0x46);
    out(2, 0x80);
    out(3, 0x46);
    out(0x0c, 0x00);
    out(0x0f, 0x01);
    out(0, 0x61);
    out(7, 0x46);
    out(0, 0x22);
}

// The board transmits `size` bytes from 4000h, tagged with `tag`.
void transmit(UINT size, UINT8 tag)
{
    std::memset(lgy98.mem + 0x4000, tag, size);
    std::memcpy(lgy98.mem + 0x4000, MAC, 6);
    std::memcpy(lgy98.mem + 0x4006, MAC, 6);
    lgy98.mem[0x400c] = 0x88;
    lgy98.mem[0x400d] = 0xb5;
    out(4, 0x40);
    out(5, (UINT8)size);
    out(6, (UINT8)(size >> 8));
    out(0, 0x26);
}

class Bridge : public ::testing::TestWithParam<bool> {};

TEST_P(Bridge, FramesBothWays)
{
    std::string why;
    if (!tapns_enter(&why)) {
        GTEST_SKIP() << "no network namespace could be made: " << why;
    }
    ASSERT_TRUE(tapns_maketap("vq7tap0")) << std::strerror(errno);
    PACKETSOCK sock("vq7tap0");
    ASSERT_TRUE(sock.ok());
    start(GetParam());
    ASSERT_TRUE(vq7net_attached());
    ASSERT_TRUE(tsan_messages.empty()) << tsan_messages[0];

    // frames while the writer drains the ring: all arrive, whole and in order,
    // and the oversized one never does
    constexpr int FRAMES = 120;
    for (int i = 0; i < FRAMES; i++) {
        transmit(60 + i, (UINT8)i);
        if (i == 10) {
            transmit(16385, 0xee);
        }
    }
    auto got = sock.frames(FRAMES + 1, std::chrono::seconds(2));
    ASSERT_EQ(got.size(), (size_t)FRAMES);
    for (int i = 0; i < FRAMES; i++) {
        ASSERT_EQ(got[i].size(), 60u + i);
        EXPECT_EQ(got[i][20], (UINT8)i);
    }
    // a burst past the ring's 127 frames: the excess is dropped, the rest
    // still arrives in order
    for (int i = 0; i < 400; i++) {
        transmit(60 + i, (UINT8)i);
    }
    got = sock.frames(400, std::chrono::seconds(2));
    ASSERT_GE(got.size(), 127u);
    size_t last = 0;
    for (const auto &f : got) {
        EXPECT_GT(f.size(), last);
        last = f.size();
    }

    // frames for the board, taken over only by the emulation side
    std::vector<UINT8> in(60, 0x11);
    std::memcpy(in.data(), MAC, 6);
    in[12] = 0x88;
    in[13] = 0xb5;
    for (int k = 0; k < 3; k++) {
        ASSERT_TRUE(sock.send(in));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lgy98.curpag != 0x49 && std::chrono::steady_clock::now() < until) {
        vq7net_deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(lgy98.curpag, 0x49);
    EXPECT_GE(tsan_irq.raised.load(), 1);
    EXPECT_EQ(tsan_irq.elsewhere.load(), 0);

    const auto t0 = std::chrono::steady_clock::now();
    vq7net_shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_FALSE(vq7net_attached());
}

INSTANTIATE_TEST_SUITE_P(PowerManagement, Bridge, ::testing::Values(false, true));

TEST(BridgeMode, TrafficWindow)
{
    struct CASE {
        SINT32 elapsed;
        UINT32 count;
        bool before;
        bool judged;
        bool after;
    } cases[] = {
        {1001, 3003, false, true, true},
        {1000, 2999, false, false, false},
        {1000, 999999, false, false, false},
        {1001, 3002, false, true, false},
        {8000, 0, true, false, true},
        {8001, 0, true, true, false},
        {8001, 24003, true, true, true},
        {-5, 100000, true, true, false},
        {2000, 0xffffffff, false, true, true},   // large counts do not wrap
    };
    for (const CASE &c : cases) {
        bool mode = c.before;
        EXPECT_EQ(vq7net_judgemode(c.elapsed, c.count, &mode), c.judged) << c.elapsed << " " << c.count;
        EXPECT_EQ(mode, c.after) << c.elapsed << " " << c.count;
    }
}

}  // namespace
