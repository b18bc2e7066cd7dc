// INT 1Bh FORMAT after a format the controller left unfinished: a start the
// drive refuses is reported and takes no IDs.
#include <cstring>
#include <fstream>
#include <iterator>

#include "bios/bios.h"
#include "bios_fixture.h"
#include "cpucore.h"
#include "d88image.h"
#include "diskimage/fddfile.h"
#include "io/fdc.h"

namespace {

class Int1BFormat : public BiosTest {
protected:
    void SetUp() override
    {
        BiosTest::SetUp();
        biosfunc(BIOS_TRAP_INIT);
        biosfunc(BIOS_TRAP_REINIT);
        writefile("fmt.d88", d88_2hd(2));
        ASSERT_EQ(fdd_set(0, path().c_str(), FTYPE_D88, 0), SUCCESS);
    }
    void TearDown() override
    {
        fdd_eject(0);
        BiosTest::TearDown();
    }
    static std::string path(void) { return biosdir() + "/fmt.d88"; }
    static std::vector<UINT8> contents(void)
    {
        std::ifstream f(path(), std::ios::binary);
        return std::vector<UINT8>(std::istreambuf_iterator<char>(f), {});
    }

    // INT 1Bh FORMAT (MFM, with a seek) of cylinder cl head dh, N = 3, the
    // IDs at 2000:0000h; returns AH.
    static UINT8 format(UINT8 cl, UINT8 dh)
    {
        for (UINT i = 0; i < 8; i++) {
            const UINT8 id[4] = {cl, dh, static_cast<UINT8>(i + 1), 3};
            std::memcpy(mem + 0x20000 + 4 * i, id, 4);
        }
        CPU_ES = 0x2000;
        CPU_ES_BASE = 0x20000;
        CPU_BP = 0;
        CPU_AX = 0x5D90;
        CPU_CL = cl;
        CPU_DH = dh;
        CPU_DL = 0xE5;
        CPU_CH = 3;
        inttrap(BIOS_TRAP_INT1B);
        return CPU_AH;
    }
};

}  // namespace

TEST_F(Int1BFormat, RefusedStartAfterAnUnfinishedFormat)
{
    // the controller began a format of cylinder 0 and stopped after one ID
    fdc.us = 0;
    fdc.hd = 0;
    fdc.treg[0] = 0;
    fdc.N = 3;
    fdc.sc = 8;
    ASSERT_EQ(fdd_formatinit(), SUCCESS);
    const UINT8 id[4] = {0, 0, 1, 3};
    ASSERT_EQ(fdd_formating(id), SUCCESS);
    ASSERT_TRUE(fdd_isformating());
    const std::vector<UINT8> before = contents();

    // cylinder 255 head 1 lies far past the 164-entry track table
    EXPECT_EQ(format(255, 1), 0xC0);
    EXPECT_TRUE(pushedflags() & C_FLAG);
    EXPECT_FALSE(fdd_isformating());
    EXPECT_EQ(fdd_eject(0), SUCCESS);
    EXPECT_EQ(contents(), before);
}

TEST_F(Int1BFormat, FormatWithinTheTableStillWorks)
{
    EXPECT_EQ(format(1, 1), 0x00);
    EXPECT_FALSE(pushedflags() & C_FLAG);
    EXPECT_EQ(fdd_eject(0), SUCCESS);
    const std::vector<UINT8> after = contents();
    ASSERT_GE(after.size(), 688u);
    // track 3 (cylinder 1 head 1) now holds 8 sectors of E5h
    const UINT32 t3 = after[32 + 12] | (after[33 + 12] << 8) | (after[34 + 12] << 16) | (after[35 + 12] << 24);
    ASSERT_GT(t3, 0u);
    ASSERT_GE(after.size(), t3 + 16 + 1024);
    EXPECT_EQ(after[t3], 1);        // C
    EXPECT_EQ(after[t3 + 1], 1);    // H
    EXPECT_EQ(after[t3 + 2], 1);    // R
    EXPECT_EQ(after[t3 + 16], 0xE5);
}
