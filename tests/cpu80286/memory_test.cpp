// The memory bus: masks, page dispatch, extended memory, the top megabyte,
// the A5000h gate, bulk copies and the accelerator windows.
#include <vector>

#include "i286fixture.h"

namespace {

// Page handlers that log what reaches them and keep their own bytes.
struct Spy {
    UINT32 last = 0;
    UINT reads = 0;
    UINT writes = 0;
    UINT8 value = 0x5a;
};
Spy spy;

UINT8 spy_rd8(UINT32 a) { spy.reads++; spy.last = a; return spy.value; }
UINT16 spy_rd16(UINT32 a) { spy.reads++; spy.last = a; return static_cast<UINT16>(spy.value * 0x101); }
void spy_wr8(UINT32 a, UINT8 v) { spy.writes++; spy.last = a; spy.value = v; }
void spy_wr16(UINT32 a, UINT16 v) { spy.writes++; spy.last = a; spy.value = static_cast<UINT8>(v); }

class MemoryTest : public I286Test {
protected:
    void SetUp() override
    {
        I286Test::SetUp();
        saved = memfn0;
        // plain memory everywhere, so each test installs only what it watches
        for (UINT p = 0; p < 34; p++) {
            memfn0.rd8[p] = memmain_rd8;
            memfn0.wr8[p] = memmain_wr8;
            memfn0.rd16[p] = memmain_rd16;
            memfn0.wr16[p] = memmain_wr16;
        }
        spy = Spy();
    }

    void TearDown() override
    {
        memfn0 = saved;
        vq7clvga = VQ7CLVGA();
        cirrusvga_opaque = nullptr;
        cirrusvga_wab_46e8 = 0;
        I286Test::TearDown();
    }

    static void watch(UINT page)
    {
        memfn0.rd8[page] = spy_rd8;
        memfn0.wr8[page] = spy_wr8;
        memfn0.rd16[page] = spy_rd16;
        memfn0.wr16[page] = spy_wr16;
    }

    MEMFN0 saved;
};

} // namespace

TEST_F(MemoryTest, AddressMask)
{
    mem[0] = 0x11;
    mem[0xfffff] = 0x22;
    mem[0x100000] = 0x33;
    CPU_ADRSMASK = CPU_ADRSMASK_A20OFF;
    EXPECT_EQ(memp_read8(0x100000), 0x11);
    EXPECT_EQ(memp_read16(0xfffff), 0x1122);
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    EXPECT_EQ(memp_read8(0x100000), 0x33);
    EXPECT_EQ(memp_read16(0xfffff), 0x3322);
    // no extended memory: 110000h and above is unconnected
    EXPECT_EQ(memp_read8(0x110000), 0xff);
    EXPECT_EQ(memp_read16(0x200000), 0xffff);
    memp_write8(0x200000, 0);
    EXPECT_EQ(memp_read8(0x200000), 0xff);
}

TEST_F(MemoryTest, ExtendedMemory)
{
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    i286c_setextsize(0x100000);
    ASSERT_NE(CPU_EXTMEM, nullptr);
    EXPECT_EQ(CPU_EXTLIMIT16, 0x200000u);
    memp_write8(0x110000, 0x44);
    EXPECT_EQ(CPU_EXTMEM[0x10000], 0x44);
    // a word at the last byte stays whole in the block
    memp_write16(0x1ffffe, 0xbeef);
    EXPECT_EQ(memp_read16(0x1ffffe), 0xbeef);
    memp_write16(0x1fffff, 0x1234);
    EXPECT_EQ(CPU_EXTMEM[0xfffff], 0x34);
    EXPECT_EQ(memp_read8(0x200000), 0xff);
    // doublewords inside the block are read whole
    memp_write32(0x123456, 0xcafef00d);
    EXPECT_EQ(memp_read32(0x123456), 0xcafef00du);
    mem[0x1000] = 1;
    mem[0x1001] = 2;
    mem[0x1002] = 3;
    mem[0x1003] = 4;
    EXPECT_EQ(memp_read32(0x1001), 0x00040302u);
}

