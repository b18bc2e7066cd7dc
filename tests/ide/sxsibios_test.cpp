// INT 1Bh hard-disk services of the IDE units: sense results by geometry,
// addressing, transfers, format, initialise and the "sasibios" port call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "bios/bios1b.h"
#include "bios/biosmem.h"
#include "bios/sxsibios.h"
#include "cpucore.h"
#include "fdd/sxsi.h"
#include "tests/ide/machine_fixture.h"

using hdimage::Bytes;

namespace {

constexpr UINT16 FRAME = 0x0f00 - 6;   // IP, CS, flags of the INT at 0000:0EFAh

struct Regs {
    UINT16 ax = 0, bx = 0, cx = 0, dx = 0, es = 0, bp = 0;
};

struct Result {
    UINT8 ah;
    bool cf;
    Regs out;
};

Result int1b(const Regs &r) {
    CPU_SS = 0;
    CPU_SS_BASE = 0;
    CPU_SP = FRAME;
    mem[FRAME + 4] = 0x00;
    mem[FRAME + 5] = 0x02;
    CPU_AX = r.ax;
    CPU_BX = r.bx;
    CPU_CX = r.cx;
    CPU_DX = r.dx;
    CPU_ES = r.es;
    CPU_ES_BASE = UINT32(r.es) << 4;
    CPU_BP = r.bp;
    bios0x1b();
    Result res;
    res.ah = CPU_AH;
    res.cf = (mem[FRAME + 4] & 1) != 0;
    res.out = {CPU_AX, CPU_BX, CPU_CX, CPU_DX, CPU_ES, CPU_BP};
    return res;
}

}  // namespace

class SxsiBiosTest : public IdeMachineTest {
protected:
    void disk(const Bytes &img, const std::function<void(VQ7CFG &)> &more = {}) {
        const std::string p = file("disk.nhd", img);
        reset([&](VQ7CFG &c) {
            snprintf(c.sasihdd[0], sizeof(c.sasihdd[0]), "%s", p.c_str());
            if (more) more(c);
        });
    }
};

TEST_F(SxsiBiosTest, SenseByGeometry) {
    struct Case {
        unsigned cyl, heads, secs, size;
        UINT8 result;
    };
    const Case cases[] = {
        {153, 4, 33, 256, 0x00}, {310, 4, 33, 256, 0x01}, {310, 6, 33, 256, 0x02}, {310, 8, 33, 256, 0x03},
        {615, 4, 33, 256, 0x03}, {615, 8, 33, 256, 0x04}, {615, 8, 17, 256, 0x0f}, {100, 9, 33, 256, 0x0f},
        {20, 16, 63, 512, 0x0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cyl << "/" << c.heads << "/" << c.secs << "/" << c.size);
        Bytes hdr = hdimage::nhdheader(c.cyl, c.heads, c.secs, c.size);
        hdr.resize(512 + size_t(c.cyl) * c.heads * c.secs * c.size);
        disk(hdr);
        Result r = int1b({.ax = 0x8480});
        EXPECT_EQ(r.ah, c.result);
        EXPECT_FALSE(r.cf);
        EXPECT_EQ(r.out.cx, c.cyl);
        EXPECT_EQ(r.out.bx, c.size);
        EXPECT_EQ(r.out.dx, UINT16((c.heads << 8) | c.secs));
        // without bit 7 the registers stay
        r = int1b({.ax = 0x0480, .bx = 0x1111, .cx = 0x2222, .dx = 0x3333});
        EXPECT_EQ(r.ah, c.result);
        EXPECT_EQ(r.out.bx, 0x1111);
        EXPECT_EQ(r.out.cx, 0x2222);
    }
}

TEST_F(SxsiBiosTest, ReadWriteAndAddressing) {
    const Bytes img = hdimage::nhd(20, 16, 63, 512);
    disk(img);
    // BX = 0 reads 65536 bytes: sectors 50-177
    memset(mem + 0x30000, 0, 0x10000);
    Result r = int1b({.ax = 0x0600, .bx = 0, .cx = 50, .es = 0x3000});
    EXPECT_EQ(r.ah, 0x00);
    EXPECT_FALSE(r.cf);
    for (UINT s = 0; s < 128; s++) {
        ASSERT_EQ(mem[0x30000 + s * 512], UINT8(50 + s)) << s;
    }
    // CHS: C1 H2 S3 is sector 3 + 63 * (2 + 1 * 16)
    r = int1b({.ax = 0x0680, .bx = 512, .cx = 1, .dx = 0x0203, .es = 0x3000});
    EXPECT_EQ(r.ah, 0x00);
    EXPECT_EQ(mem[0x30000] | (mem[0x30001] << 8), 3 + 63 * (2 + 16));
    // a sector number equal to the sectors per track, a head or cylinder past the disk: D0h
    for (UINT16 dx : {UINT16(0x003f), UINT16(0x1000)}) {
        r = int1b({.ax = 0x0680, .bx = 512, .cx = 0, .dx = dx, .es = 0x3000});
        EXPECT_EQ(r.ah, 0xd0);
        EXPECT_TRUE(r.cf);
    }
    r = int1b({.ax = 0x0680, .bx = 512, .cx = 20, .dx = 0, .es = 0x3000});
    EXPECT_EQ(r.ah, 0xd0);
    // by number: sector 20160 is past the end
    r = int1b({.ax = 0x0600, .bx = 512, .cx = 20160 & 0xffff, .es = 0x3000});
    EXPECT_EQ(r.ah, 0xd0);
    // a transfer that runs past the end stops with the unit's 40h
    r = int1b({.ax = 0x0600, .bx = 1024, .cx = 20159, .es = 0x3000});
    EXPECT_EQ(r.ah, 0x40);
    EXPECT_TRUE(r.cf);

    // write 3 sectors at 700 from 4000:0000, the last one half
    for (UINT i = 0; i < 1280; i++) mem[0x40000 + i] = UINT8(i * 5);
    r = int1b({.ax = 0x0500, .bx = 1280, .cx = 700, .es = 0x4000});
    EXPECT_EQ(r.ah, 0x00);
    reset();
    const Bytes after = hdimage::readfile(path("disk.nhd"));
    for (size_t i = 0; i < 1536; i++) {
        const UINT8 want = (i < 1280) ? UINT8(i * 5) : img[512 + 700 * 512 + i];
        ASSERT_EQ(after[512 + 700 * 512 + i], want) << i;
    }
}

