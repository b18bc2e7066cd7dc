// Image openers of the floppy drives, hard disks and CD-ROM drives on paths
// that name no regular file: refused at once, nothing blocks, nothing mounts.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "diskimage/fddfile.h"
#include "fdd/sxsi.h"
#include "io/fdc.h"
#include "pccore.h"
#include "tests/common/fifoguard.h"
#include "tests/common/testtmp.h"
#include "tests/diskimage/imgbuild.h"
#include "tests/tools/headless/headless.h"

using namespace imgbuild;

namespace {

// Upper bound for a guarded open or read. It turns a call that blocks on a FIFO into a failed
// check instead of a hanging test run.
constexpr std::chrono::seconds LIMIT(20);

// Nodes that exist but hold no image. Opening a FIFO for reading normally waits for a writer, and
// the device used here delivers bytes without end.
enum Kind { FIFO, SOCKET, FOLDER, DEVICE };

// Gives the openers a scratch folder with floppy drives and two typed units: 0x00 as a hard disk
// and 0x02 as a CD-ROM drive. The FIFOs made by a test are collected for finishes_within, and the
// sockets stay open until TearDown.
class ImageOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.dir().empty());
        memset(&vq7cfg, 0, sizeof(vq7cfg));
        headless_reset();
        fddfile_initialize();
        sxsi_initialize();
        sxsi_setdevtype(0x00, SXSIDEV_HDD);
        sxsi_setdevtype(0x02, SXSIDEV_CDROM);
    }
    void TearDown() override {
        sxsi_alltrash();
        for (int s : sockets) {
            close(s);
        }
    }

    // A node of the kind at name in the scratch folder; its path.
    std::string node(Kind kind, const std::string &name) {
        const std::string p = tmp.path(name);
        switch (kind) {
            case FIFO:
                EXPECT_EQ(mkfifo(p.c_str(), 0666), 0);
                fifos.push_back(p);
                break;
            case SOCKET: {
                const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un a = {};
                a.sun_family = AF_UNIX;
                // sun_path has a fixed size, so a long scratch path would be cut short and the
                // socket bound under another name. The copy leaves the last byte zero, and this
                // check reports the case.
                EXPECT_LT(p.size(), sizeof(a.sun_path));
                memcpy(a.sun_path, p.c_str(), std::min(p.size(), sizeof(a.sun_path) - 1));
                EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
                sockets.push_back(s);
                break;
            }
            case FOLDER:
                EXPECT_EQ(mkdir(p.c_str(), 0755), 0);
                break;
            case DEVICE:
                // the openers follow links, so this names a character device
                EXPECT_EQ(symlink("/dev/zero", p.c_str()), 0);
                break;
        }
        return p;
    }

    // Follows links like the openers do, so the DEVICE node counts as a character device. A path
    // that cannot be examined gives 0, which also shows a node that has vanished.
    static mode_t type(const std::string &p) {
        struct stat sb;
        return (stat(p.c_str(), &sb) == 0) ? (sb.st_mode & S_IFMT) : 0;
    }

    TestTmpDir tmp;
    std::vector<std::string> fifos;
    std::vector<int> sockets;
};

}  // namespace

TEST_F(ImageOpenTest, NodesThatAreNoFilesAreRefusedAtOnce) {
    struct Opener {
        const char *ext;
        // True if the opener reports success or, for some formats, if the drive or unit still
        // shows something mounted after a failure. The test wants false.
        std::function<bool(const std::string &)> mounts;
    };
    const Opener openers[] = {
        {".hdm",
         [](const std::string &p) {
             return fdd_set(0, p.c_str(), FTYPE_NONE, 0) == SUCCESS || fdd_diskready(0);
         }},
        {".d88", [](const std::string &p) { return fdd_set(1, p.c_str(), FTYPE_NONE, 0) == SUCCESS; }},
        {".hdi",
         [](const std::string &p) {
             return sxsi_devopen(0x00, p.c_str()) == SUCCESS || sxsi_getfilename(0x00) != nullptr;
         }},
        {".iso",
         [](const std::string &p) {
             return sxsi_devopen(0x02, p.c_str()) == SUCCESS || sxsi_getfilename(0x02) != nullptr;
         }},
        {".cue", [](const std::string &p) { return sxsi_devopen(0x02, p.c_str()) == SUCCESS; }},
        {".nrg", [](const std::string &p) { return sxsi_devopen(0x02, p.c_str()) == SUCCESS; }},
    };
    const struct {
        Kind kind;
        const char *name;
    } kinds[] = {{FIFO, "fifo"}, {SOCKET, "sock"}, {FOLDER, "dir"}, {DEVICE, "dev"}};
    for (const auto &k : kinds) {
        // Four kinds times six openers give 24 separate nodes such as fifo.hdm, so no name is
        // created twice in the folder.
        for (const Opener &o : openers) {
            SCOPED_TRACE(std::string(k.name) + o.ext);
            const std::string p = node(k.kind, std::string(k.name) + o.ext);
            // Compared again after the attempt, to prove that the opener neither removed the node
            // nor replaced it with a file.
            const mode_t before = type(p);
            // Starts as true so that an open that never returns a value fails the check below as
            // well.
            bool mounted = true;
            // Captured separately for each attempt, so the message found below belongs to this
            // path.
            testing::internal::CaptureStderr();
            EXPECT_TRUE(finishes_within(LIMIT, fifos, [&] { mounted = o.mounts(p); }));
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(mounted);
            EXPECT_EQ(type(p), before);
            // one line that names the path and says what is wrong with it
            EXPECT_NE(said.find(p + ": not a regular file"), std::string::npos) << said;
        }
    }
}

