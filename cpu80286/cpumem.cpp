// The memory bus of the 80286 program.
#include "i286c.h"

#include "io/bmsio.h"
#include "io/gdc.h"
#include "mem/memegc.h"
#include "mem/memems.h"
#include "mem/memepson.h"
#include "mem/memtram.h"
#include "mem/memvram.h"

// Guest memory, indexed directly by physical address. The low area below I286_DIRECT is read and
// written here without a handler, and memmain_*() index it with no range test.
alignas(16) UINT8 mem[MEMORY_SIZE];

// The window functions call through these tables without a null test, so the handlers have to be
// in place before windows_open() can return true.
CIRRUSWINDOWFN cirrus_windowfn;
CIRRUSMMIOREAD cirrus_mmio_read;
CIRRUSMMIOWRITE cirrus_mmio_write;
// Takes the writes to window 1; reads of that window use the linear handlers of cirrus_windowfn
// instead.
CIRRUSMMIOWRITE g_cirrus_linear_write;

namespace {

constexpr UINT32 PAGE_A5000 = 0xa5000;
constexpr UINT32 PAGE_A7FFE = 0xa7ffe;
// End of the range that memfn0 serves: 110000h / 8000h = 34 entries, so the highest index is 33.
// Raising it needs more entries in all four tables of memfn0.
constexpr UINT32 FONTTOP = 0x110000;

// Bit n of ram_d0 stands for the 4 KB page whose address bits 12-15 equal n. The higher bits are
// dropped, so A5000h and E5000h share bit 5 and the caller has to limit the range first.
inline bool ramd0(UINT32 address)
{
    return (CPU_RAM_D0 >> ((address >> 12) & 15)) & 1;
}

// F00000h-F9FFFFh: no memory, whatever ram_d0 holds.
UINT8 memnone_rd8(UINT32) { return 0xff; }
UINT16 memnone_rd16(UINT32) { return 0xffff; }
void memnone_wr8(UINT32, UINT8) {}
void memnone_wr16(UINT32, UINT16) {}

// 16 entries of 8 handlers of the same kind.
#define P2(f) f, f
#define P4(f) P2(f), P2(f)
#define P8(f) P4(f), P4(f)
#define P16(f) P8(f), P8(f)

// Indexed by (a >> 17) & 7, which gives 128 KB per entry. F00000h-F9FFFFh gives 0-4; FA0000h gives
// 7Dh & 7 = 5, the first entry that leads back to the first megabyte.
const MEMFNF memfnf = {
    {P4(memnone_rd8), memnone_rd8, memsys_rd8, memsys_rd8, memsys_rd8},
    {P4(memnone_wr8), memnone_wr8, memsys_wr8, memsys_wr8, memsys_wr8},
    {P4(memnone_rd16), memnone_rd16, memsys_rd16, memsys_rd16, memsys_rd16},
    {P4(memnone_wr16), memnone_wr16, memsys_wr16, memsys_wr16, memsys_wr16},
};

// Rows for memm_arch(). Row 0 holds the same handlers that memfn0 starts with in entries 29-31.
const MMAPTBL mmaptbl[2] = {
    {memmain_rd8, memf800_rd8, memnc_wr8, memmain_rd16, memf800_rd16, memnc_wr16},
    {memf800_rd8, memf800_rd8, memepson_wr8, memf800_rd16, memf800_rd16, memepson_wr16},
};

// ---- accelerator windows ------------------------------------------------------

inline bool windows_open(void)
{
    // All three conditions must hold before a window address is looked at. The pointer test also
    // keeps the handlers from running before the display chip has its state.
    return vq7clvga.enabled && cirrusvga_opaque != nullptr && (cirrusvga_wab_46e8 & 0x08);
}

inline UINT analog(void)
{
    return static_cast<UINT>(gdc.analog);
}

inline bool in_lfb(UINT32 a)
{
    // A zero base means that there is no window. Otherwise the address bits kept by the mask must
    // equal the base, so a base with bits outside its mask matches nothing.
    return vq7clvga.pciLFB_Addr && (a & vq7clvga.pciLFB_Mask) == vq7clvga.pciLFB_Addr;
}

inline bool in_mmio(UINT32 a)
{
    return vq7clvga.pciMMIO_Addr && (a & vq7clvga.pciMMIO_Mask) == vq7clvga.pciMMIO_Addr;
}

// The register window answers reads unless a 256-colour mode uses it.
inline bool mmio_reads(void)
{
    // Type A0h answers in any mode, and so does a register window based outside F00000h-FFFFFFh. A
    // base of F80000h gives a difference of 80000h, so there bits 1 and 2 of gdc.analog decide.
    // Writes do not ask this function.
    return vq7clvga.gd54xxtype == 0xa0 || (vq7clvga.pciMMIO_Addr - 0xf00000) >= 0x100000 || !(analog() & 6);
}

inline bool in_wnd1(UINT32 a)
{
    // The window spans 4 MB. The test against the base comes before the subtraction, so an address
    // below the window cannot wrap into it.
    return vq7clvga.VRAMWindowAddr && a >= vq7clvga.VRAMWindowAddr && a - vq7clvga.VRAMWindowAddr < 0x400000;
}

inline bool in_wnd3(UINT32 a)
{
    return vq7clvga.VRAMWindowAddr3 && a >= vq7clvga.VRAMWindowAddr3 && a - vq7clvga.VRAMWindowAddr3 < 0x10000;
}

// Window 2; *fa receives the folded address.
inline bool in_wnd2(UINT32 a, UINT32 *fa)
{
    const UINT32 base = vq7clvga.VRAMWindowAddr2;
    // A window at E0000h gives way while any of the low three bits of gdc.analog is set. *fa stays
    // unset on this path, so callers may use it only after a true result.
    if (!base || (base == 0xe0000 && (analog() & 7))) {
        return false;
    }
    // A window below 1 MB also appears in the top 512 KB of the 16 MB and of the 4 GB space. For
    // example FE0000h folds to E0000h and then matches a base of E0000h.
    if (base < 0x100000 && ((a - 0xf80000u) < 0x80000u || a >= 0xfff80000u)) {
        a &= 0xfffff;
    }
    // Types 50h and 60h get a 64 KB window, the others 32 KB. The base has to be aligned to that
    // size to match.
    const UINT32 mask = (vq7clvga.gd54xxtype == 0x50 || vq7clvga.gd54xxtype == 0x60) ? 0xffff0000 : 0xffff8000;
    *fa = a;
    return (a & mask) == base;
}

// true: the window served the read.
#define WINDOW_READ(width, T, ones, lin, blt, wnd, wnd3, mmio)                       \
    bool window_rd##width(UINT32 a, T *v)                                            \
    {                                                                                \
        const CIRRUSWINDOWFN &f = cirrus_windowfn;                                   \
        if (in_lfb(a)) {                                                             \
            const UINT32 off = a - vq7clvga.pciLFB_Addr;                             \
            *v = (off < 0x1000000) ? f.lin(a) : (off < 0x1400000) ? f.blt(a) : static_cast<T>(ones); \
            return true;                                                             \
        }                                                                            \
        if (in_mmio(a) && mmio_reads()) {                                            \
            *v = cirrus_mmio_read.mmio(a);                                           \
            return true;                                                             \
        }                                                                            \
        if (vq7clvga.gd54xxtype == 0xa0) {                                           \
            return false;                                                            \
        }                                                                            \
        if (in_wnd1(a)) {                                                            \
            *v = f.lin(a);                                                           \
            return true;                                                             \
        }                                                                            \
        if (in_wnd3(a) && !(analog() & 6)) {                                         \
            *v = f.wnd3(a);                                                          \
            return true;                                                             \
        }                                                                            \
        UINT32 fa;                                                                   \
        if (in_wnd2(a, &fa)) {                                                       \
            *v = f.wnd(fa);                                                          \
            return true;                                                             \
        }                                                                            \
        return false;                                                                \
    }

// The first match wins, in the order frame buffer, registers, window 1, window 3, window 2; type
// A0h stops after the registers. Frame buffer offsets below 1000000h use the linear handler, those
// from there to 13FFFFFh the blit handler, and higher ones read as ones. Window 3 answers reads
// only with bits 1 and 2 of gdc.analog clear, while writes reach it regardless.
WINDOW_READ(8, UINT8, 0xff, linear_readb, linear_bitblt_readb, linear_memwnd_readb, linear_memwnd3_readb, b)
WINDOW_READ(16, UINT16, 0xffff, linear_readw, linear_bitblt_readw, linear_memwnd_readw, linear_memwnd3_readw, w)
WINDOW_READ(32, UINT32, 0xffffffff, linear_readl, linear_bitblt_readl, linear_memwnd_readl, linear_memwnd3_readl, l)

// true: the write ends here; windows 2 and 3 (and the registers on models
// other than A0h) let it go on to the machine's memory as well.
#define WINDOW_WRITE(width, T, lin, blt, wnd, wnd3, mmio)                            \
    bool window_wr##width(UINT32 a, T v)                                             \
    {                                                                                \
        const CIRRUSWINDOWFN &f = cirrus_windowfn;                                   \
        if (in_lfb(a)) {                                                             \
            const UINT32 off = a - vq7clvga.pciLFB_Addr;                             \
            if (off < 0x1000000) {                                                   \
                f.lin(a, v);                                                         \
            } else if (off < 0x1400000) {                                            \
                f.blt(a, v);                                                         \
            }                                                                        \
            return true;                                                             \
        }                                                                            \
        if (in_mmio(a)) {                                                            \
            cirrus_mmio_write.mmio(a, v);                                            \
        }                                                                            \
        if (vq7clvga.gd54xxtype == 0xa0) {                                           \
            return in_mmio(a);                                                       \
        }                                                                            \
        if (in_wnd1(a)) {                                                            \
            g_cirrus_linear_write.mmio(a, v);                                        \
            return true;                                                             \
        }                                                                            \
        if (in_wnd3(a)) {                                                            \
            f.wnd3(a, v);                                                            \
        }                                                                            \
        UINT32 fa;                                                                   \
        if (in_wnd2(a, &fa)) {                                                       \
            f.wnd(fa, v);                                                            \
        }                                                                            \
        return false;                                                                \
    }

WINDOW_WRITE(8, UINT8, linear_writeb, linear_bitblt_writeb, linear_memwnd_writeb, linear_memwnd3_writeb, b)
WINDOW_WRITE(16, UINT16, linear_writew, linear_bitblt_writew, linear_memwnd_writew, linear_memwnd3_writew, w)
WINDOW_WRITE(32, UINT32, linear_writel, linear_bitblt_writel, linear_memwnd_writel, linear_memwnd3_writel, l)

// ---- dispatch on a masked address -------------------------------------------------

inline bool in_ext(UINT32 a)
{
    // Extended memory is reached directly from 110000h on. The 64 KB before that go through
    // memfn0, whatever the limit is.
    return a >= FONTTOP && a < CPU_EXTLIMIT16;
}

inline bool in_top(UINT32 a)
{
    // The unsigned subtraction wraps for lower addresses, so one comparison tests both ends.
    return (a - 0xf00000) < 0x100000;
}

inline UINT8 *extptr(UINT32 a)
{
    // The block starts at physical 100000h, so 110000h is offset 10000h. The pointer is not tested
    // for null: callers first compare with CPU_EXTLIMIT16, which must therefore not exceed 110000h
    // while there is no block.
    return CPU_EXTMEM + (a - 0x100000);
}

// Expects an address already cut by CPU_ADRSMASK. The order matters: memfn0 comes first, and
// extended memory is tested before the top megabyte, so it wins where the two overlap. Example:
// E8000h >> 15 selects entry 29.
UINT8 dispatch_rd8(UINT32 a)
{
    if (a < FONTTOP) {
        return memfn0.rd8[a >> 15](a);
    }
    if (a < CPU_EXTLIMIT16) {
        return *extptr(a);
    }
    if (in_top(a)) {
        return memfnf.rd8[(a >> 17) & 7](a);
    }
    return 0xff;
}

UINT16 dispatch_rd16(UINT32 a)
{
    if (a < FONTTOP) {
        return memfn0.rd16[a >> 15](a);
    }
    if (a < CPU_EXTLIMIT16) {
        // Testing the first byte is enough: memp_read16() has split words across a 32 KB boundary,
        // so the second byte lies below the limit too if the limit is a multiple of 32 KB.
        return ld16(extptr(a));
    }
    if (in_top(a)) {
        return memfnf.rd16[(a >> 17) & 7](a);
    }
    return 0xffff;
}

void dispatch_wr8(UINT32 a, UINT8 v)
{
    if (a < FONTTOP) {
        // Where bits 5-7 of ram_d0 enable the page, the byte is stored in mem in addition to the
        // handler call below, not in place of it.
        if (a >= PAGE_A5000 && a <= PAGE_A7FFE && ramd0(a)) {
            mem[a] = v;
        }
        memfn0.wr8[a >> 15](a, v);
    } else if (a < CPU_EXTLIMIT16) {
        *extptr(a) = v;
    } else if (in_top(a)) {
        memfnf.wr8[(a >> 17) & 7](a, v);
    }
}

void dispatch_wr16(UINT32 a, UINT16 v)
{
    if (a < FONTTOP) {
        if (a >= PAGE_A5000 && a <= PAGE_A7FFE) {
            // The two bytes lie in different 4 KB pages here, each with its own enable bit: a word
            // at A5FFFh asks bit 5 for the low byte and bit 6 for the high byte.
            if ((a & 0xfff) == 0xfff) {
                if (ramd0(a)) {
                    mem[a] = static_cast<UINT8>(v);
                }
                if (ramd0(a + 1)) {
                    mem[a + 1] = static_cast<UINT8>(v >> 8);
                }
            } else if (ramd0(a)) {
                st16(mem + a, v);
            }
        }
        memfn0.wr16[a >> 15](a, v);
    } else if (a < CPU_EXTLIMIT16) {
        st16(extptr(a), v);
    } else if (in_top(a)) {
        memfnf.wr16[(a >> 17) & 7](a, v);
    }
}

} // namespace

