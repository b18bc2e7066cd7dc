// Linear accesses with paging on. A value that crosses a page boundary has
// both pages translated before memory is touched, then moves in naturally
// aligned pieces in ascending order.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/linear_mem.h"

namespace {

// Carries out data and code accesses at a linear address. An access that fits in its page gets one
// call to paging and one physical access. One that crosses gets a Split from translate_split, so a
// page fault on either page is raised before any byte moves, and then goes through read_pieces or
// write_pieces. The Readers tables let data reads and code fetches share the same splitting code.
// The region copy at the end stands apart: it handles a range of any length page by page.
struct Readers {
    UINT8 (*b)(UINT32);
    UINT16 (*w)(UINT32);
    UINT32 (*d)(UINT32);
};
constexpr Readers kData = {memp_read8, memp_read16, memp_read32};
constexpr Readers kCode = {memp_read8_codefetch, memp_read16_codefetch, memp_read32_codefetch};

// Bytes left on the page of laddr.
inline UINT page_room(UINT32 laddr) { return 0x1000 - (laddr & 0xfff); }

// Physical addresses of the two pages of a split access.
struct Split {
    UINT32 p1;     // first byte
    UINT32 p2;     // first byte of the next page
    UINT first;    // bytes on the first page
};

inline Split translate_split(UINT32 laddr, int ucrw) {
    Split s;
    s.first = page_room(laddr);
    s.p1 = paging(laddr, ucrw);
    // The sum wraps in 32 bits, so a split at 0xfffffffe has first = 2 and continues at linear
    // address 0. If this page faults, CR2 receives the start of the second page, not laddr.
    s.p2 = paging(laddr + s.first, ucrw);
    return s;
}

inline UINT32 split_paddr(const Split &s, UINT i) { return i < s.first ? s.p1 + i : s.p2 + (i - s.first); }

// Largest aligned piece at a that fits in left bytes and in its page.
inline UINT piece(UINT32 a, UINT left) {
    // Alignment is judged on the linear address; the physical one shares its low 12 bits, so both
    // agree. Four bytes at 0x1ffd move as 1 byte at 0x1ffd, 2 at 0x1ffe and 1 at 0x2000.
    const UINT room = page_room(a);
    if (!(a & 3) && left >= 4 && room >= 4) return 4;
    if (!(a & 1) && left >= 2 && room >= 2) return 2;
    return 1;
}

UINT64 read_pieces(UINT32 laddr, UINT n, const Split &s, const Readers &r) {
    UINT64 v = 0;
    for (UINT i = 0; i < n;) {
        const UINT32 pa = split_paddr(s, i);
        const UINT k = piece(laddr + i, n - i);
        const UINT64 x = k == 4 ? r.d(pa) : k == 2 ? r.w(pa) : r.b(pa);
        // Little-endian assembly: the piece at byte offset i lands at bit 8 * i. x is 64 bits wide
        // so that pieces at offsets 4 to 7 of a quadword survive the shift.
        v |= x << (8 * i);
        i += k;
    }
    return v;
}

void write_pieces(UINT32 laddr, UINT n, const Split &s, UINT64 v) {
    for (UINT i = 0; i < n;) {
        const UINT32 pa = split_paddr(s, i);
        const UINT k = piece(laddr + i, n - i);
        const UINT64 x = v >> (8 * i);
        if (k == 4) memp_write32(pa, (UINT32)x);
        else if (k == 2) memp_write16(pa, (UINT16)x);
        else memp_write8(pa, (UINT8)x);
        i += k;
    }
}

inline UINT64 read_value(UINT32 laddr, UINT n, int ucrw, const Readers &r) {
    // Room equal to n still fits: a dword at 0xffc has 4 bytes left and takes the single access.
    if (page_room(laddr) >= n) {
        const UINT32 pa = paging(laddr, ucrw);
        return n == 4 ? r.d(pa) : n == 2 ? r.w(pa) : r.b(pa);
    }
    return read_pieces(laddr, n, translate_split(laddr, ucrw), r);
}

inline void write_value(UINT32 laddr, UINT n, UINT32 v, int ucrw) {
    if (page_room(laddr) >= n) {
        const UINT32 pa = paging(laddr, ucrw);
        if (n == 4) memp_write32(pa, v);
        else if (n == 2) memp_write16(pa, (UINT16)v);
        else memp_write8(pa, (UINT8)v);
        return;
    }
    write_pieces(laddr, n, translate_split(laddr, ucrw), v);
}

UINT32 rmw(UINT32 laddr, UINT n, RMWFUNC func, void *arg) {
    // The page is translated for writing even though it is read first, so a write that is not
    // permitted faults before func runs.
    const int ucrw = CPU_PAGE_USER_WRITE;
    if (page_room(laddr) >= n) {
        const UINT32 pa = paging(laddr, ucrw);
        UINT32 old;
        if (n == 4) {
            old = memp_read32(pa);
            // func sees the old value and its result is stored; the caller gets the old value
            // back.
            memp_write32(pa, func(old, arg));
        } else if (n == 2) {
            old = memp_read16(pa);
            memp_write16(pa, (UINT16)func(old, arg));
        } else {
            old = memp_read8(pa);
            memp_write8(pa, (UINT8)func(old, arg));
        }
        return old;
    }
    // One translation serves both the read and the write back, so no page fault can come between
    // them.
    const Split s = translate_split(laddr, ucrw);
    const UINT32 old = (UINT32)read_pieces(laddr, n, s, kData);
    // Just the low n bytes of func's result are stored, since the pieces add up to n.
    write_pieces(laddr, n, s, func(old, arg));
    return old;
}

}  // namespace

