// PCI configuration space through CF8h/CFCh: the bridges' identities, the
// write masks, the host bridge's D0000h RAM switch and the routing table.
#include "tests/io/io_fixture.h"

#include "io/pci/pcidev.h"

namespace {

// A test that changes vq7cfg after SetUp calls pcidev_reset and then pcidev_bind again before it
// looks at the result.
class Pci : public IoFixture {
protected:
    void SetUp() override
    {
        IoFixture::SetUp();
        iocore.busclock = 0;
        vq7cfg.usepci = 1;
        vq7cfg.pci_bios32 = 1;
        // The BIOS32 entry is placed at FFFE0h only while the ROM leaves that place unused, so the
        // two bytes are cleared before the reset. With EAh left there, bios32entrypoint would come
        // out as 0.
        std::memset(mem + 0xFFFE0, 0, 2);
        pcidev_reset(&vq7cfg);
        pcidev_bind();
    }

    // Bit 31 enables, the bus starts at bit 16 and the device at bit 11, and the function bits
    // stay 0: select(6, 0x40) writes 80003040h. Pass reg as a multiple of 4; the byte inside the
    // doubleword is picked by the data port, CFCh to CFFh.
    static void select(UINT dev, UINT reg, UINT bus = 0, bool enable = true)
    {
        iocore_out32(0xCF8, (enable ? 0x80000000u : 0) | (bus << 16) | (dev << 11) | reg);
    }
};

TEST_F(Pci, IdentitiesOfTheBridges)
{
    struct CASE {
        UINT dev;
        UINT32 id;      // device << 16 | vendor
        UINT32 rev_class;
        UINT16 command;
    };
    const CASE cases[] = {
        {0, 0x04A38086, 0x06000002, 0x0006},
        {6, 0x00011033, 0x06800001, 0x010F},
        {7, 0x00091033, 0x03800001, 0x0003},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.dev);
        select(c.dev, 0);
        EXPECT_EQ(iocore_inp32(0xCFC), c.id);
        EXPECT_EQ(iocore_inp16(0xCFE), (UINT16)(c.id >> 16));
        select(c.dev, 8);
        EXPECT_EQ(iocore_inp32(0xCFC), c.rev_class);
        select(c.dev, 4);
        EXPECT_EQ(iocore_inp16(0xCFC), c.command);
    }
    select(6, 0x40);
    EXPECT_EQ(iocore_inp32(0xCFC), 0x00EF0010u);
    EXPECT_EQ(iocore_inp8(0xCFE), 0xEF);  // byte window at CFCh + 2
    select(0, 0);
    EXPECT_EQ(iocore_inp32(0xCF8), 0x80000000u);
}

TEST_F(Pci, HostBridgeIdentityByConfiguration)
{
    // Indexed by pci_pcmc; 3 gives the same ID as 0. The devices are reset and bound in each pass
    // so that the new value takes hold.
    const UINT32 ids[] = {0x04A38086, 0x12378086, 0x00071004, 0x04A38086};
    for (UINT8 pcmc = 0; pcmc < 4; pcmc++) {
        vq7cfg.pci_pcmc = pcmc;
        pcidev_reset(&vq7cfg);
        pcidev_bind();
        select(0, 0);
        EXPECT_EQ(iocore_inp32(0xCFC), ids[pcmc]) << (int)pcmc;
    }
}

TEST_F(Pci, AbsentDevicesAndOtherBusesReadAllOnesAndIgnoreWrites)
{
    select(5, 0);
    EXPECT_EQ(iocore_inp32(0xCFC), 0xFFFFFFFFu);
    select(6, 0, 1);
    EXPECT_EQ(iocore_inp32(0xCFC), 0xFFFFFFFFu);
    EXPECT_EQ(iocore_inp16(0xCFC), 0xFFFF);
    iocore_out8(0xCFC, 0x12);
    // The address still names bus 1, so 12h must not land in device 6 of bus 0, whose first byte
    // is 33h from the vendor ID 1033h.
    EXPECT_EQ(pcidev.devices[6].cfgreg8[0], 0x33);
    select(5, 0x40);
    iocore_out8(0xCFC, 0x12);
    EXPECT_FALSE(pcidev.devices[5].enable);
}

