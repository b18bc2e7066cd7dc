// The physical memory bus: fast paths, page splits, A20, extended memory,
// EMS windows, block copies, real-mode access and page walks.

#include <cstring>
#include <string>
#include <vector>

#include "cpu_fixture.h"

namespace {

// Handlers that log every access they are handed.
std::vector<std::string> g_log;

// The text is the handler's name, a space and the address in at least six hex digits. Longer
// addresses print in full, so F2000010h gives "lfb F2000010", and the expected lists depend on
// this exact form.
void log(const char *what, UINT32 a) {
    char buf[48];
    snprintf(buf, sizeof(buf), "%s %06X", what, a);
    g_log.push_back(buf);
}
// Each read width returns its own pattern (11h, 2222h, 33333333h), so the value read shows which
// width of handler answered.
UINT8 rec_rd8(UINT32 a) {
    log("rd8", a);
    return 0x11;
}
UINT16 rec_rd16(UINT32 a) {
    log("rd16", a);
    return 0x2222;
}
UINT32 rec_rd32(UINT32 a) {
    log("rd32", a);
    return 0x33333333;
}
void rec_wr8(UINT32 a, UINT8) { log("wr8", a); }
void rec_wr16(UINT32 a, UINT16) { log("wr16", a); }
void rec_wr32(UINT32 a, UINT32) { log("wr32", a); }

// Lets a test replace page handlers at will: the whole dispatch table is copied before the test
// and put back after it, so no replacement leaks into the next test.
class MemTest : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        saved_ = memfn0;
        g_log.clear();
    }
    // Setting the size to 0 releases any extended memory a test asked for, before the base class
    // takes down the rest.
    void TearDown() override {
        memfn0 = saved_;
        ia32_setextsize(0);
        CpuTest::TearDown();
    }
    // Puts the logging handlers on one page for all three widths, both reading and writing. A page
    // is 32 KB and its index is the physical address shifted right by 15, so A0000h is page 20,
    // A8000h is 21 and C0000h is 24.
    static void record(int page) {
        memfn0.rd8[page] = rec_rd8;
        memfn0.rd16[page] = rec_rd16;
        memfn0.rd32[page] = rec_rd32;
        memfn0.wr8[page] = rec_wr8;
        memfn0.wr16[page] = rec_wr16;
        memfn0.wr32[page] = rec_wr32;
    }
    MEMFN0 saved_;
};

}  // namespace

TEST_F(MemTest, Byte457IsWriteProtected) {
    mem[0x457] = 0xaa;
    memp_write8(0x457, 0x55);
    EXPECT_EQ(mem[0x457], 0xaa);
    // The protection holds for byte writes only. A word stored at 456h still reaches the byte:
    // 1234h is little-endian, so 12h lands at 457h.
    memp_write16(0x456, 0x1234);
    EXPECT_EQ(mem[0x457], 0x12);
    // the CPU's own byte store takes the same path
    mem[0x457] = 0xaa;
    // Segment 0045h has base 450h, so STOSB with DI = 7 stores at 457h.
    load_segreg_idx(CPU_ES_INDEX, 0x0045, GP_EXCEPTION);
    CPU_DI = 7;
    CPU_AL = 0x55;
    code({0xaa});
    run_to_hlt();
    EXPECT_EQ(mem[0x457], 0xaa);
}

TEST_F(MemTest, A20Mask) {
    mem[0x10] = 0x10;
    mem[0x100010] = 0x99;
    CPU_ADRSMASK = 0x000fffff;
    // With bit 20 masked off, 100010h folds to 10h and the low byte answers.
    EXPECT_EQ(memp_read8(0x100010), 0x10);
    CPU_ADRSMASK = 0xffffffff;
    EXPECT_EQ(memp_read8(0x100010), 0x99);

    ia32_setextsize(0x200000);
    i386core.e.ext[0x10000] = 0x77;  // physical 110000h
    CPU_ADRSMASK = 0x000fffff;
    // The masked address is 10000h in base memory, so the 77h in extended memory must not show.
    EXPECT_NE(memp_read8(0x110000), 0x77);
    CPU_ADRSMASK = 0xffffffff;
    EXPECT_EQ(memp_read8(0x110000), 0x77);
}