// A single byte cannot cross a page, so no split test is needed.
UINT8 cpu_linear_memory_read_b(UINT32 laddr, int ucrw) { return memp_read8(paging(laddr, ucrw)); }
UINT16 cpu_linear_memory_read_w(UINT32 laddr, int ucrw) { return (UINT16)read_value(laddr, 2, ucrw, kData); }
UINT32 cpu_linear_memory_read_d(UINT32 laddr, int ucrw) { return (UINT32)read_value(laddr, 4, ucrw, kData); }

UINT64 cpu_linear_memory_read_q(UINT32 laddr, int ucrw) {
    if (page_room(laddr) >= 8) return cpu_memoryread_q(paging(laddr, ucrw));
    return read_pieces(laddr, 8, translate_split(laddr, ucrw), kData);
}

REG80 cpu_linear_memory_read_f(UINT32 laddr, int ucrw) {
    if (page_room(laddr) >= 10) return cpu_memoryread_f(paging(laddr, ucrw));
    const Split s = translate_split(laddr, ucrw);
    REG80 r;
    // Ten bytes do not fit the UINT64 that read_pieces builds, so a split 80-bit value moves byte
    // by byte.
    for (UINT i = 0; i < 10; i++) r.b[i] = memp_read8(split_paddr(s, i));
    return r;
}

void cpu_linear_memory_write_b(UINT32 laddr, UINT8 value, int ucrw) { memp_write8(paging(laddr, ucrw), value); }
void cpu_linear_memory_write_w(UINT32 laddr, UINT16 value, int ucrw) { write_value(laddr, 2, value, ucrw); }
void cpu_linear_memory_write_d(UINT32 laddr, UINT32 value, int ucrw) { write_value(laddr, 4, value, ucrw); }

void cpu_linear_memory_write_q(UINT32 laddr, UINT64 value, int ucrw) {
    if (page_room(laddr) >= 8) {
        cpu_memorywrite_q(paging(laddr, ucrw), value);
        return;
    }
    write_pieces(laddr, 8, translate_split(laddr, ucrw), value);
}

void cpu_linear_memory_write_f(UINT32 laddr, const REG80 *value, int ucrw) {
    if (page_room(laddr) >= 10) {
        cpu_memorywrite_f(paging(laddr, ucrw), value);
        return;
    }
    const Split s = translate_split(laddr, ucrw);
    for (UINT i = 0; i < 10; i++) memp_write8(split_paddr(s, i), value->b[i]);
}

UINT8 cpu_linear_memory_read_b_codefetch(UINT32 laddr, int ucrw) {
    // The code-fetch variants do not add CPU_PAGE_CODE themselves; ucrw must carry it for paging
    // to use the code set of the TLB.
    return memp_read8_codefetch(paging(laddr, ucrw));
}
UINT16 cpu_linear_memory_read_w_codefetch(UINT32 laddr, int ucrw) {
    return (UINT16)read_value(laddr, 2, ucrw, kCode);
}
UINT32 cpu_linear_memory_read_d_codefetch(UINT32 laddr, int ucrw) {
    return (UINT32)read_value(laddr, 4, ucrw, kCode);
}

UINT32 cpu_memory_access_la_RMW_b(UINT32 laddr, RMWFUNC func, void *arg) { return rmw(laddr, 1, func, arg); }
UINT32 cpu_memory_access_la_RMW_w(UINT32 laddr, RMWFUNC func, void *arg) { return rmw(laddr, 2, func, arg); }
UINT32 cpu_memory_access_la_RMW_d(UINT32 laddr, RMWFUNC func, void *arg) { return rmw(laddr, 4, func, arg); }

// Pages are translated one at a time as the copy advances, so when a later page faults the earlier
// ones have already been transferred. A length of 0 does nothing.
void cpu_memory_access_la_region(UINT32 laddr, UINT length, int ucrw, UINT8 *data) {
    while (length) {
        // Each round stops at the page end: 0x300 bytes at 0x1f00 move as 0x100 and then 0x200.
        const UINT n = length < page_room(laddr) ? length : page_room(laddr);
        const UINT32 pa = CPU_STAT_PAGING ? paging(laddr, ucrw) : laddr;
        // The write bit of ucrw sets the direction: data is the source when it is set and the
        // destination otherwise.
        if (ucrw & CPU_PAGE_WRITE) memp_writes(pa, data, n);
        else memp_reads(pa, data, n);
        laddr += n;
        data += n;
        length -= n;
    }
}