// The data file a sheet names goes through the same opener.
TEST_F(ImageOpenTest, SheetWhoseDataFileIsAFifo) {
    // The sheet itself is a regular file and can be read; the FIFO it names is what has to make
    // the open fail.
    node(FIFO, "d.bin");
    const std::string sheet = tmp.write("a.cue", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    bool mounted = true;
    EXPECT_TRUE(finishes_within(LIMIT, fifos, [&] { mounted = sxsi_devopen(0x02, sheet.c_str()) == SUCCESS; }));
    EXPECT_FALSE(mounted);
    EXPECT_EQ(sxsi_getfilename(0x02), nullptr);
}

// An image replaced by a FIFO while mounted: a floppy's next access, and a
// hard disk's or CD's reopen after a flush, fail without waiting.
TEST_F(ImageOpenTest, MountedImageReplacedByAFifo) {
    // 1261568 bytes are 77 cylinders x 2 heads x 8 sectors x 1024 bytes.
    const std::string fd = tmp.write("a.hdm", std::string(1261568, '\0'));
    const Bytes disk = thd(1);
    const std::string hd = tmp.write("a.thd", std::string(disk.begin(), disk.end()));
    const std::string cd = tmp.write("a.iso", std::string(2048 * 8, 'c'));
    ASSERT_EQ(fdd_set(0, fd.c_str(), FTYPE_NONE, 0), SUCCESS);
    ASSERT_EQ(sxsi_devopen(0x00, hd.c_str()), SUCCESS);
    ASSERT_EQ(sxsi_devopen(0x02, cd.c_str()), SUCCESS);
    // A file that is still open stays readable after unlink, so the units have to let go of their
    // images before the swap. Otherwise the reads below would not meet the FIFOs.
    sxsi_allflash();
    for (const std::string &p : {fd, hd, cd}) {
        // mkfifo fails on a name that exists, so the image has to be removed first.
        ASSERT_EQ(unlink(p.c_str()), 0);
        ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
        fifos.push_back(p);
    }
    UINT8 buf[2048];
    // The three results start with values that the checks at the end reject, so a read that did
    // not run cannot pass.
    UINT8 hdres = 0;
    UINT8 cdres = 0;
    BOOL fdres = SUCCESS;
    EXPECT_TRUE(finishes_within(LIMIT, fifos, [&] {
        // fdd_read takes no arguments and works from the controller state. These fields describe a
        // read of C0 H0 R1 with 1024-byte MFM sectors on drive 0, as a READ DATA command would ask
        // for.
        fdc.us = 0;
        fdc.hd = 0;
        fdc.treg[0] = 0;
        fdc.ctrlfd = DISKTYPE_2HD;
        fdc.rpm[0] = 0;
        fdc.mf = 0x40;
        fdc.C = 0;
        fdc.H = 0;
        fdc.R = 1;
        fdc.N = 3;
        fdres = fdd_read();
        hdres = sxsi_read(0x00, 0, buf, 256);
        cdres = sxsi_read(0x02, 0, buf, 2048);
    }));
    EXPECT_EQ(fdres, FAILURE);
    EXPECT_EQ(fddlasterror, 0xe0);
    EXPECT_EQ(hdres, 0x60);
    EXPECT_EQ(cdres, 0x60);
}
