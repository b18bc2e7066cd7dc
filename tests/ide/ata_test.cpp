// The IDE task file and the ATA commands of hard disks: IDENTIFY DEVICE
// words, transfers with a sector count of 0, the controller's edge cases,
// and the refusals that keep bad addresses and records from outside harmless.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "cbus/ideio.h"
#include "cpucore.h"
#include "fdd/sxsi.h"
#include "tests/ide/machine_fixture.h"

using hdimage::Bytes;

namespace {

constexpr UINT TF_ERROR = 0x642, TF_COUNT = 0x644, TF_SECTOR = 0x646, TF_CYLLO = 0x648, TF_CYLHI = 0x64a,
               TF_DRVHEAD = 0x64c, TF_CMD = 0x64e, TF_CTRL = 0x74c, TF_DRVADDR = 0x74e, TF_DATA = 0x640;

// Strings of IDENTIFY: two characters a word, the first in the high byte.
void putstr(std::map<int, UINT16> &w, int first, int words, const char *s) {
    const size_t len = strlen(s);
    for (int i = 0; i < words; i++) {
        const UINT8 hi = (size_t(2 * i) < len) ? UINT8(s[2 * i]) : ' ';
        const UINT8 lo = (size_t(2 * i + 1) < len) ? UINT8(s[2 * i + 1]) : ' ';
        w[first + i] = UINT16((hi << 8) | lo);
    }
}

}  // namespace

class AtaTest : public IdeMachineTest {
protected:
    // Mounts images on IDE units 0 (and 1) and resets the machine.
    void disks(const Bytes &master, const Bytes &slave = {}, const std::function<void(VQ7CFG &)> &more = {}) {
        const std::string m = file("master.nhd", master);
        const std::string s = slave.empty() ? "" : file("slave.nhd", slave);
        reset([&](VQ7CFG &c) {
            snprintf(c.sasihdd[0], sizeof(c.sasihdd[0]), "%s", m.c_str());
            snprintf(c.sasihdd[1], sizeof(c.sasihdd[1]), "%s", s.c_str());
            if (more) more(c);
        });
        ASSERT_TRUE(pccore.hddif & PCHDD_IDE);
        out8(0x432, 0);
    }

    static void lba28(UINT8 drive, UINT32 lba, UINT8 count) {
        out8(TF_DRVHEAD, UINT8(0xe0 | (drive << 4) | ((lba >> 24) & 0x0f)));
        out8(TF_COUNT, count);
        out8(TF_SECTOR, UINT8(lba));
        out8(TF_CYLLO, UINT8(lba >> 8));
        out8(TF_CYLHI, UINT8(lba >> 16));
    }

    static void lba48(UINT64 lba, UINT16 count) {
        out8(TF_DRVHEAD, 0x40);
        out8(TF_COUNT, UINT8(count >> 8));
        out8(TF_COUNT, UINT8(count));
        out8(TF_SECTOR, UINT8(lba >> 24));
        out8(TF_SECTOR, UINT8(lba));
        out8(TF_CYLLO, UINT8(lba >> 32));
        out8(TF_CYLLO, UINT8(lba >> 8));
        out8(TF_CYLHI, UINT8(lba >> 40));
        out8(TF_CYLHI, UINT8(lba >> 16));
    }

    static std::vector<UINT16> readwords(size_t n) {
        std::vector<UINT16> w(n);
        for (auto &v : w) v = in16(TF_DATA);
        return w;
    }

    static std::vector<UINT16> identify(UINT8 drive) {
        out8(TF_DRVHEAD, UINT8(0xa0 | (drive << 4)));
        out8(TF_CMD, 0xec);
        EXPECT_EQ(in8(TF_CTRL), 0x58);
        return readwords(256);
    }