TEST_F(MemTest, ExtendedMemoryLimits) {
    ia32_setextsize(0x200000);
    // The limits are end addresses, not sizes: extended memory starts at 100000h, and 200000h
    // bytes of it end at 300000h.
    EXPECT_EQ(i386core.e.extlimit4gb, 0x300000u);
    EXPECT_EQ(i386core.e.extlimit16mb, 0x300000u);
    EXPECT_EQ(memp_read8(0x400000), 0xff);
    // The write past the end is dropped, so the read gives all ones and not the zero just written.
    memp_write32(0x400000, 0);
    EXPECT_EQ(memp_read32(0x400000), 0xffffffffu);
    // The last doubleword that still fits, 2FFFFCh to 2FFFFFh.
    memp_write32(0x2ffffc, 0xcafebabe);
    EXPECT_EQ(memp_read32(0x2ffffc), 0xcafebabeu);

    ia32_setextsize(0);
    EXPECT_EQ(i386core.e.ext, nullptr);
    EXPECT_EQ(i386core.e.extlimit16mb, 0u);
    EXPECT_EQ(i386core.e.extlimit4gb, 0u);
}

TEST_F(MemTest, AccessesSplitAtPageEnds) {
    record(20);
    record(21);
    // A7FFEh: low word through the text page, high word through the VRAM page
    EXPECT_EQ(memp_read32(0xa7ffe), 0x22222222u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"rd16 0A7FFE", "rd16 0A8000"}));

    g_log.clear();
    record(23);
    record(24);
    memp_write32(0xbfffe, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"wr16 0BFFFE", "wr16 0C0000"}));

    g_log.clear();
    // Three bytes lie before the page end, so the doubleword splits into byte, word and byte.
    memp_write32(0xbfffd, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"wr8 0BFFFD", "wr16 0BFFFE", "wr8 0C0000"}));

    g_log.clear();
    mem[0x9ffff] = 0;
    // The low byte 34h goes straight to base memory and leaves no log line; just the high byte
    // reaches a handler, that of page 20.
    memp_write16(0x9ffff, 0x1234);
    EXPECT_EQ(mem[0x9ffff], 0x34);
    EXPECT_EQ(g_log, (std::vector<std::string>{"wr8 0A0000"}));

    // the fast path reads text VRAM straight from mem
    g_log.clear();
    // Page 20 still has its logging handlers, so the empty log proves that no handler was called.
    mem[0xa1000] = 0x5a;
    EXPECT_EQ(memp_read8(0xa1000), 0x5a);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(MemTest, CharacterWindowRamBlocks) {
    record(20);
    // Bit 6 stands for the block at A6000h. With it set, the byte is stored in mem and the handler
    // is called as well.
    CPU_RAM_D0 = 1u << 6;
    mem[0xa6000] = 0;
    memp_write8(0xa6000, 0x42);
    EXPECT_EQ(mem[0xa6000], 0x42);
    EXPECT_EQ(g_log, (std::vector<std::string>{"wr8 0A6000"}));
    // Even with sixteen bits set, a write to the last byte of the window leaves mem as it was.
    CPU_RAM_D0 = 0xffff;
    mem[0xa7fff] = 0;
    memp_write8(0xa7fff, 0x42);
    EXPECT_EQ(mem[0xa7fff], 0);
}

TEST_F(MemTest, VramModesAndRomArea) {
    memm_vram(0x20);
    EXPECT_EQ(memp_read8(0xb8000), 0xff);
    // Page 28 starts at E0000h. The handler pointers themselves are compared, as the mode swaps
    // the table entry.
    memm_vram(0x00);
    EXPECT_EQ(memfn0.rd8[28], memnc_rd8);
    memm_vram(0x10);
    EXPECT_NE(memfn0.rd8[28], memnc_rd8);

    memm_arch(0);
    mem[0xf0000] = 0x12;
    // Byte and word writes into this area are both dropped, so the bytes in mem keep their values.
    memp_write8(0xf0000, 0x34);
    memp_write16(0xe8000, 0x5678);
    EXPECT_EQ(mem[0xf0000], 0x12);
    EXPECT_EQ(mem[0xe8000], 0x00);
}

