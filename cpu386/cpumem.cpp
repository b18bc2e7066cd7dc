// Memory array, page-handler tables and the physical access paths.

#include "cpu386/cpumem.h"

#include <algorithm>
#include <cstring>

#include "cpu386/ia32/ia32.h"
#include "io/gdc.h"
#include "mem/memegc.h"
#include "mem/memems.h"
#include "mem/memepson.h"
#include "mem/memtram.h"
#include "mem/memvga.h"
#include "mem/memvram.h"

// Indexed directly by physical address: the fast paths below 0xa4000 and the memmain handlers use
// the address as it stands, without a bounds check.
alignas(16) UINT8 mem[MEMORY_SIZE];

// State shared with the accelerator. As globals these start out zero, so windows_open stays false
// and the function tables are not called until the accelerator has been set up.
VQ7CLVGA vq7clvga;
void *cirrusvga_opaque;
UINT8 cirrusvga_wab_46e8;
CIRRUSWINDOWFN cirrus_windowfn;
CIRRUSMMIOREAD cirrus_mmio_read;
CIRRUSMMIOWRITE cirrus_mmio_write;
CIRRUSMMIOWRITE g_cirrus_linear_write;

// These helpers go byte by byte, so an address may be odd and the guest's little-endian order
// holds on any host.
static inline UINT16 load16(const UINT8 *p) { return (UINT16)(p[0] | (p[1] << 8)); }
static inline UINT32 load32(const UINT8 *p) {
    return (UINT32)p[0] | ((UINT32)p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24);
}
static inline void store16(UINT8 *p, UINT16 v) {
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
}
static inline void store32(UINT8 *p, UINT32 v) {
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
    p[2] = (UINT8)(v >> 16);
    p[3] = (UINT8)(v >> 24);
}

// ---- the three simple handler families -----------------------------------

UINT8 memmain_rd8(UINT32 address) { return mem[address]; }
UINT16 memmain_rd16(UINT32 address) { return load16(mem + address); }
UINT32 memmain_rd32(UINT32 address) { return load32(mem + address); }
void memmain_wr8(UINT32 address, UINT8 value) { mem[address] = value; }
void memmain_wr16(UINT32 address, UINT16 value) { store16(mem + address, value); }
void memmain_wr32(UINT32 address, UINT32 value) { store32(mem + address, value); }

// Unmapped addresses read as all ones and swallow writes.
UINT8 memnc_rd8(UINT32) { return 0xff; }
UINT16 memnc_rd16(UINT32) { return 0xffff; }
UINT32 memnc_rd32(UINT32) { return 0xffffffff; }
void memnc_wr8(UINT32, UINT8) {}
void memnc_wr16(UINT32, UINT16) {}
void memnc_wr32(UINT32, UINT32) {}

// Repeats the area from 0xa0000 to 0xfffff at 0xfa0000 to 0xffffff. The handler gets the rebased
// address: 0xfe8000 becomes 0xe8000, which is page 29 of memfn0, so changes made by memm_arch and
// memm_vram show here too.
UINT8 memsys_rd8(UINT32 address) {
    address -= 0xf00000;
    return memfn0.rd8[address >> 15](address);
}
UINT16 memsys_rd16(UINT32 address) {
    address -= 0xf00000;
    return memfn0.rd16[address >> 15](address);
}
UINT32 memsys_rd32(UINT32 address) {
    address -= 0xf00000;
    return memfn0.rd32[address >> 15](address);
}
void memsys_wr8(UINT32 address, UINT8 value) {
    address -= 0xf00000;
    memfn0.wr8[address >> 15](address, value);
}
void memsys_wr16(UINT32 address, UINT16 value) {
    address -= 0xf00000;
    memfn0.wr16[address >> 15](address, value);
}
void memsys_wr32(UINT32 address, UINT32 value) {
    address -= 0xf00000;
    memfn0.wr32[address >> 15](address, value);
}

// ---- tables ---------------------------------------------------------------

