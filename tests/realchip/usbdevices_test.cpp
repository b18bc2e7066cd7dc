// The two USB box kinds on a bus without hardware: the bytes on the wire.
#include <gtest/gtest.h>

#include <thread>

#include "fakeusb.h"
#include "x/ext/usbchip/c86box.h"
#include "x/ext/usbchip/gimic.h"

using namespace usbchip;

namespace {

// For moments with no packet to wait for: letting a sender pick up a write and block in a held
// transfer, or giving an unwanted packet time to show up.
void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
// failed lookup is therefore recorded but does not stop the test here.
template <typename DEV>
IRealChip3 *chip(DEV &dev, size_t index)
{
    void *p = nullptr;
    EXPECT_EQ(dev.getChipInterface(index, IID_IRealChip3, &p), USBCHIP_ERR_NONE);
    return static_cast<IRealChip3 *>(p);
}

TEST(C86Box, SlotsAndWords)
{
    FAKEBOX box;
    box.pid = 0x27d8;
    box.product = "C86BOX";
    // Slot A stays empty, so its record request fails; the device must still come up with the
    // chips of slot B alone.
    box.slot[1] = slotrecord(0x10023, 2, {CHIP_OPNA, CHIP_YM2203});
    FakeBus bus({&box});
    CC86Box dev(0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(dev.initialize(), USBCHIP_ERR_NONE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Found PC-9801-86 in C86BOX-Slot#B / chips: 2\n");
    ASSERT_EQ(dev.getNumberOfChip(), 2);
    ChipType t;
    chip(dev, 0)->getChipType(&t);
    EXPECT_EQ(t, CHIP_OPNA);
    IRealChip3 *c9 = chip(dev, 1);
    c9->getChipType(&t);
    EXPECT_EQ(t, CHIP_YM2203);
    void *p;
    // Two chips make 0 and 1 the valid indexes, so 2 is the first one refused.
    EXPECT_EQ(dev.getChipInterface(2, IID_IRealChip3, &p), USBCHIP_ERR_NODEVICE);
    EXPECT_EQ(dev.getChipInterface(0, IID_IGimic, &p), USBCHIP_ERR_UNSUPPORTED);

    // device 9 (slot B, chip 1), register 1A4h
    c9->out(0x1a4, 0x5a);
    auto got = box.waitout(1);
    ASSERT_EQ(got.size(), 1u);
    // A word is data, low address byte, then the device number shifted left by one with address
    // bit 8 below it, then 0. Device 9 with bit 8 set gives 9 * 2 + 1 = 13h; the write to 028h
    // further down gives 12h.
    EXPECT_EQ(got[0], wire({0x5a, 0xa4, 0x13, 0x00}));
    // The fake bus has no register contents to return, so 5Ah can only come from the value
    // remembered at the write.
    EXPECT_EQ(c9->in(0x1a4), 0x5a);
    c9->directOut(0x028, 0x34);
    got = box.waitout(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], wire({0x34, 0x28, 0x12, 0x00}));

    // 15 words queued behind a packet the box holds: 14, then 1
    box.clear();
    // The first write gets stuck in BulkOut, and the pause gives the sender time to take it. The
    // next 15 then pile up in the queue, so how they are packed does not depend on timing.
    box.hold(true);
    c9->out(0x000, 0x00);
    pause_ms(50);
    for (UINT i = 1; i <= 15; i++) {
        c9->out(i, (UINT8)i);
    }
    box.hold(false);
    got = box.waitout(3);
    ASSERT_EQ(got.size(), 3u);
    std::vector<uint8_t> fourteen;
    for (UINT i = 1; i <= 14; i++) {
        fourteen.insert(fourteen.end(), {(uint8_t)i, (uint8_t)i, 0x12, 0x00});
    }
    // 14 words take 56 bytes. A fifteenth would still fit into 64, but the packet stops at 14 and
    // FFh fills the rest.
    EXPECT_EQ(got[1], wire(fourteen));
    EXPECT_EQ(got[2], wire({15, 15, 0x12, 0x00}));

    // one chip's reset resets the box and drops every chip's queued writes
    box.clear();
    box.hold(true);
    c9->out(0x000, 0x00);
    pause_ms(50);
    c9->out(0x001, 0x01);
    // the reset empties the queue, then waits for the held transfer
    IRealChip3 *c8 = chip(dev, 0);
    // Needs its own thread: reset() waits for the held transfer, and only this thread lifts the
    // hold, so calling it here would never return.
    std::thread resetter([c8] { c8->reset(); });
    pause_ms(50);
    box.hold(false);
    resetter.join();
    // waitout(1) returns as soon as the held packet is there, so this pause is what gives a
    // wrongly kept second write time to appear.
    pause_ms(100);
    got = box.waitout(1);
    EXPECT_EQ(got.size(), 1u);
    ASSERT_EQ(box.control.size(), 1u);
    EXPECT_EQ(box.control[0], (Packet{0x40, 0x11, 0x00}));
    EXPECT_EQ(chip(dev, 0)->getChipStatus(0, nullptr), USBCHIP_ERR_NOT_IMPLEMENTED);
    dev.deinitialize();
    EXPECT_FALSE(box.opened);
}

TEST(C86Box, WhatIsNotClaimed)
{
    // One row per box, with only slot A filled; `result` and `chips` are what initialize() and
    // getNumberOfChip() must give.
    struct CASE {
        const char *what;
        const char *product;
        std::vector<uint8_t> slot0;
        int result;
        int chips;
    } cases[] = {
        {"another device under the same IDs", "USBasp", slotrecord(2, 1, {CHIP_YM2203}), USBCHIP_ERR_NODEVICE, 0},
        {"more chips than the record names", "C86BOX", slotrecord(2, 9, {1, 8, 1, 8}), USBCHIP_ERR_NONE, 4},
        {"no chips", "C86BOX", slotrecord(2, 0, {}), USBCHIP_ERR_NODEVICE, 0},
        {"a board the table lacks", "C86BOX", slotrecord(259, 1, {CHIP_YM2203}), USBCHIP_ERR_NONE, 1},
    };
    for (const CASE &c : cases) {
        FAKEBOX box;
        box.pid = 0x27d8;
        box.product = c.product;
        box.slot[0] = c.slot0;
        FakeBus bus({&box});
        CC86Box dev(0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(dev.initialize(), c.result) << c.what;
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(dev.getNumberOfChip(), c.chips) << c.what;
        // The fake marks the box open before the product name can be compared, so a refused box
        // must have been closed again by initialize().
        EXPECT_EQ(box.opened, c.result == USBCHIP_ERR_NONE) << c.what;
        if (std::string(c.what) == "a board the table lacks") {
            EXPECT_EQ(said, "Found UNKNOWN in C86BOX-Slot#A / chips: 1\n");
        }
        // Also called after a failed initialize(), which it has to tolerate.
        dev.deinitialize();
    }
}

TEST(Gimic, OpnaModule)
{
    FAKEBOX box;
    box.pid = 0x05e5;
    box.product = "G.I.M.I.C";
    box.module = "GMC-OPNA-EX";
    FakeBus bus({&box});
    CGimic dev(0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(dev.initialize(), USBCHIP_ERR_NONE);
    // All three values come from the answer to FD 91: the name in the first 16 bytes, the revision
    // in byte 16 and the serial from byte 17.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Found G.I.M.I.C!\nDevname: GMC-OPNA-EX\n    Rev: 3\n Serial: SN0001\n");
    ASSERT_EQ(dev.getNumberOfChip(), 1);
    EXPECT_EQ(dev.ModuleType(), CHIP_OPNA);
    IRealChip3 *c = chip(dev, 0);
    // Drops the packets sent by initialize(), so that the counts below start at zero.
    box.clear();

    c->out(0x105, 0x12);
    auto got = box.waitout(1);
    ASSERT_EQ(got.size(), 1u);
    // A second-bank write takes three bytes: FEh, low address, data. directOut() has a two-byte
    // form for this register instead, with C0h added to the low address: 05h becomes C5h.
    EXPECT_EQ(got[0], wire({0xfe, 0x05, 0x12}));
    c->directOut(0x105, 0x12);
    got = box.waitout(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], wire({0xc5, 0x12}));

    // 32 first-bank writes behind a held packet: 31 records, then 1
    box.clear();
    box.hold(true);
    c->out(0x00, 0x00);
    pause_ms(50);
    for (UINT i = 0; i < 32; i++) {
        c->out(0x30 + i, (UINT8)i);
    }
    box.hold(false);
    got = box.waitout(3);
    ASSERT_EQ(got.size(), 3u);
    std::vector<uint8_t> records;
    for (UINT i = 0; i < 31; i++) {
        records.insert(records.end(), {(uint8_t)(0x30 + i), (uint8_t)i});
    }
    // 31 two-byte records make 62 bytes. One more would fill all 64 and leave no filler byte, so
    // the write to 30h + 31 = 4Fh goes into a packet of its own.
    EXPECT_EQ(got[1], wire(records));
    EXPECT_EQ(got[2], wire({0x4f, 31}));

    // FCh-FFh of both banks have no record
    box.clear();
    c->out(0x1ff, 0x01);
    c->out(0x0fc, 0x01);
    c->out(0x010, 0x02);
    // The first wait is for the one valid write. The pause then lets a stray packet arrive, and
    // the second call takes a fresh copy to count.
    got = box.waitout(1);
    pause_ms(50);
    got = box.waitout(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], wire({0x10, 0x02}));

    // commands
    box.clear();
    void *p;
    ASSERT_EQ(dev.getChipInterface(0, IID_IGimic2, &p), USBCHIP_ERR_NONE);
    IGimic2 *g = static_cast<IGimic2 *>(p);
    EXPECT_EQ(g->setSSGVolume(31), USBCHIP_ERR_NONE);
    UINT clock = 0;
    // The clock is read from the device: FD 85 goes out and the fake answers with 7987200 as four
    // bytes.
    EXPECT_EQ(g->getPLLClock(&clock), USBCHIP_ERR_NONE);
    EXPECT_EQ(clock, 7987200u);
    EXPECT_EQ(c->reset(), USBCHIP_ERR_NONE);
    got = box.waitout(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], wire({0xfd, 0x84, 31}));
    EXPECT_EQ(got[1], wire({0xfd, 0x85}));
    EXPECT_EQ(got[2], wire({0xfd, 0x82}));
    // 105h was written with 12h earlier, so the reset must also clear the remembered register
    // values.
    EXPECT_EQ(c->in(0x105), 0x00);

    // a transaction carries at most 63 bytes, so one filler byte follows
    box.clear();
    std::vector<uint8_t> big(64, 0x11);
    EXPECT_EQ(dev.Transaction(big.data(), 64), USBCHIP_ERR_INVALID_PARAM);
    EXPECT_EQ(dev.Transaction(big.data(), 63), USBCHIP_ERR_NONE);
    got = box.waitout(1);
    ASSERT_EQ(got.size(), 1u);
    // One packet in total shows that the 64-byte call sent nothing. Cut to 63 bytes, the data gets
    // a single FFh from wire().
    big.resize(63);
    EXPECT_EQ(got[0], wire(big));
    dev.deinitialize();
}

TEST(Gimic, LostPacketReplaysTheRegisters)
{
    FAKEBOX box;
    box.pid = 0x05e5;
    box.product = "GIMIC";
    box.module = "GMC-OPN3L";
    FakeBus bus({&box});
    CGimic dev(0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(dev.initialize(), USBCHIP_ERR_NONE);
    testing::internal::GetCapturedStdout();
    IRealChip3 *c = chip(dev, 0);
    c->out(0x28, 0xf0);
    // The first write must be out before the failure is armed, or it would be the one that gets
    // lost.
    box.waitout(1);
    {
        // BulkOut changes the counter under the same lock on the sender's side.
        std::lock_guard<std::mutex> l(box.lock);
        box.failnext = 1;
    }
    c->out(0x1a4, 0x22);   // lost on the way
    pause_ms(50);
    // Removes the first write's packet; the lost one was never recorded, as the fake returns
    // before storing it.
    box.clear();
    c->out(0x29, 0x80);
    const auto got = box.waitout(1);
    ASSERT_EQ(got.size(), 1u);
    // The next write brings back what was set before: 28h, then the lost 1A4h in its three-byte
    // form, with the new 29h at the end. All of it fits one packet.
    EXPECT_EQ(got[0], wire({0x28, 0xf0, 0xfe, 0xa4, 0x22, 0x29, 0x80}));
    dev.deinitialize();
}

TEST(Gimic, CommandsByModule)
{
    // `sent` lists the packets expected from the two calls together, so a refused command must
    // leave no trace on the wire. The clock 4000000 is 3D0900h, sent low byte first as 00 09 3D
    // 00.
    struct CASE {
        const char *module;
        int ssg;                 // setSSGVolume result
        int pll;                 // setPLLClock result
        std::vector<Packet> sent;
        UINT direct;             // directOut address and the record it makes
        std::vector<uint8_t> record;
    } cases[] = {
        {"GMC-OPM", USBCHIP_ERR_UNSUPPORTED, USBCHIP_ERR_NONE, {wire({0xfd, 0x83, 0x00, 0x09, 0x3d, 0x00})},
         0xfe, {0x1e, 0x34}},
        {"GMC-OPN3L", USBCHIP_ERR_UNSUPPORTED, USBCHIP_ERR_UNSUPPORTED, {}, 0x110, {0xd0, 0x34}},
        {"GMC-OPL3", USBCHIP_ERR_UNSUPPORTED, USBCHIP_ERR_NONE, {wire({0xfd, 0x83, 0x00, 0x09, 0x3d, 0x00})},
         0x105, {0xfe, 0x05, 0x34}},
    };
    for (const CASE &c : cases) {
        FAKEBOX box;
        box.pid = 0x05e5;
        box.product = "GIMIC";
        box.module = c.module;
        FakeBus bus({&box});
        CGimic dev(0);
        testing::internal::CaptureStdout();
        ASSERT_EQ(dev.initialize(), USBCHIP_ERR_NONE);
        testing::internal::GetCapturedStdout();
        box.clear();
        void *p;
        ASSERT_EQ(dev.getChipInterface(0, IID_IGimic, &p), USBCHIP_ERR_NONE);
        IGimic *g = static_cast<IGimic *>(p);
        EXPECT_EQ(g->setSSGVolume(10), c.ssg) << c.module;
        EXPECT_EQ(g->setPLLClock(4000000), c.pll) << c.module;
        pause_ms(20);
        // Asking for 0 packets returns at once with a copy of what is there; the pause before it
        // is the real wait.
        EXPECT_EQ(box.waitout(0), c.sent) << c.module;
        box.clear();
        // The short form depends on the module: FEh becomes 1Eh on GMC-OPM and 110h becomes D0h on
        // GMC-OPN3L, while GMC-OPL3 keeps the three-byte record for 105h.
        chip(dev, 0)->directOut(c.direct, 0x34);
        const auto got = box.waitout(1);
        ASSERT_EQ(got.size(), 1u) << c.module;
        EXPECT_EQ(got[0], wire(c.record)) << c.module;
        dev.deinitialize();
    }
}

}  // namespace
