// Debug snapshots: the three files, the record's identity of the mounted
// images, and what loading one may install.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "debugsnapshot.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "statsave.h"
#include "statsave_file.h"
#include "fdd/sxsi.h"
#include "x/main.h"
#include "x/oscfg.h"
#include "tests/common/fifoguard.h"

namespace {

const std::string top = std::string(VQ7_BINARY_DIR) + "/debugsnapshot_test";

void writetext(const std::string &path, const std::string &text)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);
}

// Returns -1 when the file cannot be examined, so a missing file also fails a check for a size
// above 0.
long filesize(const std::string &path)
{
    struct stat sb;
    return (stat(path.c_str(), &sb) == 0) ? (long)sb.st_size : -1;
}

// Turns a 20-byte SHA-1 digest into 40 lowercase digits. The buffer holds two digits and the
// terminator.
std::string hex(const UINT8 *d)
{
    std::string s;
    char b[3];
    for (int i = 0; i < 20; i++) {
        std::snprintf(b, sizeof(b), "%02x", d[i]);
        s += b;
    }
    return s;
}

class DebugSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // a configuration folder of the test's own: the tests run side by side
        dir = top + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Common stem of a snapshot's files; the tests append the number and extension, as in
        // "_7.state".
        snaps = dir + "/debugss/debugss";
        // mkdir creates one level at a time, so the parent comes first. The results are ignored
        // because the folders may remain from an earlier run.
        mkdir(top.c_str(), 0755);
        mkdir(dir.c_str(), 0755);
        std::snprintf(modulefile, sizeof(modulefile), "%s/xvq71zelrc", dir.c_str());
        headless_reset();
        keystat_initialize();
        // Start from the defaults, so that settings changed by one test do not reach the next. The
        // configuration has to be in place before pccore_init().
        vq7cfg = vq7cfg_default;
        vq7cfg.ITF_WORK = 0;
        vq7cfg.EXTMEM = 0;
        pccore_init();
        pccore_reset();
        pccore_exec(TRUE);
        // Clears any pending request, so that a nonzero value seen later comes from the save or
        // load under test.
        g_u8ControlState = 0;
    }
    void TearDown() override { pccore_term(); }

    std::string dir;
    std::string snaps;

    // The data file of snapshot n, as written.
    VQ7_DebugSnapshot_t &record(int n)
    {
        // Static because the record is over a megabyte, which is a lot for the stack. Each call
        // overwrites it and returns the same object, so a test that needs the old contents must
        // copy them.
        static VQ7_DebugSnapshot_t t;
        FILE *fp = std::fopen((snaps + "_" + std::to_string(n) + ".data").c_str(), "rb");
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_NE(fp, nullptr);
        if (fp != nullptr) {
            EXPECT_EQ(std::fread(&t, 1, sizeof(t), fp), sizeof(t));
            std::fclose(fp);
        }
        return t;
    }
    // Replaces the whole data file with an edited record; the snapshot's state and bitmap files
    // stay as they were.
    void rewrite(int n, const VQ7_DebugSnapshot_t &t)
    {
        FILE *fp = std::fopen((snaps + "_" + std::to_string(n) + ".data").c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        std::fwrite(&t, 1, sizeof(t), fp);
        std::fclose(fp);
    }
};

