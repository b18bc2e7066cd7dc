// 256-colour VRAM windows: banks at A8000h and B0000h, the register page at
// E0000h and the linear window.
#include "mem/memvga.h"

#if defined(VQ7_IA32)

#include "io/gdc.h"
#include "io/pegc.h"
#include "vram/le.h"
#include "vram/vram.h"

namespace {

inline void markpixel(UINT32 off) {
    // Bit 0 stands for the lower 256 KB and bit 1 for the upper. Eight pixels share an entry:
    // offset 40010h sets bit 1 of entry 2.
    const UINT8 bit = (UINT8)(1 << ((off >> 18) & 1));
    vramupdate[(off >> 3) & 0x7fff] |= bit;
    gdcs.grphdisp |= bit;
}

inline bool planemode(void) {
    // Both conditions are needed; a leftover mode bit has no effect while pegc.enable is clear.
    return pegc.enable && (vramop.mio2[0x00] & 1);
}

inline bool bitslice(void) {
    return (vramop.mio2[0x09] & 0x80) != 0;
}

// ---- bank windows

template <int WIN>
inline UINT32 bankoffset(UINT32 address) {
    const UINT32 base = WIN ? 0xb0000 : 0xa8000;
    const UINT bank = vramop.mio1[WIN ? 2 : 0] & 0x0f;
    // Bank 3 at A8010h gives 18010h. The highest result is 7FFFFh, so the first byte of an access
    // needs no further mask.
    return ((address - base) & 0x7fff) + bank * 0x8000;
}

template <int WIN>
UINT8 bank_rd8(UINT32 address) {
    // In plane mode byte reads give 0; only the word handlers reach the engine.
    if (planemode()) {
        return 0;
    }
    return vramex[bankoffset<WIN>(address)];
}

template <int WIN>
UINT16 bank_rd16(UINT32 address) {
    if (planemode()) {
        return pegc_memvgaplane_rd16(address);
    }
    const UINT32 off = bankoffset<WIN>(address);
    // The second byte is the next one in vramex, not in the window: a word at the end of a bank
    // runs on into the following bank, and one at 7FFFFh wraps to 0.
    return (UINT16)(vramex[off] | (vramex[(off + 1) & 0x7ffff] << 8));
}

template <int WIN>
void bank_wr8(UINT32 address, UINT8 value) {
    // Byte writes are dropped in plane mode, matching the byte read.
    if (planemode()) {
        return;
    }
    const UINT32 off = bankoffset<WIN>(address);
    vramex[off] = value;
    markpixel(off);
}

template <int WIN>
void bank_wr16(UINT32 address, UINT16 value) {
    if (planemode()) {
        pegc_memvgaplane_wr16(address, value);
        return;
    }
    const UINT32 off = bankoffset<WIN>(address);
    const UINT32 off2 = (off + 1) & 0x7ffff;
    vramex[off] = (UINT8)value;
    vramex[off2] = (UINT8)(value >> 8);
    // Both bytes are marked because they can lie in different groups of eight pixels, or in
    // different halves of the memory.
    markpixel(off);
    markpixel(off2);
}

// A doubleword is two word accesses, also through the plane-mode engine.
template <int WIN>
UINT32 bank_rd32(UINT32 address) {
    // The separate statement fixes the order. Within one expression C++ leaves the operand order
    // open, and the engine could then be called for the high half first.
    const UINT32 lo = bank_rd16<WIN>(address);
    return lo | ((UINT32)bank_rd16<WIN>(address + 2) << 16);
}

template <int WIN>
void bank_wr32(UINT32 address, UINT32 value) {
    bank_wr16<WIN>(address, (UINT16)value);
    bank_wr16<WIN>(address + 2, (UINT16)(value >> 16));
}

// ---- register page

inline UINT blocklen(void) {
    // The 12-bit field holds the length minus one: 0 means 1 and FFFh means 4096.
    return (le16_load(vramop.mio2 + 0x10) & 0xfff) + 1u;
}

// Bit-slice view: E0120h + 4n is pattern pixel n (0-15).
inline bool slice_slot(UINT32 address, UINT *n) {
    // On failure n is left unset, so callers must test the result before using it. E0128h gives n
    // = 2, while E0129h is refused.
    if (address < 0xe0120 || address >= 0xe0160 || (address & 3)) {
        return false;
    }
    *n = (address - 0xe0120) >> 2;
    return true;
}

UINT8 io_rd8(UINT32 address) {
    // These four bytes include the bank numbers: E0004h is used by the A8000h window and E0006h by
    // the B0000h window.
    if (address >= 0xe0004 && address < 0xe0008) {
        return vramop.mio1[address - 0xe0004];
    }
    if (address >= 0xe0100 && address < 0xe0120) {
        return vramop.mio2[address - 0xe0100];
    }
    UINT n;
    if (bitslice()) {
        return slice_slot(address, &n) ? pegc_getpatternpixel(n) : 0;
    }
    // Outside the bit-slice view a byte access reaches just the lowest byte of each four-byte
    // register; the other three addresses read as 0.
    if (address >= 0xe0120 && address < 0xe0140 && !(address & 3)) {
        return vramop.mio2[address - 0xe0100];
    }
    return 0;
}

void io_wr8(UINT32 address, UINT8 value) {
    if (address >= 0xe0004 && address < 0xe0008) {
        vramop.mio1[address - 0xe0004] = value;
        return;
    }
    if (address >= 0xe0100 && address < 0xe0120) {
        if (address == 0xe0100) {
            // Only bit 0 is kept, and it is forced to 0 while pegc.enable is clear, so plane mode
            // can't be selected ahead of enabling.
            value = pegc.enable ? (value & 1) : 0;
        }
        vramop.mio2[address - 0xe0100] = value;
        // A write anywhere in E0100h-E011Fh restarts the block count. This has to follow the store
        // above, so that a new length at E0110h or E0111h is already included in blocklen().
        pegc.lastdatalen = 0;
        pegc.remain = blocklen();
        return;
    }
    UINT n;
    if (bitslice()) {
        if (slice_slot(address, &n)) {
            pegc_setpatternpixel(n, value);
        }
        return;
    }
    if (address >= 0xe0120 && address < 0xe0140 && !(address & 3)) {
        vramop.mio2[address - 0xe0100] = value;
    }
}

// Words and doublewords: below the pattern registers byte by byte, above
// them one register or one bit-slice pixel.
template <typename T>
T io_read(UINT32 address) {
    // The start address decides: a doubleword at E011Eh is still read byte by byte, and its last
    // two bytes follow the byte rules for the pattern area.
    if (address < 0xe0120) {
        T v = 0;
        for (UINT i = 0; i < sizeof(T); i++) {
            v = (T)(v | ((T)io_rd8(address + i) << (i * 8)));
        }
        return v;
    }
    UINT n;
    if (bitslice()) {
        return slice_slot(address, &n) ? pegc_getpatternpixel(n) : 0;
    }
    // The pattern registers sit four bytes apart; a word read at E0124h returns the low 16 bits of
    // the second one.
    if (address < 0xe0140 && !(address & 3)) {
        const UINT8 *p = vramop.mio2 + (address - 0xe0100);
        if constexpr (sizeof(T) == 2) {
            return le16_load(p);
        } else {
            return le32_load(p);
        }
    }
    return 0;
}

template <typename T>
void io_write(UINT32 address, T value) {
    // Going through io_wr8 applies the E0100h filter and the block restart to each byte of a wider
    // write.
    if (address < 0xe0120) {
        for (UINT i = 0; i < sizeof(T); i++) {
            io_wr8(address + i, (UINT8)(value >> (i * 8)));
        }
        return;
    }
    UINT n;
    if (bitslice()) {
        if (slice_slot(address, &n)) {
            // A slot holds one pixel, so the upper bytes of the value are dropped.
            pegc_setpatternpixel(n, (UINT8)value);
        }
        return;
    }
    if (address < 0xe0140 && !(address & 3)) {
        UINT8 *p = vramop.mio2 + (address - 0xe0100);
        if constexpr (sizeof(T) == 2) {
            le16_store(p, value);
        } else {
            le32_store(p, value);
        }
    }
}

// ---- linear window

inline bool linear_on(void) {
    return (vramop.mio2[0x02] & 1) != 0;
}

inline void linear_put(UINT32 off, UINT8 value) {
    // Callers pass the physical address unmasked. F00000h becomes offset 0, and a write that runs
    // past F7FFFFh wraps to 0 as well.
    off &= 0x7ffff;
    vramex[off] = value;
    markpixel(off);
}

}  // namespace

