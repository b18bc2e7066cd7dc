// The SCSI interface: register file, command interrupt, data port, BIOS
// banks, the device-level BIOS call and the INT 1Bh SCSI services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bios/bios1b.h"
#include "bios/biosmem.h"
#include "cbus/scsiio.h"
#include "cpucore.h"
#include "fdd/sxsi.h"
#include "tests/ide/machine_fixture.h"

using hdimage::Bytes;

namespace {

constexpr UINT16 FRAME = 0x0f00 - 6;

const UINT8 inquirydata[32] = {0x00, 0x00, 0x02, 0x02, 0x1c, 0x00, 0x00, 0x18, 'N', 'E', 'C', ' ', ' ', ' ', ' ', ' ',
                               'V',  'Q',  '7',  '-',  'H',  'D',  'D',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

struct Call {
    UINT8 ah;
    bool cf;
    bool zf;
};

// INT 1Bh with the given registers; AH and the pushed CF and ZF.
Call int1b(UINT16 ax, UINT16 bx = 0, UINT16 cx = 0, UINT16 dx = 0, UINT16 es = 0, UINT16 ds = 0) {
    CPU_SS = 0;
    CPU_SS_BASE = 0;
    CPU_SP = FRAME;
    mem[FRAME + 4] = 0x00;
    CPU_AX = ax;
    CPU_BX = bx;
    CPU_CX = cx;
    CPU_DX = dx;
    CPU_ES = es;
    CPU_ES_BASE = UINT32(es) << 4;
    CPU_DS = ds;
    CPU_DS_BASE = UINT32(ds) << 4;
    CPU_BP = 0;
    bios0x1b();
    return {CPU_AH, (mem[FRAME + 4] & 0x01) != 0, (mem[FRAME + 4] & 0x40) != 0};
}

}  // namespace

class ScsiTest : public IdeMachineTest {
protected:
    // SCSI ID 0 holds a raw image of 32 sectors, 8 heads and cyl cylinders.
    Bytes disk(unsigned cyl = 4) {
        Bytes img = hdimage::data(size_t(cyl) * 8 * 32, 512);
        const std::string p = file("disk.hds", img);
        reset([&](VQ7CFG &c) { snprintf(c.scsihdd[0], sizeof(c.scsihdd[0]), "%s", p.c_str()); });
        EXPECT_TRUE(pccore.hddif & PCHDD_SCSI);
        return img;
    }
    static void reg(UINT index, UINT8 v) {
        out8(0xcc0, UINT8(index));
        out8(0xcc2, v);
    }
    static UINT8 regin(UINT index) {
        out8(0xcc0, UINT8(index));
        return in8(0xcc2);
    }
};

TEST_F(ScsiTest, SelectionInterruptAndStatus) {
    disk();
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        reg(0x30, enabled ? 0x04 : 0x00);
        clearirq9();
        reg(21, 0);         // target ID 0
        reg(24, 0x07);      // select
        advance(3900);
        EXPECT_EQ(in8(0xcc0), 0x00);
        EXPECT_FALSE(irq9());
        advance(200);
        EXPECT_EQ(irq9(), enabled);     // resent 1Fh picks IRQ 9
        EXPECT_EQ(in8(0xcc0), 0x80);
        EXPECT_EQ(in8(0xcc0), 0x00);
    }
    // index 17h: the status, then the index is 24
    EXPECT_EQ(regin(0x17), 0x11);
    EXPECT_EQ(in8(0xcc2), 0x07);
    // an ID without a disk
    reg(21, 1);
    reg(24, 0x07);
    advance(5000);
    EXPECT_EQ(regin(0x17), 0x42);
    EXPECT_EQ(regin(0x33), 0x1f);
    EXPECT_EQ(regin(0x31), 0x01);
}

TEST_F(ScsiTest, InquiryAndDataPort) {
    disk();
    auto inquiry = [](UINT8 alloc) {
        reg(21, 0);
        const UINT8 cdb[6] = {0x12, 0, 0, 0, alloc, 0};
        for (UINT i = 0; i < 6; i++) reg(3 + i, cdb[i]);
        reg(24, 0x09);
        advance(5000);
        return regin(0x17);
    };
    memset(scsiio.data, 0xaa, 64);
    EXPECT_EQ(inquiry(0), 0x16);
    EXPECT_EQ(scsiio.data[0], 0xaa);
    EXPECT_EQ(inquiry(255), 0x16);
    // rewind the read position (bit 5 of index 3Fh set, then cleared) and read
    reg(0x3f, 0x0d);
    reg(0x3f, 0x05);
    std::vector<UINT8> got(34);
    for (auto &b : got) b = in8(0xcc6);
    EXPECT_EQ(memcmp(got.data(), inquirydata, 32), 0);
    EXPECT_EQ(got[32], 0xaa);
    // the data port wraps at 32 KB
    reg(0x3f, 0x09);
    reg(0x3f, 0x01);
    for (UINT i = 0; i <= 0x8000; i++) out8(0xcc6, UINT8(i));
    EXPECT_EQ(scsiio.data[0], 0x00);
    EXPECT_EQ(scsiio.data[1], 0x01);
    EXPECT_EQ(scsiio.wrdatpos, 0x8001u);
    scsiio.wrdatpos = 0xffffffff;   // from outside: still inside the buffer
    out8(0xcc6, 0x77);
    EXPECT_EQ(scsiio.data[0x7fff], 0x77);
}