    // The words of a small disk as the Part lists them.
    static std::map<int, UINT16> smalldisk(UINT16 cyl, UINT16 heads, UINT16 secs, UINT unit) {
        std::map<int, UINT16> w;
        w[0] = 0x0040;
        w[1] = cyl;
        w[3] = heads;
        w[4] = UINT16(secs * 512);
        w[6] = secs;
        putstr(w, 10, 10, "824919341192");
        w[12] = UINT16(0x0030 + unit);
        w[22] = 4;
        putstr(w, 23, 4, "A5U.1200");
        putstr(w, 27, 20, "QUANTUM FIREBALL CR");
        w[47] = 0x8080;
        w[49] = 0x0200;
        w[51] = 0x0278;
        w[53] = 3;
        const UINT32 total = UINT32(cyl) * heads * secs;
        w[54] = cyl;
        w[55] = heads;
        w[56] = secs;
        w[57] = UINT16(total);
        w[58] = UINT16(total >> 16);
        w[59] = 0x0180;
        w[60] = UINT16(total);
        w[61] = UINT16(total >> 16);
        w[64] = 3;
        w[80] = 0x003e;
        w[82] = 0x4200;
        w[93] = (unit & 1) ? 0x4b00 : 0x407b;
        return w;
    }

    static void expectwords(const std::vector<UINT16> &got, const std::map<int, UINT16> &want) {
        ASSERT_EQ(got.size(), 256u);
        for (int i = 0; i < 256; i++) {
            const auto it = want.find(i);
            EXPECT_EQ(got[i], (it != want.end()) ? it->second : 0) << "word " << i;
        }
    }

    static size_t sectorat(const Bytes &img, size_t s) { return 512 + s * 512; }
};

TEST_F(AtaTest, IdentifyDeviceWords) {
    disks(hdimage::nhd(64, 8, 17, 512), hdimage::nhd(20, 16, 63, 512));
    expectwords(identify(0), smalldisk(64, 8, 17, 0));
    expectwords(identify(1), smalldisk(20, 16, 63, 1));

    // INITIALIZE DEVICE PARAMETERS and SET MULTIPLE MODE change the current words
    out8(TF_DRVHEAD, 0xaf);     // head 15: 16 heads
    out8(TF_COUNT, 63);
    out8(TF_CMD, 0x91);
    out8(TF_COUNT, 16);
    out8(TF_CMD, 0xc6);
    std::map<int, UINT16> w = smalldisk(64, 8, 17, 0);
    w[54] = UINT16(64 * 8 * 17 / 16 / 63);
    w[55] = 16;
    w[56] = 63;
    w[57] = w[60] = UINT16(16 * 63 * w[54]);
    w[58] = w[61] = 0;
    w[59] = 0x0110;
    expectwords(identify(0), w);
}

// Geometry only: the unit table takes an NHD header's size as stated.
TEST_F(AtaTest, IdentifyOfLargeDisks) {
    struct Case {
        UINT32 cyl;
        UINT16 heads;
        UINT16 secs;
        bool large;
    };
    for (const Case &c : {Case{65535, 16, 255, false}, Case{65535, 17, 255, true}}) {
        SCOPED_TRACE(c.heads);
        const Bytes hdr = hdimage::nhdheader(c.cyl, c.heads, c.secs, 512);
        const UINT64 totals = UINT64(c.cyl) * c.heads * c.secs;
        const std::string p = file("big.nhd", hdr);
        std::filesystem::resize_file(p, 512 + totals * 512);   // sparse
        reset([&](VQ7CFG &cfg) { snprintf(cfg.sasihdd[0], sizeof(cfg.sasihdd[0]), "%s", p.c_str()); });
        out8(0x432, 0);
        ASSERT_EQ(sxsi_getptr(0)->totals, FILELEN(totals));
        const std::vector<UINT16> w = identify(0);
        std::map<int, UINT16> model;
        if (!c.large) {
            putstr(model, 27, 20, "QUANTUM FIREBALL CR");
            EXPECT_EQ(w[83], 0);
            EXPECT_EQ(w[82], 0x4200);
            EXPECT_EQ(w[100], 0);
            EXPECT_EQ(w[57] | (UINT32(w[58]) << 16), UINT32(totals));
        } else {
            putstr(model, 27, 20, "NYANTUM YARNBALL CR");
            const UINT16 cyl = UINT16(totals / 65025);
            EXPECT_EQ(w[54], cyl);
            EXPECT_EQ(w[55], 255);
            EXPECT_EQ(w[56], 255);
            EXPECT_EQ(w[57] | (UINT32(w[58]) << 16), UINT32(cyl) * 65025);
            EXPECT_EQ(w[60], 0xffff);   // at or above 2^28
            EXPECT_EQ(w[61], 0x0fff);
            EXPECT_EQ(w[82], 0x0200);
            EXPECT_EQ(w[83], 0x4400);
            EXPECT_EQ(w[86], 0x4400);
            const UINT64 big = w[100] | (UINT64(w[101]) << 16) | (UINT64(w[102]) << 32) | (UINT64(w[103]) << 48);
            EXPECT_EQ(big, totals);
        }
        for (const auto &m : model) EXPECT_EQ(w[m.first], m.second) << m.first;
    }
}

