// Page handlers of the native 80286 core: main memory, text VRAM with the CG
// window, graphic planes plain or through the GRCG or EGC, EMS windows, the
// ROM area with its ITF bank, and unconnected space.
#include "thirdcfg/i286a_memory.h"

#include "io/cgrom.h"
#include "io/crtc.h"
#include "io/egc.h"
#include "io/gdc.h"
#include "mem/memegc.h"
#include "thirdcfg/i286a.h"
#include "vram/vram.h"

namespace {

// Carries out byte and word accesses through memfn, whose four tables hold one handler for each 32
// KB page. A handler works on the shared array mem, takes its wait, if it has one, off
// remainclock, and on display memory writes also marks what has to be redrawn. The table is built
// at compile time from the same helpers that i286_memorymap and i286_vram_dispatch use later, so a
// change of mode only swaps pointers and leaves the memory contents alone.
UINT8 *const mem = i286acore.m;

// Called once per access by the text handlers, so a word costs the same wait as a byte.
inline void chargetram(void)
{
    i286acore.s.remainclock -= i286acore.s.tramwait;
}

inline void chargevram(void)
{
    i286acore.s.remainclock -= i286acore.s.vramwait;
}

inline void chargegrcg(void)
{
    i286acore.s.remainclock -= i286acore.s.grcgwait;
}

// Joins the bytes low first, so odd addresses work as well. The caller must make sure that address
// + 1 is still inside the array.
inline UINT32 ld16(UINT32 address)
{
    return mem[address] | (mem[address + 1] << 8);
}

inline void st16(UINT32 address, UINT32 value)
{
    mem[address] = static_cast<UINT8>(value);
    mem[address + 1] = static_cast<UINT8>(value >> 8);
}

// ---- main memory and ROM -----------------------------------------------------

UINT32 i286_rd(UINT32 address)
{
    return mem[address];
}

UINT32 i286w_rd(UINT32 address)
{
    return ld16(address);
}

void i286_wt(UINT32 address, UINT32 value)
{
    mem[address] = static_cast<UINT8>(value);
}

void i286w_wt(UINT32 address, UINT32 value)
{
    st16(address, value);
}

// Pages 0 and 1 go through the address mask: with the reset value FFFFFh, address 100010h reads
// 000010h.
UINT32 i286_rdex(UINT32 address)
{
    return mem[address & i286acore.s.adrsmask];
}

UINT32 i286w_rdex(UINT32 address)
{
    return ld16(address & i286acore.s.adrsmask);
}

void i286_wtex(UINT32 address, UINT32 value)
{
    mem[address & i286acore.s.adrsmask] = static_cast<UINT8>(value);
}

void i286w_wtex(UINT32 address, UINT32 value)
{
    st16(address & i286acore.s.adrsmask, value);
}

// The ITF image lies 100000h above the ROM area. The high byte of a word at
// FFFFFh comes from 100000h in either bank, so it stays inside the memory.
inline UINT32 rombyte(UINT32 address)
{
    if (i286acore.s.itfbank) {
        // F8000h becomes 1F8000h, which is ITF_ADRS. 100000h, the second byte of a word at FFFFFh,
        // already has the bit set and stays where it is.
        address = (address | 0x100000) & (I286A_MEMSIZE - 1);
    }
    return mem[address];
}

UINT32 i286_rb(UINT32 address)
{
    return rombyte(address);
}

UINT32 i286w_rb(UINT32 address)
{
    return rombyte(address) | (rombyte(address + 1) << 8);
}

// EPSON RAM under the ROM area; with the ITF bank shown a word goes to the
// RAM copy at 1C8000h-1DFFFFh.
void i286_wb(UINT32 address, UINT32 value)
{
    mem[address] = static_cast<UINT8>(value);
}

void i286w_wb(UINT32 address, UINT32 value)
{
    st16(i286acore.s.itfbank ? address + 0xe0000 : address, value);
}

// Drops the write and charges no clocks; used for write-protected pages and for page 28 while no
// plane is connected there.
void i286_wn(UINT32 address, UINT32 value)
{
}

void i286w_wn(UINT32 address, UINT32 value)
{
}

// ---- text VRAM and the CG window -------------------------------------------------

// Font-area byte behind the CG window, or none when the window points
// outside the memory.
inline UINT8 *cgbyte(UINT32 address)
{
    const UINT32 base = (address & 1) ? cgwindow.high : cgwindow.low;
    // Address bits 1-4 give one of 16 rows and bit 0 picks the half: A4007h is row 3 of
    // cgwindow.high.
    const UINT32 row = (address & 0x1e) >> 1;
    // The row is subtracted from the limit rather than added to base, so a huge base cannot wrap
    // round and pass. Accepted values satisfy base + row < F0000h.
    if (base >= I286A_MEMSIZE - FONT_ADRS - row) {
        return nullptr;
    }
    return mem + FONT_ADRS + base + row;
}

inline UINT32 trambyte(UINT32 address)
{
    if ((address & ~0xfffu) == 0xa4000) {
        const UINT8 *p = cgbyte(address);
        return p ? *p : 0xff;
    }
    return mem[address];
}

inline void tramstore(UINT32 address, UINT32 value)
{
    mem[address] = static_cast<UINT8>(value);
    // A character and its attribute lie 2000h apart and share one mark: A0002h and A2002h both set
    // entry 1.
    tramupdate[(address & 0x1fff) >> 1] = 1;
    gdcs.textdisp |= 1;
}

// Attribute bytes: only even addresses; the memory-switch bytes only while
// they are accessible.
inline void tramattr(UINT32 address, UINT32 value)
{
    if (address & 1) {
        return;
    }
    // Only addresses with bit 1 set are guarded, so A3FE2h, A3FE6h and so on up to A3FFEh; A3FE0h
    // is written like an ordinary attribute.
    if ((address & ~0x1fu) == 0xa3fe0 && (address & 2) && !gdcs.msw_accessable) {
        return;
    }
    tramstore(address, value);
}

// The window takes data at odd addresses only, and only while bit 0 of writable is set. Bit 7
// records that a font byte was stored.
inline void cgwrite(UINT32 address, UINT32 value)
{
    if (!(address & 1) || !(cgwindow.writable & 1)) {
        return;
    }
    UINT8 *p = cgbyte(address);
    if (p) {
        *p = static_cast<UINT8>(value);
        cgwindow.writable |= 0x80;
    }
}

// Writes from A5000h to the end of the page match no branch and are dropped.
inline void trambytewrite(UINT32 address, UINT32 value)
{
    if (address < 0xa2000) {
        tramstore(address, value);
    } else if (address < 0xa4000) {
        tramattr(address, value);
    } else if (address < 0xa5000) {
        cgwrite(address, value);
    }
}

UINT32 tram_rd(UINT32 address)
{
    chargetram();
    return trambyte(address);
}

UINT32 tramw_rd(UINT32 address)
{
    chargetram();
    return trambyte(address) | (trambyte(address + 1) << 8);
}

void tram_wt(UINT32 address, UINT32 value)
{
    chargetram();
    trambytewrite(address, value);
}

void tramw_wt(UINT32 address, UINT32 value)
{
    chargetram();
    if (!(address & 1)) {
        if (address < 0xa2000) {
            st16(address, value);
            // Both bytes of an even word belong to the same cell, so one mark is enough.
            tramupdate[(address & 0x1fff) >> 1] = 1;
            gdcs.textdisp |= 1;
        } else if (address < 0xa4000) {
            tramattr(address, value);
        } else if (address < 0xa5000) {
            // The low byte falls on an even address, which cgwrite would refuse, so only the high
            // byte is passed on.
            cgwrite(address + 1, value >> 8);
        }
    } else if (address < 0xa2000) {
        st16(address, value);
        const UINT cell = (address & 0x1fff) >> 1;
        tramupdate[cell] = 1;
        // An odd word touches two cells: A0001h marks 0 and 1. At A1FFFh the high byte lands on
        // A2000h, the attribute of cell 0, and the mask wraps the mark to 0 as well.
        tramupdate[(cell + 1) & 0xfff] = 1;
        gdcs.textdisp |= 1;
    } else if (address < 0xa4000) {
        // the odd low byte is an attribute byte that is never stored
        tramattr(address + 1, value >> 8);
    } else if (address < 0xa5000) {
        // Here the low byte has the odd address; the high byte would go to an even one and is left
        // out.
        cgwrite(address, value);
    }
}

// ---- plain graphic VRAM --------------------------------------------------------------

template <UINT PAGE>
UINT32 vram_r(UINT32 address)
{
    chargevram();
    return mem[address + PAGE * VRAM_STEP];
}

template <UINT PAGE>
UINT32 vramw_r(UINT32 address)
{
    chargevram();
    return ld16(address + PAGE * VRAM_STEP);
}

// Page 1 lies VRAM_STEP above page 0, so A8000h is stored at 1A8000h. The marks use only the low
// 15 address bits: all planes share one entry per offset, with one bit per page.
template <UINT PAGE>
void vram_w(UINT32 address, UINT32 value)
{
    chargevram();
    mem[address + PAGE * VRAM_STEP] = static_cast<UINT8>(value);
    vramupdate[address & 0x7fff] |= 1 << PAGE;
    gdcs.grphdisp |= 1 << PAGE;
}

template <UINT PAGE>
void vramw_w(UINT32 address, UINT32 value)
{
    chargevram();
    st16(address + PAGE * VRAM_STEP, value);
    vramupdate[address & 0x7fff] |= 1 << PAGE;
    // The second byte has its own mark; the mask keeps the index inside one 32 KB plane when the
    // word starts at its last byte.
    vramupdate[(address + 1) & 0x7fff] |= 1 << PAGE;
    gdcs.grphdisp |= 1 << PAGE;
}

// ---- GRCG ------------------------------------------------------------------------------

constexpr UINT32 planes[4] = {VRAM_B, VRAM_R, VRAM_G, VRAM_E};

// Expects off already reduced to 0-7FFFh and without the page, since it indexes vramupdate
// directly.
template <UINT PAGE>
inline void grcgmark(UINT32 off, bool word)
{
    vramupdate[off] |= 1 << PAGE;
    if (word) {
        vramupdate[(off + 1) & 0x7fff] |= 1 << PAGE;
    }
    gdcs.grphdisp |= 1 << PAGE;
}

// Colour compare: r collects the bits in which an enabled plane differs from its tile, and the
// inverted result has a 1 where all of them match. A plane byte F0h against tile FFh leaves r =
// 0Fh and reads as F0h. A set bit in modereg takes that plane out; with all four out the result is
// FFh.
template <UINT PAGE>
UINT32 grcg_tcr(UINT32 address)
{
    chargegrcg();
    const UINT32 off = (address & 0x7fff) + PAGE * VRAM_STEP;
    UINT32 r = 0;
    for (UINT i = 0; i < 4; i++) {
        if (!(grcg.modereg & (1 << i))) {
            r |= mem[planes[i] + off] ^ grcg.tile[i].b.l;
        }
    }
    return ~r & 0xff;
}

template <UINT PAGE>
UINT32 grcgw_tcr(UINT32 address)
{
    chargegrcg();
    const UINT32 off = (address & 0x7fff) + PAGE * VRAM_STEP;
    UINT32 r = 0;
    for (UINT i = 0; i < 4; i++) {
        if (!(grcg.modereg & (1 << i))) {
            r |= ld16(planes[i] + off) ^ grcg.tile[i].w;
        }
    }
    return ~r & 0xffff;
}

// Copies the tile to each enabled plane at the same offset, whichever plane the address named.
template <UINT PAGE>
inline void tdw8(UINT32 address)
{
    const UINT32 off = address & 0x7fff;
    grcgmark<PAGE>(off, false);
    for (UINT i = 0; i < 4; i++) {
        if (!(grcg.modereg & (1 << i))) {
            mem[planes[i] + off + PAGE * VRAM_STEP] = grcg.tile[i].b.l;
        }
    }
}

// Both bytes of the word are filled from the low tile byte.
template <UINT PAGE>
inline void tdw16(UINT32 address)
{
    const UINT32 off = address & 0x7fff;
    grcgmark<PAGE>(off, true);
    for (UINT i = 0; i < 4; i++) {
        if (!(grcg.modereg & (1 << i))) {
            const UINT32 p = planes[i] + off + PAGE * VRAM_STEP;
            mem[p] = grcg.tile[i].b.l;
            mem[p + 1] = grcg.tile[i].b.l;
        }
    }
}

// The value written is ignored; the access itself triggers the fill.
template <UINT PAGE>
void grcg_tdw(UINT32 address, UINT32 value)
{
    chargegrcg();
    tdw8<PAGE>(address);
}

template <UINT PAGE>
void grcgw_tdw(UINT32 address, UINT32 value)
{
    chargegrcg();
    tdw16<PAGE>(address);
}

// The value is a bit mask: ones take the tile, zeros keep the plane. With plane AAh, tile FFh and
// value 0Fh the result is A0h | 0Fh = AFh.
template <UINT PAGE>
void grcg_rmw(UINT32 address, UINT32 value)
{
    chargegrcg();
    const UINT32 d = value & 0xff;
    // A full mask leaves nothing of the old byte, so the plain fill does without the read.
    if (d == 0xff) {
        tdw8<PAGE>(address);
        return;
    }
    // An empty mask changes nothing, so no redraw is marked, but the wait has already been
    // charged.
    if (d == 0) {
        return;
    }
    const UINT32 off = address & 0x7fff;
    grcgmark<PAGE>(off, false);
    for (UINT i = 0; i < 4; i++) {
        if (!(grcg.modereg & (1 << i))) {
            UINT8 &p = mem[planes[i] + off + PAGE * VRAM_STEP];
            p = static_cast<UINT8>((p & ~d) | (grcg.tile[i].b.l & d));
        }
    }
}

template <UINT PAGE>
void grcgw_rmw(UINT32 address, UINT32 value)
{
    chargegrcg();
    const UINT32 d = value & 0xffff;
    if (d == 0xffff) {
        tdw16<PAGE>(address);
        return;
    }
    if (d == 0) {
        return;
    }
    const UINT32 off = address & 0x7fff;
    grcgmark<PAGE>(off, true);
    for (UINT i = 0; i < 4; i++) {
        if (!(grcg.modereg & (1 << i))) {
            const UINT32 p = planes[i] + off + PAGE * VRAM_STEP;
            st16(p, (ld16(p) & ~d) | (grcg.tile[i].w & d));
        }
    }
}

// ---- EGC -------------------------------------------------------------------------------

UINT32 egc_rd(UINT32 address)
{
    chargegrcg();
    return egc_readbyte(address);
}

void egc_wt(UINT32 address, UINT32 value)
{
    chargegrcg();
    egc_writebyte(address, static_cast<UINT8>(value));
}

// An odd word is two byte accesses; with a descending shift the upper byte
// goes first.
UINT32 egcw_rd(UINT32 address)
{
    chargegrcg();
    if (!(address & 1)) {
        return egc_readword(address);
    }
    if (egc.sft & 0x1000) {
        const UINT32 h = egc_readbyte(address + 1);
        return egc_readbyte(address) | (h << 8);
    }
    // C++ leaves the order of the two operands of | open, so the first byte is read in a statement
    // of its own to fix the sequence.
    const UINT32 l = egc_readbyte(address);
    return l | (egc_readbyte(address + 1) << 8);
}

void egcw_wt(UINT32 address, UINT32 value)
{
    chargegrcg();
    if (!(address & 1)) {
        egc_writeword(address, static_cast<UINT16>(value));
    } else if (egc.sft & 0x1000) {
        egc_writebyte(address + 1, static_cast<UINT8>(value >> 8));
        egc_writebyte(address, static_cast<UINT8>(value));
    } else {
        egc_writebyte(address, static_cast<UINT8>(value));
        egc_writebyte(address + 1, static_cast<UINT8>(value >> 8));
    }
}

// ---- EMS windows ------------------------------------------------------------------------

inline UINT8 &emsbyte(UINT32 address)
{
    // Address bits 14-15 select the window and the low 14 bits the place in it: C5234h is byte
    // 1234h of window 1.
    return i286acore.s.ems[(address >> 14) & 3][address & 0x3fff];
}

UINT32 emmc_rd(UINT32 address)
{
    return emsbyte(address);
}

// Each byte is looked up separately because neighbouring windows may point to unrelated memory: at
// C3FFFh the high byte comes from the start of window 1.
UINT32 emmcw_rd(UINT32 address)
{
    return emsbyte(address) | (emsbyte(address + 1) << 8);
}

void emmc_wt(UINT32 address, UINT32 value)
{
    emsbyte(address) = static_cast<UINT8>(value);
}

void emmcw_wt(UINT32 address, UINT32 value)
{
    emsbyte(address) = static_cast<UINT8>(value);
    emsbyte(address + 1) = static_cast<UINT8>(value >> 8);
}

// ---- tables -------------------------------------------------------------------------------

struct MMAPROW {
    I286AMEMRD rd8_e8, rd16_e8;     // pages 29-30
    I286AMEMRD rd8_f8, rd16_f8;     // page 31
    I286AMEMWR wr8_d0, wr16_d0;     // pages 26-27
    I286AMEMWR wr8_e8, wr16_e8;     // pages 29-31
};

// Row 0 drops writes to D0000h-DFFFFh and E8000h-FFFFFh and lets the ITF bank show only from
// F8000h. Row 1 makes both ranges writable and sends all reads from E8000h up through the bank
// test.
constexpr MMAPROW mmaptbl[2] = {
    {i286_rd, i286w_rd, i286_rb, i286w_rb, i286_wn, i286w_wn, i286_wn, i286w_wn},
    {i286_rb, i286w_rb, i286_rb, i286w_rb, i286_wt, i286w_wt, i286_wb, i286w_wb},
};

struct VACCROW {
    I286AMEMRD rd8;
    I286AMEMWR wr8;
    I286AMEMRD rd16;
    I286AMEMWR wr16;
};

constexpr VACCROW VRAM0 = {vram_r<0>, vram_w<0>, vramw_r<0>, vramw_w<0>};
constexpr VACCROW VRAM1 = {vram_r<1>, vram_w<1>, vramw_r<1>, vramw_w<1>};
constexpr VACCROW TCR0 = {grcg_tcr<0>, grcg_tdw<0>, grcgw_tcr<0>, grcgw_tdw<0>};
constexpr VACCROW TCR1 = {grcg_tcr<1>, grcg_tdw<1>, grcgw_tcr<1>, grcgw_tdw<1>};
constexpr VACCROW EGC = {egc_rd, egc_wt, egcw_rd, egcw_wt};
constexpr VACCROW RMW0 = {vram_r<0>, grcg_rmw<0>, vramw_r<0>, grcgw_rmw<0>};
constexpr VACCROW RMW1 = {vram_r<1>, grcg_rmw<1>, vramw_r<1>, grcgw_rmw<1>};

// Bit 0 of the index is the page and bit 3 leaves plain access. With bit 3 set, bit 1 selects the
// EGC, otherwise bit 2 chooses RMW over TCR: 0Dh gives RMW1. Without bit 3, bits 1 and 2 have no
// effect.
constexpr VACCROW vacctbl[16] = {
    VRAM0, VRAM1, VRAM0, VRAM1, VRAM0, VRAM1, VRAM0, VRAM1,
    TCR0, TCR1, EGC, EGC, RMW0, RMW1, EGC, EGC,
};

// The range includes last. Being constexpr, the helper serves both the initial table and later
// changes.
constexpr void setreads(I286AMEMFN &t, UINT first, UINT last, I286AMEMRD rd8, I286AMEMRD rd16)
{
    for (UINT p = first; p <= last; p++) {
        t.rd8[p] = rd8;
        t.rd16[p] = rd16;
    }
}

constexpr void setwrites(I286AMEMFN &t, UINT first, UINT last, I286AMEMWR wr8, I286AMEMWR wr16)
{
    for (UINT p = first; p <= last; p++) {
        t.wr8[p] = wr8;
        t.wr16[p] = wr16;
    }
}

// Reads of pages 26-27 are the same in either mode, so they are set once in initialtable and not
// here.
constexpr void memorymap(I286AMEMFN &t, UINT mode)
{
    const MMAPROW &r = mmaptbl[mode & 1];
    setreads(t, 29, 30, r.rd8_e8, r.rd16_e8);
    setreads(t, 31, 31, r.rd8_f8, r.rd16_f8);
    setwrites(t, 26, 27, r.wr8_d0, r.wr16_d0);
    setwrites(t, 29, 31, r.wr8_e8, r.wr16_e8);
}

// Pages 21-23 (A8000h-BFFFFh) follow the table row at all times. Page 28 (E0000h-E7FFFh) joins
// them only with bit 4 set; otherwise it reads as all ones and ignores writes.
constexpr void vramdispatch(I286AMEMFN &t, UINT mode)
{
    const VACCROW &r = vacctbl[mode & 15];
    setreads(t, 21, 23, r.rd8, r.rd16);
    setwrites(t, 21, 23, r.wr8, r.wr16);
    if (mode & 0x10) {
        setreads(t, 28, 28, r.rd8, r.rd16);
        setwrites(t, 28, 28, r.wr8, r.wr16);
    } else {
        setreads(t, 28, 28, i286_nonram_r, i286_nonram_rw);
        setwrites(t, 28, 28, i286_wn, i286w_wn);
    }
}

// Between them these calls must fill all 32 entries of all four tables, as a gap would stay a null
// pointer. Pages 21-23 and 28-31 and the writes of 26-27 come from memorymap and vramdispatch.
constexpr I286AMEMFN initialtable(void)
{
    I286AMEMFN t{};
    setreads(t, 0, 1, i286_rdex, i286w_rdex);
    setwrites(t, 0, 1, i286_wtex, i286w_wtex);
    setreads(t, 2, 19, i286_rd, i286w_rd);
    setwrites(t, 2, 19, i286_wt, i286w_wt);
    setreads(t, 20, 20, tram_rd, tramw_rd);
    setwrites(t, 20, 20, tram_wt, tramw_wt);
    setreads(t, 24, 25, emmc_rd, emmcw_rd);
    setwrites(t, 24, 25, emmc_wt, emmcw_wt);
    setreads(t, 26, 27, i286_rd, i286w_rd);
    memorymap(t, 0);
    vramdispatch(t, 0x10);
    return t;
}

} // namespace

UINT32 i286_nonram_r(UINT32 address)
{
    return 0xff;
}

UINT32 i286_nonram_rw(UINT32 address)
{
    return 0xffff;
}

// Initialised data: the table is complete before any code runs.
constinit I286AMEMFN memfn = initialtable();

void i286_memorymap(UINT mode)
{
    memorymap(memfn, mode);
}

void i286_vram_dispatch(UINT mode)
{
    vramdispatch(memfn, mode);
}
