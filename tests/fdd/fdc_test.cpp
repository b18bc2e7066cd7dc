// The floppy controller through its ports, the DMA channel and its interrupt.
#include "tests/fdd/fdcfixture.h"

using namespace imgbuild;
using Result = std::vector<UINT8>;

namespace {

// Guest memory that DMA channel 2 fills or drains. It starts on a 64 KB boundary, so the transfers
// here, at most 4096 bytes, stay within one bank.
constexpr UINT32 BUF = 0x20000;

// Tracks follow one another as cylinder x 2 + head, so C3 H1 R5 is compared with sectordata(7, 5,
// 1024).
Bytes hdmimage() {
    return raw(154, 8, 3);
}

}  // namespace

TEST_F(FdcTest, PortsAfterReset) {
    EXPECT_EQ(iocore_inp8(0xbe), 0xfb);
    EXPECT_EQ(iocore_inp8(0x1be), 0xfb);
    EXPECT_EQ(iocore_inp8(0x90), 0x80);
    EXPECT_EQ(iocore_inp8(0xc8), 0xff);
    EXPECT_EQ(iocore_inp8(0x94), 0x48);
    EXPECT_EQ(iocore_inp8(0xcc), 0xff);
    EXPECT_EQ(fdc.ctrlfd, 2);
    EXPECT_EQ(fdc.equip, 0x03);
    EXPECT_EQ(fdc.support144, 1);

    // Bit 0 of port 0xbe picks which set of ports answers, 0x90 or 0xc8, and the other set reads
    // 0xff. Bit 1 picks ctrlfd: after 0x02 it is 2 again while 0xc8 still answers.
    iocore_out8(0xbe, 0x00);
    EXPECT_EQ(fdc.ctrlfd, 1);
    EXPECT_EQ(iocore_inp8(0x90), 0xff);
    EXPECT_EQ(iocore_inp8(0xc8), 0x80);
    EXPECT_EQ(iocore_inp8(0xcc), 0x78);
    iocore_out8(0xbe, 0x02);
    EXPECT_EQ(fdc.ctrlfd, 2);
    EXPECT_EQ(iocore_inp8(0xc8), 0x80);
    EXPECT_EQ(iocore_inp8(0xbe), 0xfa);

    pccore.dipsw[0] = 0x08;
    iocore_out8(0xbe, 0x03);
    EXPECT_EQ(iocore_inp8(0x94), 0x44);

    // Bits 5 and 6 select the drive, and bit 0 is taken as its speed when bit 4 is set. Reading
    // returns the selected drive's speed in bit 0, so 0xff is drive 1 at 300 rpm and 0xfe is drive
    // 2.
    iocore_out8(0x4be, 0x10 | 0x20 | 1);    // drive 1 to 300 rpm
    EXPECT_EQ(fdc.rpm[1], 1);
    EXPECT_EQ(iocore_inp8(0x4be), 0xff);
    iocore_out8(0x4be, 0x40);               // select drive 2 only
    EXPECT_EQ(iocore_inp8(0x4be), 0xfe);
    EXPECT_EQ(fdc.rpm[1], 1);

    EXPECT_EQ(iocore_inp8(0x51), 0x00);
    // The value alternates from one read to the next, so these three reads depend on their order.
    EXPECT_EQ(iocore_inp8(0x55), 0x00);
    EXPECT_EQ(iocore_inp8(0x55), 0xff);
    EXPECT_EQ(iocore_inp8(0x55), 0x00);
}