UINT8 memvga0_rd8(UINT32 address) { return bank_rd8<0>(address); }
UINT16 memvga0_rd16(UINT32 address) { return bank_rd16<0>(address); }
UINT32 memvga0_rd32(UINT32 address) { return bank_rd32<0>(address); }
void memvga0_wr8(UINT32 address, UINT8 value) { bank_wr8<0>(address, value); }
void memvga0_wr16(UINT32 address, UINT16 value) { bank_wr16<0>(address, value); }
void memvga0_wr32(UINT32 address, UINT32 value) { bank_wr32<0>(address, value); }

UINT8 memvga1_rd8(UINT32 address) { return bank_rd8<1>(address); }
UINT16 memvga1_rd16(UINT32 address) { return bank_rd16<1>(address); }
UINT32 memvga1_rd32(UINT32 address) { return bank_rd32<1>(address); }
void memvga1_wr8(UINT32 address, UINT8 value) { bank_wr8<1>(address, value); }
void memvga1_wr16(UINT32 address, UINT16 value) { bank_wr16<1>(address, value); }
void memvga1_wr32(UINT32 address, UINT32 value) { bank_wr32<1>(address, value); }

UINT8 memvgaio_rd8(UINT32 address) { return io_rd8(address); }
UINT16 memvgaio_rd16(UINT32 address) { return io_read<UINT16>(address); }
UINT32 memvgaio_rd32(UINT32 address) { return io_read<UINT32>(address); }
void memvgaio_wr8(UINT32 address, UINT8 value) { io_wr8(address, value); }
void memvgaio_wr16(UINT32 address, UINT16 value) { io_write<UINT16>(address, value); }
void memvgaio_wr32(UINT32 address, UINT32 value) { io_write<UINT32>(address, value); }

