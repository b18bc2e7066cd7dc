// Plain and GRCG access to the four graphic planes of either page.
#include "mem/memvram.h"

#include "io/crtc.h"
#include "io/gdc.h"
#include "mem/memegc.h"
#include "vram/le.h"
#include "vram/vram.h"

namespace {

// The order matters: index p also selects bit p of grcg.modereg and grcg.tile[p].
constexpr UINT32 planeaddr[4] = {VRAM_B, VRAM_R, VRAM_G, VRAM_E};

template <int PAGE>
constexpr UINT32 pageoffset() {
    // PAGE is a template argument, so the choice is made at compile time and costs nothing per
    // access.
    return PAGE ? VRAM_PAGE1 : 0;
}

template <int PAGE>
inline void markbyte(UINT32 address) {
    // The low 15 bits drop the plane, so a given byte position has one entry for all four planes.
    // Page 0 uses bit 0 and page 1 bit 1 of that same entry.
    vramupdate[address & 0x7fff] |= (1 << PAGE);
    gdcs.grphdisp |= (1 << PAGE);
}

// ---- plain

template <int PAGE>
UINT8 plain_rd8(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.vramwait;
    // The address already names the plane here, so only the page offset is added, and a single
    // plane is touched.
    return mem[address + pageoffset<PAGE>()];
}

template <int PAGE>
UINT16 plain_rd16(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.vramwait;
    return le16_load(mem + address + pageoffset<PAGE>());
}

template <int PAGE>
void plain_wr8(UINT32 address, UINT8 value) {
    CPU_REMAINCLOCK -= vramop.vramwait;
    mem[address + pageoffset<PAGE>()] = value;
    markbyte<PAGE>(address);
}

template <int PAGE>
void plain_wr16(UINT32 address, UINT16 value) {
    CPU_REMAINCLOCK -= vramop.vramwait;
    le16_store(mem + address + pageoffset<PAGE>(), value);
    markbyte<PAGE>(address);
    // The second byte needs its own mark because it has a separate entry; after offset 7FFFh the
    // index wraps to 0.
    markbyte<PAGE>(address + 1);
}

// ---- tile-compare read, tile-direct write, read-modify-write

template <int PAGE>
UINT8 tcr_rd8(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    // Masking discards the plane part of the address: an access through one plane's address works
    // on all enabled planes at this offset.
    const UINT32 o = (address & 0x7fff) + pageoffset<PAGE>();
    UINT8 x = 0;
    for (int p = 0; p < 4; p++) {
        // A set mode bit takes the plane out of the operation.
        if (!(grcg.modereg & (1 << p))) {
            // XOR leaves 1 where plane and tile differ, and OR collects the differences of all
            // enabled planes.
            x |= mem[planeaddr[p] + o] ^ grcg.tile[p].b.l;
        }
    }
    // After inversion a 1 means that every enabled plane matched. With one plane enabled, data F0h
    // and tile CCh differ in 3Ch, so the result is C3h. With all four disabled it is FFh.
    return (UINT8)~x;
}

template <int PAGE>
UINT16 tcr_rd16(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    const UINT32 o = (address & 0x7fff) + pageoffset<PAGE>();
    UINT16 x = 0;
    for (int p = 0; p < 4; p++) {
        if (!(grcg.modereg & (1 << p))) {
            // The word compare uses the full tile word, where the byte compare uses b.l.
            x |= le16_load(mem + planeaddr[p] + o) ^ grcg.tile[p].w;
        }
    }
    return (UINT16)~x;
}

template <int PAGE>
void tdw_wr8(UINT32 address, UINT8 value) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    markbyte<PAGE>(address);
    const UINT32 o = (address & 0x7fff) + pageoffset<PAGE>();
    for (int p = 0; p < 4; p++) {
        if (!(grcg.modereg & (1 << p))) {
            // The written value plays no part; the access just triggers the copy of each tile to
            // its plane.
            mem[planeaddr[p] + o] = grcg.tile[p].b.l;
        }
    }
}

