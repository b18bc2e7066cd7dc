// S98 log: header per board, the register dump and the tick bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../sound/machine_fixture.h"
#include "sound/fmboard.h"
#include "sound/s98.h"

namespace {

// Opens a log in a temporary file, feeds it register writes and timer ticks, closes it and checks
// the bytes read back. The file holds a header, a dump of the registers as they stood at opening,
// and then the timed writes up to the end mark 0xfd. SetUp fills the first chip's registers with a
// known pattern before any open, because the dump is compared with it. A test has to close the log
// before it reads the file, and TearDown puts back the global board id that the header test
// changes.
class S98Test : public SoundMachine {
protected:
    std::filesystem::path path;
    void SetUp() override {
        SoundMachine::SetUp();
        // The process id keeps test processes running side by side off each other's file.
        path = std::filesystem::temp_directory_path() /
               ("vq7_s98_" + std::to_string(::getpid()) + ".s98");
        S98_init();
        for (UINT i = 0; i < 0x200; i++) {
            g_opna[0].s.reg[i] = (UINT8)(i ^ 0x5a);
        }
    }
    void TearDown() override {
        // Logging is shut down before the file is removed, and both happen before the base fixture
        // is torn down.
        S98_trash();
        std::filesystem::remove(path);
        g_nSoundID = SOUNDID_NONE;
        SoundMachine::TearDown();
    }
    std::vector<UINT8> bytes() const {
        std::ifstream f(path, std::ios::binary);
        return std::vector<UINT8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static UINT32 le32(const std::vector<UINT8>& b, size_t o) {
        // The top byte is widened first, since a value of 0x80 or more shifted by 24 does not fit
        // a signed int. There is no bounds check, so callers make sure that o + 3 lies inside the
        // vector.
        return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | ((UINT32)b[o + 3] << 24);
    }
    void ticks(int n) {
        NEVENTITEM item = &g_nevent.item[NEVENT_S98TIMER];
        for (int i = 0; i < n; i++) {
            item->flag = NEVENT_SETEVENT;
            item->proc(item);
        }
    }
    // Offset of the first timed byte: 0x30 to 0xb7 without every fourth register is 136 - 34 =
    // 102, written for two banks, plus 14 registers from 0x00. At three bytes each, 180 + 218 x 3
    // = 834.
    static constexpr size_t DUMP = 180 + (102 * 2 + 14) * 3;
};

TEST_F(S98Test, HeaderByBoard) {
    struct Dev { UINT32 type, clock, pan; };
    const struct { SOUNDID id; char ver; std::vector<Dev> dev; } cases[] = {
        {SOUNDID_PC_9801_86, '1', {}},
        {SOUNDID_PC_9801_26K, '3', {{2, 3993600, 0}}},
        {SOUNDID_PC_9801_86_26K, '3', {{4, 7987200, 0}, {2, 3993600, 0}}},
        {SOUNDID_SOUNDORCHESTRA, '3', {{2, 3993600, 0x40}, {8, 3993600, 2}}},
        {SOUNDID_AMD98, '3', {{15, 2000000, 0x21}, {15, 2000000, 0x21}, {15, 2000000, 0x21}}},
    };
    for (const auto& c : cases) {
        g_nSoundID = c.id;
        ASSERT_EQ(S98_open(path.c_str()), (UINT)SUCCESS);
        EXPECT_TRUE(S98_isopened());
        S98_close();
        EXPECT_FALSE(S98_isopened());
        const auto b = bytes();
        // Stops the test on a short file before the fixed offsets below are indexed.
        ASSERT_GE(b.size(), DUMP + 1);
        SCOPED_TRACE(testing::Message() << "board " << std::hex << (int)c.id);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "S98");
        EXPECT_EQ(b[3], c.ver);
        EXPECT_EQ(le32(b, 4), 1u);
        EXPECT_EQ(le32(b, 8), 0u);
        EXPECT_EQ(le32(b, 16), 116u);
        EXPECT_EQ(le32(b, 20), 180u);
        EXPECT_EQ(le32(b, 24), 0u);
        EXPECT_EQ(le32(b, 64), c.dev.size());
        for (size_t i = 0; i < 3; i++) {
            // All three 16-byte device slots are compared; those beyond the board's list have to
            // be zero.
            const Dev d = (i < c.dev.size()) ? c.dev[i] : Dev{0, 0, 0};
            EXPECT_EQ(le32(b, 68 + i * 16), d.type);
            EXPECT_EQ(le32(b, 72 + i * 16), d.clock);
            EXPECT_EQ(le32(b, 76 + i * 16), d.pan);
            EXPECT_EQ(le32(b, 80 + i * 16), 0u);
        }
        for (size_t i = 116; i < 180; i++) {
            EXPECT_EQ(b[i], 0);
        }
        // closed at once: the pending ticks of the start, then the end mark
        EXPECT_EQ(std::vector<UINT8>(b.begin() + DUMP, b.end()), (std::vector<UINT8>{0xfe, 9, 0xfd}));
    }
}

TEST_F(S98Test, RegisterDumpOfFirstOpna) {
    ASSERT_EQ(S98_open(path.c_str()), (UINT)SUCCESS);
    S98_close();
    const auto b = bytes();
    size_t o = 180;
    for (UINT r = 0x30; r < 0xb8; r++) {
        // Registers whose low two bits are 3 are left out of the dump, so 0x33 is followed
        // directly by nothing and 0x34 comes after 0x32.
        if ((r & 3) == 3) {
            continue;
        }
        ASSERT_EQ(b[o], 0);
        ASSERT_EQ(b[o + 1], r);
        ASSERT_EQ(b[o + 2], (UINT8)(r ^ 0x5a));
        ASSERT_EQ(b[o + 3], 1);
        ASSERT_EQ(b[o + 4], r);
        ASSERT_EQ(b[o + 5], (UINT8)((0x100 + r) ^ 0x5a));
        o += 6;
    }
    for (UINT r = 0; r < 0x0e; r++) {
        ASSERT_EQ(b[o], 0);
        ASSERT_EQ(b[o + 1], r);
        ASSERT_EQ(b[o + 2], (UINT8)(r ^ 0x5a));
        o += 3;
    }
    EXPECT_EQ(o, DUMP);
}

TEST_F(S98Test, TickBytes) {
    ASSERT_EQ(S98_open(path.c_str()), (UINT)SUCCESS);
    S98_put(0, 0x28, 0xf0);
    ticks(200);
    S98_put(2, 0x10, 0x55);
    S98_put(1, 0xa0, 0x01);
    S98_put(4, 0x07, 0x38);
    ticks(1);
    S98_put(0, 0x01, 0x02);
    ticks(2);
    S98_put(0, 0x03, 0x04);
    ticks(3);
    S98_put(0, 0x05, 0x06);
    ticks(130);
    S98_close();
    S98_put(0, 0x09, 0x09);   // closed: dropped
    const auto b = bytes();
    // A wait of one tick is 0xff and of two ticks 0xff 0xff. From three on it is 0xfe and the
    // count less 2, low seven bits first with bit 7 meaning that more follows: 200 gives 198 =
    // 0x46 + 128, stored as 0xc6 0x01, and 3 gives 0x01. Writes on one tick follow each other
    // directly.
    const std::vector<UINT8> want = {
        0xfe, 9, 0, 0x28, 0xf0,                  // 11 ticks after opening
        0xfe, 0xc6, 0x01, 2, 0x10, 0x55,         // 200 ticks: 198 in 7-bit groups
        1, 0xa0, 0x01, 4, 0x07, 0x38,            // same tick: no time bytes
        0xff, 0, 0x01, 0x02,
        0xff, 0xff, 0, 0x03, 0x04,
        0xfe, 0x01, 0, 0x05, 0x06,
        0xfe, 0x80, 0x01, 0xfd,                  // 130 pending ticks, then the end
    };
    ASSERT_EQ(b.size(), DUMP + want.size());
    EXPECT_EQ(std::vector<UINT8>(b.begin() + DUMP, b.end()), want);
}

TEST_F(S98Test, OpenFailsOnUncreatableFile) {
    EXPECT_EQ(S98_open("/nonexistent-folder/x.s98"), (UINT)FAILURE);
    EXPECT_FALSE(S98_isopened());
    // There is no log to write to after the failed open; the call only has to return.
    S98_put(0, 0x28, 0);
}

} // namespace