TEST_F(AtaTest, CountZeroMeans256Sectors) {
    const Bytes img = hdimage::nhd(20, 16, 63, 512);
    disks(img);
    // read: 256 sectors from 1000, then no more data
    lba28(0, 1000, 0);
    out8(TF_CMD, 0x20);
    for (UINT s = 0; s < 256; s++) {
        ASSERT_EQ(in8(TF_CTRL) & 0x89, 0x08) << s;
        const std::vector<UINT16> w = readwords(256);
        ASSERT_EQ(w[0], 1000 + s);
        ASSERT_EQ(w[1], UINT16(hdimage::fill(1000 + s, 2) | (hdimage::fill(1000 + s, 3) << 8)));
    }
    EXPECT_EQ(in8(TF_CTRL), 0x50);
    EXPECT_EQ(in16(TF_DATA), 0);

    // write: 256 sectors to 3000
    lba28(0, 3000, 0);
    out8(TF_CMD, 0x30);
    for (UINT s = 0; s < 256; s++) {
        ASSERT_EQ(in8(TF_CTRL) & 0x89, 0x08) << s;
        for (UINT i = 0; i < 256; i++) out16(TF_DATA, UINT16(0xa500 + s));
    }
    EXPECT_EQ(in8(TF_CTRL), 0x50);
    reset();    // closes the image
    const Bytes after = hdimage::readfile(path("master.nhd"));
    for (size_t s = 0; s < 257; s++) {
        const size_t at = sectorat(after, 3000 + s);
        if (s < 256) {
            ASSERT_EQ(after[at], UINT8(s)) << s;
            ASSERT_EQ(after[at + 1], 0xa5) << s;
        } else {
            ASSERT_EQ(after[at], img[at]) << "sector past the count";
        }
    }
}

TEST_F(AtaTest, ControllerEdges) {
    disks(hdimage::nhd(10, 4, 25, 512));     // 1000 sectors, no slave

    // channel 2 (or a bank value with bits 4-6) selects nothing: every
    // task-file read is FFh
    for (UINT8 bank : {UINT8(0x02), UINT8(0x10)}) {
        if (bank == 0x02) {
            ideio.bank[1] = bank;   // the port masks bit 1 away
        } else {
            out8(0x432, bank);
            EXPECT_EQ(in8(0x432), bank);
        }
        for (UINT port : {TF_ERROR, TF_COUNT, TF_SECTOR, TF_CYLLO, TF_CYLHI, TF_DRVHEAD, TF_CMD, TF_CTRL, TF_DRVADDR}) {
            EXPECT_EQ(in8(port), 0xff) << std::hex << port;
        }
    }
    out8(0x432, 0x00);
    out8(TF_DRVHEAD, 0xa0);
    EXPECT_EQ(in8(TF_DRVADDR), 0xc0 + 0x0f * 4 + 2);

    // an unknown command aborts; reading the error register clears ERR
    clearirq9();
    out8(TF_CMD, 0x55);
    EXPECT_TRUE(irq9());
    EXPECT_EQ(in8(TF_CMD), 0x41);
    EXPECT_FALSE(irq9());
    EXPECT_EQ(in8(TF_ERROR), 0x04);
    EXPECT_EQ(in8(TF_CMD), 0x40);

    // READ NATIVE MAX ADDRESS: the sector count itself, no data
    out8(TF_CMD, 0xf8);
    EXPECT_EQ(in8(TF_SECTOR) | (in8(TF_CYLLO) << 8) | (in8(TF_CYLHI) << 16), 1000);
    EXPECT_EQ(in8(TF_CTRL) & 0x08, 0);

    // SET MULTIPLE MODE takes powers of two up to 128 only
    out8(TF_COUNT, 3);
    out8(TF_CMD, 0xc6);
    EXPECT_EQ(in8(TF_CTRL), 0x41);
    in8(TF_ERROR);

    // EXECUTE DEVICE DIAGNOSTIC without a slave: 81h in the master
    out8(TF_CMD, 0x90);
    EXPECT_EQ(in8(TF_ERROR), 0x81);

    // units 0 HDD, 1 none, 2 CD, 3 none: the layout with one CD-ROM drive
    EXPECT_EQ(mem[0x05ba], 0x01);
    EXPECT_EQ(in8(0x430), 0x00);    // no slave on channel 0
    EXPECT_EQ(in8(0x433), 0x00);
    out8(0x432, 0x01);
    EXPECT_EQ(in8(0x433), 0x02);    // channel 1 has the CD-ROM drive
    out8(0x432, 0x00);

    // the D0000h-area bits behind 1E8Eh
    out8(0x1e8e, 0x81);
    EXPECT_EQ(in8(0x1e8e), 0x81);
}

