/*
 * Writes small definition files and checks what mimpidef_load makes of them: channel lines
 * starting with @, and program lines that remap a program and may set a bank. Channel, program and
 * bank numbers count from 1 in the text and from 0 in the table, while the first field of a
 * program line is used as it stands. Lines that are malformed or out of range change nothing, and
 * the load still returns 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/mimpidef.h"
#include "tests/common/testtmp.h"

namespace {

class MimpiDef : public ::testing::Test {
protected:
    UINT load(const std::string &text) {
        // The 0xaa fill marks bytes the loader leaves alone, which tells an untouched bank from
        // one set to 0.
        memset(&def, 0xaa, sizeof(def));
        return mimpidef_load(&def, tmp.write("map.def", text).c_str());
    }
    // By default a program maps to itself; m and p name one cell to skip, and -1, -1 skips none.
    bool defaults_except(int m, int p) const {
        for (int mm = 0; mm < 3; mm++) {
            for (int pp = 0; pp < 128; pp++) {
                if ((mm != m || pp != p) && def.map[mm][pp] != pp) {
                    return false;
                }
            }
        }
        return true;
    }
    TestTmpDir tmp;
    MIMPIDEF def;
};

TEST_F(MimpiDef, ChannelModules) {
    // XX names no module and channels 17 and 0 lie outside 1 to 16, so those three lines change
    // nothing.
    ASSERT_EQ(load("@10 GS\n  @1pcm\n@ 16   rhythm\n@3 XX\n@17 LA\n@0 GS\n@2PCMX\n"), 0u);
    EXPECT_EQ(def.ch[9], MIMPI_GS);
    EXPECT_EQ(def.ch[0], MIMPI_PCM);
    EXPECT_EQ(def.ch[15], MIMPI_RHYTHM);
    EXPECT_EQ(def.ch[2], MIMPI_LA);
    EXPECT_EQ(def.ch[1], MIMPI_PCM);    // the name only has to begin the text
    for (int ch : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}) {
        EXPECT_EQ(def.ch[ch], MIMPI_LA) << ch;
    }
}

TEST_F(MimpiDef, ProgramLines) {
    struct {
        const char *line;
        int m, p, map, bank;    // -1: nothing changes
    } cases[] = {
        {"0 1 50", 0, 0, 49, -1},
        {"1 5 2:33", 1, 4, 32, 1},
        {"2\t128 128: 1", 2, 127, 0, 127},
        {"3 1 1", -1, 0, 0, -1},
        {"0 0 1", -1, 0, 0, -1},
        {"0 1 129", -1, 0, 0, -1},
        {"0 1 2:129", -1, 0, 0, -1},
        {"01 50", -1, 0, 0, -1},
        {"0 1", -1, 0, 0, -1},
        {"0 99999999999999999999 1", -1, 0, 0, -1},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(load(std::string(c.line) + "\n"), 0u) << c.line;
        if (c.m < 0) {
            EXPECT_TRUE(defaults_except(-1, -1)) << c.line;
            EXPECT_EQ(def.bank[0][0], 0xaa) << c.line;
            continue;
        }
        EXPECT_EQ(def.map[c.m][c.p], c.map) << c.line;
        EXPECT_TRUE(defaults_except(c.m, c.p)) << c.line;
        EXPECT_EQ(def.bank[c.m][c.p], c.bank < 0 ? 0xaa : c.bank) << c.line;
    }
}

TEST_F(MimpiDef, DefaultsWhenNothingIsRead) {
    memset(&def, 0xaa, sizeof(def));
    // The load reports 1 but still leaves usable defaults, with channel 10 on rhythm.
    EXPECT_EQ(mimpidef_load(&def, tmp.path("missing.def").c_str()), 1u);
    EXPECT_EQ(def.ch[9], MIMPI_RHYTHM);
    EXPECT_EQ(def.ch[0], MIMPI_LA);
    EXPECT_TRUE(defaults_except(-1, -1));
    EXPECT_EQ(def.bank[2][127], 0xaa);      // banks are the caller's
    EXPECT_EQ(mimpidef_load(&def, ""), 1u);
    EXPECT_EQ(mimpidef_load(&def, nullptr), 1u);
    EXPECT_EQ(mimpidef_load(nullptr, "x"), 1u);
}

}  // namespace