TEST_F(ScsiTest, BuiltInBiosStub) {
    disk();
    EXPECT_EQ(mem[0xd2000], 0xcb);
    EXPECT_EQ(mem[0xd2009], 0x55);
    EXPECT_EQ(mem[0xd200a], 0xaa);
    EXPECT_EQ(mem[0xd200b], 0x02);
    EXPECT_EQ(memcmp(mem + 0xd2094, "scsibiosscsi_dev", 16), 0);
    EXPECT_EQ(mem[0xd2094 + 16], 0x00);
    // bank 1 of the stub is empty
    reg(0x30, 0x40);
    EXPECT_EQ(mem[0xd2009], 0x00);
    reg(0x30, 0x00);
    EXPECT_EQ(mem[0xd2009], 0x55);
}

// INT 1Bh DA C0h: selection, command, data, status and release in order; a
// call out of order is remembered and reported by the next one.
TEST_F(ScsiTest, DeviceLevelBiosCall) {
    disk();
    mem[0x0483] = 0;
    Call c = int1b(0x00c0);
    EXPECT_EQ(c.ah, 0x40);
    EXPECT_TRUE(c.zf);
    EXPECT_EQ(int1b(0x07c0).ah, 0x3a);
    const UINT8 cdb[12] = {0x12, 0, 0, 0, 36};
    memcpy(mem + 0x20000, cdb, sizeof(cdb));
    EXPECT_EQ(int1b(0x1ac0, 0, 0, 0, 0x2000).ah, 0x39);
    memset(mem + 0x21000, 0, 64);
    EXPECT_EQ(int1b(0x19c0, 0x1000, 32, 0, 0x2000).ah, 0x3b);
    EXPECT_EQ(memcmp(mem + 0x21000, inquirydata, 32), 0);
    EXPECT_EQ(int1b(0x1bc0).ah, 0x3f);
    EXPECT_EQ(int1b(0x1fc0).ah, 0x30);
    c = int1b(0x19c0);
    EXPECT_TRUE(c.cf);
    EXPECT_EQ(mem[0x0483], 0x99);
    c = int1b(0x07c0);      // reports the remembered error first
    EXPECT_EQ(c.ah, 0x19);
    EXPECT_TRUE(c.cf);
    EXPECT_EQ(mem[0x0483], 0x19);
    EXPECT_EQ(int1b(0x07c1).ah, 0x22);     // ID 1 has no disk

    // 09h: a request block at DS:DX, data to ES:BX
    UINT8 block[16] = {0x00, 0x04, 0, 0, 0x12, 0, 0, 0, 8};
    memcpy(mem + 0x22000, block, sizeof(block));
    memset(mem + 0x23000, 0, 16);
    c = int1b(0x09c0, 0x0000, 8, 0x0000, 0x2300, 0x2200);
    EXPECT_EQ(c.ah, 0x06);      // 16h through the status table
    EXPECT_FALSE(c.cf);
    EXPECT_EQ(memcmp(mem + 0x23000, inquirydata, 8), 0);
    block[0] = 0x01;            // a logical unit other than 0
    memcpy(mem + 0x22000, block, sizeof(block));
    EXPECT_EQ(int1b(0x09c0, 0, 8, 0, 0x2300, 0x2200).ah, 0x22);
}

TEST_F(ScsiTest, DiskServices) {
    const Bytes img = disk(4);
    memset(mem + 0x0460, 0xee, 32);
    EXPECT_EQ(int1b(0x03a0).ah, 0x00);
    EXPECT_EQ(mem[0x0482], 0x01);
    const UINT8 entry[4] = {32, 8, 4, 0x90};   // 512-byte sectors, filled by the initialisation
    EXPECT_EQ(memcmp(mem + 0x0460, entry, 4), 0);
    EXPECT_EQ(mem[0x0464], 0x00);
    // AH 84h decodes the entry; AH 44h tells how it was filled
    CPU_BX = 0;
    EXPECT_EQ(int1b(0x84a0).ah, 0x00);
    EXPECT_EQ(CPU_DL, 32);
    EXPECT_EQ(CPU_DH, 8);
    EXPECT_EQ(CPU_CX, 4);
    EXPECT_EQ(CPU_BX, 512);
    EXPECT_EQ(int1b(0x44a0).ah, 0x00);
    EXPECT_EQ(CPU_BX, 2);
    // AH 24h stores an entry: 5000 cylinders of 1024-byte sectors
    EXPECT_EQ(int1b(0x24a1, 1024, 5000, 0x0411).ah, 0x00);
    const UINT8 stored[4] = {0x11, UINT8(0x04 | (1 << 4)), UINT8(5000 & 0xff), UINT8(((5000 >> 8) & 0x0f) | 0x20 | 0x40)};
    EXPECT_EQ(memcmp(mem + 0x0464, stored, 4), 0);
    EXPECT_EQ(int1b(0x84a1).ah, 0x00);
    EXPECT_EQ(CPU_CX, 5000);
    EXPECT_EQ(CPU_BX, 1024);
    EXPECT_EQ(int1b(0x44a1).ah, 0x00);
    EXPECT_EQ(CPU_BX, 1);
    // sector length and change information
    EXPECT_EQ(int1b(0x0aa0, 0x0200).ah, 0x00);
    EXPECT_EQ(int1b(0x0aa0, 0x0100).ah, 0x40);
    EXPECT_EQ(int1b(0x0ca0, 0, 0x1234).ah, 0x00);
    EXPECT_EQ(CPU_CX, 0);
    // an ID past 7 does not exist; a unit without a disk has no position
    EXPECT_EQ(int1b(0x06a8, 512).ah, 0x60);
    EXPECT_EQ(int1b(0x0621, 512).ah, 0xd0);
    // the whole-disk format: every track filled with E5h
    EXPECT_EQ(int1b(0x8da0).ah, 0x00);
    reset();
    const Bytes after = hdimage::readfile(path("disk.hds"));
    ASSERT_EQ(after.size(), img.size());
    for (size_t i = 0; i < after.size(); i++) ASSERT_EQ(after[i], 0xe5) << i;
}