// One entry per 32 KB: 0-15 main memory, 16-19 the bank window at 80000h, 20 at A0000h, 24-25 at
// C0000h, 26-27 at D0000h and 32-33 above 1 MB. memm_vram() replaces entries 21-23 and 28, and
// memm_arch() replaces 29-31, so these are only their starting values.
MEMFN0 memfn0 = {
    {P16(memmain_rd8), P4(membms_rd8), memtram_rd8, memvram0_rd8, memvram0_rd8, memvram0_rd8,
     memems_rd8, memems_rd8, memmain_rd8, memmain_rd8, memvram0_rd8, memmain_rd8, memmain_rd8,
     memf800_rd8, memmain_rd8, memmain_rd8},
    {P16(memmain_wr8), P4(membms_wr8), memtram_wr8, memvram0_wr8, memvram0_wr8, memvram0_wr8,
     memems_wr8, memems_wr8, memd000_wr8, memd000_wr8, memvram0_wr8, memnc_wr8, memnc_wr8,
     memnc_wr8, memmain_wr8, memmain_wr8},
    {P16(memmain_rd16), P4(membms_rd16), memtram_rd16, memvram0_rd16, memvram0_rd16, memvram0_rd16,
     memems_rd16, memems_rd16, memmain_rd16, memmain_rd16, memvram0_rd16, memmain_rd16, memmain_rd16,
     memf800_rd16, memmain_rd16, memmain_rd16},
    {P16(memmain_wr16), P4(membms_wr16), memtram_wr16, memvram0_wr16, memvram0_wr16, memvram0_wr16,
     memems_wr16, memems_wr16, memd000_wr16, memd000_wr16, memvram0_wr16, memnc_wr16, memnc_wr16,
     memnc_wr16, memmain_wr16, memmain_wr16},
};

