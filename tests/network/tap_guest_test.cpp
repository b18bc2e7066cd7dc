// The board behind a TAP interface, in a network namespace of the test's own:
// a guest's frames reach the interface, the interface's frames reach the
// guest's ring and interrupt, on the emulation thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/if_tun.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "board.h"
#include "tapns.h"
#include "tests/common/filebytes.h"

using namespace lgytest;

namespace {

// Seconds of processor time this process used so far.
double cputime()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(Board, GuestThroughTap)
{
    std::string why;
    if (!tapns_enter(&why)) {
        GTEST_SKIP() << "no network namespace could be made: " << why;
    }
    ASSERT_TRUE(tapns_maketap("vq7tap0")) << std::strerror(errno);
    PACKETSOCK sock("vq7tap0");
    ASSERT_TRUE(sock.ok()) << std::strerror(errno);

    // a name that does not exist is reported and not created
    boot(5, "vq7tapx");
    EXPECT_FALSE(vq7net_attached());
    ASSERT_EQ(headless.msgboxes.size(), 1u);
    EXPECT_NE(headless.msgboxes[0].text.find("vq7tapx"), std::string::npos);
    EXPECT_EQ(if_nametoindex("vq7tapx"), 0u);
    pccore_term();
    // the board not fitted: nothing attached, nothing said
    boot(5, "vq7tap0", MAC, false);
    EXPECT_FALSE(vq7net_attached());
    EXPECT_TRUE(headless.msgboxes.empty());
    pccore_term();

    boot(5, "vq7tap0");
    ASSERT_TRUE(vq7net_attached());
    ASSERT_TRUE(headless.msgboxes.empty()) << headless.msgboxes[0].text;
    // a second reset lets go of the interface before attaching again
    pccore_reset();
    ASSERT_TRUE(vq7net_attached());
    ASSERT_TRUE(headless.msgboxes.empty()) << headless.msgboxes[0].text;

    const std::vector<UINT8> image = readbytes(VQ7_GUEST_DIR "/network/lgy98tap.bin");
    ASSERT_EQ(image.size(), 0x10000u);
    std::memcpy(mem + 0xf0000, image.data(), image.size());
    for (int i = 0; i < 200 && mem[0x500] != 1; i++) {
        pccore_exec(FALSE);
    }
    ASSERT_EQ(mem[0x500], 1);

    // the guest's frames as the interface got them; the 16385-byte one is gone
    std::vector<std::vector<UINT8>> got = sock.frames(2, std::chrono::seconds(3));
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < got.size(); i++) {
        std::vector<UINT8> want = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x88, 0xb5};
        const std::string text = i ? "guest frame three" : "guest frame one";
        want.insert(want.end(), text.begin(), text.end());
        want.resize(64, i ? 0x5a : 0xa5);
        EXPECT_EQ(got[i], want) << i;
    }
    // the largest frame the bridge takes arrives whole
    std::vector<UINT8> big = frame(MAC, VQ7NET_FRAMEMAX);
    big[12] = 0x88;
    big[13] = 0xb5;
    vq7net.send_packet.load()(big.data(), (int)big.size());
    got = sock.frames(1, std::chrono::seconds(3));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], big);

    // a frame for the board: the reader takes it, the emulation thread stores it
    std::vector<UINT8> in = frame(MAC, 60);
    in[12] = 0x88;
    in[13] = 0xb5;
    ASSERT_TRUE(sock.send(in));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(lgy98.curpag, 0x46);
    EXPECT_EQ(mem[0x502], 0);
    for (int i = 0; i < 10 && mem[0x502] == 0; i++) {
        pccore_exec(FALSE);
    }
    EXPECT_EQ(lgy98.curpag, 0x47);
    const UINT8 header[4] = {0x01, 0x47, 0x40, 0x00};
    EXPECT_EQ(std::memcmp(lgy98.mem + 0x4600, header, 4), 0);
    EXPECT_EQ(std::memcmp(lgy98.mem + 0x4604, in.data(), 60), 0);
    EXPECT_GE(mem[0x502], 1);

    // idle, the bridge's threads wait instead of spinning (power management off)
    const double before = cputime();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LT(cputime() - before, 0.1);

    // with no traffic at all, the threads stop at once
    const auto t0 = std::chrono::steady_clock::now();
    pccore_term();
    const auto spent = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(spent, std::chrono::milliseconds(1000));
    EXPECT_FALSE(vq7net_attached());
}

}  // namespace