TEST_F(AtaTest, ReadWaitDelaysDataAndInterrupt) {
    disks(hdimage::nhd(10, 4, 25, 512), {}, [](VQ7CFG &c) { c.iderwait = 5000; });
    clearirq9();
    lba28(0, 7, 1);
    out8(TF_CMD, 0x20);
    EXPECT_EQ(in8(TF_CTRL), 0xd0);
    EXPECT_FALSE(irq9());
    advance(4000);
    EXPECT_EQ(in8(TF_CTRL), 0xd0);
    advance(2000);
    EXPECT_EQ(in8(TF_CTRL), 0x58);
    EXPECT_TRUE(irq9());
    EXPECT_EQ(readwords(1)[0], 7);
}

// A guest reads and sets both waits in steps of 256 clocks through the
// emulator's command port (parameter on 7EDh, command text on 7EFh).
TEST_F(AtaTest, CommandPortReadsAndSetsTheWaits) {
    disks(hdimage::nhd(10, 4, 25, 512), {}, [](VQ7CFG &c) {
        c.iderwait = 0x12345;
        c.idewwait = 0xAB00;
    });
    const auto ask = [](UINT32 param, const char *command) {
        for (UINT i = 0; i < 4; i++) out8(0x7ed, UINT8(param >> (8 * i)));
        for (const char *p = command; *p; p++) out8(0x7ef, UINT8(*p));
        std::string reply;
        for (UINT8 c; (c = in8(0x7ef)) != 0 && reply.size() < 16;) reply += char(c);
        return reply;
    };
    EXPECT_EQ(ask(0x07000000, "getconfig"), "35");     // bits 8-15 of 12345h
    EXPECT_EQ(ask(0x08000000, "getconfig"), "171");    // ABh

    EXPECT_EQ(ask(0x07140000, "changeconfig"), "20");  // read wait 20 x 256
    EXPECT_EQ(ideio.rwait, 5120u);
    EXPECT_EQ(ask(0x08030000, "changeconfig"), "3");
    EXPECT_EQ(ideio.wwait, 768u);
    EXPECT_EQ(ask(0x07000000, "getconfig"), "20");
    EXPECT_EQ(ask(0x08000000, "getconfig"), "3");

    // the new read wait holds back the first sector's data and interrupt
    clearirq9();
    lba28(0, 7, 1);
    out8(TF_CMD, 0x20);
    EXPECT_EQ(in8(TF_CTRL), 0xd0);
    advance(4500);
    EXPECT_EQ(in8(TF_CTRL), 0xd0);
    EXPECT_FALSE(irq9());
    advance(1500);
    EXPECT_EQ(in8(TF_CTRL), 0x58);
    EXPECT_TRUE(irq9());
    EXPECT_EQ(readwords(1)[0], 7);

    // a wait of 0 completes at once
    EXPECT_EQ(ask(0x07000000, "changeconfig"), "0");
    EXPECT_EQ(ideio.rwait, 0u);
    lba28(0, 9, 1);
    out8(TF_CMD, 0x20);
    EXPECT_EQ(in8(TF_CTRL), 0x58);
}

