// A state saved by one headless process loads in the next, which is given
// neither the floppy nor the hard disk: the guest goes on counting and
// writes to both images, also when they were named relatively and the next
// process runs in a folder with copies of the same names. A state naming a
// folder or a FIFO is refused with its message; one naming a missing image
// loads with the "not found" line alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/statefile.h"
#include "tests/common/testtmp.h"
#include "tests/ide/hdimage.h"

namespace {

// Where the guest puts "VQ7W" and its count in each image.
constexpr size_t FDD_RECORD = (1 * 2 + 0) * 8 * 1024;  // cylinder 1, head 0, sector 1
constexpr size_t HDD_RECORD = 4096 + 16 * 512;         // HDI header, then sector 16

struct RUN {
    std::vector<int> e9;    // bytes the guest wrote to port E9h
    std::string err;
    int status = -1;
};

// The runner with args, in the folder dir when one is given.
RUN headless(const TestTmpDir &tmp, const std::string &args, const std::string &dir = "")
{
    const std::string cd = dir.empty() ? "" : "cd '" + dir + "' && ";
    const std::string cmd = cd + std::string(VQ7_BINARY_DIR) + "/bin/vq7headless --log-port 0xe9 " + args + " 2>'" +
                            tmp.path("stderr") + "'";
    RUN r;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    char line[256];
    while (std::fgets(line, sizeof(line), p)) {
        unsigned port;
        unsigned value;
        if (std::sscanf(line, "port=0x%x value=0x%x", &port, &value) == 2 && port == 0xe9) {
            r.e9.push_back((int)value);
        }
    }
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = tmp.read("stderr");
    return r;
}

// The count the guest last wrote to an image, or -1 without its record.
long long count(const std::string &path, size_t at)
{
    const Bytes b = readbytes(path);
    if (b.size() < at + 8 || std::memcmp(&b[at], "VQ7W", 4) != 0) {
        return -1;
    }
    return rd32(b, at + 4);
}

// Each value one more than the one before, modulo 256.
bool counting(const std::vector<int> &v, int first)
{
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] != ((first + (int)i) & 0xff)) {
            return false;
        }
    }
    return true;
}

// The path a state stores for an image at `at` of a section's data.
std::string storedpath(const std::string &state, const char *section, size_t at)
{
    const STATEFILE sf = split(readbytes(state));
    for (const SECTION &s : sf.sections) {
        if (s.name == section && s.data.size() >= at + 4096) {
            const char *p = reinterpret_cast<const char *>(&s.data[at]);
            return std::string(p, strnlen(p, 4096));
        }
    }
    return "";
}

// The state file with the path of a stored image replaced.
void repath(const std::string &state, const char *section, size_t at, const std::string &path)
{
    Bytes f = readbytes(state);
    const STATEFILE sf = split(f);
    for (const SECTION &s : sf.sections) {
        if (s.name == section) {
            ASSERT_LT(path.size(), 4096u);
            std::memset(&f[s.offset + 16 + at], 0, 4096);
            std::memcpy(&f[s.offset + 16 + at], path.c_str(), path.size());
            writebytes(state, f);
            return;
        }
    }
    FAIL() << "no section " << section;
}

}  // namespace

class StateRestart : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(std::string(VQ7_BINARY_DIR) + "/bin/vq7headless"));
        const Bytes boot = readbytes(VQ7_GUEST_DIR "/statsave/diskwriter.bin");
        ASSERT_FALSE(boot.empty());
        Bytes fd(77 * 2 * 8 * 1024, 0);
        std::copy(boot.begin(), boot.end(), fd.begin());
        floppy = tmp.path("boot.hdm");
        writebytes(floppy, fd);
        disk = tmp.path("disk.hdi");
        writebytes(disk, hdimage::hdi(64, 8, 17, 512));
        const std::string cfg = "ITF_WORK=false\nHDD1FILE=" + disk + "\n";
        const std::string cfgfile =
            tmp.write("machine.cfg", "[Vornhallowmarzel_IA32]\n" + cfg + "[Vornhallowmarzel]\n" + cfg);
        program = std::string("--program ") + GetParam();
        state = tmp.path("state.sav");

        first = headless(tmp, program + " --config '" + cfgfile + "' --fdd '" + floppy + "' --frames 200 --save-state '" +
                                  state + "'");
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_GE(first.e9.size(), 20u) << "the guest does not write to its disks";
        ASSERT_TRUE(counting(first.e9, first.e9.front()));
        saved_fdd = count(floppy, FDD_RECORD);
        saved_hdd = count(disk, HDD_RECORD);
        ASSERT_GT(saved_fdd, 0);
        ASSERT_GT(saved_hdd, 0);
    }

    // A second process without disks, from the state.
    RUN resume(UINT frames = 60)
    {
        return headless(tmp, program + " --load-state '" + state + "' --frames " + std::to_string(frames));
    }

    TestTmpDir tmp;
    std::string floppy;
    std::string disk;
    std::string program;
    std::string state;
    RUN first;
    long long saved_fdd = 0;
    long long saved_hdd = 0;
};

TEST_P(StateRestart, GuestGoesOnWithBothDisks)
{
    const RUN r = resume();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.e9.size(), 30u);
    EXPECT_TRUE(counting(r.e9, (first.e9.back() + 1) & 0xff)) << "the guest does not go on from the saved count";
    // both images were written by the second process, with the counts that follow
    for (const auto &[path, at, before] : {std::tuple{floppy, FDD_RECORD, saved_fdd}, std::tuple{disk, HDD_RECORD, saved_hdd}}) {
        const long long now = count(path, at);
        EXPECT_GT(now, before) << path;
        EXPECT_TRUE((now & 0xff) == r.e9.back() || (now & 0xff) == ((r.e9.back() + 1) & 0xff)) << path;
    }
}