TEST_F(Pci, WriteMasksKeepReadOnlyRegisters)
{
    struct CASE {
        UINT dev;
        UINT reg;
        UINT8 value;
        UINT8 expect;
    };
    const CASE cases[] = {
        {6, 0x00, 0x55, 0x33},  // vendor ID of the C-bus bridge
        {6, 0x43, 0x55, 0x00},  // last masked byte of the bridges
        {6, 0x44, 0x55, 0x55},
        {7, 0x02, 0x55, 0x09},
        {0, 0x60, 0x55, 0x55},  // host bridge: 60h is writable
        {0, 0x08, 0x55, 0x02},  // revision
        {0, 0x04, 0x55, 0x55},  // command
        {0, 0x30, 0x55, 0x00},
        {0, 0x34, 0x55, 0x55},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dev << ":" << std::hex << c.reg);
        // Register 43h becomes select 40h and port CFFh: the aligned part goes to CF8h and the low
        // two bits choose the byte port.
        select(c.dev, c.reg & ~3u);
        iocore_out8(0xCFC + (c.reg & 3), c.value);
        EXPECT_EQ(pcidev.devices[c.dev].cfgreg8[c.reg], c.expect);
        EXPECT_EQ(iocore_inp8(0xCFC + (c.reg & 3)), c.expect);
    }
    // without the enable bit nothing is written
    select(0, 0x60, 0, false);
    // Register 60h holds 55h from the table above, so 77h would show if this write went through.
    iocore_out8(0xCFC, 0x77);
    EXPECT_EQ(pcidev.devices[0].cfgreg8[0x60], 0x55);
    EXPECT_EQ(iocore_inp8(0xCFC), 0x55);  // reads ignore the enable bit
}

TEST_F(Pci, Register64hSwitchesTheD0000hRam)
{
    struct CASE {
        int size;
        UINT32 value;
        UINT16 expect;  // from ram_d0 = 0155h
    };
    // The highest byte of the access decides: its bit 7 adds F000h, bit 5 adds 0800h and bit 4
    // adds 0400h. The word A000h has A0h on top, so 0155h becomes F955h, while 00B0h has 00h on
    // top and adds nothing.
    const CASE cases[] = {
        {1, 0x90, 0xF555},        // bits 10 and 12-15 set, 11 clear
        {1, 0x20, 0x0955},
        {1, 0x00, 0x0155},
        {2, 0xA000, 0xF955},      // the word's high byte
        {2, 0x00B0, 0x0155},
        {4, 0x10000000, 0x0555},  // the doubleword's top byte
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << std::hex << c.value);
        // Reloaded for each case because the write changes it in place. Bits 10 to 15 start clear,
        // and the low bits must come through untouched.
        CPU_RAM_D0 = 0x0155;
        select(0, 0x64);
        if (c.size == 1) {
            iocore_out8(0xCFC, (UINT8)c.value);
        } else if (c.size == 2) {
            iocore_out16(0xCFC, c.value);
        } else {
            iocore_out32(0xCFC, c.value);
        }
        EXPECT_EQ(CPU_RAM_D0, c.expect);
    }
}

TEST_F(Pci, WithPciOffOnlyTheHostBridgeAnswers)
{
    pcidev.enable = 0;  // as the guest command port switches it off
    select(0, 0);
    EXPECT_EQ(iocore_inp32(0xCFC), 0x04A38086u);
    select(0, 0x60);
    iocore_out8(0xCFC, 0x42);
    EXPECT_EQ(pcidev.devices[0].cfgreg8[0x60], 0x42);
    select(6, 0);
    EXPECT_EQ(iocore_inp32(0xCFC), 0xFFFFFFFFu);
    select(6, 0x44);
    iocore_out8(0xCFC, 0x42);
    // The window reads all ones for a device that does not answer, so the stored byte is checked
    // directly. FAh is what the register held before the write.
    EXPECT_EQ(pcidev.devices[6].cfgreg8[0x44], 0xFA);

    // a machine without PCI has no devices at all
    vq7cfg.usepci = 0;
    pcidev_reset(&vq7cfg);
    pcidev_bind();
    select(0, 0);
    EXPECT_EQ(iocore_inp32(0xCFC), 0xFFFFFFFFu);
    EXPECT_EQ(pcidev.bios32entrypoint, 0u);
}

// No select call comes first, so CFBh shows the state after reset, with the enable bit already on.
// FFh written to CF8h reads back as FEh because bit 0 is not kept.
TEST_F(Pci, ByteRegistersOfCF8h)
{
    EXPECT_EQ(iocore_inp8(0xCFB), 0x80);
    iocore_out8(0xCF8, 0xFF);
    EXPECT_EQ(iocore_inp8(0xCF8), 0xFE);
    iocore_out8(0xCF9, 0x06);
    EXPECT_EQ(iocore_inp8(0xCF9), 0x06);
}

