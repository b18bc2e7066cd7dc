// C-bus core: the sound boards' four-port groups on all their aliases.
#include <gtest/gtest.h>

#include "cbus/cbuscore.h"
#include "headless.h"
#include "io/iocore.h"
#include "pccore.h"

namespace {

// Each handler has its own slot or return value, so a test can tell which entry of the group a
// port reached.
UINT8 lastout[4];
void o0(UINT, UINT8 v) { lastout[0] = v; }
void o1(UINT, UINT8 v) { lastout[1] = v; }
void o3(UINT, UINT8 v) { lastout[3] = v; }
UINT8 i0(UINT) { return 0x10; }
UINT8 i1(UINT) { return 0x11; }
UINT8 i2(UINT) { return 0x12; }
UINT8 other(UINT) { return 0x77; }

// Starts each test with a fresh port table and default settings, and no board bound, so a port
// that nothing has claimed reads FFh.
class CbusCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        vq7cfg = vq7cfg_default;
        iocore_create();
        iocore_build();
    }
    void TearDown() override { iocore_destroy(); }
};

TEST_F(CbusCoreTest, GroupAnswersOnEveryAlias) {
    // Entry n serves base + 2n. The null entries, write 2 and read 3, show that a group may leave
    // a direction unclaimed.
    const IOOUT out[4] = {o0, o1, nullptr, o3};
    const IOINP inp[4] = {i0, i1, i2, nullptr};
    // Attached before the group, so that the null read entry has an earlier handler to preserve.
    iocore_attachinp(0x18e, other);
    cbuscore_attachsndex(0x188, out, inp);
    for (UINT page = 0; page < 16; page++) {
        const UINT base = 0x188 + page * 0x1000;
        iocore_out8(base, (UINT8)page);
        EXPECT_EQ(lastout[0], page);
        // Writing page + 1 here keeps the value different from the one sent to entry 0.
        iocore_out8(base + 6, (UINT8)(page + 1));
        EXPECT_EQ(lastout[3], page + 1);
        EXPECT_EQ(iocore_inp8(base + 2), 0x11);
        EXPECT_EQ(iocore_inp8(base + 4), 0x12);
    }
    // a null read entry keeps the port's handler
    EXPECT_EQ(iocore_inp8(0x18e), 0x77);
    EXPECT_EQ(iocore_inp8(0x288), 0xff);
}

TEST_F(CbusCoreTest, DetachRestoresEveryAliasInBothDirections) {
    const IOOUT out[4] = {o0, o1, nullptr, o3};
    const IOINP inp[4] = {i0, i1, i2, nullptr};
    cbuscore_attachsndex(0x188, out, inp);
    cbuscore_detachsndex(0x188);
    // Cleared so that a handler still attached on one of the aliases would leave 5Ah behind.
    lastout[0] = 0;
    for (UINT page = 0; page < 16; page++) {
        for (UINT p = 0; p < 8; p += 2) {
            const UINT port = 0x188 + page * 0x1000 + p;
            EXPECT_EQ(iocore_inp8(port), 0xff) << std::hex << port;
            iocore_out8(port, 0x5a);
        }
    }
    EXPECT_EQ(lastout[0], 0);
}

// Passes if reset followed by bind returns normally; no port is checked.
TEST_F(CbusCoreTest, TablesRunWithoutBoards) {
    cbuscore_reset(&vq7cfg);
    cbuscore_bind();
    SUCCEED();
}

} // namespace
