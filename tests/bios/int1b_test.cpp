// INT 1Bh for floppies, its disk wait, and the boot loader, on D88 images.
#include <cstring>

#include "bios/bios.h"
#include "bios/bios1b.h"
#include "bios_fixture.h"
#include "cpucore.h"
#include "d88image.h"
#include "diskimage/fddfile.h"
#include "io/fdc.h"

namespace {

// Tests mount D88 files and issue INT 1Bh through its trap, with the transfer buffer at 20000h;
// int1b returns AH, and carry reads the flags the interrupt pushed, not the live ones. TearDown
// ejects all four drives, whichever were used.
class Int1B : public BiosTest {
protected:
    void SetUp() override
    {
        BiosTest::SetUp();
        biosfunc(BIOS_TRAP_INIT);
        biosfunc(BIOS_TRAP_REINIT);
    }

    void TearDown() override
    {
        for (UINT drv = 0; drv < 4; drv++) {
            fdd_eject(drv);
        }
        BiosTest::TearDown();
    }

    static void insert(UINT drv, const std::vector<UINT8> &image)
    {
        const std::string name = "disk" + std::to_string(drv) + ".d88";
        writefile(name, image);
        // A failed ASSERT leaves only insert; the test itself goes on.
        ASSERT_EQ(fdd_set(drv, (biosdir() + "/" + name).c_str(), FTYPE_D88, 0), SUCCESS);
    }

    // INT 1Bh with the buffer at 2000:0000h; returns AH.
    static UINT8 int1b(UINT8 ah, UINT8 al, UINT16 bx = 0, UINT8 cl = 0, UINT8 dh = 0, UINT8 dl = 1, UINT8 ch = 3)
    {
        CPU_ES = 0x2000;
        CPU_ES_BASE = 0x20000;
        CPU_BP = 0;
        CPU_AH = ah;
        CPU_AL = al;
        CPU_BX = bx;
        CPU_CL = cl;
        CPU_DH = dh;
        CPU_DL = dl;
        CPU_CH = ch;
        inttrap(BIOS_TRAP_INT1B);
        return CPU_AH;
    }

    static BOOL carry(void) { return (pushedflags() & C_FLAG) != 0; }
};

}  // namespace

// Sector 1 of track 0 is filled with 0 * 16 + 1 = 01h, and the 0 at 20400h shows that the transfer
// ended after 1024 bytes.
TEST_F(Int1B, ReadsOneSectorAndWaitsForTheInterrupt)
{
    insert(0, d88_2hd(2));
    std::memset(mem + 0x20000, 0, 2048);
    EXPECT_EQ(int1b(0x46, 0x90, 1024, 0, 0, 1, 3), 0x00);
    EXPECT_FALSE(carry());
    EXPECT_EQ(mem[0x20000], 0x01);
    EXPECT_EQ(mem[0x203FF], 0x01);
    EXPECT_EQ(mem[0x20400], 0x00);
    // the stub goes on at the disk wait, which holds until INT 13h marks the unit
    EXPECT_EQ(CPU_IP, 0x00B4);
    // A wait that holds returns 1 and sets IP back by one; once bit 0 of 055Eh, set by hand here,
    // marks unit 0, it returns 0 and consumes the bit.
    EXPECT_EQ(biosfunc(BIOS_TRAP_DISKWAIT), 1u);
    EXPECT_EQ(CPU_IP, 0x00B3);
    mem[0x055E] |= 0x01;
    CPU_IP = 0x00B5;
    EXPECT_EQ(biosfunc(BIOS_TRAP_DISKWAIT), 0u);
    EXPECT_EQ(mem[0x055E] & 0x01, 0);
}

TEST_F(Int1B, MultiTrackReadGoesOnWithHeadOne)
{
    insert(0, d88_2hd(2));
    // AH bit 7 (C6h against 46h) lets the read run past sector 8: ten sectors are eight of track 0
    // and two of track 1, whose fill starts at 1 * 16 + 1 = 11h.
    EXPECT_EQ(int1b(0xC6, 0x90, 10 * 1024, 0, 0, 1, 3), 0x00);
    EXPECT_EQ(mem[0x20000 + 7 * 1024], 0x08);  // head 0, sector 8
    EXPECT_EQ(mem[0x20000 + 8 * 1024], 0x11);  // head 1, sector 1
    EXPECT_EQ(mem[0x20000 + 9 * 1024], 0x12);
}

TEST_F(Int1B, WriteThenReadBack)
{
    insert(0, d88_2hd(2));
    std::memset(mem + 0x20000, 0xC3, 1024);
    EXPECT_EQ(int1b(0x55, 0x90, 1024, 1, 1, 5, 3), 0x00);  // with a seek
    // Cleared so that C3h can only come from the disk, where this sector held 3 * 16 + 5 = 35h
    // before.
    std::memset(mem + 0x20000, 0, 1024);
    EXPECT_EQ(int1b(0x56, 0x90, 1024, 1, 1, 5, 3), 0x00);
    EXPECT_EQ(mem[0x20000], 0xC3);
    EXPECT_EQ(mem[0x203FF], 0xC3);
}