// ---- handlers of this bus -------------------------------------------------------

UINT8 memmain_rd8(UINT32 address)
{
    return mem[address];
}

UINT16 memmain_rd16(UINT32 address)
{
    return ld16(mem + address);
}

void memmain_wr8(UINT32 address, UINT8 value)
{
    mem[address] = value;
}

void memmain_wr16(UINT32 address, UINT16 value)
{
    st16(mem + address, value);
}

namespace {
// The byte behind a bank-memory address, or null while no bank is mapped
// (also for a bank outside the block, as a loaded state may select).
inline UINT8 *bmsptr(UINT32 address)
{
    // With banking disabled, or with bank 0 selected, the address falls through to mem. nomem is
    // tested first and hides bank 0 as well.
    if (bmsio.cfg.enabled) {
        if (bmsio.nomem) {
            return nullptr;
        }
        if (bmsio.bank) {
            // Slots are 128 KB and counted from bank 0, although bank 0 itself lives in mem. Bank
            // 3 starts at 60000h and needs a block of at least 80000h bytes; address 84000h then
            // lands at offset 64000h.
            const UINT32 slot = bmsio.bank * 0x20000u;
            if (!bmsiowork.bmsmem || slot + 0x20000u > bmsiowork.bmsmemsize) {
                return nullptr;
            }
            return bmsiowork.bmsmem + slot + (address - 0x80000);
        }
    }
    return mem + address;
}
} // namespace

