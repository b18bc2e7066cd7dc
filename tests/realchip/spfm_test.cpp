// SERCHIP settings and the SPFM Light protocol over pseudo-terminals, with a
// box thread on the master side answering probe and reset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "x/ext/serchip/soundinterfacemanager.h"
#include "x/ext/serchip/spfmlight.h"

using namespace serchip;
using Clock = std::chrono::steady_clock;

namespace {

// The box: FFh answered with its identity, FEh with "OK", anything else the
// start of a 4-byte register record.
class FakeSpfm {
public:
    // Opens a pseudo-terminal pair and keeps only the master side; the slave is closed at once
    // because the code under test opens it by path. The thread starts only if openpty() worked,
    // otherwise the path stays empty, which a test can check. `identity` needs at least two
    // characters, since run() sends exactly two.
    explicit FakeSpfm(const char *identity = "LT") : m_identity(identity)
    {
        int slave;
        char name[256];
        if (openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_path = name;
            close(slave);
            m_thread = std::thread([this] { run(); });
        }
    }
    // Also works after unplug(): the thread is then no longer joinable and m_master is -1, so
    // nothing is joined or closed twice.
    ~FakeSpfm()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        unplug();
    }
    const std::string &path() const { return m_path; }
    // The device vanishes (its path goes with the master side).
    void unplug()
    {
        // The thread has to end before the close, or run() could poll and read a descriptor number
        // that is closed or already belongs to another file.
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_master >= 0) {
            close(m_master);
            m_master = -1;
        }
    }

    struct RECORD {
        std::vector<uint8_t> bytes;
        // Taken when the box has read the fourth byte, so it includes the trip through the
        // terminal.
        Clock::time_point when;
    };
    // Returns a copy, because the box thread may append again as soon as the lock is released.
    std::vector<uint8_t> commands()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_commands;
    }
    std::vector<RECORD> records()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return m_records;
    }
    // Looks every 2 ms for up to two seconds, then returns whatever has come. That may be fewer or
    // more than `n` records, so callers check the size themselves.
    std::vector<RECORD> waitrecords(size_t n)
    {
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < end) {
            if (records().size() >= n) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return records();
    }

private:
    // Runs on the box thread. `rec` outlives a single read, so a record that arrives in two pieces
    // is still put together. The 10 ms poll timeout bounds how long a join waits after m_stop is
    // set.
    void run()
    {
        std::vector<uint8_t> rec;
        while (!m_stop) {
            pollfd p = {m_master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) {
                // no terminal side open yet
                if (p.revents & POLLHUP) {
                    // A hang-up makes poll() return at once instead of after its 10 ms, so without
                    // this sleep the loop would spin until the slave is opened.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                continue;
            }
            uint8_t buf[256];
            const ssize_t n = read(m_master, buf, sizeof(buf));
            // A failed read gives -1, and the loop body is then skipped.
            for (ssize_t i = 0; i < n; i++) {
                const uint8_t b = buf[i];
                // FFh and FEh are commands only between records. Inside one they are data, as in
                // 00 02 00 FE, whose last byte must not be answered.
                if (rec.empty() && (b == 0xff || b == 0xfe)) {
                    {
                        std::lock_guard<std::mutex> l(m_lock);
                        m_commands.push_back(b);
                    }
                    const char *answer = (b == 0xff) ? m_identity : "OK";
                    (void)!write(m_master, answer, 2);
                    continue;
                }
                rec.push_back(b);
                if (rec.size() == 4) {
                    std::lock_guard<std::mutex> l(m_lock);
                    m_records.push_back(RECORD{rec, Clock::now()});
                    rec.clear();
                }
            }
        }
    }

    // Only the pointer is kept, so the string has to outlive the box; the tests pass literals.
    const char *m_identity;
    int m_master = -1;
    std::string m_path;
    std::thread m_thread;
    // Set on the test's thread and read on the box thread without m_lock, hence atomic.
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<uint8_t> m_commands;
    std::vector<RECORD> m_records;
};

// Names the file after the running test, so that tests do not overwrite each other's settings; it
// therefore has to be called from inside a test. mkdir() fails when the directory is already
// there, so its result is not looked at.
std::string writeini(const std::string &text)
{
    const std::string dir = std::string(VQ7_BINARY_DIR) + "/realchip_test";
    mkdir(dir.c_str(), 0755);
    const std::string path =
        dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_SERCHIP.ini";
    FILE *fp = std::fopen(path.c_str(), "w");
    EXPECT_NE(fp, nullptr);
    std::fputs(text.c_str(), fp);
    std::fclose(fp);
    return path;
}