TEST_F(Pci, RoutingTable)
{
    // no card: the four fixed slot entries only
    EXPECT_FALSE(pcidev_updateRoutingTable());
    EXPECT_EQ(pcidev.biosdata.datacount, 4);
    EXPECT_EQ(pcidev.allirqbitmap, 0);

    _PCIDEVICE &card = pcidev.devices[12];
    std::memset(&card, 0, sizeof(card));
    card.enable = 1;
    card.slot = 1;
    card.header.interruptpin = 1;
    card.header.interruptline = 9;
    EXPECT_TRUE(pcidev_updateRoutingTable());
    ASSERT_EQ(pcidev.biosdata.datacount, 4);
    EXPECT_EQ(pcidev.allirqbitmap, 0x1068);
    struct ROW {
        UINT8 dev;
        UINT8 links[4];
        UINT8 slot;
    };
    const ROW rows[] = {
        {12, {9, 0, 0, 0}, 1},
        {13, {2, 3, 4, 1}, 2},
        {14, {3, 4, 1, 2}, 3},
        {15, {4, 1, 2, 3}, 4},
    };
    for (UINT i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        // Read as raw bytes to pin down the layout: bus, device << 3, four groups of a link byte
        // and a little-endian IRQ bitmap, then the slot. The last group starts at 2 + 3 * 3 = 11
        // and ends at 13, just before the slot.
        const UINT8 *e = reinterpret_cast<const UINT8 *>(&pcidev.biosdata.data[i]);
        EXPECT_EQ(e[0], 0);
        EXPECT_EQ(e[1], rows[i].dev << 3);
        for (UINT l = 0; l < 4; l++) {
            EXPECT_EQ(e[2 + 3 * l], rows[i].links[l]);
            EXPECT_EQ(e[3 + 3 * l] | (e[4 + 3 * l] << 8), 0x1068);
        }
        EXPECT_EQ(e[14], rows[i].slot);
    }
}

TEST_F(Pci, Bios32EntryAndServiceDirectory)
{
    EXPECT_EQ(pcidev.bios32entrypoint, 0xFFFE0u);
    // A NOP and a far return, put during SetUp into the two bytes it had cleared.
    EXPECT_EQ(mem[0xFFFE0], 0x90);
    EXPECT_EQ(mem[0xFFFE1], 0xCB);
    pcidev.bios32svcdir = 0xFFA00;
    pcidev_updateBIOS32data();
    const UINT8 *d = mem + 0xFFA00;
    EXPECT_EQ(std::memcmp(d, "_32_", 4), 0);
    EXPECT_EQ(d[4] | (d[5] << 8) | (d[6] << 16) | ((UINT32)d[7] << 24), 0xFFFE0u);
    EXPECT_EQ(d[8], 0x00);
    EXPECT_EQ(d[9], 0x01);
    // The sum is a UINT8 and wraps, so the 16 bytes, checksum included, must add up to 0 modulo
    // 256.
    UINT8 sum = 0;
    for (UINT i = 0; i < 16; i++) {
        sum += d[i];
    }
    EXPECT_EQ(sum, 0);
    // with BIOS32 off the directory is blanked
    pcidev.usebios32 = 0;
    pcidev_updateBIOS32data();
    for (UINT i = 0; i < 16; i++) {
        EXPECT_EQ(d[i], 0);
    }
    // an entry place the ROM already uses stays unused
    mem[0xFFFE0] = 0xEA;
    pcidev_reset(&vq7cfg);
    pcidev_bind();
    EXPECT_EQ(pcidev.bios32entrypoint, 0u);
}

TEST_F(Pci, RestoreKeepsALoadedRecordInBounds)
{
    pcidev.biosdata.datacount = 0xFFFF;
    pcidev.bios32svcdir = 0x123456;
    pcidev.bios32entrypoint = 0xDEADBEEF;
    // A function pointer from a loaded record means nothing in this process. After the restore
    // device 6 must hold another value and device 9 null.
    pcidev.devices[6].regwfn = reinterpret_cast<PCIREGWCB>(0x1234);
    pcidev.devices[9].enable = 0x55;
    pcidev.devices[9].regwfn = reinterpret_cast<PCIREGWCB>(0x1234);
    // This leaves the name without a terminator, so the restore has to put one in the last byte.
    std::memset(pcidev.biosname, 'x', sizeof(pcidev.biosname));
    pcidev_restore();
    EXPECT_EQ(pcidev.biosdata.datacount, PCI_DEVICES);
    EXPECT_EQ(pcidev.bios32svcdir, 0u);
    EXPECT_EQ(pcidev.bios32entrypoint, 0u);
    EXPECT_NE(pcidev.devices[6].regwfn, reinterpret_cast<PCIREGWCB>(0x1234));
    EXPECT_EQ(pcidev.devices[9].regwfn, nullptr);
    EXPECT_EQ(pcidev.devices[9].enable, 1);
    EXPECT_EQ(pcidev.biosname[sizeof(pcidev.biosname) - 1], '\0');
    // a write through the window reaches only the program's own callback
    select(6, 0x44);
    iocore_out8(0xCFC, 0x01);
    select(9, 0x44);
    // No expectation follows: if 1234h had survived, one of these writes would jump there and
    // bring the test down.
    iocore_out8(0xCFC, 0x01);
}

}  // namespace
