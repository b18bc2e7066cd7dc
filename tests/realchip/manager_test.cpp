// The chip manager over a bus without hardware: which chip a request gets.
// One test: the manager probes the bus once per process.
#include <gtest/gtest.h>

#include "fakeusb.h"
#include "x/ext/externalchipmanager.h"
#include "x/ext/externalopl3.h"
#include "x/ext/externalopna.h"
#include "x/ext/serchip/soundinterfacemanager.h"
#include "x/ext/usbchip/usbchip.h"

namespace {

TEST(ChipManager, RequestsAndStandIns)
{
    FAKEBOX gimic;
    gimic.pid = 0x05e5;
    gimic.product = "G.I.M.I.C";
    gimic.module = "GMC-OPL3";
    FAKEBOX c86;
    c86.pid = 0x27d8;
    c86.product = "C86BOX";
    c86.slot[0] = slotrecord(35, 1, {usbchip::CHIP_OPNA});
    FakeBus bus({&gimic, &c86});
    // no serial interfaces
    serchip::CSoundInterfaceManager::SetSettingsPath("/nonexistent/SERCHIP.ini");
    CExternalChipManager *m = CExternalChipManager::GetInstance();

    testing::internal::CaptureStdout();
    // a YM2203 request ends on the YM2608 after the YMF288
    IExternalChip *opn = m->GetInterface(IExternalChip::kYM2203, 3993600);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(opn, nullptr);
    CExternalOpna *opna = dynamic_cast<CExternalOpna *>(opn);
    ASSERT_NE(opna, nullptr);
    EXPECT_EQ(opna->GetChipType(), IExternalChip::kYM2608);
    EXPECT_TRUE(opna->HasPsg());
    EXPECT_TRUE(opna->HasRhythm());
    EXPECT_TRUE(opna->HasADPCM());
    // the only YM2608 is out
    EXPECT_EQ(m->GetInterface(IExternalChip::kYM2608, 7987200), nullptr);
    // nothing for a kind no device has: the caller plays its own generator
    EXPECT_EQ(m->GetInterface(IExternalChip::kYM2151, 4000000), nullptr);
    EXPECT_EQ(m->GetInterface(IExternalChip::kNone, 0), nullptr);

    // a Y8950 request ends on the YMF262 at four times the YM3812 clock
    IExternalChip *opl = m->GetInterface(IExternalChip::kY8950, 3993600);
    ASSERT_NE(opl, nullptr);
    gimic.clear();   // the search asked the module's name
    EXPECT_NE(dynamic_cast<CExternalOpl3 *>(opl), nullptr);
    EXPECT_EQ(opl->GetChipType(), IExternalChip::kYMF262);
    opl->Reset();
    auto got = gimic.waitout(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], wire({0xfd, 0x82}));
    EXPECT_EQ(got[1], wire({0xfd, 0x83, 0x00, 0xc0, 0xf3, 0x00}));   // 15974400 Hz
    opl->WriteRegister(0x105, 0x01);
    got = gimic.waitout(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], wire({0xfe, 0x05, 0x01}));

    // release resets the chip and frees it for the next request
    c86.clear();
    m->Release(opn);
    ASSERT_EQ(c86.control.size(), 1u);
    EXPECT_EQ(c86.control[0], (Packet{0x40, 0x11, 0x00}));
    IExternalChip *again = m->GetInterface(IExternalChip::kYM2608, 7987200);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetChipType(), IExternalChip::kYM2608);
    again->WriteRegister(0x1a4, 0x5a);
    got = c86.waitout(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], wire({0x5a, 0xa4, 0x01, 0x00}));

    // pointers the manager did not hand out are ignored
    m->Release(nullptr);
    m->Release(opn);    // released before
    m->Release(again);
    m->Release(opl);
    // the devices let go of the fake bus before it goes
    m->Deinitialize();
    EXPECT_FALSE(c86.opened);
    EXPECT_FALSE(gimic.opened);
}

}  // namespace