TEST_F(MemoryTest, TopMegabyte)
{
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    CPU_RAM_D0 = 0xffff;
    mem[0xffff0] = 0xea;
    // F00000h-F9FFFFh: nothing there, writes dropped whatever ram_d0 holds
    EXPECT_EQ(memp_read8(0xf00000), 0xff);
    EXPECT_EQ(memp_read16(0xf9fffe), 0xffff);
    memp_write8(0xf10000, 0x55);
    memp_write16(0xf10000, 0x5555);
    EXPECT_EQ(memp_read8(0xf10000), 0xff);
    // FA0000h-FFFFFFh mirror A0000h-FFFFFh through the page handlers
    EXPECT_EQ(memp_read8(0xfffff0), 0xea);
    watch(20);
    memp_write8(0xfa5000, 0x77);
    EXPECT_EQ(spy.writes, 1u);
    EXPECT_EQ(spy.last, 0xa5000u);
    EXPECT_EQ(mem[0xa5000], 0x00);      // the A5000h gate is not applied
}

TEST_F(MemoryTest, TextVramGate)
{
    watch(20);
    struct {
        UINT32 adrs;
        bool word;
        UINT16 ramd0;
        UINT8 lo, hi;       // what lands in mem at adrs, adrs + 1
    } cases[] = {
        {0xa7fff, false, 0x00e0, 0x00, 0x00},   // A7FFFh is outside the gate
        {0xa7ffe, true, 0x0080, 0x34, 0x12},    // both bytes, the high one at A7FFFh
        {0xa6000, false, 0x0040, 0x34, 0x00},
        {0xa6000, false, 0x0020, 0x00, 0x00},
        {0xa5fff, true, 0x0040, 0x00, 0x12},    // each byte under its own 4 KB page
        {0xa4000, false, 0xffff, 0x00, 0x00},   // below the gate
    };
    for (const auto &c : cases) {
        std::memset(mem + 0xa0000, 0, 0x8000);
        spy.writes = 0;
        CPU_RAM_D0 = c.ramd0;
        if (c.word) {
            memp_write16(c.adrs, 0x1234);
        } else {
            memp_write8(c.adrs, 0x34);
        }
        EXPECT_EQ(mem[c.adrs], c.lo) << std::hex << c.adrs;
        EXPECT_EQ(mem[c.adrs + 1], c.hi) << std::hex << c.adrs;
        EXPECT_EQ(spy.writes, 1u) << std::hex << c.adrs;
    }
}

TEST_F(MemoryTest, PageSplits)
{
    // a word at 7FFFFh takes its high byte from the handler of page 16
    watch(16);
    mem[0x7ffff] = 0x01;
    spy.value = 0x02;
    EXPECT_EQ(memp_read16(0x7ffff), 0x0201);
    EXPECT_EQ(spy.last, 0x80000u);
    // any word across a 32 KB page end is two byte accesses
    watch(21);
    spy.reads = 0;
    mem[0xa7fff] = 0x03;
    spy.value = 0x04;
    EXPECT_EQ(memp_read16(0xa7fff), 0x0403);
    EXPECT_EQ(spy.reads, 1u);
    memp_write16(0xa7fff, 0x0605);
    EXPECT_EQ(spy.value, 0x06);
}

TEST_F(MemoryTest, HandlerSelection)
{
    // memm_vram without bit 4: the E plane page reads FFh and writes follow ram_d0
    memm_vram(0x00);
    EXPECT_EQ(memp_read8(0xe0000), 0xff);
    CPU_RAM_D0 = 0x0001;
    memp_write8(0xe0000, 0x12);
    memp_write8(0xe1000, 0x34);
    EXPECT_EQ(mem[0xe0000], 0x12);
    EXPECT_EQ(mem[0xe1000], 0x00);
    // memm_arch: normal machine writes of the ROM area follow ram_d0
    memm_arch(0);
    CPU_RAM_D0 = 0;
    memp_write16(0xf0000, 0x5678);
    EXPECT_EQ(peek16(0xf0000), 0x0000);
    CPU_RAM_D0 = 0x0001;
    memp_write16(0xf0000, 0x5678);
    EXPECT_EQ(peek16(0xf0000), 0x5678);
}