TEST_F(MemTest, HighMirrorOfTheUpperArea) {
    record(20);
    // The handler receives the folded address, so FA0000h is logged as 0A0000h.
    EXPECT_EQ(memp_read8(0xfa0000), 0x11);
    EXPECT_EQ(g_log, (std::vector<std::string>{"rd8 0A0000"}));
}

TEST_F(MemTest, EmsWindows) {
    ia32_setextsize(0x100000);
    // Before any mapping, the four 16 KB windows show their own frame addresses from C0000h
    // upwards.
    for (int n = 0; n < 4; n++) EXPECT_EQ(i386core.e.ems[n], mem + 0xc0000 + n * 0x4000);
    // The highest page that fits: 1FC000h plus 4000h is 200000h, exactly the end of extended
    // memory. The pointer is taken relative to 100000h, hence FC000h.
    ia32_setemm(1, 0x1fc000);
    EXPECT_EQ(i386core.e.ems[1], i386core.e.ext + 0xfc000);
    // This page would end at 201000h, past the end, so window 1 falls back to its own frame
    // address.
    ia32_setemm(1, 0x1fd000);
    EXPECT_EQ(i386core.e.ems[1], mem + 0xc4000);
    // 5 & 3 is 1, so window 1 moves again. The address 10F000h resolves into mem and not into the
    // extended block, although it lies above 1 MB.
    ia32_setemm(5, 0x10f000);  // frame bits 0-1 only
    EXPECT_EQ(i386core.e.ems[1], mem + 0x10f000);
}