#define P20(f) f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f
// One row has 34 pages of 32 KB, from 0 to 0x10ffff: 20 of main memory, then 0xa0000, three from
// 0xa8000, two from 0xc0000, two from 0xd0000, 0xe0000, two from 0xe8000, 0xf8000, and two above 1
// MB. rw is pasted into a macro name, so RD and WR rows can differ in the D000, ROM and F800
// pages.
#define MEMFN0_ROW(f, rw)                                                                     \
    {P20(memmain_##f), memtram_##f, memvram0_##f, memvram0_##f, memvram0_##f, memems_##f,     \
     memems_##f, rw##_D000(f), rw##_D000(f), memvram0_##f, rw##_ROM(f), rw##_ROM(f), rw##_F800(f), \
     memmain_##f, memmain_##f}
#define RD_D000(f) memmain_##f
// Page pair 0xd0000 reads plain memory, while writes go through a handler of their own.
#define WR_D000(f) memd000_##f
#define RD_ROM(f) memmain_##f
#define WR_ROM(f) memnc_##f
#define RD_F800(f) memf800_##f
#define WR_F800(f) memnc_##f

// The initialisers are positional, so the rows have to follow the order of the fields: read before
// write, for 8, 16 and then 32 bits.
MEMFN0 memfn0 = {
    MEMFN0_ROW(rd8, RD),  MEMFN0_ROW(wr8, WR),  MEMFN0_ROW(rd16, RD),
    MEMFN0_ROW(wr16, WR), MEMFN0_ROW(rd32, RD), MEMFN0_ROW(wr32, WR),
};

// Eight blocks of 128 KB from 0xf00000: four for the memvgaf handlers, one unmapped at 0xf80000,
// and three that memsys sends back below 1 MB.
#define MEMFNF_ROW(f) \
    {memvgaf_##f, memvgaf_##f, memvgaf_##f, memvgaf_##f, memnc_##f, memsys_##f, memsys_##f, memsys_##f}

MEMFNF memfnf = {
    MEMFNF_ROW(rd8), MEMFNF_ROW(wr8), MEMFNF_ROW(rd16), MEMFNF_ROW(wr16), MEMFNF_ROW(rd32), MEMFNF_ROW(wr32),
};

// Row 0 repeats what memfn0 starts with for pages 29 to 31. Row 1 reads all three pages through
// memf800 and sends their writes to memepson. Within a width the order is read for pages 29 and
// 30, read for page 31, write.
static const MMAPTBL mmaptbl[2] = {
    {memmain_rd8, memf800_rd8, memnc_wr8, memmain_rd16, memf800_rd16, memnc_wr16, memmain_rd32, memf800_rd32,
     memnc_wr32},
    {memf800_rd8, memf800_rd8, memepson_wr8, memf800_rd16, memf800_rd16, memepson_wr16, memf800_rd32,
     memf800_rd32, memepson_wr32},
};

#define VACC(n) {n##_rd8, n##_wr8, n##_rd16, n##_wr16, n##_rd32, n##_wr32}

// Only bit 0 of type counts. Pages 29 and 30 cover 0xe8000 to 0xf7fff and page 31 the rest up to
// 0xfffff; page 31 has its own read handlers but shares the write handlers. Since the pages are
// overwritten completely, the function can be called again at any time to switch back.
void memm_arch(UINT type) {
    const MMAPTBL &m = mmaptbl[type & 1];
    for (int p = 29; p <= 30; p++) {
        memfn0.rd8[p] = m.brd8;
        memfn0.rd16[p] = m.brd16;
        memfn0.rd32[p] = m.brd32;
    }
    memfn0.rd8[31] = m.ird8;
    memfn0.rd16[31] = m.ird16;
    memfn0.rd32[31] = m.ird32;
    for (int p = 29; p <= 31; p++) {
        memfn0.wr8[p] = m.bwr8;
        memfn0.wr16[p] = m.bwr16;
        memfn0.wr32[p] = m.bwr32;
    }
}

static void setvrampage(int page, const VACCTBL &v) {
    memfn0.rd8[page] = v.rd8;
    memfn0.wr8[page] = v.wr8;
    memfn0.rd16[page] = v.rd16;
    memfn0.wr16[page] = v.wr16;
    memfn0.rd32[page] = v.rd32;
    memfn0.wr32[page] = v.wr32;
}

// Pages 21 to 23 are 0xa8000 to 0xbffff and page 28 is 0xe0000 to 0xe7fff. Bit 0x20 overrides the
// other bits. Otherwise the low four bits choose the handlers and bit 0x10 opens page 28: func
// 0x03 puts vacctbl[3] on pages 21 to 23 and leaves page 28 unmapped, 0x13 puts it on page 28 as
// well.
void memm_vram(UINT func) {
    static const VACCTBL vga0 = VACC(memvga0);
    static const VACCTBL vga1 = VACC(memvga1);
    static const VACCTBL vgaio = VACC(memvgaio);
    static const VACCTBL nc = VACC(memnc);
    if (func & 0x20) {
        setvrampage(21, vga0);
        setvrampage(22, vga1);
        setvrampage(23, nc);
        setvrampage(28, vgaio);
        return;
    }
    const VACCTBL &v = vacctbl[func & 0x0f];
    setvrampage(21, v);
    setvrampage(22, v);
    setvrampage(23, v);
    setvrampage(28, (func & 0x10) ? v : nc);
}

// ---- dispatch on a masked address ----------------------------------------

static inline UINT8 *extptr(UINT32 address) { return i386core.e.ext + (address - 0x100000); }

// The unsigned subtraction wraps for lower addresses, so one comparison checks both ends of
// 0xfff00000 to 0xfff7ffff.
static inline bool in_vgaf_high(UINT32 a) { return (a - 0xfff00000u) < 0x80000u; }

// Expects an address that has been masked already. The tests run upwards, so each one relies on
// those before it: the 32 KB pages, extended memory below 16 MB, a gap, the blocks from 0xf00000,
// extended memory above 16 MB, and the high video range. A limit at or below the start of its
// range simply leaves that memory out. The other widths and the writes use the same order, which
// must stay the same in all six.
static UINT8 dispatch_rd8(UINT32 a) {
    if (a < 0x110000) return memfn0.rd8[a >> 15](a);
    if (a < i386core.e.extlimit16mb) return *extptr(a);
    if (a < 0xf00000) return 0xff;
    if (a < 0x1000000) return memfnf.rd8[(a >> 17) & 7](a);
    if (a < i386core.e.extlimit4gb) return *extptr(a);
    if (in_vgaf_high(a)) return memvgaf_rd8(a);
    return 0xff;
}
// The handler is chosen by the first byte alone, so callers have to split accesses that cross a 32
// KB page end.
static UINT16 dispatch_rd16(UINT32 a) {
    if (a < 0x110000) return memfn0.rd16[a >> 15](a);
    if (a < i386core.e.extlimit16mb) return load16(extptr(a));
    if (a < 0xf00000) return 0xffff;
    if (a < 0x1000000) return memfnf.rd16[(a >> 17) & 7](a);
    if (a < i386core.e.extlimit4gb) return load16(extptr(a));
    if (in_vgaf_high(a)) return memvgaf_rd16(a);
    return 0xffff;
}
static UINT32 dispatch_rd32(UINT32 a) {
    if (a < 0x110000) return memfn0.rd32[a >> 15](a);
    if (a < i386core.e.extlimit16mb) return load32(extptr(a));
    if (a < 0xf00000) return 0xffffffff;
    if (a < 0x1000000) return memfnf.rd32[(a >> 17) & 7](a);
    if (a < i386core.e.extlimit4gb) return load32(extptr(a));
    if (in_vgaf_high(a)) return memvgaf_rd32(a);
    return 0xffffffff;
}
// Writes that match no range are dropped, as they are in the gap below 0xf00000.
static void dispatch_wr8(UINT32 a, UINT8 v) {
    if (a < 0x110000) memfn0.wr8[a >> 15](a, v);
    else if (a < i386core.e.extlimit16mb) *extptr(a) = v;
    else if (a < 0xf00000) return;
    else if (a < 0x1000000) memfnf.wr8[(a >> 17) & 7](a, v);
    else if (a < i386core.e.extlimit4gb) *extptr(a) = v;
    else if (in_vgaf_high(a)) memvgaf_wr8(a, v);
}
static void dispatch_wr16(UINT32 a, UINT16 v) {
    if (a < 0x110000) memfn0.wr16[a >> 15](a, v);
    else if (a < i386core.e.extlimit16mb) store16(extptr(a), v);
    else if (a < 0xf00000) return;
    else if (a < 0x1000000) memfnf.wr16[(a >> 17) & 7](a, v);
    else if (a < i386core.e.extlimit4gb) store16(extptr(a), v);
    else if (in_vgaf_high(a)) memvgaf_wr16(a, v);
}
static void dispatch_wr32(UINT32 a, UINT32 v) {
    if (a < 0x110000) memfn0.wr32[a >> 15](a, v);
    else if (a < i386core.e.extlimit16mb) store32(extptr(a), v);
    else if (a < 0xf00000) return;
    else if (a < 0x1000000) memfnf.wr32[(a >> 17) & 7](a, v);
    else if (a < i386core.e.extlimit4gb) store32(extptr(a), v);
    else if (in_vgaf_high(a)) memvgaf_wr32(a, v);
}

// ---- accelerator windows --------------------------------------------------

static inline bool windows_open() {
    // Besides being enabled and having its device object, the accelerator needs bit 0x08 of the
    // 46e8 value; otherwise an access costs only this test and goes to the machine's memory.
    return vq7clvga.enabled && cirrusvga_opaque != nullptr && (cirrusvga_wab_46e8 & 0x08);
}
static inline UINT32 gdc_analog() { return (UINT32)gdc.analog; }

// A base of 0 means the window is not placed, so it must not match low addresses. The comparison
// expects a base that is aligned to its mask.
static inline bool in_lfb(UINT32 a) { return vq7clvga.pciLFB_Addr && (a & vq7clvga.pciLFB_Mask) == vq7clvga.pciLFB_Addr; }
static inline bool in_mmio(UINT32 a) {
    return vq7clvga.pciMMIO_Addr && (a & vq7clvga.pciMMIO_Mask) == vq7clvga.pciMMIO_Addr;
}
// Matters for reads only. With a base from 0xf00000 to 0xffffff, either bit of 6 in the analog
// value makes a read pass on to the later windows and to memory; type 0xa0 or a base elsewhere is
// served regardless.
static inline bool mmio_direct() {
    return vq7clvga.gd54xxtype == 0xa0 || (vq7clvga.pciMMIO_Addr & 0xfff00000) != 0xf00000 || !(gdc_analog() & 6);
}
// Window 1 spans 4 MB and window 3 spans 64 KB. The lower bound is tested first because the
// subtraction would wrap below the base.
static inline bool in_wnd1(UINT32 a) {
    return vq7clvga.VRAMWindowAddr && a >= vq7clvga.VRAMWindowAddr && a - vq7clvga.VRAMWindowAddr < 0x400000;
}
static inline bool in_wnd3(UINT32 a) {
    return vq7clvga.VRAMWindowAddr3 && a >= vq7clvga.VRAMWindowAddr3 && a - vq7clvga.VRAMWindowAddr3 < 0x10000;
}
// Window 2: returns the folded address through *fa when the access hits it.
static inline bool in_wnd2(UINT32 a, UINT32 *fa) {
    const UINT32 base = vq7clvga.VRAMWindowAddr2;
    if (!base) return false;
    // At 0xe0000 the window gives way to the machine's own video memory while any of the low three
    // analog bits is set.
    if (base == 0xe0000 && (gdc_analog() & 7)) return false;
    // A window below 1 MB also answers at the repeats of that area under 16 MB and under 4 GB:
    // 0xfe0000 folds to 0xe0000. The handler is given the folded address.
    if (base < 0x100000 && ((a - 0xf80000u) < 0x80000u || a >= 0xfff80000u)) a &= 0xfffff;
    // Types 0x50 and 0x60 have a 64 KB window, the others one of 32 KB.
    const UINT32 mask = (vq7clvga.gd54xxtype == 0x50 || vq7clvga.gd54xxtype == 0x60) ? 0xffff0000 : 0xffff8000;
    *fa = a;
    return (a & mask) == base;
}

// Each returns true when the window served the access.
#define WINDOW_READ(width, T, ones, lin, blt, wnd, wnd3, mmio)                                     \
    static bool window_rd##width(UINT32 a, T *v) {                                              \
        const CIRRUSWINDOWFN &f = cirrus_windowfn;                                                \
        if (in_lfb(a)) {                                                                          \
            const UINT32 off = a - vq7clvga.pciLFB_Addr;                                          \
            *v = off < 0x1000000 ? f.lin(a) : off < 0x1400000 ? f.blt(a) : (T)ones;               \
            return true;                                                                          \
        }                                                                                         \
        if (in_mmio(a) && mmio_direct()) {                                                        \
            *v = cirrus_mmio_read.mmio(a);                                                        \
            return true;                                                                          \
        }                                                                                         \
        if (vq7clvga.gd54xxtype == 0xa0) return false;                                            \
        if (in_wnd1(a)) {                                                                         \
            *v = f.lin(a);                                                                        \
            return true;                                                                          \
        }                                                                                         \
        if (in_wnd3(a) && !(gdc_analog() & 6)) {                                                  \
            *v = f.wnd3(a);                                                                       \
            return true;                                                                          \
        }                                                                                         \
        UINT32 fa;                                                                                \
        if (in_wnd2(a, &fa)) {                                                                    \
            *v = f.wnd(fa);                                                                       \
            return true;                                                                          \
        }                                                                                         \
        return false;                                                                             \
    }

// The order decides when windows overlap: frame buffer, registers, window 1, window 3, window 2.
// Inside the frame buffer range the first 16 MB are linear, the next 4 MB go to the bitblt
// handlers, and anything above reads as ones. Type 0xa0 has only the first two windows. A false
// result leaves *v unset, and the caller must dispatch the access itself.
WINDOW_READ(8, UINT8, 0xff, linear_readb, linear_bitblt_readb, linear_memwnd_readb, linear_memwnd3_readb, b)
WINDOW_READ(16, UINT16, 0xffff, linear_readw, linear_bitblt_readw, linear_memwnd_readw, linear_memwnd3_readw, w)
WINDOW_READ(32, UINT32, 0xffffffff, linear_readl, linear_bitblt_readl, linear_memwnd_readl, linear_memwnd3_readl, l)

// Returns true when the write is finished; writes through mode X, window 3 or
// window 2 also go on to the machine's memory.
#define WINDOW_WRITE(width, T, lin, blt, wnd, wnd3, vga, mmio)                                     \
    static bool window_wr##width(UINT32 a, T v) {                                               \
        const CIRRUSWINDOWFN &f = cirrus_windowfn;                                                \
        if (in_lfb(a)) {                                                                          \
            const UINT32 off = a - vq7clvga.pciLFB_Addr;                                          \
            if (off < 0x1000000) f.lin(a, v);                                                     \
            else if (off < 0x1400000) f.blt(a, v);                                                \
            return true;                                                                          \
        }                                                                                         \
        if (in_mmio(a)) {                                                                         \
            cirrus_mmio_write.mmio(a, v);                                                         \
            if (vq7clvga.gd54xxtype == 0xa0) return true;                                         \
        }                                                                                         \
        bool skip3 = false;                                                                       \
        if (vq7clvga.VRAMWindowAddr3 == 0xa0000 && vq7clvga.modex && (a - 0xa0000u) < 0x10000u) { \
            f.vga(a, v);                                                                          \
            skip3 = true;                                                                         \
        }                                                                                         \
        if (vq7clvga.gd54xxtype == 0xa0) return false;                                            \
        if (in_wnd1(a)) {                                                                         \
            g_cirrus_linear_write.mmio(a, v);                                                     \
            return true;                                                                          \
        }                                                                                         \
        if (!skip3 && in_wnd3(a)) f.wnd3(a, v);                                                   \
        UINT32 fa;                                                                                \
        if (in_wnd2(a, &fa)) f.wnd(fa, v);                                                        \
        return false;                                                                             \
    }

WINDOW_WRITE(8, UINT8, linear_writeb, linear_bitblt_writeb, linear_memwnd_writeb, linear_memwnd3_writeb,
             vga_mem_writeb, b)
WINDOW_WRITE(16, UINT16, linear_writew, linear_bitblt_writew, linear_memwnd_writew, linear_memwnd3_writew,
             vga_mem_writew, w)
WINDOW_WRITE(32, UINT32, linear_writel, linear_bitblt_writel, linear_memwnd_writel, linear_memwnd3_writel,
             vga_mem_writel, l)

// ---- general physical access ---------------------------------------------

UINT8 memp_read8(UINT32 address) {
    // Everything below 0xa4000 is read straight from mem. No address mask is needed, since even
    // the mask for a closed A20 keeps the low 20 bits.
    if (address < 0xa4000) return mem[address];
    UINT8 v;
    // The windows compare the full address, because they can lie far above 1 MB; the A20 mask is
    // applied only on the way to the machine's memory.
    if (windows_open() && window_rd8(address, &v)) return v;
    return dispatch_rd8(address & i386core.s.cpu_stat.adrsmask);
}

// An access across a 32 KB page end, piece by piece in address order: a
// device may count its reads.
static UINT16 read16_split(UINT32 address) {
    // Reading the low byte in a statement of its own fixes the order, which C++ leaves open for
    // the two operands of an OR.
    const UINT32 lo = memp_read8(address);
    return (UINT16)(lo | (memp_read8(address + 1) << 8));
}
static UINT32 read32_split(UINT32 address) {
    // An odd address is split into byte, word, byte and an even one into two words, so no piece
    // crosses the page end again: 0x7ffd gives 0x7ffd, 0x7ffe and 0x8000, while 0x7ffe gives
    // 0x7ffe and 0x8000.
    if (address & 1) {
        const UINT32 b0 = memp_read8(address);
        const UINT32 mid = memp_read16(address + 1);
        return b0 | (mid << 8) | ((UINT32)memp_read8(address + 3) << 24);
    }
    const UINT32 lo = memp_read16(address);
    return lo | ((UINT32)memp_read16(address + 2) << 16);
}

UINT16 memp_read16(UINT32 address) {
    // 0xa3ffe is the last address with both bytes below 0xa4000.
    if (address <= 0xa3ffe) return load16(mem + address);
    if ((address & 0x7fff) == 0x7fff) return read16_split(address);
    UINT16 v;
    if (windows_open() && window_rd16(address, &v)) return v;
    return dispatch_rd16(address & i386core.s.cpu_stat.adrsmask);
}

UINT32 memp_read32(UINT32 address) {
    if (address <= 0xa3ffc) return load32(mem + address);
    // From offset 0x7ffd on, four bytes no longer fit into the page, and the next page may belong
    // to another handler.
    if ((address & 0x7fff) > 0x7ffc) return read32_split(address);
    UINT32 v;
    if (windows_open() && window_rd32(address, &v)) return v;
    return dispatch_rd32(address & i386core.s.cpu_stat.adrsmask);
}

// Code fetches and page walks do not see the accelerator windows; only the
// pieces of a split access go through the general path.
UINT8 memp_read8_codefetch(UINT32 address) {
    // The low range matches memp_read8, so code in main memory is fetched without a look at the
    // windows or the tables.
    if (address < 0xa4000) return mem[address];
    return dispatch_rd8(address & i386core.s.cpu_stat.adrsmask);
}

UINT16 memp_read16_codefetch(UINT32 address) {
    if (address <= 0xa3ffe) return load16(mem + address);
    if ((address & 0x7fff) == 0x7fff) return read16_split(address);
    return dispatch_rd16(address & i386core.s.cpu_stat.adrsmask);
}

UINT32 memp_read32_codefetch(UINT32 address) {
    if (address <= 0xa3ffc) return load32(mem + address);
    if ((address & 0x7fff) > 0x7ffc) return read32_split(address);
    return dispatch_rd32(address & i386core.s.cpu_stat.adrsmask);
}

// Page walks read by the same route as code fetches; the separate names leave room to treat the
// two differently.
UINT8 memp_read8_paging(UINT32 address) { return memp_read8_codefetch(address); }
UINT16 memp_read16_paging(UINT32 address) { return memp_read16_codefetch(address); }
UINT32 memp_read32_paging(UINT32 address) { return memp_read32_codefetch(address); }

// The RAM behind the character-generator window, enabled per 4 KB block.
static inline void write_a5000(UINT32 address, UINT8 value) {
    // Address bits 12 to 15 pick the bit: 0xa5000 is governed by bit 5 and 0xa7000 by bit 7. A
    // clear bit leaves mem unchanged.
    if (i386core.s.ram_d0 & (1u << ((address >> 12) & 15))) mem[address] = value;
}

void memp_write8(UINT32 address, UINT8 value) {
    // Only byte writes are filtered here; a wider write that covers this address stores over it.
    if (address == 0x457) return;
    // Writes take the short path only up to 0xa0000, while reads take it up to 0xa4000: a write to
    // video memory has to reach its handler, though its content can be read straight from mem.
    if (address < 0xa0000) {
        mem[address] = value;
        return;
    }
    if (windows_open() && window_wr8(address, value)) return;
    // This store comes in addition to the dispatch below, so the page's handler still sees the
    // write.
    if (address >= 0xa5000 && address <= 0xa7ffe) write_a5000(address, value);
    dispatch_wr8(address & i386core.s.cpu_stat.adrsmask, value);
}

void memp_write16(UINT32 address, UINT16 value) {
    if (address <= 0x9fffe) {
        store16(mem + address, value);
        return;
    }
    // Both halves go back through memp_write8, low byte first, so each one finds its own window
    // and page.
    if ((address & 0x7fff) == 0x7fff) {
        memp_write8(address, (UINT8)value);
        memp_write8(address + 1, (UINT8)(value >> 8));
        return;
    }
    if (windows_open() && window_wr16(address, value)) return;
    if (address >= 0xa5000 && address <= 0xa7ffe) {
        write_a5000(address, (UINT8)value);
        write_a5000(address + 1, (UINT8)(value >> 8));
    }
    dispatch_wr16(address & i386core.s.cpu_stat.adrsmask, value);
}

void memp_write32(UINT32 address, UINT32 value) {
    if (address <= 0x9fffc) {
        store32(mem + address, value);
        return;
    }
    // Split like read32_split, in rising address order, so that no piece crosses a page end.
    if ((address & 0x7fff) > 0x7ffc) {
        if (address & 1) {
            memp_write8(address, (UINT8)value);
            memp_write16(address + 1, (UINT16)(value >> 8));
            memp_write8(address + 3, (UINT8)(value >> 24));
        } else {
            memp_write16(address, (UINT16)value);
            memp_write16(address + 2, (UINT16)(value >> 16));
        }
        return;
    }
    if (windows_open() && window_wr32(address, value)) return;
    dispatch_wr32(address & i386core.s.cpu_stat.adrsmask, value);
}

// Unlike memp_write8, this path has no accelerator windows, no filter for 0x457 and no extra store
// from 0xa5000.
void memp_write8_paging(UINT32 address, UINT8 value) {
    if (address < 0xa0000) {
        mem[address] = value;
        return;
    }
    dispatch_wr8(address & i386core.s.cpu_stat.adrsmask, value);
}

void memp_write16_paging(UINT32 address, UINT16 value) {
    if (address <= 0x9fffe) {
        store16(mem + address, value);
        return;
    }
    // The pieces stay within the paging functions, so the accelerator windows are left out for
    // them as well.
    if ((address & 0x7fff) == 0x7fff) {
        memp_write8_paging(address, (UINT8)value);
        memp_write8_paging(address + 1, (UINT8)(value >> 8));
        return;
    }
    dispatch_wr16(address & i386core.s.cpu_stat.adrsmask, value);
}

void memp_write32_paging(UINT32 address, UINT32 value) {
    if (address <= 0x9fffc) {
        store32(mem + address, value);
        return;
    }
    if ((address & 0x7fff) > 0x7ffc) {
        if (address & 1) {
            memp_write8_paging(address, (UINT8)value);
            memp_write16_paging(address + 1, (UINT16)(value >> 8));
            memp_write8_paging(address + 3, (UINT8)(value >> 24));
        } else {
            memp_write16_paging(address, (UINT16)value);
            memp_write16_paging(address + 2, (UINT16)(value >> 16));
        }
        return;
    }
    dispatch_wr32(address & i386core.s.cpu_stat.adrsmask, value);
}

// ---- block copies ---------------------------------------------------------

void memp_reads(UINT32 address, void *dat, UINT leng) {
    UINT8 *out = static_cast<UINT8 *>(dat);
    // The sum is formed in 64 bits; in 32 bits a block near 4 GB would wrap to a small value and
    // pass this test.
    if ((UINT64)address + leng < 0xa4000) {
        memcpy(out, mem + address, leng);
        return;
    }
    // The start is masked once for the comparison with extended memory. Bytes left for the loop
    // are masked again in memp_read8, after address has been advanced.
    address &= i386core.s.cpu_stat.adrsmask;
    const UINT32 lim = i386core.e.extlimit16mb;
    // Extended memory has no side effects and can be copied in one go up to its limit. With a
    // limit of 0x200000, a read of 0x200 bytes at 0x1fff00 copies 0x100 here and leaves 0x100 to
    // the loop, which asks the handlers for each byte.
    if (address >= 0x110000 && address < lim) {
        const UINT n = (UINT)std::min<UINT64>(leng, lim - address);
        memcpy(out, extptr(address), n);
        out += n;
        address += n;
        leng -= n;
    }
    while (leng--) *out++ = memp_read8(address++);
}

void memp_writes(UINT32 address, const void *dat, UINT leng) {
    const UINT8 *in = static_cast<const UINT8 *>(dat);
    if ((UINT64)address + leng < 0xa4000) {
        memcpy(mem + address, in, leng);
        return;
    }
    address &= i386core.s.cpu_stat.adrsmask;
    const UINT32 lim = i386core.e.extlimit16mb;
    // Only the part in extended memory is copied as a block. The rest goes byte by byte through
    // memp_write8, so windows and page handlers see each write.
    if (address >= 0x110000 && address < lim) {
        const UINT n = (UINT)std::min<UINT64>(leng, lim - address);
        memcpy(extptr(address), in, n);
        in += n;
        address += n;
        leng -= n;
    }
    while (leng--) memp_write8(address++, *in++);
}

// ---- linear access without faults -----------------------------------------

static void write_entry_byte(UINT32 address, UINT8 value) {
    // The accessed and dirty bits are in the lowest byte of an entry, so one byte is enough.
    // Writing mem directly also avoids the filter of memp_write8, which would lose an update at
    // 0x457.
    if (address < 0xa0000) mem[address] = value;
    else memp_write8(address, value);
}

// Walks the two-level page tables by hand and updates their bits as the processor would, but
// raises no fault and checks no access rights. For 0x403025 the directory entry is at offset 4,
// the table entry at offset 0xc, and 0x25 is added to the page frame. The caller must have paging
// on, and may use the result only up to the end of the 4 KB page.
UINT32 physicaladdr(UINT32 addr, BOOL wr) {
    const UINT32 pdeaddr = i386core.s.cpu_stat.pde_base + ((addr >> 22) << 2);
    const UINT32 pde = memp_read32(pdeaddr);
    // A missing table or page gives this fixed address, without the page offset, and callers use
    // it like any other.
    if (!(pde & 1)) return 0x1000000;
    if (!(pde & 0x20)) write_entry_byte(pdeaddr, (UINT8)(pde | 0x20));
    const UINT32 pteaddr = (pde & 0xfffff000) + ((addr >> 10) & 0xffc);
    const UINT32 pte = memp_read32(pteaddr);
    if (!(pte & 1)) return 0x1000000;
    // The entry is written back only when a bit changes. A write also sets the dirty bit, 0x40; a
    // read leaves it as it is.
    if (!(pte & 0x20) || (wr && !(pte & 0x40))) write_entry_byte(pteaddr, (UINT8)(pte | 0x20 | (wr ? 0x40 : 0)));
    return (pte & 0xfffff000) + (addr & 0xfff);
}

void meml_reads(UINT32 address, void *dat, UINT leng) {
    if (!i386core.s.cpu_stat.paging) {
        memp_reads(address, dat, leng);
        return;
    }
    UINT8 *out = static_cast<UINT8 *>(dat);
    while (leng) {
        // Neighbouring linear pages can lie in unrelated frames, so each piece stops at a page
        // end: 0x20 bytes from 0x1ff0 become 0x10 up to 0x1fff and 0x10 from 0x2000, each
        // translated separately.
        const UINT n = std::min<UINT>(leng, 0x1000 - (address & 0xfff));
        memp_reads(physicaladdr(address, FALSE), out, n);
        out += n;
        address += n;
        leng -= n;
    }
}

void meml_writes(UINT32 address, const void *dat, UINT leng) {
    if (!i386core.s.cpu_stat.paging) {
        memp_writes(address, dat, leng);
        return;
    }
    const UINT8 *in = static_cast<const UINT8 *>(dat);
    while (leng) {
        const UINT n = std::min<UINT>(leng, 0x1000 - (address & 0xfff));
        // TRUE marks the page dirty as part of the translation, before the data is stored.
        memp_writes(physicaladdr(address, TRUE), in, n);
        in += n;
        address += n;
        leng -= n;
    }
}

// ---- real-mode-style access -----------------------------------------------

static inline UINT32 rlinear(UINT seg, UINT off) { return (UINT32)(seg << 4) + (off & 0xffff); }

UINT8 memr_read8(UINT seg, UINT off) {
    // The sum can reach 0xffff0 + 0xffff = 0x10ffef. It is not cut to 20 bits here; the A20 mask
    // decides that later, in memp_read8.
    UINT32 a = rlinear(seg, off);
    if (i386core.s.cpu_stat.paging) a = physicaladdr(a, FALSE);
    return memp_read8(a);
}

void memr_write8(UINT seg, UINT off, UINT8 value) {
    UINT32 a = rlinear(seg, off);
    if (i386core.s.cpu_stat.paging) a = physicaladdr(a, TRUE);
    memp_write8(a, value);
}

UINT16 memr_read16(UINT seg, UINT off) {
    UINT32 a = rlinear(seg, off);
    if (!i386core.s.cpu_stat.paging) return memp_read16(a);
    // The two bytes lie in different pages and need a translation each. The second address is
    // built from off + 1, so offset 0xffff continues at offset 0 of the same segment.
    if ((a & 0xfff) == 0xfff) {
        const UINT8 lo = memp_read8(physicaladdr(a, FALSE));
        const UINT8 hi = memp_read8(physicaladdr(rlinear(seg, off + 1), FALSE));
        return (UINT16)(lo | (hi << 8));
    }
    return memp_read16(physicaladdr(a, FALSE));
}

void memr_write16(UINT seg, UINT off, UINT16 value) {
    UINT32 a = rlinear(seg, off);
    if (!i386core.s.cpu_stat.paging) {
        memp_write16(a, value);
        return;
    }
    if ((a & 0xfff) == 0xfff) {
        memp_write8(physicaladdr(a, TRUE), (UINT8)value);
        // memr_write8 wraps the offset and translates the second page with its dirty bit.
        memr_write8(seg, off + 1, (UINT8)(value >> 8));
        return;
    }
    memp_write16(physicaladdr(a, TRUE), value);
}

// The piece of a real-mode copy that fits before the offset wraps and, with
// paging, before the page ends.
static UINT rpiece(UINT32 linear, UINT off, UINT leng) {
    // From offset 0xfff0 a copy of 0x20 bytes gets 0x10 here, and the caller's loop continues at
    // offset 0 of the segment. The result is at least 1 for a leng above 0, so that loop always
    // advances.
    UINT n = std::min<UINT>(leng, 0x10000 - (off & 0xffff));
    if (i386core.s.cpu_stat.paging) n = std::min<UINT>(n, 0x1000 - (linear & 0xfff));
    return n;
}

void memr_reads(UINT seg, UINT off, void *dat, UINT leng) {
    UINT8 *out = static_cast<UINT8 *>(dat);
    while (leng) {
        // off may have reached 0x10000 after the previous piece; this brings it back to the start
        // of the segment.
        off &= 0xffff;
        const UINT32 a = rlinear(seg, off);
        const UINT n = rpiece(a, off, leng);
        // A piece ends within its page, so one translation covers it.
        memp_reads(i386core.s.cpu_stat.paging ? physicaladdr(a, FALSE) : a, out, n);
        out += n;
        off += n;
        leng -= n;
    }
}

void memr_writes(UINT seg, UINT off, const void *dat, UINT leng) {
    const UINT8 *in = static_cast<const UINT8 *>(dat);
    while (leng) {
        off &= 0xffff;
        const UINT32 a = rlinear(seg, off);
        const UINT n = rpiece(a, off, leng);
        // With paging on, each page is translated for writing just before its piece is stored, so
        // only the pages the copy reaches are marked dirty.
        memp_writes(i386core.s.cpu_stat.paging ? physicaladdr(a, TRUE) : a, in, n);
        in += n;
        off += n;
        leng -= n;
    }
}