TEST(Spfm, SettingsProbeAndRecords)
{
    // Declared before the manager, so the boxes outlive it. Only `box` gets a complete section:
    // `blank` has a space for the opening parenthesis, `open` lacks the closing one, and
    // `inactive` has no ACTIVE line.
    FakeSpfm box, blank, open, inactive;
    ASSERT_FALSE(box.path().empty());
    // The first section name is in lower case and must be accepted all the same.
    const std::string ini = writeini(
        "[serchip]\nDelayTime=100\n"
        "[spfm light(" + box.path() + ")]\nACTIVE=1\n"
        "SLOT_00_CHIP_NAME=OPNA\nSLOT_00_CHIP_ID=1\nSLOT_00_CHIP_CLOCK=7987200\n"
        "SLOT_00_CHIP_ID_CMP1=12\nSLOT_00_CHIP_CLOCK_CMP1=7987200\n"
        "SLOT_02_CHIP_ID=4\nSLOT_02_CHIP_CLOCK=3993600\n"
        "SLOT_03_CHIP_CLOCK=3993600\n"
        "[SPFM Light " + blank.path() + ")]\nACTIVE=1\nSLOT_00_CHIP_ID=1\nSLOT_00_CHIP_CLOCK=7987200\n"
        "[SPFM Light(" + open.path() + "]\nACTIVE=1\nSLOT_00_CHIP_ID=1\nSLOT_00_CHIP_CLOCK=7987200\n"
        "[SPFM Light(" + inactive.path() + ")]\nSLOT_00_CHIP_ID=1\nSLOT_00_CHIP_CLOCK=7987200\n");
    CSoundInterfaceManager::SetSettingsPath(ini);
    CSoundInterfaceManager m;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.initializeInstance());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(m.getInterfaceCount(), 1u);
    EXPECT_EQ(std::string(m.getInterfaceInfo(0)->cInterfaceName), box.path());
    // Slots 0 and 2 count; slot 3 has a clock but no chip ID.
    EXPECT_EQ(m.getInterfaceInfo(0)->iSoundChipCount, 2u);
    EXPECT_EQ(m.getInterfaceInfo(1), nullptr);
    EXPECT_EQ(m.getDelay(), 100u);
    // probe, then reset; the other sections were never opened
    EXPECT_EQ(box.commands(), (std::vector<uint8_t>{0xff, 0xfe}));
    EXPECT_TRUE(blank.commands().empty());
    EXPECT_TRUE(open.commands().empty());
    EXPECT_TRUE(inactive.commands().empty());

    // kinds and clocks to the hertz; a compatible kind of a chip in use
    EXPECT_EQ(m.getSoundChip(SC_TYPE_YM2608, 7987201), nullptr);
    EXPECT_EQ(m.getSoundChip(SC_TYPE_NONE, 0), nullptr);
    testing::internal::CaptureStdout();
    SoundChip *opna = m.getSoundChip(SC_TYPE_YM2608, 7987200);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(opna, nullptr);
    EXPECT_EQ(opna->getSoundChipInfo()->dBusID, 0u);
    EXPECT_STREQ(opna->getSoundChipInfo()->cSoundChipName, "OPNA");
    // Slot 0 lists a second ID at the same clock, which makes it the match for a YMF288, but
    // `opna` still holds it.
    EXPECT_EQ(m.getSoundChip(SC_TYPE_YMF288, 7987200), nullptr);
    SoundChip *opn = m.getSoundChip(SC_TYPE_YM2203, 3993600);
    ASSERT_NE(opn, nullptr);

    // records, stamped when issued, sent no earlier than the delay, in order
    const auto t0 = Clock::now();
    // A record is slot, twice the address bits above the low byte, low address byte, data.
    // Register 1A2h on slot 2 gives 02 02 A2 34, and 028h on slot 0 gives 00 00 28 34.
    opn->setRegister(0x1a2, 0x34);
    opna->setRegister(0x028, 0x34);
    opna->setRegister(0x100, 0xfe);
    auto got = box.waitrecords(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{0x02, 0x02, 0xa2, 0x34}));
    EXPECT_EQ(got[1].bytes, (std::vector<uint8_t>{0x00, 0x00, 0x28, 0x34}));
    EXPECT_EQ(got[2].bytes, (std::vector<uint8_t>{0x00, 0x02, 0x00, 0xfe}));
    // t0 was taken before the first write, so the full 100 ms of DelayTime lies inside this span,
    // with 1 ms to spare.
    EXPECT_GE(got[0].when - t0, std::chrono::milliseconds(99));
    EXPECT_LE(got[0].when, got[1].when);
    EXPECT_LE(got[1].when, got[2].when);
    // no identify or reset at the first reference
    EXPECT_EQ(box.commands().size(), 2u);

    // a released chip can be had again, under its compatible kind too
    ASSERT_TRUE(m.releaseSoundChip(opna));
    SoundChip *opn3l = m.getSoundChip(SC_TYPE_YMF288, 7987200);
    ASSERT_NE(opn3l, nullptr);
    EXPECT_EQ(opn3l->getSoundChipInfo()->dBusID, 0u);

    // 10000 is the largest delay accepted. A refused value leaves the old one in place, here 100.
    EXPECT_FALSE(m.setDelay(10001));
    EXPECT_EQ(m.getDelay(), 100u);
    EXPECT_TRUE(m.setDelay(10000));
    EXPECT_EQ(m.getDelay(), 10000u);
    EXPECT_TRUE(m.setDelay(0));
    m.releaseSoundChip(opn3l);
    m.releaseSoundChip(opn);
    m.releaseInstance();
    EXPECT_EQ(m.getInterfaceCount(), 0u);
}