UINT8 membms_rd8(UINT32 address)
{
    const UINT8 *p = bmsptr(address);
    return p ? *p : 0xff;
}

UINT16 membms_rd16(UINT32 address)
{
    const UINT8 *p = bmsptr(address);
    // A word cannot run past the end of the slot, because words across a 32 KB boundary arrive as
    // two byte accesses.
    return p ? ld16(p) : 0xffff;
}

void membms_wr8(UINT32 address, UINT8 value)
{
    UINT8 *p = bmsptr(address);
    // Without a mapped bank the write is dropped, matching the reads, which return ones.
    if (p) {
        *p = value;
    }
}

void membms_wr16(UINT32 address, UINT16 value)
{
    UINT8 *p = bmsptr(address);
    if (p) {
        st16(p, value);
    }
}

UINT8 memnc_rd8(UINT32)
{
    return 0xff;
}

UINT16 memnc_rd16(UINT32)
{
    return 0xffff;
}

// Write-through where ram_d0 enables the 4 KB page (shadow RAM).
void memnc_wr8(UINT32 address, UINT8 value)
{
    if (ramd0(address)) {
        mem[address] = value;
    }
}

void memnc_wr16(UINT32 address, UINT16 value)
{
    // Each byte asks for its own page: a word at E8FFFh tests bit 8 for the low byte and bit 9 for
    // the high byte, so one half may be stored and the other dropped.
    if (ramd0(address)) {
        mem[address] = static_cast<UINT8>(value);
    }
    if (ramd0(address + 1)) {
        mem[address + 1] = static_cast<UINT8>(value >> 8);
    }
}