// nIEN set: a delayed completion still ends the command, only without IRQ 9.
TEST_F(AtaTest, DelayedCompletionWithInterruptsOff) {
    disks(hdimage::nhd(10, 4, 25, 512), {}, [](VQ7CFG &c) { c.idewwait = 3000; });
    out8(TF_CTRL, 0x02);
    clearirq9();
    lba28(0, 9, 1);
    out8(TF_CMD, 0x30);
    for (UINT i = 0; i < 256; i++) out16(TF_DATA, 0x1234);
    EXPECT_TRUE(in8(TF_CTRL) & 0x80);
    advance(4000);
    EXPECT_EQ(in8(TF_CTRL) & 0x88, 0);
    EXPECT_FALSE(irq9());

    out8(TF_CMD, 0xe7);     // FLUSH CACHE
    EXPECT_TRUE(in8(TF_CTRL) & 0x80);
    advance(25000);
    EXPECT_EQ(in8(TF_CTRL) & 0x80, 0);
    EXPECT_FALSE(irq9());
}

// A 48-bit address at or past the end of the disk is a missing sector; in
// particular one that would wrap to a low sector in 32 bits writes nothing.
TEST_F(AtaTest, Lba48BeyondDiskIsIdnf) {
    const Bytes img = hdimage::nhd(10, 4, 25, 512);
    disks(img);
    for (UINT64 lba : {UINT64(1000), (UINT64(1) << 32) + 5, (UINT64(1) << 47)}) {
        SCOPED_TRACE(lba);
        lba48(lba, 1);
        out8(TF_CMD, 0x24);
        EXPECT_EQ(in8(TF_CTRL), 0x41);
        EXPECT_EQ(in8(TF_ERROR), 0x10);
        EXPECT_EQ(in16(TF_DATA), 0);

        lba48(lba, 1);
        out8(TF_CMD, 0x34);
        for (UINT i = 0; i < 256; i++) out16(TF_DATA, 0xeeee);
        EXPECT_EQ(in8(TF_CTRL), 0x41);
        EXPECT_EQ(in8(TF_ERROR), 0x10);
    }
    // the last sector is still in reach
    lba48(999, 1);
    out8(TF_CMD, 0x24);
    EXPECT_EQ(in8(TF_CTRL), 0x58);
    EXPECT_EQ(readwords(1)[0], 999);
    reset();
    EXPECT_EQ(hdimage::readfile(path("master.nhd")), img);
}

// Drive records restored from a state file may hold any values.
TEST_F(AtaTest, RecordFromOutsideStaysInBounds) {
    disks(hdimage::nhd(10, 4, 25, 512));
    IDEDRV drv = &ideio.dev[0].drv[0];
    drv->status = 0x58;
    drv->bufdir = IDEDIR_IN;
    drv->bufpos = 4094;
    drv->bufsize = 100000;
    EXPECT_EQ(in16(TF_DATA), 0);
    drv->status = 0x58;
    drv->bufdir = IDEDIR_OUT;
    drv->bufpos = 0xfffffffe;
    drv->bufsize = 4096;
    out16(TF_DATA, 0x1111);
    ideio.dev[0].drivesel = 0x12344;
    EXPECT_EQ(in8(TF_CMD), drv->status);    // bit 0 alone picks the drive: the master
    drv->sxsidrv = 0x20;                     // never a SCSI unit
    lba28(0, 4, 1);
    out8(TF_CMD, 0x20);
    EXPECT_EQ(readwords(1)[0], 4);
}

TEST_F(AtaTest, IdeBiosOnlyInsideTheRomWindow) {
    std::vector<UINT8> rom(8192);
    for (size_t i = 0; i < rom.size(); i++) rom[i] = UINT8(i * 13 + 1);
    FILE *f = fopen((biosdir() + "/ide.rom").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(rom.data(), 1, rom.size(), f);
    fclose(f);
    const Bytes img = hdimage::nhd(10, 8, 17, 512);
    for (UINT8 page : {UINT8(0xd8), UINT8(0xff), UINT8(0xdf), UINT8(0xc0)}) {
        SCOPED_TRACE(int(page));
        disks(img, {}, [page](VQ7CFG &c) { c.idebaddr = page; });
        const bool inside = page >= 0xd0 && page <= 0xde;
        EXPECT_EQ(ideio.bios, inside ? IDETC_BIOS : IDETC_NOBIOS);
        if (inside) {
            EXPECT_EQ(memcmp(mem + (UINT32(page) << 12), rom.data(), rom.size()), 0);
            EXPECT_STREQ(ideio.biosname, "ide.rom");
            EXPECT_EQ(CPU_RAM_D0 & 0x0300, 0);
        } else {
            EXPECT_NE(memcmp(mem + (UINT32(page) << 12), rom.data(), 16), 0);
        }
    }
}
