// Text VRAM page: codes and attributes with dirty marking, the memory-switch
// guard and the CG window onto the font area.
#include "mem/memtram.h"

#include "cpucore.h"
#include "font/font.h"
#include "io/cgrom.h"
#include "io/gdc.h"
#include "vram/vram.h"

namespace {

// Pattern byte `line` of the glyph at a window offset; the offsets may come
// from a saved state, so anything outside the font area reads as blank.
inline UINT8 *cgwindow_ptr(UINT32 off, UINT line) {
    off += line & 15;
    if (off >= FONTMEMORY_SIZE) {
        return nullptr;
    }
    return mem + FONTMEMORY + off;
}

inline UINT8 window_read(UINT32 address) {
    const UINT line = (address >> 1) & 15;
    const UINT8 *p = cgwindow_ptr((address & 1) ? cgwindow.high : cgwindow.low, line);
    return p ? *p : 0;
}

inline UINT8 tram_readbyte(UINT32 address) {
    if (address >= 0xa4000 && address < 0xa5000) {
        return window_read(address);
    }
    return mem[address];
}

inline void mark(UINT32 address, UINT8 flags) {
    // A code and its attribute share one entry: A0002h and A2002h both fall on entry 1. OR keeps
    // marks that are already pending.
    tramupdate[(address >> 1) & 0xfff] |= flags;
    gdcs.textdisp |= GDCSCRN_REDRAW;
}

// Byte write without the wait.
void tram_writebyte(UINT32 address, UINT8 value) {
    if (address < 0xa2000) {
        mem[address] = value;
        mark(address, 1);
    } else if (address < 0xa4000) {
        if (address & 1) {
            return;
        }
        // From A3FE0h on, even addresses with bit 1 set are the guarded ones: A3FE2h is dropped
        // while msw_accessable is clear, but A3FE0h is still stored.
        if (address >= 0xa3fe0 && (address & 2) && !gdcs.msw_accessable) {
            return;
        }
        mem[address] = value;
        mark(address, 3);
    } else if (address < 0xa5000) {
        if (!(address & 1) || !(cgwindow.writable & 1)) {
            return;
        }
        UINT8 *p = cgwindow_ptr(cgwindow.high, (address >> 1) & 15);
        if (p) {
            *p = value;
            // Bit 7 records that a pattern was changed; bit 0, the write permission, stays as it
            // was.
            cgwindow.writable |= 0x80;
        }
    }
}

inline void capture(void) {
    // Clearing the flag makes the hook run once for each time it is raised, however many reads
    // follow.
    if (hf_codeul) {
        hook_fontrom(cgwindow.low);
        hf_codeul = 0;
    }
}

}  // namespace

UINT8 memtram_rd8(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.tramwait;
    if (address >= 0xa4000 && address < 0xa5000) {
        capture();
        return window_read(address);
    }
    return mem[address];
}

UINT16 memtram_rd16(UINT32 address) {
    CPU_REMAINCLOCK -= vramop.tramwait;
    capture();
    // Each half is routed by its own address, so a word at A3FFFh takes its low byte from mem and
    // its high byte from the CG window.
    return (UINT16)(tram_readbyte(address) | (tram_readbyte(address + 1) << 8));
}

UINT32 memtram_rd32(UINT32 address) {
    const UINT32 lo = memtram_rd16(address);
    return lo | ((UINT32)memtram_rd16(address + 2) << 16);
}

void memtram_wr8(UINT32 address, UINT8 value) {
    CPU_REMAINCLOCK -= vramop.tramwait;
    tram_writebyte(address, value);
}

void memtram_wr16(UINT32 address, UINT16 value) {
    // The wait is charged once for the word, which is why the halves go through tram_writebyte and
    // not memtram_wr8.
    CPU_REMAINCLOCK -= vramop.tramwait;
    const UINT8 lo = (UINT8)value;
    const UINT8 hi = (UINT8)(value >> 8);
    if (address < 0xa1fff) {
        mem[address] = lo;
        mem[address + 1] = hi;
        mark(address, 1);
        mark(address + 1, 1);
    } else if (address == 0xa1fff) {
        // the seam between codes and attributes
        mem[address] = lo;
        mem[address + 1] = hi;
        mark(address, 1);
        mark(address + 1, 3);
    } else if (address < 0xa3fff) {
        // Only the byte at the even address is kept: 1234h written to A2001h stores 12h at A2002h.
        if (address & 1) {
            tram_writebyte(address + 1, hi);
        } else {
            tram_writebyte(address, lo);
        }
    } else if (address >= 0xa4000 && address < 0xa5000) {
        // Here it is the byte at the odd address that counts, since even ones are not writable.
        if (address & 1) {
            tram_writebyte(address, lo);
        } else {
            tram_writebyte(address + 1, hi);
        }
    }
}

void memtram_wr32(UINT32 address, UINT32 value) {
    memtram_wr16(address, (UINT16)value);
    memtram_wr16(address + 2, (UINT16)(value >> 16));
}