TEST_F(Int1B, StatusAndCarry)
{
    insert(0, d88_2hd(1));
    struct CASE {
        UINT8 ah;
        UINT8 al;
        UINT8 status;
        BOOL carry;
    };
    // Only drive 0 holds a disk, so AL = 91h meets an empty drive. The last case returns a nonzero
    // status without carry.
    const CASE cases[] = {
        {0x84, 0x91, 0x68, TRUE},  // new sense of an empty drive
        {0x46, 0x91, 0x60, TRUE},  // not ready
        {0x06, 0x90, 0xD0, TRUE},  // FM has no 1024-byte sectors on 2HD
        {0x0F, 0x90, 0x60, TRUE},  // no such function
        {0x06, 0x40, 0x40, TRUE},  // no device there
        {0x03, 0x90, 0x00, FALSE},
        {0x04, 0x90, 0x01, FALSE},  // sense: 2HD media
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.ah << " " << (int)c.al);
        EXPECT_EQ(int1b(c.ah, c.al, 1024), c.status);
        EXPECT_EQ(carry(), c.carry);
    }
    fdc.support144 = 0;
    EXPECT_EQ(int1b(0x46, 0x30, 1024), 0x40);
    EXPECT_TRUE(carry());
}

TEST_F(Int1B, WriteProtectedDisk)
{
    std::vector<std::vector<D88SECTOR>> tracks(1);
    tracks[0].push_back({0, 0, 1, 3, 0x00, std::vector<UINT8>(1024, 0)});
    insert(0, d88image(0x20, tracks, TRUE));
    EXPECT_EQ(int1b(0x45, 0x90, 1024), 0x70);
    EXPECT_EQ(int1b(0x04, 0x90) & 0x10, 0x10);
}

TEST_F(Int1B, DiskWaitTimesOutInRealMode)
{
    insert(0, d88_2hd(1));
    int1b(0x46, 0x90, 1024);
    mem[0x055E] = 0;
    UINT calls = 0;
    while (calls < 1000000) {
        calls++;
        // A held wait moves IP, so it is set again on every pass; the loop limit ends the test if
        // no timeout comes.
        CPU_IP = 0x00B5;
        if (!biosfunc(BIOS_TRAP_DISKWAIT)) {
            break;
        }
    }
    // three seconds of guest time in steps of 1000 clocks
    EXPECT_EQ(calls, (UINT)(3 * pccore_realclock64() / 1000) + 2);
}

TEST_F(Int1B, ExpansionRomTakesItsDevice)
{
    // The high nibble of AL = 80h selects entry 8 of this table, and its D8h becomes the ROM
    // segment D800h.
    mem[0x04B0 + 0x8] = 0xD8;
    CPU_SP = 0x0F00;
    CPU_AX = 0x0680;
    CPU_BX = 0x1111;
    inttrap(BIOS_TRAP_INT1B);
    EXPECT_EQ(CPU_CS, 0xD800);
    EXPECT_EQ(CPU_IP, 0x0018);
    EXPECT_EQ(CPU_AX, 0xD800);
    EXPECT_EQ(CPU_BX, 0x04B0);
    EXPECT_EQ(CPU_DS, 0x0000);
    EXPECT_EQ(CPU_SP, CPU_BP);
    EXPECT_EQ(memr_read16(0, CPU_SP), 0x0680);       // AX last
    EXPECT_EQ(memr_read16(0, CPU_SP + 2), 0x1111);   // then BX
}

TEST_F(Int1B, BootSectorLoadsAndRuns)
{
    insert(1, d88_2hd(1, {0xEB, 0xFE, 0x55}));
    const UINT16 seg = bootstrapload();
    // The 1024-byte boot sector is loaded to end at 20000h: 20000h - 400h = 1FC00h.
    EXPECT_EQ(seg, 0x1FC0);
    EXPECT_EQ(mem[0x1FC00], 0xEB);
    EXPECT_EQ(mem[0x1FC02], 0x55);
    EXPECT_EQ(mem[0x0584], 0x91);
    CPU_CS = 0xFFFE;
    CPU_IP = 0x0009;
    EXPECT_EQ(biosfunc(BIOS_TRAP_BOOT), 1u);
    EXPECT_EQ(CPU_CS, 0x1FC0);
    EXPECT_EQ(CPU_IP, 0x0000);
}

TEST_F(Int1B, BootOrderFromMemorySwitch5)
{
    insert(0, d88_2hd(1, {0x11}));
    mem[0xA3FF2] = 0x10;  // no boot device
    // The disk is in the drive, so the 0 comes from the switch alone.
    EXPECT_EQ(bootstrapload(), 0);
    mem[0xA3FF2] = 0x20;  // 640 KB interface first, then the standard order
    EXPECT_EQ(bootstrapload(), 0x1FC0);
    EXPECT_EQ(mem[0x0584], 0x90);
    fdd_eject(0);
    mem[0xA3FF2] = 0x00;
    EXPECT_EQ(bootstrapload(), 0);
}

TEST_F(Int1B, FmBootSectorLoadsAt1FE0)
{
    std::vector<std::vector<D88SECTOR>> tracks(1);
    for (UINT8 r = 1; r <= 16; r++) {
        tracks[0].push_back({0, 0, r, 0, 0x40, std::vector<UINT8>(128, r)});
    }
    insert(0, d88image(0x00, tracks));
    mem[0xA3FF2] = 0x20;
    EXPECT_EQ(bootstrapload(), 0x1FE0);
    EXPECT_EQ(mem[0x1FE00], 0x01);
    // Four 128-byte sectors make the 512 bytes that end at 20000h, so the last byte is sector 4's
    // fill.
    EXPECT_EQ(mem[0x1FE00 + 511], 0x04);
    EXPECT_EQ(mem[0x0584], 0x70);
}