// Mirrors FA0000h-FFFFFFh onto A0000h-FFFFFh by going through memfn0 again, so the mirror follows
// whatever memm_vram() and memm_arch() have selected. FF8000h becomes F8000h, entry 31.
UINT8 memsys_rd8(UINT32 address)
{
    const UINT32 a = address - 0xf00000;
    return memfn0.rd8[a >> 15](a);
}

UINT16 memsys_rd16(UINT32 address)
{
    const UINT32 a = address - 0xf00000;
    return memfn0.rd16[a >> 15](a);
}

// Calls the memfn0 handler directly, so the additional store that dispatch_wr8() makes for
// A5000h-A7FFEh does not happen through the mirror.
void memsys_wr8(UINT32 address, UINT8 value)
{
    const UINT32 a = address - 0xf00000;
    memfn0.wr8[a >> 15](a, value);
}

void memsys_wr16(UINT32 address, UINT16 value)
{
    const UINT32 a = address - 0xf00000;
    memfn0.wr16[a >> 15](a, value);
}

// ---- handler selection ------------------------------------------------------------

void memm_vram(UINT mode)
{
    // The low four bits pick the access mode. Bit 4 tells whether the page at E0000h exists, so
    // 03h and 13h use the same row and differ in entry 28 alone.
    const VACCTBL &row = vacctbl[mode & 15];
    for (UINT page : {21u, 22u, 23u, 28u}) {
        memfn0.rd8[page] = row.rd8;
        memfn0.wr8[page] = row.wr8;
        memfn0.rd16[page] = row.rd16;
        memfn0.wr16[page] = row.wr16;
    }
    // Has to follow the loop, which has just filled entry 28 from the row. Reads now return ones,
    // while writes still reach mem in pages enabled by ram_d0.
    if (!(mode & 0x10)) {
        memfn0.rd8[28] = memnc_rd8;
        memfn0.wr8[28] = memnc_wr8;
        memfn0.rd16[28] = memnc_rd16;
        memfn0.wr16[28] = memnc_wr16;
    }
}

// Bit 0 of type picks the row. E8000h-F7FFFh and F8000h-FFFFFh have separate read handlers but
// share the write handlers, hence the different loops.
void memm_arch(UINT type)
{
    const MMAPTBL &row = mmaptbl[type & 1];
    for (UINT page : {29u, 30u}) {
        memfn0.rd8[page] = row.brd8;
        memfn0.rd16[page] = row.brd16;
    }
    memfn0.rd8[31] = row.ird8;
    memfn0.rd16[31] = row.ird16;
    for (UINT page : {29u, 30u, 31u}) {
        memfn0.wr8[page] = row.bwr8;
        memfn0.wr16[page] = row.bwr16;
    }
}

