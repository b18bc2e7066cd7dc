// The memory a state file makes the program take: a file is refused before
// anything is allocated when its machine record asks for memory the file
// does not hold, a save needs little more than the state itself, and a load
// no more than the machine and the state.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "statsave.h"
#include "tests/common/statefile.h"
#include "tests/statsave/statsave_machine.h"

namespace {

// The process's resident kilobytes now ("VmRSS") or at most ("VmHWM").
size_t residentkb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string want = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, want.size(), want) == 0) {
            return std::stoul(line.substr(want.size()));
        }
    }
    ADD_FAILURE() << "no " << key << " in /proc/self/status";
    return 0;
}

// Starts a new peak at what is resident now.
void resetpeak(void)
{
    FILE *fp = std::fopen("/proc/self/clear_refs", "w");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(std::fputs("5", fp), 1);
    ASSERT_EQ(std::fclose(fp), 0);
    ASSERT_LE(residentkb("VmHWM"), residentkb("VmRSS") + 1024);
}

// The files of these machines are large: none is kept.
class StateMemory : public ::testing::Test {
protected:
    void TearDown() override
    {
        pccore_term();
        for (const std::string &n : entries(testdir())) {
            unlink((testdir() + "/" + n).c_str());
        }
    }
};

// The file of the report: its header, a machine record asking for 4000 MB
// of extended memory, and the end mark; 128 bytes.
Bytes asksformemory(void)
{
    Bytes f(128, 0);
    std::memcpy(f.data(), "Vornhallowmarsh", 16);
    std::memcpy(f.data() + 16, "create by VQ7.EXE", 17);
    wr32(f, 44, 0x2a62);
    std::memcpy(f.data() + 48, "PCCORE", 6);
    wr32(f, 60, 36);
    wr32(f, 64, 2457600);       // baseclock
    wr32(f, 68, 20);            // multiple
    f[64 + 9] = 1;              // model VX
    f[64 + 12] = 4000 & 0xff;   // extmem
    f[64 + 13] = 4000 >> 8;
    f[64 + 14] = 0x3e;
    f[64 + 15] = 0xe3;
    f[64 + 16] = 0x7b;
    wr32(f, 64 + 24, 0);
    wr32(f, 64 + 28, 2457600 * 20);
    wr32(f, 64 + 32, 20);
    std::memcpy(f.data() + 112, "TERMINATE", 9);
    return f;
}

TEST_F(StateMemory, MemoryTheFileDoesNotHoldIsRefusedBeforeAnythingIsAllocated)
{
    ASSERT_LE(4000u, statsave_maxextmem());     // the request itself is within the limit
    startmachine(64);
    const std::string dir = testdir();
    const std::string good = dir + "/good.sav";
    ASSERT_EQ(state_save(good), 0);
    const Bytes file = readbytes(good);
    ASSERT_TRUE(split(file).has("EXTMEM"));

    struct CASE {
        const char *what;
        std::function<Bytes()> make;
    };
    const auto spoiled = [&file](std::function<void(STATEFILE &)> spoil) {
        STATEFILE sf = split(file);
        spoil(sf);
        return join(sf);
    };
    const auto drop = [](STATEFILE &f, const char *name) {
        for (size_t i = 0; i < f.sections.size(); i++) {
            if (f.sections[i].name == name) {
                f.sections.erase(f.sections.begin() + (long)i);
                return;
            }
        }
        ADD_FAILURE() << "no section " << name;
    };
    const CASE cases[] = {
        {"the 128-byte file asking for 4000 MB", asksformemory},
        {"extended memory missing", [&] { return spoiled([&](STATEFILE &f) { drop(f, "EXTMEM"); }); }},
        {"main memory missing", [&] { return spoiled([&](STATEFILE &f) { drop(f, "MEMORY"); }); }},
        {"the record asks for twice what the section holds", [&] {
             return spoiled([](STATEFILE &f) {
                 f["PCCORE"].data[12] = 128;
                 f["PCCORE"].data[13] = 0;
             });
         }},
        {"the record asks for none but the section holds some", [&] {
             return spoiled([](STATEFILE &f) {
                 f["PCCORE"].data[12] = 0;
                 f["PCCORE"].data[13] = 0;
             });
         }},
    };
    const UINT32 extsize = CPU_EXTMEMSIZE;
    const UINT8 *extmem = CPU_EXTMEM;
    for (const CASE &c : cases) {
        const Bytes bad = c.make();
        const std::string path = dir + "/bad.sav";
        writebytes(path, bad);
        char buf[256];
        EXPECT_EQ(statsave_check(path.c_str(), buf, sizeof(buf)), STATFLAG_FAILURE) << c.what;
        resetpeak();
        const size_t before = residentkb("VmRSS");
        // a machine that took the file would hold gigabytes at the next save
        ASSERT_EQ(state_load(path), STATFLAG_FAILURE) << c.what;
        // the file read in and little else: no image of the running
        // machine to fall back on, no block of the size asked for
        EXPECT_LT(residentkb("VmHWM") - before, bad.size() / 1024 + 16 * 1024) << c.what;
        EXPECT_EQ(CPU_EXTMEMSIZE, extsize) << c.what;
        EXPECT_EQ(CPU_EXTMEM, extmem) << c.what;
    }
    // a section far larger than any the program writes is refused unread
    {
        STATEFILE sf = split(file);
        sf["MEMORY"].data.resize(80u << 20);
        const std::string path = dir + "/huge.sav";
        writebytes(path, join(sf));
        resetpeak();
        const size_t before = residentkb("VmRSS");
        EXPECT_EQ(state_load(path), STATFLAG_FAILURE);
        EXPECT_LT(residentkb("VmHWM") - before, 16u * 1024);
    }
    // what the machine saved loads, with and without extended memory
    EXPECT_EQ(state_load(good), STATFLAG_SUCCESS);
    vq7cfg.EXTMEM = 0;
    pccore_reset();
    const std::string none = dir + "/none.sav";
    ASSERT_EQ(state_save(none), 0);
    ASSERT_FALSE(split(readbytes(none)).has("EXTMEM"));
    EXPECT_EQ(state_load(none), STATFLAG_SUCCESS);
    EXPECT_EQ(state_load(good), STATFLAG_SUCCESS);
    EXPECT_EQ(CPU_EXTMEMSIZE, extsize);
}

