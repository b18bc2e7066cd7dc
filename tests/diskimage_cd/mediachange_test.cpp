// Changing the disc of a CD unit: a mounted disc is taken out at once and
// the new one parked for eight seconds; the IDE drive learns of both.
#include "cbus/ideio.h"
#include "nevent.h"
#include "tests/diskimage_cd/cdfixture.h"

using namespace cdbuild;

class CdMediaChange : public CdTest {
protected:
    void SetUp() override {
        CdTest::SetUp();
        nevent_allreset();
        memset(&ideio, 0, sizeof(ideio));
        CPU_BASECLOCK = 0;
        CPU_REMAINCLOCK = 0;
        pccore.baseclock = 2457600;
        pccore.multiple = 4;
        file("a.iso", sectors(ISO2048, 0, 4));
        file("b.iso", sectors(ISO2048, 100, 4));
        file("c.iso", sectors(ISO2048, 200, 4));
        Bytes bin = sectors(MODE1RAW, 0, 2);
        append(bin, sectors(AUDIO, 2, 2));
        file("d.bin", bin);
        file("d.cue", text("FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                           "TRACK 02 AUDIO\nINDEX 01 00:00:02\n"));
    }
    // the IDE drive record of unit 2 (channel 1 master)
    UINT8 media() { return ideio.dev[1].drv[0].media; }
};

TEST_F(CdMediaChange, SecondDiscIsParked) {
    ASSERT_EQ(open("d.cue"), SUCCESS);
    EXPECT_STREQ(vq7cfg.idecd[UNIT], tmp.path("d.cue").c_str());
    EXPECT_STREQ(sxsi_getfilename(UNIT), tmp.path("d.cue").c_str());
    EXPECT_EQ(unit()->flag, SXSIFLAG_READY | SXSIFLAG_FILEOPENED);
    // present and changed, with a data and an audio track
    EXPECT_EQ(media(), 0x0f);
    EXPECT_FALSE(sxsi_cdchange_parked(UNIT));

    EXPECT_EQ(open("b.iso"), FAILURE);
    EXPECT_EQ(unit()->flag, 0);
    EXPECT_EQ(sxsi_getfilename(UNIT), nullptr);
    EXPECT_STREQ(vq7cfg.idecd[UNIT], "");
    UINT8 r;
    user(0, &r);
    EXPECT_EQ(r, 0x60);
    // gone, the changed bit kept for the guest's next poll
    EXPECT_EQ(media(), 0x02);
    EXPECT_TRUE(sxsi_cdchange_parked(UNIT));
    EXPECT_TRUE(sxsi_cdchange_parked(UNIT | 0x10));
    EXPECT_FALSE(sxsi_cdchange_parked(0));
    ASSERT_TRUE(nevent_iswork(NEVENT_CDWAIT));
    EXPECT_EQ(nevent_getremain(NEVENT_CDWAIT), 8000 * 9830);

    // a third request while one is parked is dropped
    EXPECT_EQ(open("c.iso"), FAILURE);
    EXPECT_TRUE(sxsi_cdchange_parked(UNIT));

    nevent_forceexecute(NEVENT_CDWAIT);
    EXPECT_FALSE(sxsi_cdchange_parked(UNIT));
    EXPECT_EQ(unit()->flag, SXSIFLAG_READY | SXSIFLAG_FILEOPENED);
    EXPECT_STREQ(vq7cfg.idecd[UNIT], tmp.path("b.iso").c_str());
    EXPECT_EQ(user(1), expecteduser(101));
    EXPECT_EQ(unit()->mediatype, SXSIMEDIA_DATA);
    EXPECT_EQ(media(), 0x07);
}

TEST_F(CdMediaChange, EjectAndFailedOpen) {
    ASSERT_EQ(open("a.iso"), SUCCESS);
    EXPECT_EQ(sxsi_devopen(UNIT, ""), SUCCESS);
    EXPECT_EQ(unit()->flag, 0);
    EXPECT_STREQ(vq7cfg.idecd[UNIT], "");
    EXPECT_EQ(media() & 0x01, 0);
    EXPECT_FALSE(sxsi_cdchange_parked(UNIT));
    // an empty tray takes the next disc at once; a bad one leaves it empty
    file("bad.iso", Bytes(100));
    testing::internal::CaptureStderr();
    EXPECT_EQ(open("bad.iso"), FAILURE);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sxsi_cdchange_parked(UNIT));
    EXPECT_EQ(unit()->flag, 0);
    ASSERT_EQ(open("c.iso"), SUCCESS);
    EXPECT_EQ(user(0), expecteduser(200));
}

TEST_F(CdMediaChange, BindAtResetMountsAtOnce) {
    ASSERT_EQ(open("a.iso"), SUCCESS);
    ASSERT_EQ(sxsi_cdbind(UNIT, tmp.path("b.iso").c_str()), SUCCESS);
    EXPECT_FALSE(sxsi_cdchange_parked(UNIT));
    EXPECT_EQ(user(0), expecteduser(100));
    EXPECT_STREQ(sxsi_getfilename(UNIT), tmp.path("b.iso").c_str());
    // a unit that is no CD drive takes no disc
    sxsi_setdevtype(1, SXSIDEV_HDD);
    EXPECT_EQ(sxsi_cdbind(1, tmp.path("b.iso").c_str()), FAILURE);
}

TEST_F(CdMediaChange, ClosingTellsTheDrive) {
    ASSERT_EQ(open("d.cue"), SUCCESS);
    ideio.dev[1].drv[0].media = 0x0d;
    sxsi_devclose(UNIT);
    EXPECT_EQ(media(), 0x00);
    EXPECT_EQ(unit()->flag, 0);
    EXPECT_EQ(unit()->hdl, 0);
}