TEST_P(StateRestart, MissingImageIsNamedAndLeftOut)
{
    ASSERT_EQ(std::rename(disk.c_str(), (disk + ".away").c_str()), 0);
    const RUN r = resume();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("IDE#1: not found (" + disk + ")\n"), std::string::npos) << r.err;
    // the floppy came back, the hard disk did not: its write fails
    ASSERT_GE(r.e9.size(), 2u);
    EXPECT_EQ(r.e9[r.e9.size() - 2], 0xEE);
    EXPECT_GE(r.e9.back(), 0x20);
    EXPECT_FALSE(std::filesystem::exists(disk));
}

// The floppy's line is all a missing floppy gives: the drive is not tried.
TEST_P(StateRestart, MissingFloppyIsOnlyNotFound)
{
    ASSERT_EQ(std::rename(floppy.c_str(), (floppy + ".away").c_str()), 0);
    const RUN r = resume();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, state + ": FDD1: not found (" + floppy + ")\n");
    EXPECT_FALSE(std::filesystem::exists(floppy));
}

// Images named relatively in the saving folder (on the command line and in
// the configuration) are the ones a load from another folder writes to,
// though that folder holds images of the same names.
TEST_P(StateRestart, RelativeImagesStayTheSavedFoldersOwn)
{
    namespace fs = std::filesystem;
    const std::string saved = tmp.path("saved");
    const std::string other = tmp.path("other");
    ASSERT_TRUE(fs::create_directory(saved));
    ASSERT_TRUE(fs::create_directory(other));
    fs::copy_file(floppy, saved + "/boot.hdm");
    fs::copy_file(disk, saved + "/disk.hdi");
    const std::string cfg = "ITF_WORK=false\nHDD1FILE=disk.hdi\n";
    tmp.write("saved/machine.cfg", "[Vornhallowmarzel_IA32]\n" + cfg + "[Vornhallowmarzel]\n" + cfg);
    const std::string state2 = tmp.path("relative.sav");
    const RUN save = headless(tmp, program + " --config machine.cfg --fdd boot.hdm --frames 200 --save-state '" +
                                       state2 + "'", saved);
    ASSERT_EQ(save.status, 0) << save.err;
    ASSERT_FALSE(save.e9.empty());

    // the state names the files themselves
    const std::string where = fs::canonical(saved).string();
    EXPECT_EQ(storedpath(state2, "FDD", 0), where + "/boot.hdm");
    EXPECT_EQ(storedpath(state2, "SXSI", 12), where + "/disk.hdi");

    const long long fdd_at_save = count(saved + "/boot.hdm", FDD_RECORD);
    const long long hdd_at_save = count(saved + "/disk.hdi", HDD_RECORD);
    fs::copy_file(saved + "/boot.hdm", other + "/boot.hdm");
    fs::copy_file(saved + "/disk.hdi", other + "/disk.hdi");
    const Bytes fdd_copy = readbytes(other + "/boot.hdm");
    const Bytes hdd_copy = readbytes(other + "/disk.hdi");

    const RUN r = headless(tmp, program + " --load-state '" + state2 + "' --frames 60", other);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.e9.size(), 30u);
    EXPECT_TRUE(counting(r.e9, (save.e9.back() + 1) & 0xff)) << "the guest does not go on from the saved count";
    EXPECT_GT(count(saved + "/boot.hdm", FDD_RECORD), fdd_at_save);
    EXPECT_GT(count(saved + "/disk.hdi", HDD_RECORD), hdd_at_save);
    EXPECT_TRUE(readbytes(other + "/boot.hdm") == fdd_copy) << "the copy of the floppy was written";
    EXPECT_TRUE(readbytes(other + "/disk.hdi") == hdd_copy) << "the copy of the hard disk was written";
}

// A state that holds relative names (as older ones do) loads from the folder
// they are relative to, and the machine names its images absolutely from then on.
TEST_P(StateRestart, RelativeNamesInAStateLoadAndBecomeAbsolute)
{
    repath(state, "FDD", 0, "boot.hdm");
    repath(state, "SXSI", 12, "disk.hdi");
    const std::string again = tmp.path("again.sav");
    const RUN r = headless(tmp, program + " --load-state '" + state + "' --frames 60 --save-state '" + again + "'",
                           tmp.dir());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_GT(count(floppy, FDD_RECORD), saved_fdd);
    EXPECT_GT(count(disk, HDD_RECORD), saved_hdd);
    const std::string where = std::filesystem::canonical(tmp.dir()).string();
    EXPECT_EQ(storedpath(again, "FDD", 0), where + "/boot.hdm");
    EXPECT_EQ(storedpath(again, "SXSI", 12), where + "/disk.hdi");
}

TEST_P(StateRestart, PathNamingNoFileIsRefused)
{
    const std::string fifo = tmp.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct CASE {
        const char *section;
        size_t at;
        std::string path;
        const char *unit;
    };
    const CASE cases[] = {
        {"FDD", 0, tmp.dir(), "FDD1"},
        {"FDD", 0, fifo, "FDD1"},
        {"SXSI", 12, tmp.dir(), "IDE#1"},
        {"SXSI", 12, fifo, "IDE#1"},
        {"SXSI", 12, "/dev/null", "IDE#1"},
    };
    const Bytes good = readbytes(state);
    for (const CASE &c : cases) {
        writebytes(state, good);
        repath(state, c.section, c.at, c.path);
        const RUN r = resume(1);
        EXPECT_EQ(r.status, 1) << c.unit << " " << c.path;
        const std::string line = std::string(c.unit) + ": " + c.path + " is not an image file\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_TRUE(r.e9.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, StateRestart, ::testing::Values("ia32", "i286"));