TEST(Spfm, WhatIsRefused)
{
    FakeSpfm stranger("XY");
    const std::string ini = writeini("[serchip]\nDelayTime=20000\n[SPFM Light(" + stranger.path() +
                                     ")]\nACTIVE=1\nSLOT_00_CHIP_ID=1\nSLOT_00_CHIP_CLOCK=7987200\n"
                                     "[SPFM Light(/dev/null)]\nACTIVE=1\nSLOT_00_CHIP_ID=1\n"
                                     "[SPFM Light(/nonexistent/tty)]\nACTIVE=1\nSLOT_00_CHIP_ID=1\n");
    CSoundInterfaceManager::SetSettingsPath(ini);
    CSoundInterfaceManager m;
    testing::internal::CaptureStdout();
    // Finding no usable interface is not an error: the call still succeeds and the count stays 0.
    ASSERT_TRUE(m.initializeInstance());
    const std::string said = testing::internal::GetCapturedStdout();
    // another answer, a device that is no terminal, and no device at all
    EXPECT_EQ(m.getInterfaceCount(), 0u);
    // Only the probe arrived. The reset is held back until the answer has identified the box, so
    // an unknown device never sees FEh.
    EXPECT_EQ(stranger.commands(), (std::vector<uint8_t>{0xff}));
    EXPECT_NE(said.find("not TTY device /dev/null"), std::string::npos);
    // the delay is held to ten seconds
    EXPECT_EQ(m.getDelay(), 10000u);
}

TEST(Spfm, NoSenderDropsWrites)
{
    FakeSpfm box;
    const std::string ini = writeini("[SPFM Light(" + box.path() +
                                     ")]\nACTIVE=1\nSLOT_01_CHIP_ID=1\nSLOT_01_CHIP_CLOCK=7987200\n");
    CSoundInterfaceManager::SetSettingsPath(ini);
    CSoundInterfaceManager m;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.initializeInstance());
    ASSERT_EQ(m.getInterfaceCount(), 1u);
    // the device is gone before the chip is taken: no sender can run
    box.unplug();
    // Taking the chip still succeeds with the device gone, because the interface was registered
    // while the box answered.
    SoundChip *chip = m.getSoundChip(SC_TYPE_YM2608, 7987200);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(chip, nullptr);
    const auto t0 = Clock::now();
    // Nothing drains these writes, so a setRegister() that waited for room or for a sender would
    // show up in the time limit below.
    for (int i = 0; i < 3000; i++) {
        chip->setRegister((UINT)(i & 0xff), (UINT)i);
    }
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
    m.releaseSoundChip(chip);
}

}  // namespace