TEST_F(SxsiBiosTest, FormatAndInitialise) {
    const Bytes img = hdimage::nhd(20, 16, 63, 512);
    disk(img);
    EXPECT_EQ(int1b({.ax = 0x8d80}).ah, 0xd0);          // whole disk: not on IDE
    EXPECT_EQ(int1b({.ax = 0x0d00, .cx = 63, .dx = 1}).ah, 0x30);
    Result r = int1b({.ax = 0x0d00, .cx = 63});
    EXPECT_EQ(r.ah, 0x00);
    bios_wr16(0x055c, 0xffff);
    EXPECT_EQ(int1b({.ax = 0x0300}).ah, 0x00);
    EXPECT_EQ(mem[0x055c] | (mem[0x055d] << 8), 0xf1ff);  // unit 0 only
    EXPECT_EQ(int1b({.ax = 0x0200}).ah, 0x40);          // not provided
    EXPECT_EQ(int1b({.ax = 0x0100}).ah, 0x00);
    reset();
    const Bytes after = hdimage::readfile(path("disk.nhd"));
    for (size_t i = 0; i < 63 * 512; i++) {
        ASSERT_EQ(after[512 + 63 * 512 + i], 0xe5) << i;
    }
    EXPECT_EQ(after[512 + 126 * 512], img[512 + 126 * 512]);
}

// The command-port form: registers as a block at SS:BP, flags at SS:BP+22.
TEST_F(SxsiBiosTest, PortCallWithAndWithoutInterface) {
    const Bytes img = hdimage::nhd(20, 16, 63, 512);
    for (bool fitted : {true, false}) {
        SCOPED_TRACE(fitted);
        disk(img, [fitted](VQ7CFG &c) {
            if (!fitted) c.dipsw[1] &= ~0x20;
        });
        EXPECT_EQ((pccore.hddif & PCHDD_IDE) != 0, fitted);
        const UINT16 bp = 0x0e00;
        const UINT16 block[9] = {0x0600, 512, 5, 0, 0, 0x3000, 0, 0, 0};   // read sector 5 to 3000:0000
        for (UINT i = 0; i < 9; i++) bios_wr16(bp + 2 * i, block[i]);
        mem[bp + 22] = 0x00;
        mem[0x30000] = 0xcc;
        CPU_SS = 0;
        CPU_SS_BASE = 0;
        CPU_BP = bp;
        CPU_AX = 0x7777;
        vq7sysp_sasi(nullptr, 0);
        EXPECT_EQ(CPU_AX, 0x7777);
        EXPECT_EQ(CPU_BP, bp);
        if (fitted) {
            EXPECT_EQ(mem[bp + 1], 0x00);
            EXPECT_EQ(mem[bp + 22] & 1, 0);
            EXPECT_EQ(mem[0x30000], 5);
        } else {
            EXPECT_EQ(mem[bp + 1], 0x60);
            EXPECT_EQ(mem[bp + 22] & 1, 1);
            EXPECT_EQ(mem[0x30000], 0xcc);
        }
    }
}

// A configured HDI image whose mode forbids writing: the guest's writes and
// formats get the write-protect status 70h with the carry set, reads work,
// and the file keeps every byte, though the tests may run as the superuser.
TEST_F(SxsiBiosTest, ReadOnlyImageIsWriteProtected) {
    const Bytes img = hdimage::hdi(20, 8, 17, 512);
    const std::string p = file("ro.hdi", img);
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    reset([&](VQ7CFG &c) { snprintf(c.sasihdd[0], sizeof(c.sasihdd[0]), "%s", p.c_str()); });
    for (UINT i = 0; i < 1024; i++) mem[0x40000 + i] = UINT8(i * 3);
    Result r = int1b({.ax = 0x0500, .bx = 1024, .cx = 40, .es = 0x4000});
    EXPECT_EQ(r.ah, 0x70);
    EXPECT_TRUE(r.cf);
    r = int1b({.ax = 0x0d00, .cx = 17});
    EXPECT_EQ(r.ah, 0x70);
    EXPECT_TRUE(r.cf);
    memset(mem + 0x30000, 0, 512);
    r = int1b({.ax = 0x0600, .bx = 512, .cx = 40, .es = 0x3000});
    EXPECT_EQ(r.ah, 0x00);
    EXPECT_EQ(mem[0x30000], UINT8(40));
    reset();
    EXPECT_TRUE(hdimage::readfile(p) == img);
}