TEST_F(FdcTest, SeekPostsItsStatusSixFramesLater) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    command({0x0f, 0x00, 10});
    // 0x81 is ready for a command plus the seek bit of drive 0. The track register has already
    // moved; only the completion status is delayed.
    EXPECT_EQ(status(), 0x81);
    EXPECT_EQ(fdc.treg[0], 10);
    frames(5);
    EXPECT_FALSE(nevent_iswork(NEVENT_FDCINT));
    frames(1);
    ASSERT_TRUE(nevent_iswork(NEVENT_FDCINT));
    // The status posted in the sixth frame raises the request after exactly 512 clocks, hence the
    // check one clock before.
    advance(511);
    EXPECT_FALSE(irq11());
    advance(1);
    EXPECT_TRUE(irq11());
    EXPECT_FALSE(irq10());
    EXPECT_EQ(fdc.intreq, 1);
    command({0x08});
    EXPECT_EQ(result(), (Result{0x20, 10}));
    EXPECT_EQ(fdc.intreq, 0);
    // With no status left to fetch, SENSE INTERRUPT STATUS answers the single byte 0x80, like an
    // invalid command.
    command({0x08});
    EXPECT_EQ(result(), (Result{0x80}));
}

TEST_F(FdcTest, SeekAndRecalibrateStatuses) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    // st0 is the first SENSE INTERRUPT byte and treg1 the track of drive 1 afterwards. 0x69 is
    // 0x40 abnormal end + 0x20 seek end + 0x08 not ready + drive 1; 0x73 has 0x10 equipment check
    // in place of not ready, for drive 3. With bit 6 of ctrlreg set, recalibrating the empty drive
    // 1 ends normally and moves it to track 0.
    struct {
        const char *what;
        UINT8 ctrlreg;
        std::vector<UINT8> cmd;
        UINT8 st0;
        UINT8 treg1;
    } cases[] = {
        {"seek, empty drive", 0x00, {0x0f, 0x01, 5}, 0x69, 9},
        {"recalibrate, disk", 0x00, {0x07, 0x00}, 0x20, 9},
        {"recalibrate, empty", 0x00, {0x07, 0x01}, 0x29, 9},
        {"recalibrate, empty, bit 6", 0x40, {0x07, 0x01}, 0x21, 0},
        {"recalibrate, not fitted", 0x00, {0x07, 0x02}, 0x6a, 9},
        {"recalibrate, not fitted, bit 6", 0x40, {0x07, 0x03}, 0x73, 9},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        fdc.ctrlreg = c.ctrlreg;
        // Track 9 is set again for each row, so a recalibration that reaches 0 is visible and does
        // not leak into the next row.
        fdc.treg[1] = 9;
        for (UINT8 b : c.cmd) command({b});
        frames(6);
        command({0x08});
        Result r = result();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0], c.st0);
        EXPECT_EQ(fdc.treg[1], c.treg1);
    }
}

TEST_F(FdcTest, ReadDataEndsAtEotWithTheNextCylinder) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    seekto(0, 3);
    // The DMA mode is named from the side of memory: a disk read writes memory. 4096 bytes are
    // four sectors, so the count cannot run out and the end must come from EOT.
    dma(BUF, 4096, DMA_MODE_WRITE);
    // READ DATA with the MFM bit, head 1 of drive 0, then C3 H1 R5 N3 and EOT 5. Sector 5 is
    // therefore first and last, and the result moves on to C4 R1 with a normal end.
    command({0x46, 0x04, 3, 1, 5, 3, 5, 0x1b, 0xff});
    pump();
    EXPECT_EQ(memory(BUF, 1024), sectordata(7, 5, 1024));
    EXPECT_EQ(result(), (Result{0x04, 0x00, 0x00, 4, 1, 1, 3}));
    EXPECT_EQ(status(), 0x80);
    EXPECT_TRUE(nevent_iswork(NEVENT_FDCINT));
}

TEST_F(FdcTest, ReadDataMultiTrackGoesOnToHeadOne) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    seekto(0, 2);
    dma(BUF, 2048, DMA_MODE_WRITE);
    // 0xc6 adds the multi-track bit 0x80. Sector 8 of head 0 is the EOT, so the second 1024 bytes
    // come from head 1, sector 1.
    command({0xc6, 0x00, 2, 0, 8, 3, 8, 0x1b, 0xff});
    pump();
    EXPECT_EQ(memory(BUF, 1024), sectordata(4, 8, 1024));
    EXPECT_EQ(memory(BUF + 1024, 1024), sectordata(5, 1, 1024));
    EXPECT_EQ(result(), (Result{0x04, 0x00, 0x00, 2, 1, 1, 3}));
}