TEST_F(DebugSnapshot, DigestsOfFiles)
{
    UINT8 d[20];
    writetext(dir + "/abc.txt", "abc");
    EXPECT_EQ(calc_sha1(d, (dir + "/abc.txt").c_str()), 0u);
    // The well-known SHA-1 test value for "abc"; the one below is the digest of no input at all,
    // so an empty file counts as success.
    EXPECT_EQ(hex(d), "a9993e364706816aba3e25717850c26c9cd0d89d");
    writetext(dir + "/empty.txt", "");
    EXPECT_EQ(calc_sha1(d, (dir + "/empty.txt").c_str()), 0u);
    EXPECT_EQ(hex(d), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The codes tell the failures apart: 1 for no output buffer, 2 for an empty path, 4 for a path
    // that cannot be read as a file.
    EXPECT_EQ(calc_sha1(d, ""), 2u);
    EXPECT_EQ(calc_sha1(nullptr, "x"), 1u);
    EXPECT_EQ(calc_sha1(d, (dir + "/missing.txt").c_str()), 4u);
    // a FIFO in a medium's place is not read, and never waited on
    const std::string fifo = dir + "/medium.fifo";
    unlink(fifo.c_str());   // left by an earlier run
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Starts at 0, the success code, so the 4 expected below can only have come from the call.
    UINT r = 0;
    // Opening a FIFO for reading normally blocks until a writer appears, hence the time limit
    // around the call.
    EXPECT_TRUE(finishes_within(std::chrono::seconds(5), {fifo}, [&] { r = calc_sha1(d, fifo.c_str()); }));
    EXPECT_EQ(r, 4u);
}

TEST_F(DebugSnapshot, SnapshotSevenWritesThreeFiles)
{
    ASSERT_EQ(debugsnapshot_save(7), 0);
    // the state is written between frames, as the main loop would
    ASSERT_EQ(g_u8ControlState, 1);
    EXPECT_STREQ(m_strStateFilename, (snaps + "_7.state").c_str());
    // Saving only requests the state file, through control state 1 and the file name. The test
    // takes the main loop's part: it clears the request, then calls statsave_save_d() itself.
    g_u8ControlState = 0;
    ASSERT_EQ(statsave_save_d(), 0);
    EXPECT_GT(filesize(snaps + "_7.state"), 0);
    EXPECT_GT(filesize(snaps + "_7.bmp"), 0);
    // Pins the size of the record on disk; record() also insists on reading a full structure.
    EXPECT_EQ(filesize(snaps + "_7.data"), 1211180);
    const VQ7_DebugSnapshot_t &t = record(7);
    EXPECT_STREQ(t.strProgramType, "X IA-32");
    EXPECT_EQ(t.uFDMount, 0u);
    EXPECT_EQ(t.uHDCDMount, 0u);
}

TEST_F(DebugSnapshot, MountedFloppyIsIdentifiedByItsDigest)
{
    // 77 cylinders, 2 heads, 8 sectors of 1024 bytes: 1,261,568 bytes, the size of a raw 2HD
    // image.
    std::string image(77 * 2 * 8 * 1024, '\0');
    image[0] = 'X';
    writetext(dir + "/disk.hdm", image);
    ASSERT_EQ(fdd_set(1, (dir + "/disk.hdm").c_str(), FTYPE_NONE, 1), SUCCESS);
    UINT8 want[20];
    ASSERT_EQ(calc_sha1(want, (dir + "/disk.hdm").c_str()), 0u);
    ASSERT_EQ(debugsnapshot_save(1), 0);
    g_u8ControlState = 0;
    const VQ7_DebugSnapshot_t &t = record(1);
    // The mount field has one bit per drive: drive 1 gives 1 << 1 = 2. The read-only mark below
    // follows the last argument of fdd_set().
    EXPECT_EQ(t.uFDMount, 2u);
    EXPECT_STREQ(t.astrFDImagePath[1], (dir + "/disk.hdm").c_str());
    EXPECT_EQ(t.auFDRO[1], 1u);
    EXPECT_EQ(hex(t.au8FDHash[1]), hex(want));
}

TEST_F(DebugSnapshot, CdRomIsIdentifiedByItsSectors)
{
    // an ISO image: its sectors are the whole file
    std::string iso(16 * 2048, '\0');
    for (size_t i = 0; i < iso.size(); i++) {
        // i * 7 repeats every 256 bytes, which would make all sectors alike. Adding the sector
        // number, i >> 11, makes them differ, so a skipped or misplaced sector changes the digest:
        // byte 0 is 0, byte 2048 is 1.
        iso[i] = (char)(i * 7 + (i >> 11));
    }
    writetext(dir + "/disc.iso", iso);
    UINT8 want[20];
    ASSERT_EQ(calc_sha1(want, (dir + "/disc.iso").c_str()), 0u);
    ASSERT_EQ(sxsi_setdevtype(2, SXSIDEV_CDROM), SUCCESS);
    ASSERT_EQ(sxsi_devopen(2, (dir + "/disc.iso").c_str()), SUCCESS);
    for (UINT8 on : {1, 0}) {
        vq7cfg.debugss = on;
        ASSERT_EQ(debugsnapshot_save(4), 0);
        g_u8ControlState = 0;
        const VQ7_DebugSnapshot_t &t = record(4);
        // Device 2 sets bit 2, so the value is 4, with the debug setting on or off.
        EXPECT_EQ(t.uHDCDMount, 4u);
        EXPECT_EQ(t.auHDCDType[2], (UINT32)SXSIDEV_CDROM);
        // without the debug setting the digest is zero
        EXPECT_EQ(hex(t.au8CDHash[2]), on ? hex(want) : std::string(40, '0')) << (int)on;
    }
}

TEST_F(DebugSnapshot, LoadInstallsTheMachineButNoHostSettings)
{
    ASSERT_EQ(debugsnapshot_save(2), 0);
    g_u8ControlState = 0;
    // A copy, not a reference, because it is edited before being written back.
    VQ7_DebugSnapshot_t t = record(2);
    // DISPSYNC stands for the machine settings that a load must take over. The paths, devices and
    // access rights that follow belong to the host and must not come through.
    t.vq7cfg.DISPSYNC = 1;
    std::strcpy(t.vq7cfg.biospath, "/elsewhere/bios");
    std::strcpy(t.vq7cfg.hdrvroot, "/");
    t.vq7cfg.hdrvacc = 7;
    std::strcpy(t.vq7cfg.vq7nettap, "tap9");
    std::strcpy(t.vq7cfg.fddfile[0], "/etc/shadow");
    std::strcpy(t.vq7oscfg.MIDIDEV[0], "/dev/sda");
    std::strcpy(t.vq7oscfg.com[0].mout, "/dev/sda");
    std::strcpy(t.strStatePath, "/etc/passwd");
    rewrite(2, t);

    // Live values that differ from the record, so the checks can tell a kept setting from an
    // installed one: hdrvacc must stay 1, not become 7.
    std::strcpy(vq7cfg.biospath, "/here/bios");
    vq7cfg.DISPSYNC = 0;
    vq7cfg.hdrvacc = 1;
    vq7oscfg.MIDIDEV[0][0] = '\0';
    EXPECT_EQ(debugsnapshot_load(2), 0);
    EXPECT_EQ(vq7cfg.DISPSYNC, 1);
    EXPECT_STREQ(vq7cfg.biospath, "/here/bios");
    EXPECT_STREQ(vq7cfg.hdrvroot, "");
    EXPECT_EQ(vq7cfg.hdrvacc, 1);
    EXPECT_STREQ(vq7cfg.vq7nettap, "");
    EXPECT_STREQ(vq7cfg.fddfile[0], "");
    EXPECT_STREQ(vq7oscfg.MIDIDEV[0], "");
    EXPECT_STREQ(vq7oscfg.com[0].mout, "");
    // the snapshot's own state file is requested, not the path it names
    EXPECT_EQ(g_u8ControlState, 2);
    EXPECT_STREQ(m_strStateFilename, (snaps + "_2.state").c_str());
    g_u8ControlState = 0;
}

TEST_F(DebugSnapshot, ForeignOrMalformedRecordsChangeNothing)
{
    ASSERT_EQ(debugsnapshot_save(3), 0);
    g_u8ControlState = 0;
    const VQ7_DebugSnapshot_t good = record(3);
    struct CASE {
        const char *what;
        int code;
        // A plain function pointer suffices, as the lambdas below capture nothing.
        void (*spoil)(VQ7_DebugSnapshot_t &);
    };
    // Each case spoils one field of a good record. A wrong version has its own code, 4; the others
    // give 3. The memset cases fill a whole array, leaving no terminator within it.
    const CASE cases[] = {
        {"other program", 3, [](VQ7_DebugSnapshot_t &t) { std::strcpy(t.strProgramType, "X"); }},
        {"other version", 4, [](VQ7_DebugSnapshot_t &t) { std::strcpy(t.strVersion, "rev.21"); }},
        {"program type without an end", 3,
         [](VQ7_DebugSnapshot_t &t) { std::memset(t.strProgramType, 'X', sizeof(t.strProgramType)); }},
        {"image path without an end", 3,
         [](VQ7_DebugSnapshot_t &t) { std::memset(t.astrFDImagePath[2], 'a', sizeof(t.astrFDImagePath[2])); }},
    };
    for (const CASE &c : cases) {
        VQ7_DebugSnapshot_t t = good;
        // The record says 1 and the live setting is 0, so a load that installed anything before
        // rejecting the record would show up in DISPSYNC.
        t.vq7cfg.DISPSYNC = 1;
        c.spoil(t);
        rewrite(3, t);
        vq7cfg.DISPSYNC = 0;
        EXPECT_EQ(debugsnapshot_load(3), c.code) << c.what;
        EXPECT_EQ(vq7cfg.DISPSYNC, 0) << c.what;
        EXPECT_EQ(g_u8ControlState, 0) << c.what;
    }
    // No snapshot 99 was saved in this test's folder; a missing one gives the same code as a
    // malformed record.
    EXPECT_EQ(debugsnapshot_load(99), 3);
}

}  // namespace
