// A guest writes a D88 image through INT 1Bh and the machine is killed
// (SIGKILL) as soon as the BIOS has reported the last write: every sector
// reported written is in the image file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/common/filebytes.h"
#include "tests/common/testtmp.h"
#include "tests/diskimage/imgbuild.h"

using namespace imgbuild;

extern char **environ;

namespace {

constexpr unsigned SINGLEWRITES = 2 * 2 * 8;    // cylinders 0-1, both heads, one sector a call
constexpr unsigned WRITES = SINGLEWRITES + 1;   // then all of C2 H0 in one call

// What the guest writes into sector C/H/R.
Bytes written(unsigned c, unsigned h, unsigned r) {
    Bytes d(1024);
    for (unsigned i = 0; i < d.size(); i++) d[i] = uint8_t(c * 37 + h * 11 + r * 3 + i);
    return d;
}

// Runs the machine on the image and kills it at the report of write `last`
// (or at the first failure report). The reports seen, in order.
std::vector<int> runandkill(const std::string &image, unsigned last) {
    const std::string tool = std::string(VQ7_BINARY_DIR) + "/bin/vq7headless";
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {tool, "--frames", "1000000", "--log-port", "0xe9", "--fdd", image};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::vector<int> reports;
    if (rc != 0) {
        close(out[0]);
        return reports;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    std::string pending;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        char buf[512];
        const ssize_t n = read(out[0], buf, sizeof(buf));
        if (n <= 0) break;
        pending.append(buf, size_t(n));
        for (size_t nl; !done && (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            unsigned port, value;
            if (sscanf(pending.c_str(), "port=0x%x value=0x%x", &port, &value) == 2 && port == 0xe9) {
                reports.push_back(int(value));
                done = value == last || value == 0xe0;
            }
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    return reports;
}

}  // namespace

TEST(FloppyKilledAfterWrite, EveryReportedD88SectorIsInTheFile) {
    ASSERT_TRUE(std::filesystem::exists(std::string(VQ7_BINARY_DIR) + "/bin/vq7headless"));
    const Bytes boot = readbytes(std::string(VQ7_GUEST_DIR) + "/storage/fdwrites.bin");
    ASSERT_EQ(boot.size(), 1024u);
    D88 d;
    for (unsigned t = 0; t < 6; t++) d.track(t / 2, t % 2, 8, 3);
    Bytes img = d.build();
    memcpy(img.data() + d88track(img, 0) + 16, boot.data(), boot.size());
    TestTmpDir tmp;
    const std::string path = tmp.write("w.d88", std::string(img.begin(), img.end()));

    std::vector<int> expect;
    for (unsigned i = 1; i <= WRITES; i++) expect.push_back(int(i));
    ASSERT_EQ(runandkill(path, WRITES), expect);

    const Bytes after = readbytes(path);
    ASSERT_EQ(after.size(), img.size());
    auto sector = [&after, &img](unsigned c, unsigned h, unsigned r) {
        const size_t at = d88track(img, c * 2 + h) + (r - 1) * (16 + 1024) + 16;
        return Bytes(after.begin() + at, after.begin() + at + 1024);
    };
    for (unsigned c = 0; c <= 2; c++) {
        for (unsigned h = 0; h < (c < 2 ? 2u : 1u); h++) {
            for (unsigned r = 1; r <= 8; r++) {
                EXPECT_EQ(sector(c, h, r), written(c, h, r)) << "C" << c << " H" << h << " R" << r;
            }
        }
    }
    // the track the guest left alone is as it was
    EXPECT_EQ(sector(2, 1, 1), sectordata(5, 1, 1024));
}