TEST_F(FdcTest, TerminalCountEndsTheRead) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    // The count covers one sector while EOT is 8, so terminal count stops the command. The result
    // names the sector just read, R 1, not the one after it.
    dma(BUF, 1024, DMA_MODE_WRITE);
    command({0x46, 0x00, 0, 0, 1, 3, 8, 0x1b, 0xff});
    pump();
    EXPECT_EQ(memory(BUF, 1024), sectordata(0, 1, 1024));
    EXPECT_EQ(result(), (Result{0x00, 0x00, 0x00, 0, 0, 1, 3}));
}

TEST_F(FdcTest, ReadDataErrors) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    // The track ends at sector 8, so R 9 gives 0x40 abnormal end with 0x04 no data. The second
    // command addresses head 1 of the empty drive 1: 0x4d is 0x40 + 0x08 not ready + 0x04 head 1 +
    // 0x01.
    command({0x46, 0x00, 0, 0, 9, 3, 9, 0x1b, 0xff});
    EXPECT_EQ(result(), (Result{0x40, 0x04, 0x00, 0, 0, 9, 3}));
    command({0x46, 0x05, 0, 1, 1, 3, 1, 0x1b, 0xff});
    EXPECT_EQ(result(), (Result{0x4d, 0x00, 0x00, 0, 1, 1, 3}));
}

TEST_F(FdcTest, WriteDataByDmaReachesTheImage) {
    ASSERT_EQ(mount(0, "w.hdm", hdmimage()), SUCCESS);
    for (UINT i = 0; i < 2048; i++) memp_write8(BUF + i, UINT8(i * 5));
    seekto(0, 1);
    dma(BUF, 2048, DMA_MODE_READ);
    command({0x45, 0x00, 1, 0, 3, 3, 8, 0x1b, 0xff});
    EXPECT_EQ(status(), 0x91);
    pump();
    // the terminal count after the second sector ends the command on the next cylinder
    EXPECT_EQ(result(), (Result{0x00, 0x00, 0x00, 2, 0, 1, 3}));
    Bytes img = contents("w.hdm");
    for (UINT i = 0; i < 2048; i++) {
        // C1 H0 is track 2 and R 3 is index 2, so the data starts at (2 x 8 + 2) x 1024 = 18432.
        // Sector 5, right after the two written ones, must keep its old pattern.
        ASSERT_EQ(img[(2 * 8 + 2) * 1024 + i], UINT8(i * 5)) << i;
    }
    EXPECT_EQ(img[(2 * 8 + 4) * 1024], pattern(2, 5, 0));
}

TEST_F(FdcTest, WriteOnProtectedImageEndsBeforeTheData) {
    ASSERT_EQ(mount(0, "p.hdm", hdmimage(), 1), SUCCESS);
    command({0x45, 0x04, 0, 1, 1, 3, 8, 0x1b, 0xff});
    // The refusal comes before any data is requested: the result is ready at once, with no DMA set
    // up. 0x44 is abnormal end on head 1, and 0x02 means not writable.
    EXPECT_EQ(fdc.event, FDCEVENT_BUFSEND);
    EXPECT_EQ(result(), (Result{0x44, 0x02, 0x00, 0, 1, 1, 3}));
}

TEST_F(FdcTest, InvalidCommandAnswersOneByteWithoutInterrupt) {
    command({0x0b});
    EXPECT_EQ(result(), (Result{0x80}));
    EXPECT_FALSE(nevent_iswork(NEVENT_FDCINT));
    EXPECT_EQ(status(), 0x80);
}