TEST_F(MemTest, BlockCopies) {
    record(20);
    const UINT8 src[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // A block copy into this page goes to mem directly and bypasses the handlers, which the empty
    // log shows.
    memp_writes(0xa0000, src, 16);
    EXPECT_EQ(memcmp(mem + 0xa0000, src, 16), 0);
    EXPECT_TRUE(g_log.empty());

    ia32_setextsize(0x100000);
    UINT8 big[0x20];
    memset(big, 0x5c, sizeof(big));
    // Extended memory ends at 200000h, so the first 10h bytes are stored and the other 10h are
    // lost; reading those back gives FFh.
    memp_writes(0x1ffff0, big, sizeof(big));  // runs past the end of extended memory
    UINT8 back[0x20];
    memp_reads(0x1ffff0, back, sizeof(back));
    EXPECT_EQ(back[0], 0x5c);
    EXPECT_EQ(back[0x0f], 0x5c);
    EXPECT_EQ(back[0x10], 0xff);
}

TEST_F(MemTest, RealModeAccess) {
    UINT8 buf[0x20];
    // This fill also puts 10h at 20000h, so a read that failed to wrap would return 10h in
    // buf[0x10] where 80h is expected.
    for (int i = 0; i < 0x20; i++) mem[0x1fff0 + i] = (UINT8)i;
    for (int i = 0; i < 0x10; i++) mem[0x10000 + i] = (UINT8)(0x80 + i);
    memr_reads(0x1000, 0xfff0, buf, sizeof(buf));  // the offset wraps after 10h bytes
    EXPECT_EQ(buf[0x0f], 0x0f);
    EXPECT_EQ(buf[0x10], 0x80);

    memr_write16(0x2000, 0x10, 0xbeef);
    EXPECT_EQ(mem[0x20010], 0xef);
    EXPECT_EQ(mem[0x20011], 0xbe);
}

TEST_F(MemTest, PageWalkWithoutFaults) {
    // directory at 40000h, one table at 41000h
    const UINT32 dir = 0x40000, table = 0x41000;
    memset(mem + dir, 0, 0x2000);
    // The entry is written bytewise as 00041001h: table address plus the present bit. Its top byte
    // stays zero from the memset.
    mem[dir] = (UINT8)(table | 1);
    mem[dir + 1] = (UINT8)(table >> 8);
    mem[dir + 2] = (UINT8)(table >> 16);
    // Writes one table entry. The low byte holds just the flag bits, so frame must be aligned to 4
    // KB and lie below 16 MB.
    auto map = [&](UINT32 page, UINT32 frame, UINT8 bits) {
        const UINT32 e = table + page * 4;
        mem[e] = bits;
        mem[e + 1] = (UINT8)(frame >> 8);
        mem[e + 2] = (UINT8)(frame >> 16);
    };
    map(5, 0x30000, 0x01);
    CPU_STAT_PDE_BASE = dir;
    // Directory slot 0 leads to the table and slot 5 to frame 30000h, to which the offset 123h is
    // added. TRUE asks for a write, which also sets the dirty bit.
    EXPECT_EQ(physicaladdr(0x5123, TRUE), 0x30123u);
    EXPECT_EQ(mem[table + 5 * 4] & 0x60, 0x60);  // accessed and dirty
    EXPECT_EQ(mem[dir] & 0x20, 0x20);
    // Entry 6 is still zero. The walk reports this by returning 1000000h and raises no exception.
    EXPECT_EQ(physicaladdr(0x6000, FALSE), 0x1000000u);  // not present

    // a real-mode word at offset FFFFh: with paging its second byte wraps
    map(0x1f, 0x1f000, 0x21);
    map(0x10, 0x10000, 0x21);
    mem[0x1ffff] = 0x34;
    mem[0x10000] = 0x12;
    mem[0x20000] = 0x56;
    CPU_STAT_PAGING = 1;
    // The second byte comes from 1000:0000, which is 10000h, giving 12h. Without paging it comes
    // from 20000h, giving 56h.
    EXPECT_EQ(memr_read16(0x1000, 0xffff), 0x1234);
    CPU_STAT_PAGING = 0;
    EXPECT_EQ(memr_read16(0x1000, 0xffff), 0x5634);
}

namespace {
UINT8 lfb_rd8(UINT32 a) {
    log("lfb", a);
    return 0x42;
}
UINT8 blt_rd8(UINT32 a) {
    log("blt", a);
    return 0x43;
}
void vga_wr8(UINT32 a, UINT8) { log("modex", a); }
}  // namespace

TEST_F(MemTest, AcceleratorWindowsComeBeforeTheMap) {
    static int opaque;
    const VQ7CLVGA saved = vq7clvga;
    const CIRRUSWINDOWFN savedfn = cirrus_windowfn;
    vq7clvga = VQ7CLVGA{};
    vq7clvga.enabled = 1;
    // Base and mask together span F2000000h to F3FFFFFFh. F3400010h matches the mask too, yet is
    // answered with FFh.
    vq7clvga.pciLFB_Addr = 0xf2000000;
    vq7clvga.pciLFB_Mask = 0xfe000000;
    cirrus_windowfn.linear_readb = lfb_rd8;
    cirrus_windowfn.linear_bitblt_readb = blt_rd8;
    cirrus_windowfn.vga_mem_writeb = vga_wr8;
    cirrusvga_opaque = &opaque;
    cirrusvga_wab_46e8 = 0x08;

    EXPECT_EQ(memp_read8(0xf2000010), 0x42);
    EXPECT_EQ(memp_read8(0xf3000010), 0x43);        // the bit-block part of the frame buffer
    EXPECT_EQ(memp_read8(0xf3400010), 0xff);        // beyond both
    cirrusvga_wab_46e8 = 0;                          // windows closed: the plain map answers
    EXPECT_EQ(memp_read8(0xf2000010), 0xff);
    EXPECT_EQ(g_log, (std::vector<std::string>{"lfb F2000010", "blt F3000010"}));

    // mode X writes reach the accelerator and then the machine's memory too
    g_log.clear();
    cirrusvga_wab_46e8 = 0x08;
    vq7clvga.VRAMWindowAddr3 = 0xa0000;
    vq7clvga.modex = 1;
    record(20);
    memp_write8(0xa0010, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"modex 0A0010", "wr8 0A0010"}));

    // The accelerator state is global and outside the fixture, so it is put back by hand. EXPECT
    // checks carry on after a failure, so these lines are still reached.
    cirrusvga_opaque = nullptr;
    cirrusvga_wab_46e8 = 0;
    vq7clvga = saved;
    cirrus_windowfn = savedfn;
}