// ---- physical access ----------------------------------------------------------------

UINT8 memp_read8(UINT32 address)
{
    // The low area is served before the windows and the address mask are considered, which keeps
    // the commonest accesses short.
    if (address < I286_DIRECT) {
        return mem[address];
    }
    UINT8 v;
    // Windows compare the unmasked address, so they can lie above 16 MB. Masking first would fold
    // such an address into the machine's own memory.
    if (windows_open() && window_rd8(address, &v)) {
        return v;
    }
    return dispatch_rd8(address & CPU_ADRSMASK);
}

UINT16 memp_read16(UINT32 address)
{
    // One less than the byte limit, so that the second byte also lies in the direct area.
    if (address < I286_DIRECT - 1) {
        return ld16(mem + address);
    }
    // a word across a 32 KB page end: two bytes, each with its own mask
    if ((address & 0x7fff) == 0x7fff) {
        // With A20 closed a word at FFFFFh takes its high byte from 100000h & FFFFFh = 0. The low
        // byte is read in its own statement because C++ does not fix the order of the operands of
        // |.
        const UINT32 lo = memp_read8(address);
        return static_cast<UINT16>(lo | (memp_read8(address + 1) << 8));
    }
    UINT16 v;
    if (windows_open() && window_rd16(address, &v)) {
        return v;
    }
    return dispatch_rd16(address & CPU_ADRSMASK);
}

void memp_write8(UINT32 address, UINT8 value)
{
    if (address < I286_DIRECT) {
        mem[address] = value;
        return;
    }
    // A true result also covers frame buffer offsets from 1400000h on, which reach no handler: the
    // byte is discarded and must not fall through to the masked address.
    if (windows_open() && window_wr8(address, value)) {
        return;
    }
    dispatch_wr8(address & CPU_ADRSMASK, value);
}

void memp_write16(UINT32 address, UINT16 value)
{
    if (address < I286_DIRECT - 1) {
        st16(mem + address, value);
        return;
    }
    // Split for the same reason as in memp_read16(), low byte first. The handlers and the
    // extended-memory store rely on not seeing a word that crosses a 32 KB boundary.
    if ((address & 0x7fff) == 0x7fff) {
        memp_write8(address, static_cast<UINT8>(value));
        memp_write8(address + 1, static_cast<UINT8>(value >> 8));
        return;
    }
    if (windows_open() && window_wr16(address, value)) {
        return;
    }
    dispatch_wr16(address & CPU_ADRSMASK, value);
}

UINT32 memp_read32(UINT32 address)
{
    // The window is offered the whole doubleword first, so that it sees one 32-bit access instead
    // of several smaller ones.
    if (windows_open()) {
        UINT32 v;
        if (window_rd32(address, &v)) {
            return v;
        }
    }
    const UINT32 a = address & CPU_ADRSMASK;
    // All four bytes have to lie below the limit; a doubleword across it takes the piecewise path,
    // where each part is tested again.
    if (in_ext(a) && a + 3 < CPU_EXTLIMIT16) {
        UINT32 v;
        // memcpy accepts any alignment but takes the bytes in host order, so this agrees with the
        // piecewise path on a little-endian host.
        std::memcpy(&v, extptr(a), 4);
        return v;
    }
    // piece by piece in address order: a device may count its reads
    if (!(address & 1)) {
        const UINT32 lo = memp_read16(address);
        return lo | (static_cast<UINT32>(memp_read16(address + 2)) << 16);
    }
    // An odd address is read as byte, word, byte, which puts the word at an even address. The
    // parts fill bits 0-7, 8-23 and 24-31.
    const UINT32 b0 = memp_read8(address);
    const UINT32 mid = memp_read16(address + 1);
    return b0 | (mid << 8) | (static_cast<UINT32>(memp_read8(address + 3)) << 24);
}