TEST_F(FdcTest, ScanStaysBusyUntilTheControlPortResets) {
    command({0x11, 0x00, 0, 0, 1, 3, 8, 0x1b, 1});
    EXPECT_EQ(status(), 0x10);
    // The byte is written directly because command() insists on a controller that asks for data;
    // with status 0x10 it must be ignored.
    iocore_out8(0x92, 0x08);
    EXPECT_EQ(status(), 0x10);
    EXPECT_FALSE(nevent_iswork(NEVENT_FDCINT));
    // This value has bit 7 clear and ends the first scan. The second round keeps 0x10 and adds bit
    // 7, so both ways out are covered.
    iocore_out8(0x94, 0x10);
    EXPECT_EQ(status(), 0x80);
    command({0x19, 0x00, 0, 0, 1, 3, 8, 0x1b, 1});
    EXPECT_EQ(status(), 0x10);
    iocore_out8(0x94, 0x90);    // bit 7 newly set
    EXPECT_EQ(status(), 0x80);
}

TEST_F(FdcTest, ReadIdAndSenseDeviceStatus) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    seekto(0, 3);
    command({0x4a, 0x04});
    EXPECT_EQ(result(), (Result{0x04, 0, 0, 3, 1, 2, 3}));

    // 0x2c is ready 0x20 + two-sided 0x08 + head 1 0x04; track 0 is missing because the head is on
    // cylinder 3. 0x19 is the empty drive 1 on track 0, and 0x82 is fault 0x80 for drive 2, which
    // is not fitted. Write protection later adds 0x40, giving 0x79.
    struct {
        UINT8 drive;
        UINT8 st3;
    } cases[] = {{0x04, 0x2c}, {0x01, 0x19}, {0x02, 0x82}};
    fdc.treg[1] = 0;
    for (auto &c : cases) {
        command({0x04, c.drive});
        EXPECT_EQ(result(), (Result{c.st3})) << int(c.drive);
    }
    ASSERT_EQ(mount(1, "p.hdm", hdmimage(), 1), SUCCESS);
    command({0x04, 0x01});
    EXPECT_EQ(result(), (Result{0x79}));
}

TEST_F(FdcTest, NonDmaReadThroughTheDataPort) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    command({0x03, 0xcf, 0x01});    // SPECIFY: non-DMA
    EXPECT_EQ(fdc.nd, 1);
    command({0x08});
    result();
    command({0x46, 0x00, 0, 0, 2, 3, 2, 0x1b, 0xff});
    // Bit 0x20 marks the execution phase without DMA, and 0x40 says that the processor is to read.
    // The 1024 bytes then come one at a time from the data port.
    EXPECT_EQ(status(), 0xf1);
    Bytes got;
    for (UINT i = 0; i < 1024; i++) got.push_back(iocore_inp8(0x92));
    EXPECT_EQ(got, sectordata(0, 2, 1024));
    EXPECT_EQ(result(), (Result{0x00, 0x00, 0x00, 1, 0, 1, 3}));
}

TEST_F(FdcTest, OversizedWriteStaysInsideTheBuffer) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    command({0x03, 0xcf, 0x01});
    // Size code 0xff would ask for far more than the buffer holds, so the count is capped at
    // 0x8000. The controller must take exactly that many bytes, then report no data (0x04),
    // because no sector has this size code, and leave the image untouched.
    command({0x45, 0x00, 0, 0, 1, 0xff, 1, 0x1b, 0xff});
    EXPECT_EQ(fdc.bufcnt, 0x8000);
    for (UINT i = 0; i < 0x8000; i++) {
        ASSERT_EQ(status() & 0xc0, 0x80);
        iocore_out8(0x92, 0xee);
    }
    EXPECT_EQ(result(), (Result{0x40, 0x04, 0x00, 0, 0, 1, 0xff}));
    EXPECT_EQ(contents("a.hdm"), hdmimage());
}