template <int PAGE>
void tdw_wr16(UINT32 address, UINT16 value) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    markbyte<PAGE>(address);
    markbyte<PAGE>(address + 1);
    const UINT32 o = (address & 0x7fff) + pageoffset<PAGE>();
    for (int p = 0; p < 4; p++) {
        if (!(grcg.modereg & (1 << p))) {
            mem[planeaddr[p] + o] = grcg.tile[p].b.l;
            // Both addresses receive the same tile byte, b.l.
            mem[planeaddr[p] + o + 1] = grcg.tile[p].b.l;
        }
    }
}

template <int PAGE>
void rmw_wr8(UINT32 address, UINT8 value) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    markbyte<PAGE>(address);
    const UINT32 o = (address & 0x7fff) + pageoffset<PAGE>();
    for (int p = 0; p < 4; p++) {
        if (!(grcg.modereg & (1 << p))) {
            UINT8 &d = mem[planeaddr[p] + o];
            // Bits set in value come from the tile and the others keep the plane's data: value
            // 0Fh, tile AAh and old data 33h give 3Ah. A value of 0 leaves the planes unchanged
            // but still marks the byte and costs the wait.
            d = (UINT8)((value & grcg.tile[p].b.l) | (d & ~value));
        }
    }
}

template <int PAGE>
void rmw_wr16(UINT32 address, UINT16 value) {
    CPU_REMAINCLOCK -= vramop.grcgwait;
    markbyte<PAGE>(address);
    markbyte<PAGE>(address + 1);
    const UINT32 o = (address & 0x7fff) + pageoffset<PAGE>();
    const UINT8 lo = (UINT8)value;
    const UINT8 hi = (UINT8)(value >> 8);
    for (int p = 0; p < 4; p++) {
        if (!(grcg.modereg & (1 << p))) {
            UINT8 &d0 = mem[planeaddr[p] + o];
            UINT8 &d1 = mem[planeaddr[p] + o + 1];
            // Each half of the value masks its own byte, low half at the lower address, and both
            // use the same tile byte.
            d0 = (UINT8)((lo & grcg.tile[p].b.l) | (d0 & ~lo));
            d1 = (UINT8)((hi & grcg.tile[p].b.l) | (d1 & ~hi));
        }
    }
}

}  // namespace

// These wrappers give the templates ordinary names, which VACC below builds by pasting suffixes
// onto a prefix.
UINT8 memvram0_rd8(UINT32 address) { return plain_rd8<0>(address); }
UINT8 memvram1_rd8(UINT32 address) { return plain_rd8<1>(address); }
UINT16 memvram0_rd16(UINT32 address) { return plain_rd16<0>(address); }
UINT16 memvram1_rd16(UINT32 address) { return plain_rd16<1>(address); }
void memvram0_wr8(UINT32 address, UINT8 value) { plain_wr8<0>(address, value); }
void memvram1_wr8(UINT32 address, UINT8 value) { plain_wr8<1>(address, value); }
void memvram0_wr16(UINT32 address, UINT16 value) { plain_wr16<0>(address, value); }
void memvram1_wr16(UINT32 address, UINT16 value) { plain_wr16<1>(address, value); }

UINT8 memtcr0_rd8(UINT32 address) { return tcr_rd8<0>(address); }
UINT8 memtcr1_rd8(UINT32 address) { return tcr_rd8<1>(address); }
UINT16 memtcr0_rd16(UINT32 address) { return tcr_rd16<0>(address); }
UINT16 memtcr1_rd16(UINT32 address) { return tcr_rd16<1>(address); }
void memtdw0_wr8(UINT32 address, UINT8 value) { tdw_wr8<0>(address, value); }
void memtdw1_wr8(UINT32 address, UINT8 value) { tdw_wr8<1>(address, value); }
void memtdw0_wr16(UINT32 address, UINT16 value) { tdw_wr16<0>(address, value); }
void memtdw1_wr16(UINT32 address, UINT16 value) { tdw_wr16<1>(address, value); }
void memrmw0_wr8(UINT32 address, UINT8 value) { rmw_wr8<0>(address, value); }
void memrmw1_wr8(UINT32 address, UINT8 value) { rmw_wr8<1>(address, value); }
void memrmw0_wr16(UINT32 address, UINT16 value) { rmw_wr16<0>(address, value); }
void memrmw1_wr16(UINT32 address, UINT16 value) { rmw_wr16<1>(address, value); }