UINT8 memvgaf_rd8(UINT32 address) {
    // While the window is off, reads give all ones and writes are ignored. Plane mode is not
    // consulted here, unlike in the bank windows.
    if (!linear_on()) {
        return 0xff;
    }
    return vramex[address & 0x7ffff];
}

UINT16 memvgaf_rd16(UINT32 address) {
    if (!linear_on()) {
        return 0xffff;
    }
    const UINT32 off = address & 0x7ffff;
    return (UINT16)(vramex[off] | (vramex[(off + 1) & 0x7ffff] << 8));
}

UINT32 memvgaf_rd32(UINT32 address) {
    if (!linear_on()) {
        return 0xffffffff;
    }
    const UINT32 off = address & 0x7ffff;
    UINT32 v = 0;
    for (UINT i = 0; i < 4; i++) {
        // Each byte is masked on its own: a doubleword at 7FFFEh takes its upper two bytes from
        // offsets 0 and 1.
        v |= (UINT32)vramex[(off + i) & 0x7ffff] << (i * 8);
    }
    return v;
}

void memvgaf_wr8(UINT32 address, UINT8 value) {
    if (linear_on()) {
        linear_put(address, value);
    }
}

void memvgaf_wr16(UINT32 address, UINT16 value) {
    if (linear_on()) {
        linear_put(address, (UINT8)value);
        linear_put(address + 1, (UINT8)(value >> 8));
    }
}

void memvgaf_wr32(UINT32 address, UINT32 value) {
    // Each half makes its own linear_on() test and wraps separately.
    memvgaf_wr16(address, (UINT16)value);
    memvgaf_wr16(address + 2, (UINT16)(value >> 16));
}

#endif