TEST_F(FdcTest, NfdSavedStatusIsTheResult) {
    Nfd0 n;
    n.track(0, 0, 8, 3);
    n.track(0, 1, 8, 3);
    // tracks[1][0] is the first sector of C0 H1. Its stored 0x40 comes back as 0x44 because the
    // head bit is added, and the stored 0x20 comes back unchanged.
    n.tracks[1][0].st0 = 0x40;
    n.tracks[1][0].st1 = 0x20;
    ASSERT_EQ(mount(0, "s.nfd", n.build()), SUCCESS);
    dma(BUF, 1024, DMA_MODE_WRITE);
    command({0x46, 0x04, 0, 1, 1, 3, 1, 0x1b, 0xff});
    pump();
    EXPECT_EQ(result(), (Result{0x44, 0x20, 0x00, 0, 1, 1, 3}));
}

TEST_F(FdcTest, FormatD88TrackIdByIdOverDma) {
    D88 d;
    d.track(0, 0, 8, 3);
    ASSERT_EQ(mount(0, "f.d88", d.build()), SUCCESS);
    seekto(0, 1);
    // Formatting takes four bytes per sector, C H R N. Four ids make the 16 bytes of the DMA
    // count, and N 1 means 256-byte sectors.
    for (UINT r = 0; r < 4; r++) {
        memp_write8(BUF + r * 4, 1);
        memp_write8(BUF + r * 4 + 1, 0);
        memp_write8(BUF + r * 4 + 2, UINT8(r + 1));
        memp_write8(BUF + r * 4 + 3, 1);
    }
    dma(BUF, 16, DMA_MODE_READ);
    command({0x4d, 0x00, 1, 4, 0x54, 0xe5});
    pump();
    EXPECT_EQ(result(), (Result{0x00, 0x00, 0x00, 0, 0, 1, 1}));
    ASSERT_EQ(fdd_eject(0), SUCCESS);
    Bytes img = contents("f.d88");
    uint32_t t2 = d88track(img, 2);
    ASSERT_NE(t2, 0u);
    // A D88 sector has a 16-byte header with R at offset 2 and the sector count at offset 4,
    // followed by the data. The new track is the last one in the file: 4 x (16 + 256) = 1088 bytes
    // from t2 to the end.
    EXPECT_EQ(img[t2 + 2], 1);
    EXPECT_EQ(img[t2 + 4], 4);
    EXPECT_EQ(img[t2 + 16], 0xe5);
    EXPECT_EQ(img.size(), t2 + 4 * (16 + 256u));
}

TEST_F(FdcTest, ControllerResetRepostsPendingStatus) {
    ASSERT_EQ(mount(0, "a.hdm", hdmimage()), SUCCESS);
    command({0x0f, 0x00, 4});
    frames(6);
    EXPECT_EQ(fdc.stat[0], 0x20u);
    // The seek status has not been fetched when bit 7 resets the controller. It must survive and
    // be posted again after another six frames, still with cylinder 4.
    iocore_out8(0x94, 0x88);
    EXPECT_EQ(status(), 0x80);
    frames(5);
    EXPECT_EQ(fdc.int_timer[0], 1);
    frames(1);
    EXPECT_EQ(fdc.stat[0], 0x20u);
    command({0x08});
    EXPECT_EQ(result(), (Result{0x20, 4}));
}

TEST_F(FdcTest, ReadyChangeOnControlPortBit3) {
    ASSERT_EQ(mount(1, "a.hdm", hdmimage()), SUCCESS);
    iocore_out8(0xbe, 0x07);
    // Bit 3 is first cleared so that the next write makes it rise. The low status bits then show
    // drive 1 alone, the loaded one, and its ready change arrives six frames later.
    iocore_out8(0x94, 0x00);
    iocore_out8(0x94, 0x08);
    EXPECT_EQ(status() & 0x0f, 0x02);
    frames(6);
    command({0x08});
    EXPECT_EQ(result(), (Result{0xc1, 0}));
}
