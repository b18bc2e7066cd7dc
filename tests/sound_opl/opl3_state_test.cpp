// The OPL3 component of the sound-board state section: records and cores
// come back, a core missing at load is created, wrong image sizes fail.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "opl_testutil.h"
#include "sound/fmboard.h"
#include "statsave_file.h"
#include "x/ext/opl3_state.h"

namespace {

// Saves the eight OPL3 records and the optional synthesis cores into a memory buffer and loads
// them back through the same state-file calls. Section owns that buffer and holds a write handle
// and a read handle on it, so saving has to be finished before reader() is called. The fixture
// releases the global cores after each test, because a load may have created some.
struct Section {
    std::vector<UINT8> bytes;
    SFFILEH w{};
    SFFILEH r{};
    Section() {
        w.stat = SFFILEH_WRITE;
        w.out = &bytes;
    }
    STFLAGH reader() {
        const UINT hdr = sizeof(w.sfh.hdr);
        // The handle points into the vector behind the header, so growing the vector afterwards
        // would leave it dangling. Each call starts again at the first byte.
        r = SFFILEH{};
        r.in = bytes.data() + hdr;
        r.sfh.hdr.size = (UINT32)(bytes.size() - hdr);
        return &r.sfh;
    }
};

class Opl3State : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto*& core : g_ymf_opl3) {
            if (core) {
                YMF262Shutdown(core);
                core = nullptr;
            }
        }
    }
};

TEST_F(Opl3State, RecordsAndCoresComeBack) {
    for (UINT i = 0; i < 8; i++) {
        opl3_construct(&g_opl3[i]);
        opl3_reset(&g_opl3[i], OPL3_MODE_262);
        g_opl3[i].s.reg[0xa0] = (UINT8)(0x10 + i);
    }
    g_ymf_opl3[1] = YMF262Init(14400000, 44100);
    auto w = [](UINT r, UINT8 v) {
        YMF262Write(g_ymf_opl3[1], 0, (int)r);
        YMF262Write(g_ymf_opl3[1], 1, v);
    };
    w(0x23, 0x21);
    w(0x63, 0xf0);
    w(0xa0, 0x44);
    w(0xb0, 0x32);
    SINT16 a[500], b[500], c[500], d[500];
    SINT16* p[4] = {a, b, c, d};
    // Moves the core into the middle of a note, so that the image holds running phases and
    // envelopes and not just register values.
    YMF262UpdateOne(g_ymf_opl3[1], p, 500);

    Section sec;
    ASSERT_EQ(opl3_sfsave_chips(&sec.w.sfh), 0);
    // Eight records of 516 bytes, eight 4-byte core sizes and the image of the single existing
    // core, after the header.
    EXPECT_EQ(sec.bytes.size(), sizeof(sec.w.sfh.hdr) + 8 * 516 + 8 * 4 + 14032);
    std::vector<SINT16> ref(500);
    SINT16* q[4] = {ref.data(), b, c, d};
    YMF262UpdateOne(g_ymf_opl3[1], q, 500);

    YMF262Shutdown(g_ymf_opl3[1]);
    // With the core gone and the records reset, a match can come only from the loaded data, and
    // the load has to create core 1 itself.
    g_ymf_opl3[1] = nullptr;
    for (auto& o : g_opl3) {
        opl3_reset(&o, 0);
    }
    ASSERT_EQ(opl3_sfload_chips(sec.reader()), 0);
    for (UINT i = 0; i < 8; i++) {
        EXPECT_EQ(g_opl3[i].s.cCaps, OPL3_MODE_262);
        EXPECT_EQ(g_opl3[i].s.reg[0xa0], 0x10 + i);
    }
    EXPECT_EQ(g_ymf_opl3[0], nullptr);
    ASSERT_NE(g_ymf_opl3[1], nullptr);
    std::vector<SINT16> got(500);
    SINT16* g[4] = {got.data(), b, c, d};
    YMF262UpdateOne(g_ymf_opl3[1], g, 500);
    EXPECT_EQ(got, ref);
}

TEST_F(Opl3State, WrongCoreImageSizeFails) {
    Section sec;
    sec.w.stat = SFFILEH_WRITE;
    for (auto& o : g_opl3) {
        ASSERT_EQ(opl3_sfsave(&o, &sec.w.sfh, nullptr), 0);
    }
    // One byte less than the 14032 of a real image. The load must fail and leave no core behind.
    const UINT32 sizes[8] = {0, 14031, 0, 0, 0, 0, 0, 0};
    for (UINT32 s : sizes) {
        ASSERT_EQ(statflag_write(&sec.w.sfh, &s, 4), 0);
    }
    std::vector<UINT8> junk(14031, 0x55);
    ASSERT_EQ(statflag_write(&sec.w.sfh, junk.data(), (UINT)junk.size()), 0);
    EXPECT_NE(opl3_sfload_chips(sec.reader()), 0);
    EXPECT_EQ(g_ymf_opl3[1], nullptr);
}

} // namespace