TEST_F(MemoryTest, RealModeCopies)
{
    for (UINT i = 0; i < 0x10000; i++) {
        mem[0x10000 + i] = static_cast<UINT8>(i ^ (i >> 8));
    }
    // the offset wraps inside the segment
    UINT8 buf[0x20];
    memr_reads(0x1000, 0xfff0, buf, sizeof(buf));
    EXPECT_EQ(std::memcmp(buf, mem + 0x1fff0, 16), 0);
    EXPECT_EQ(std::memcmp(buf + 16, mem + 0x10000, 16), 0);
    // the same above 70000h, byte by byte
    std::memcpy(mem + 0x8fff0, mem + 0x1fff0, 16);
    std::memcpy(mem + 0x80000, mem + 0x10000, 16);
    UINT8 buf2[0x20];
    memr_reads(0x8000, 0xfff0, buf2, sizeof(buf2));
    EXPECT_EQ(std::memcmp(buf, buf2, sizeof(buf)), 0);
    // a word at offset FFFFh takes its high byte from the next address
    mem[0x20000] = 0x99;
    EXPECT_EQ(memr_read16(0x1000, 0xffff), (0x99 << 8) | mem[0x1ffff]);
    // memr_writes wraps as well
    const UINT8 src[4] = {1, 2, 3, 4};
    memr_writes(0x1000, 0xfffe, src, 4);
    EXPECT_EQ(mem[0x1fffe], 1);
    EXPECT_EQ(mem[0x10001], 4);
    // memp_reads across 80000h: the part above through the handlers
    watch(16);
    UINT8 buf3[4];
    memp_reads(0x7fffe, buf3, 4);
    EXPECT_EQ(buf3[2], spy.value);
    EXPECT_EQ(spy.reads, 2u);
}

namespace {
UINT mmio_writes;
UINT mmio_reads;
UINT8 mmio_rd8(UINT32) { mmio_reads++; return 0xc3; }
void mmio_wr8(UINT32, UINT8) { mmio_writes++; }
} // namespace

// With the windows open the register window answers before the page table.
TEST_F(MemoryTest, AcceleratorRegisters)
{
    int opaque = 0;
    cirrusvga_opaque = &opaque;
    vq7clvga.enabled = 1;
    cirrusvga_wab_46e8 = 0x08;
    vq7clvga.pciMMIO_Mask = 0xffff0000;
    cirrus_mmio_read.b = mmio_rd8;
    cirrus_mmio_write.b = mmio_wr8;
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    // registers over the mirror of A0000h, so a write let through shows on page 20
    watch(20);
    vq7clvga.pciMMIO_Addr = 0xfa0000;
    for (UINT32 type : {0xa0u, 0x50u}) {
        vq7clvga.gd54xxtype = type;
        mmio_reads = mmio_writes = 0;
        spy.reads = spy.writes = 0;
        EXPECT_EQ(memp_read8(0xfa0010), 0xc3) << type;
        memp_write8(0xfa0010, 1);
        EXPECT_EQ(mmio_reads, 1u) << type;
        EXPECT_EQ(mmio_writes, 1u) << type;
        EXPECT_EQ(spy.reads, 0u) << type;
        EXPECT_EQ(spy.writes, type == 0xa0 ? 0u : 1u) << type;
    }
    // windows closed: the page table again
    cirrusvga_wab_46e8 = 0;
    spy.reads = 0;
    memp_read8(0xfa0010);
    EXPECT_EQ(spy.reads, 1u);
}