#if defined(VQ7_IA32)
// Doubleword accesses are two word accesses (each charged), low half first.
namespace {

template <UINT16 (*RD16)(UINT32)>
UINT32 rd32(UINT32 address) {
    // Keeping the low half in a variable makes it the first access; the two calls in one
    // expression would have no fixed order.
    const UINT32 lo = RD16(address);
    return lo | ((UINT32)RD16(address + 2) << 16);
}

template <void (*WR16)(UINT32, UINT16)>
void wr32(UINT32 address, UINT32 value) {
    WR16(address, (UINT16)value);
    // The second half goes through the full handler again, with its own marks and its own masking.
    WR16(address + 2, (UINT16)(value >> 16));
}

}  // namespace

UINT32 memvram0_rd32(UINT32 address) { return rd32<plain_rd16<0>>(address); }
UINT32 memvram1_rd32(UINT32 address) { return rd32<plain_rd16<1>>(address); }
void memvram0_wr32(UINT32 address, UINT32 value) { wr32<plain_wr16<0>>(address, value); }
void memvram1_wr32(UINT32 address, UINT32 value) { wr32<plain_wr16<1>>(address, value); }
UINT32 memtcr0_rd32(UINT32 address) { return rd32<tcr_rd16<0>>(address); }
UINT32 memtcr1_rd32(UINT32 address) { return rd32<tcr_rd16<1>>(address); }
void memtdw0_wr32(UINT32 address, UINT32 value) { wr32<tdw_wr16<0>>(address, value); }
void memtdw1_wr32(UINT32 address, UINT32 value) { wr32<tdw_wr16<1>>(address, value); }
void memrmw0_wr32(UINT32 address, UINT32 value) { wr32<rmw_wr16<0>>(address, value); }
void memrmw1_wr32(UINT32 address, UINT32 value) { wr32<rmw_wr16<1>>(address, value); }

// Initialisation is by position, so this order of alternating reads and writes, narrow to wide,
// must match the fields of VACCTBL.
#define VACC(rd, wr) {rd##_rd8, wr##_wr8, rd##_rd16, wr##_wr16, rd##_rd32, wr##_wr32}
#else
// Builds without doubleword handlers leave those two entries out, and VACCTBL has to agree.
#define VACC(rd, wr) {rd##_rd8, wr##_wr8, rd##_rd16, wr##_wr16}
#endif

// Bit 0 of the index selects the page, except in the memegc entries, which are the same for both.
// Entries 0-7 are plain, so bits 1 and 2 change nothing there. 8-9 pair the tile compare with the
// tile write, and 12-13 pair a plain read with read-modify-write. 10-11 and 14-15 go to the EGC,
// so with bit 3 set, bit 1 overrides bit 2.
const VACCTBL vacctbl[16] = {
    VACC(memvram0, memvram0), VACC(memvram1, memvram1),
    VACC(memvram0, memvram0), VACC(memvram1, memvram1),
    VACC(memvram0, memvram0), VACC(memvram1, memvram1),
    VACC(memvram0, memvram0), VACC(memvram1, memvram1),
    VACC(memtcr0, memtdw0),   VACC(memtcr1, memtdw1),
    VACC(memegc, memegc),     VACC(memegc, memegc),
    VACC(memvram0, memrmw0),  VACC(memvram1, memrmw1),
    VACC(memegc, memegc),     VACC(memegc, memegc),
};
