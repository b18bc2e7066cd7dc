// The bank-memory section kind: the block written raw, checked against the
// block the running configuration has, and moved back into it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "headless.h"
#include "pccore.h"
#include "statsave_stage.h"
#include "io/bmsio.h"

namespace {

class BankMemorySection : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        saved = bmsiocfg;
        vq7cfg = vq7cfg_default;
        bmsiocfg.enabled = TRUE;
        bmsiocfg.numbanks = 2;
        pccore_init();
        pccore_reset();
        ASSERT_EQ(bmsiowork.bmsmemsize, 2u * 0x20000);
        ASSERT_NE(bmsiowork.bmsmem, nullptr);
    }
    void TearDown() override
    {
        pccore_term();
        bmsiocfg = saved;
    }

    static void fill(UINT seed)
    {
        for (UINT32 i = 0; i < bmsiowork.bmsmemsize; i++) {
            bmsiowork.bmsmem[i] = (UINT8)((i * 7 + (i >> 9) + seed) & 0xFF);
        }
    }

    // The kind's section as the container writes it: header, data, padding.
    static std::vector<UINT8> save(void)
    {
        std::vector<UINT8> out;
        SFFILEH sf;
        std::memset(&sf, 0, sizeof(sf));
        sf.stat = SFFILEH_WRITE;
        sf.out = &out;
        std::memcpy(sf.sfh.hdr.index, "BANKMEM", 7);
        EXPECT_EQ(statsave_kinds[STATFLAG_BMS].save(&sf, nullptr), 0);
        EXPECT_EQ(statflag_closesection(&sf), 0);
        return out;
    }

    static STATSECTION section(const std::vector<UINT8> &bytes)
    {
        STATSECTION sec;
        sec.row = nullptr;
        std::memcpy(&sec.hdr, bytes.data(), sizeof(sec.hdr));
        sec.data = bytes.data() + sizeof(VQ7FENT);
        return sec;
    }

    BMSIOCFG saved;
};

}  // namespace

TEST_F(BankMemorySection, RoundTrip)
{
    fill(0);
    const std::vector<UINT8> want(bmsiowork.bmsmem, bmsiowork.bmsmem + bmsiowork.bmsmemsize);
    const std::vector<UINT8> file = save();
    // 0x40000 bytes need no padding: header and block only
    ASSERT_EQ(file.size(), sizeof(VQ7FENT) + want.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "BANKMEM\0\0\0", 10));
    const STATSECTION sec = section(file);
    EXPECT_EQ(sec.hdr.size, want.size());
    EXPECT_EQ(0, std::memcmp(sec.data, want.data(), want.size()));

    fill(0x55);
    STATSTAGE st{};
    EXPECT_EQ(statsave_kinds[STATFLAG_BMS].check(st, sec), 0);
    EXPECT_EQ(statsave_kinds[STATFLAG_BMS].load(st, sec, nullptr), 0);
    EXPECT_EQ(0, std::memcmp(bmsiowork.bmsmem, want.data(), want.size()));
}

// A block of another size is refused, and the running block stays.
TEST_F(BankMemorySection, OtherSizeIsRefused)
{
    fill(0);
    std::vector<UINT8> file = save();
    bmsio_setnumbanks(3);
    ASSERT_EQ(bmsiowork.bmsmemsize, 3u * 0x20000);
    fill(0x33);
    const std::vector<UINT8> before(bmsiowork.bmsmem, bmsiowork.bmsmem + bmsiowork.bmsmemsize);
    char msg[256] = "";
    STATSTAGE st{};
    st.msg = msg;
    st.msgsize = sizeof(msg);
    const STATSECTION sec = section(file);
    EXPECT_EQ(statsave_kinds[STATFLAG_BMS].check(st, sec), STATFLAG_FAILURE);
    EXPECT_STREQ(msg, "BANKMEM: size does not fit\n");
    EXPECT_EQ(statsave_kinds[STATFLAG_BMS].load(st, sec, nullptr), STATFLAG_FAILURE);
    EXPECT_EQ(0, std::memcmp(bmsiowork.bmsmem, before.data(), before.size()));
}

// Without a block nothing is written, and an empty section fits that machine.
TEST_F(BankMemorySection, NoBlockNoSection)
{
    bmsio_setnumbanks(0);
    ASSERT_EQ(bmsiowork.bmsmem, nullptr);
    EXPECT_TRUE(save().empty());
    std::vector<UINT8> empty(sizeof(VQ7FENT), 0);
    const STATSECTION sec = section(empty);
    STATSTAGE st{};
    EXPECT_EQ(statsave_kinds[STATFLAG_BMS].check(st, sec), 0);
    EXPECT_EQ(statsave_kinds[STATFLAG_BMS].load(st, sec, nullptr), 0);
}
