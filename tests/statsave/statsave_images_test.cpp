// Images that a state reopens: what stands at their paths at load time is
// what counts, and nothing there can hold a load up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cpucore.h"
#include "diskimage/fddfile.h"
#include "fdd/sxsi.h"
#include "pccore.h"
#include "statsave.h"
#include "tests/common/fifoguard.h"
#include "tests/common/statefile.h"
#include "tests/ide/hdimage.h"
#include "tests/statsave/statsave_machine.h"

namespace {

// A machine with a floppy, an IDE hard disk and a CD, saved once.
class StateImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testdir();
        floppy = dir + "/a.hdm";
        harddisk = dir + "/a.hdi";
        cdrom = dir + "/a.iso";
        // a run stopped halfway may have left a FIFO or a second name behind
        for (const std::string &p : {floppy, harddisk, cdrom}) {
            for (const char *tail : {"", ".file", ".fifo", ".swap"}) {
                unlink((p + tail).c_str());
            }
        }
        writebytes(floppy, Bytes(1261568, 0xf6));
        disk = hdimage::hdi(20, 8, 17, 512);
        writebytes(harddisk, disk);
        writebytes(cdrom, Bytes(2048 * 16, 0x43));

        configure(1);
        vq7cfg.idetype[0] = SXSIDEV_HDD;
        vq7cfg.idetype[2] = SXSIDEV_CDROM;
        std::snprintf(vq7cfg.sasihdd[0], sizeof(vq7cfg.sasihdd[0]), "%s", harddisk.c_str());
        std::snprintf(vq7cfg.idecd[2], sizeof(vq7cfg.idecd[2]), "%s", cdrom.c_str());
        pccore_init();
        pccore_reset();
        ASSERT_EQ(fdd_set(0, floppy.c_str(), FTYPE_NONE, 0), SUCCESS);
        ASSERT_STREQ(sxsi_getfilename(0x00), harddisk.c_str());
        ASSERT_STREQ(sxsi_getfilename(0x02), cdrom.c_str());
        saved = dir + "/images.sav";
        ASSERT_EQ(state_save(saved), 0);
    }
    void TearDown() override
    {
        chmod(harddisk.c_str(), 0644);
        pccore_term();
    }

    std::string dir;
    std::string floppy;
    std::string harddisk;
    std::string cdrom;
    std::string saved;
    Bytes disk;
};

}  // namespace

// A hard disk saved writable and made read-only since comes back
// write-protected: the guest's write gets 70h and the file keeps its bytes,
// though the host would let the superuser write it.
TEST_F(StateImages, ReadOnlyHardDiskComesBackWriteProtected)
{
    ASSERT_EQ(chmod(harddisk.c_str(), 0444), 0);
    sxsi_alltrash();
    ASSERT_EQ(state_load(saved), STATFLAG_SUCCESS);
    ASSERT_STREQ(sxsi_getfilename(0x00), harddisk.c_str());
    std::vector<UINT8> buf(1024, 0x99);
    EXPECT_EQ(sxsi_write(0x00, 3, buf.data(), 1024), 0x70);
    EXPECT_EQ(sxsi_format(0x00, 17), 0x70);
    EXPECT_EQ(sxsi_read(0x00, 3, buf.data(), 512), 0x00);
    EXPECT_EQ(buf[0], 3);
    sxsi_alltrash();
    EXPECT_TRUE(readbytes(harddisk) == disk);
}

// Another thread swaps a FIFO in for each image and back while loads
// repeat: every load ends (loaded, or refused), none waits on a FIFO, and
// with the files back the state loads with all three images.
TEST_F(StateImages, FifoSwappedInForAnImageNeverBlocksALoad)
{
    const std::vector<std::string> images = {floppy, harddisk, cdrom};
    std::vector<std::string> fifos;
    for (const std::string &p : images) {
        // each image keeps a second name, each FIFO a name of its own, so
        // that both can be linked in by turns
        ASSERT_EQ(link(p.c_str(), (p + ".file").c_str()), 0);
        ASSERT_EQ(mkfifo((p + ".fifo").c_str(), 0666), 0);
        fifos.push_back(p + ".fifo");
    }
    std::atomic<bool> stop(false);
    std::atomic<unsigned> swaps(0);
    std::thread swapper([&] {
        for (unsigned n = 0; !stop; n++) {
            for (const std::string &p : images) {
                const std::string from = p + (((n & 1) == 0) ? ".fifo" : ".file");
                const std::string tmp = p + ".swap";
                if (link(from.c_str(), tmp.c_str()) == 0) {
                    std::rename(tmp.c_str(), p.c_str());
                }
            }
            swaps++;
            std::this_thread::sleep_for(std::chrono::microseconds(200 + (n % 7) * 150));
        }
    });
    unsigned loads = 0;
    const bool ended = finishes_within(std::chrono::seconds(120), fifos, [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (loads < 300 && std::chrono::steady_clock::now() < until) {
            state_load(saved);
            loads++;
        }
    });
    stop = true;
    swapper.join();
    EXPECT_TRUE(ended) << "a load waited on a FIFO";
    EXPECT_GT(swaps.load(), 10u);
    EXPECT_GT(loads, 10u);

    for (const std::string &p : images) {
        ASSERT_EQ(std::rename((p + ".file").c_str(), p.c_str()), 0);
    }
    ASSERT_EQ(state_load(saved), STATFLAG_SUCCESS);
    EXPECT_TRUE(fdd_diskready(0));
    EXPECT_STREQ(sxsi_getfilename(0x00), harddisk.c_str());
    EXPECT_STREQ(sxsi_getfilename(0x02), cdrom.c_str());
}