TEST_F(StateMemory, SaveOfA256MBMachineNeedsLittleMoreThanTheMachine)
{
    startmachine(256);
    const std::string path = testdir() + "/big.sav";
    resetpeak();
    ASSERT_EQ(state_save(path), 0);
    const size_t peak = residentkb("VmHWM");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const size_t filekb = (size_t)st.st_size / 1024;
    ASSERT_GT(filekb, 256u * 1024);
    RecordProperty("peak_kb", std::to_string(peak));
    RecordProperty("file_kb", std::to_string(filekb));
    // the process holds the machine itself, about the file's size
    EXPECT_LT(peak, filekb * 3 / 2) << "peak " << peak << " KB for a file of " << filekb << " KB";
}

// Fills the extended memory with a pattern of its own per seed.
void fillext(UINT8 seed)
{
    for (UINT32 i = 0; i < CPU_EXTMEMSIZE; i += 4096) {
        std::memset(CPU_EXTMEM + i, (int)(seed ^ (i >> 12)), 4096);
    }
}

// Whether the extended memory holds that pattern, looked at page by page.
bool hasext(UINT8 seed)
{
    for (UINT32 i = 0; i < CPU_EXTMEMSIZE; i += 4096) {
        const UINT8 want = (UINT8)(seed ^ (i >> 12));
        if (CPU_EXTMEM[i] != want || CPU_EXTMEM[i + 4095] != want) {
            return false;
        }
    }
    return true;
}

TEST_F(StateMemory, LoadOfA256MBMachineNeedsLittleMoreThanTwiceTheFile)
{
    // what the test process holds of its own (the sanitizers' runtime among
    // it) is no part of the machine or the load
    const size_t own = residentkb("VmRSS");
    startmachine(256);
    fillext(0x21);
    const std::string path = testdir() + "/big.sav";
    ASSERT_EQ(state_save(path), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const size_t filekb = (size_t)st.st_size / 1024;
    ASSERT_GT(filekb, 256u * 1024);
    // the running machine differs from the file, which must come back whole
    fillext(0x96);
    // the checker reads no block of memory at all
    resetpeak();
    const size_t running = residentkb("VmRSS");
    char buf[256];
    EXPECT_EQ(statsave_check(path.c_str(), buf, sizeof(buf)), STATFLAG_SUCCESS) << buf;
    EXPECT_LT(residentkb("VmHWM") - running, 32u * 1024);
    resetpeak();
    ASSERT_EQ(state_load(path), STATFLAG_SUCCESS);
    const size_t peak = residentkb("VmHWM") - own;
    RecordProperty("peak_kb", std::to_string(peak));
    RecordProperty("file_kb", std::to_string(filekb));
    EXPECT_EQ(CPU_EXTMEMSIZE, 256u << 20);
    EXPECT_TRUE(hasext(0x21));
    // the machine, and the file's block beside it until the load is done
    EXPECT_LT(peak, filekb * 22 / 10) << "peak " << peak << " KB for a file of " << filekb << " KB";
}

// A load that fails after the machine changed puts back the machine's own
// extended memory, its size and its bytes, whatever size the file has.
TEST_F(StateMemory, AFailedLoadPutsBackTheMachinesExtendedMemory)
{
    const std::string dir = testdir();
    const UINT16 sizes[] = {0, 2, 4};
    for (const UINT16 mb : sizes) {
        configure(mb);
        pccore_init();
        pccore_reset();
        fillext(0x33);
        const std::string good = dir + "/" + std::to_string(mb) + ".sav";
        ASSERT_EQ(state_save(good), 0);
        pccore_term();
    }
    startmachine(2);
    for (const UINT16 mb : sizes) {
        // an 86-PCM record longer than it is: the sound boards fail to load,
        // after every section before them went in
        STATEFILE sf = split(readbytes(dir + "/" + std::to_string(mb) + ".sav"));
        Bytes &d = sf["FMBOARD"].data;
        const size_t at = d.size() - 65648 - 4;
        ASSERT_EQ(rd32(d, at), 65648u);
        wr32(d, at, 65649);
        const std::string bad = dir + "/bad.sav";
        writebytes(bad, join(sf));

        fillext(0x5a);
        EXPECT_EQ(state_load(bad), STATFLAG_FAILURE) << mb << " MB";
        EXPECT_EQ(CPU_EXTMEMSIZE, 2u << 20) << mb << " MB";
        EXPECT_TRUE(hasext(0x5a)) << mb << " MB";

        // and the file as it was saved loads with its own
        EXPECT_EQ(state_load(dir + "/" + std::to_string(mb) + ".sav"), STATFLAG_SUCCESS) << mb << " MB";
        EXPECT_EQ(CPU_EXTMEMSIZE, (UINT32)mb << 20) << mb << " MB";
        EXPECT_TRUE(hasext(0x33)) << mb << " MB";
        vq7cfg.EXTMEM = 2;
        pccore_reset();
    }
}

}  // namespace