void memp_write32(UINT32 address, UINT32 value)
{
    if (windows_open() && window_wr32(address, value)) {
        return;
    }
    const UINT32 a = address & CPU_ADRSMASK;
    if (in_ext(a) && a + 3 < CPU_EXTLIMIT16) {
        std::memcpy(extptr(a), &value, 4);
        return;
    }
    if (!(address & 1)) {
        memp_write16(address, static_cast<UINT16>(value));
        memp_write16(address + 2, static_cast<UINT16>(value >> 16));
    } else {
        // For 44332211h this writes 11h, then 3322h, then 44h; the cast to 16 bits drops the top
        // byte from the middle part.
        memp_write8(address, static_cast<UINT8>(value));
        memp_write16(address + 1, static_cast<UINT16>(value >> 8));
        memp_write8(address + 3, static_cast<UINT8>(value >> 24));
    }
}

void memp_reads(UINT32 address, void *dat, UINT leng)
{
    UINT8 *out = static_cast<UINT8 *>(dat);
    if (address < I286_DIRECT) {
        // Copies the part below I286_DIRECT in one go. A block of 16 bytes that starts 4 bytes
        // before the limit copies 4 here and leaves 12 for the loop, which finds the handler for
        // each byte anew.
        const UINT n = (leng < I286_DIRECT - address) ? leng : I286_DIRECT - address;
        std::memcpy(out, mem + address, n);
        out += n;
        address += n;
        leng -= n;
    }
    while (leng--) {
        *out++ = memp_read8(address++);
    }
}

void memp_writes(UINT32 address, const void *dat, UINT leng)
{
    const UINT8 *in = static_cast<const UINT8 *>(dat);
    if (address < I286_DIRECT) {
        const UINT n = (leng < I286_DIRECT - address) ? leng : I286_DIRECT - address;
        std::memcpy(mem + address, in, n);
        in += n;
        address += n;
        leng -= n;
    }
    while (leng--) {
        memp_write8(address++, *in++);
    }
}

// ---- real-mode access ---------------------------------------------------------------

UINT8 memr_read8(UINT seg, UINT off)
{
    // The offset wraps at 64 KB but the sum does not: FFFFh:0010h gives 100000h, and the address
    // mask in memp_read8() decides whether that becomes 0.
    return memp_read8((seg << 4) + (off & 0xffff));
}

UINT16 memr_read16(UINT seg, UINT off)
{
    return memp_read16((seg << 4) + (off & 0xffff));
}

void memr_write8(UINT seg, UINT off, UINT8 value)
{
    memp_write8((seg << 4) + (off & 0xffff), value);
}

void memr_write16(UINT seg, UINT off, UINT16 value)
{
    memp_write16((seg << 4) + (off & 0xffff), value);
}

void memr_reads(UINT seg, UINT off, void *dat, UINT leng)
{
    UINT8 *out = static_cast<UINT8 *>(dat);
    const UINT32 base = seg << 4;
    off &= 0xffff;
    // The highest segment base that passes is 6FFF0h, whose last byte is 7FFEFh. That stays below
    // the bank window at 80000h, so no handler is bypassed by copying from mem.
    if (base < 0x70000) {
        // the whole segment lies in conventional memory: one copy per run of offsets
        while (leng) {
            // The run ends at offset FFFFh and the next starts at 0. With offset FFF0h and a
            // length of 20h the first pass copies 10h bytes and the second the other 10h from the
            // start of the segment.
            const UINT n = (leng < 0x10000 - off) ? leng : 0x10000 - off;
            std::memcpy(out, mem + base + off, n);
            out += n;
            leng -= n;
            off = 0;
        }
        return;
    }
    // Above that limit each byte may meet a different window or page handler, so the bytes go one
    // at a time, with the offset wrapped for each.
    for (UINT i = 0; i < leng; i++) {
        out[i] = memp_read8(base + ((off + i) & 0xffff));
    }
}

void memr_writes(UINT seg, UINT off, const void *dat, UINT leng)
{
    const UINT8 *in = static_cast<const UINT8 *>(dat);
    const UINT32 base = seg << 4;
    off &= 0xffff;
    // Same limit as in memr_reads(): entries 0-15 of memfn0 are plain memory, so storing straight
    // into mem gives what the handlers would.
    if (base < 0x70000) {
        while (leng) {
            const UINT n = (leng < 0x10000 - off) ? leng : 0x10000 - off;
            std::memcpy(mem + base + off, in, n);
            in += n;
            leng -= n;
            off = 0;
        }
        return;
    }
    for (UINT i = 0; i < leng; i++) {
        memp_write8(base + ((off + i) & 0xffff), in[i]);
    }
}
