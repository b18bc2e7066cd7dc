// Segment-checked memory access.

#include "cpu386/ia32/cpu_mem.h"

#include "cpu386/ia32/exception.h"
#include "cpu386/ia32/linear_mem.h"

// ---- linear accesses -------------------------------------------------------
// A linear address is physical while paging is off.

static inline UINT8 lread_b(UINT32 laddr) {
    // Paging is tested on each access, so nothing has to be rebound when it is switched on or off.
    // The segment limit has already been checked by the callers, because here only the linear
    // address is left.
    return CPU_STAT_PAGING ? cpu_linear_memory_read_b(laddr, CPU_PAGE_USER_READ) : memp_read8(laddr);
}
static inline UINT16 lread_w(UINT32 laddr) {
    return CPU_STAT_PAGING ? cpu_linear_memory_read_w(laddr, CPU_PAGE_USER_READ) : memp_read16(laddr);
}
static inline UINT32 lread_d(UINT32 laddr) {
    return CPU_STAT_PAGING ? cpu_linear_memory_read_d(laddr, CPU_PAGE_USER_READ) : memp_read32(laddr);
}
static inline void lwrite_b(UINT32 laddr, UINT8 v) {
    // A paged store can still be refused in the page tables after the segment check has passed.
    if (CPU_STAT_PAGING) cpu_linear_memory_write_b(laddr, v, CPU_PAGE_USER_WRITE);
    else memp_write8(laddr, v);
}
static inline void lwrite_w(UINT32 laddr, UINT16 v) {
    if (CPU_STAT_PAGING) cpu_linear_memory_write_w(laddr, v, CPU_PAGE_USER_WRITE);
    else memp_write16(laddr, v);
}
static inline void lwrite_d(UINT32 laddr, UINT32 v) {
    if (CPU_STAT_PAGING) cpu_linear_memory_write_d(laddr, v, CPU_PAGE_USER_WRITE);
    else memp_write32(laddr, v);
}

// ---- checks ----------------------------------------------------------------

static inline int fault_vector(int idx) { return idx == CPU_SS_INDEX ? SS_EXCEPTION : GP_EXCEPTION; }

// Tests the range offset to offset + len - 1 and may record in the descriptor that later accesses
// need no limit test. len must be at least 1. With limit 0xffff, a 4-byte access at 0xfffe ends at
// 0x10001 and is refused.
BOOL check_limit_upstairs(descriptor_t *sdp, UINT32 offset, UINT len) {
    const UINT32 limit = sdp->u.seg.limit;
    const UINT32 last = offset + len - 1;
    // The sum is 32 bits wide, so a range that passes 4 GB comes out below its start: offset
    // 0xfffffffe with len 4 gives last = 1. Without this test such a range would look as if it
    // were inside the limit.
    const bool wrap = last < offset;
    if (!sdp->u.seg.c && sdp->u.seg.ec) {
        // expand-down data
        const UINT32 upper = sdp->d ? 0xffffffff : 0x0000ffff;
        if (limit == 0) {
            if (sdp->d) {
                // Only a 32-bit segment gets the flag. A 16-bit one must still be held to 0xffff
                // on each access, which the flag would switch off.
                sdp->flag |= CPU_DESC_FLAG_WHOLEADR;
                return TRUE;
            }
            return !wrap && last <= 0xffff;
        }
        return !wrap && offset >= limit && (len - 1) <= upper - limit && (sdp->d || last <= 0xffff);
    }
    if (limit == 0xffffffff) {
        // The limit covers the full 4 GB, so no offset can exceed it. From here on check_read and
        // check_write skip this function for the segment.
        sdp->flag |= CPU_DESC_FLAG_WHOLEADR;
        return TRUE;
    }
    return !wrap && last <= limit;
}

// Full test for a segment not yet known to be readable. e is the vector to raise, SS or GP
// depending on the register; an invalid descriptor raises GP whatever e is.
void cpu_memoryread_check(descriptor_t *sdp, UINT32 offset, UINT length, int e) {
    if (!sdp->valid) EXCEPTION(GP_EXCEPTION, 0);
    if (!sdp->p || !sdp->s) EXCEPTION(e, 0);
    switch (sdp->type) {
    // Types 0 to 7 are data and always readable; 10, 11, 14 and 15 are code with the read bit set.
    // Execute-only code (8, 9, 12, 13) falls to the default.
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
    case 10: case 11: case 14: case 15:
        break;
    default:
        EXCEPTION(e, 0);
    }
    if (!check_limit_upstairs(sdp, offset, length)) EXCEPTION(e, 0);
    // Set only once every test has passed, since check_read takes the flag as proof of presence
    // and type and then repeats just the limit test.
    sdp->flag |= CPU_DESC_FLAG_READABLE;
}

void cpu_memorywrite_check(descriptor_t *sdp, UINT32 offset, UINT length, int e) {
    if (!sdp->valid) EXCEPTION(GP_EXCEPTION, 0);
    if (!sdp->p || !sdp->s || sdp->u.seg.c || !sdp->u.seg.wr) EXCEPTION(e, 0);
    switch (sdp->type) {
    // The writable data types: 2 and 3 grow up, 6 and 7 grow down. Code segments are never
    // writable in protected mode.
    case 2: case 3: case 6: case 7:
        break;
    default:
        EXCEPTION(e, 0);
    }
    if (!check_limit_upstairs(sdp, offset, length)) EXCEPTION(e, 0);
    // Writable data is also readable, so a first write spares the next read its type test as well.
    sdp->flag |= CPU_DESC_FLAG_READABLE | CPU_DESC_FLAG_WRITABLE;
}

// A stack must be present, writable data. The error code is the selector with its two RPL bits
// removed; callers that pass 0 for s get error code 0.
static void stack_type_check(UINT16 s, const descriptor_t *sdp) {
    if (!sdp->valid || !sdp->p || !sdp->s || sdp->u.seg.c || !sdp->u.seg.wr) EXCEPTION(SS_EXCEPTION, s & 0xfffc);
}

// Checks that len bytes can be pushed below sp without changing anything, so a whole frame can be
// tested before its first push.
void cpu_stack_push_check(UINT16 s, descriptor_t *sdp, UINT32 sp, UINT len, BOOL is32bit) {
    stack_type_check(s, sdp);
    const UINT32 mask = is32bit ? 0xffffffff : 0x0000ffff;
    const UINT32 limit = sdp->u.seg.limit;
    // A push writes below sp, so the highest byte is sp - 1, taken modulo the stack size. On a
    // 16-bit stack with sp = 0 and len = 4, top is 0xffff and start is 0xfffc.
    const UINT32 top = (sp - 1) & mask;
    const UINT32 start = (top - (len - 1)) & mask;
    bool ok;
    if (sdp->u.seg.ec) {
        if (limit == 0) {
            if (sdp->d) sdp->flag |= CPU_DESC_FLAG_WHOLEADR;
            ok = true;
        } else {
            ok = start >= limit && top >= start && (len - 1) <= mask - limit;
        }
    } else if (limit == mask) {
        // A stack that fills its whole address range may wrap: with a 16-bit limit of 0xffff, sp =
        // 2 and len = 4 run from 0xfffe round to 1 and are accepted. With a smaller limit the top
        // >= start test below refuses that.
        if (sdp->d) sdp->flag |= CPU_DESC_FLAG_WHOLEADR;
        ok = true;
    } else {
        ok = top >= start && top <= limit;
    }
    if (!ok) EXCEPTION(SS_EXCEPTION, s & 0xfffc);
}

// A pop reads upwards from sp, so the ordinary range test serves. Nothing is moved here; the
// caller changes the stack pointer later.
void cpu_stack_pop_check(UINT16 s, descriptor_t *sdp, UINT32 sp, UINT len, BOOL) {
    stack_type_check(s, sdp);
    if (!check_limit_upstairs(sdp, sp, len)) EXCEPTION(SS_EXCEPTION, s & 0xfffc);
}

static inline descriptor_t *check_read(int idx, UINT32 offset, UINT len) {
    descriptor_t *sd = &CPU_STAT_SREG(idx);
    if (!sd->valid) EXCEPTION(GP_EXCEPTION, 0);
    // The first read through a descriptor takes the long path; once the flag is set only the limit
    // matters, and not even that for a segment covering the whole address range.
    if (!(sd->flag & CPU_DESC_FLAG_READABLE)) {
        cpu_memoryread_check(sd, offset, len, fault_vector(idx));
    } else if (!(sd->flag & CPU_DESC_FLAG_WHOLEADR) && !check_limit_upstairs(sd, offset, len)) {
        EXCEPTION(fault_vector(idx), 0);
    }
    return sd;
}

static inline descriptor_t *check_write(int idx, UINT32 offset, UINT len) {
    descriptor_t *sd = &CPU_STAT_SREG(idx);
    if (!sd->valid) EXCEPTION(GP_EXCEPTION, 0);
    // A segment already marked readable still comes here for its first write, because reading
    // proves nothing about the write bit.
    if (!(sd->flag & CPU_DESC_FLAG_WRITABLE)) {
        cpu_memorywrite_check(sd, offset, len, fault_vector(idx));
    } else if (!(sd->flag & CPU_DESC_FLAG_WHOLEADR) && !check_limit_upstairs(sd, offset, len)) {
        EXCEPTION(fault_vector(idx), 0);
    }
    return sd;
}

// ---- protected-mode data access -----------------------------------------

UINT8 cpu_vmemoryread_b_pm(int idx, UINT32 offset) {
    // The check must come before the address is formed: it raises the fault, and the returned
    // descriptor supplies the base.
    const descriptor_t *sd = check_read(idx, offset, 1);
    return lread_b(sd->u.seg.segbase + offset);
}
UINT16 cpu_vmemoryread_w_pm(int idx, UINT32 offset) {
    const descriptor_t *sd = check_read(idx, offset, 2);
    return lread_w(sd->u.seg.segbase + offset);
}
UINT32 cpu_vmemoryread_d_pm(int idx, UINT32 offset) {
    const descriptor_t *sd = check_read(idx, offset, 4);
    return lread_d(sd->u.seg.segbase + offset);
}
void cpu_vmemorywrite_b_pm(int idx, UINT32 offset, UINT8 value) {
    const descriptor_t *sd = check_write(idx, offset, 1);
    lwrite_b(sd->u.seg.segbase + offset, value);
}
void cpu_vmemorywrite_w_pm(int idx, UINT32 offset, UINT16 value) {
    const descriptor_t *sd = check_write(idx, offset, 2);
    lwrite_w(sd->u.seg.segbase + offset, value);
}
void cpu_vmemorywrite_d_pm(int idx, UINT32 offset, UINT32 value) {
    const descriptor_t *sd = check_write(idx, offset, 4);
    lwrite_d(sd->u.seg.segbase + offset, value);
}

UINT64 cpu_vmemoryread_q(int idx, UINT32 offset) {
    // All 8 bytes are checked as one range before either half is read. Outside protected mode
    // there is no segment check, and the base is used directly.
    if (CPU_STAT_PM) check_read(idx, offset, 8);
    const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
    if (CPU_STAT_PAGING) return cpu_linear_memory_read_q(a, CPU_PAGE_USER_READ);
    const UINT32 lo = memp_read32(a);
    return lo | ((UINT64)memp_read32(a + 4) << 32);
}
void cpu_vmemorywrite_q(int idx, UINT32 offset, UINT64 value) {
    // Checking the full 8 bytes first keeps a limit fault from leaving only the low half stored.
    if (CPU_STAT_PM) check_write(idx, offset, 8);
    const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
    if (CPU_STAT_PAGING) {
        cpu_linear_memory_write_q(a, value, CPU_PAGE_USER_WRITE);
        return;
    }
    memp_write32(a, (UINT32)value);
    memp_write32(a + 4, (UINT32)(value >> 32));
}
REG80 cpu_vmemoryread_f(int idx, UINT32 offset) {
    // An 80-bit value takes 10 bytes in memory, so the range is 10 and not the size of the REG80
    // structure.
    if (CPU_STAT_PM) check_read(idx, offset, 10);
    const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
    if (CPU_STAT_PAGING) return cpu_linear_memory_read_f(a, CPU_PAGE_USER_READ);
    return cpu_memoryread_f(a);
}
void cpu_vmemorywrite_f(int idx, UINT32 offset, const REG80 *value) {
    if (CPU_STAT_PM) check_write(idx, offset, 10);
    const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
    if (CPU_STAT_PAGING) {
        cpu_linear_memory_write_f(a, value, CPU_PAGE_USER_WRITE);
        return;
    }
    cpu_memorywrite_f(a, value);
}

// ---- read-modify-write ---------------------------------------------------

UINT32 cpu_vmemory_RMW_b(int idx, UINT32 offset, RMWFUNC func, void *arg) {
    // Only the write check is made, even though memory is read first: it raises its fault before
    // func runs, and writable data is readable too.
    if (CPU_STAT_PM) check_write(idx, offset, 1);
    const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
    // The direct path takes the same addresses as cpu_vmemorywrite_b; address 0x457 and everything
    // from 0xa0000 up go through the memory functions instead.
    if (!CPU_STAT_PM && a < 0xa0000 && a != 0x457) {
        const UINT32 old = mem[a];
        mem[a] = (UINT8)func(old, arg);
        // The result is the value before the change; the new value goes only to memory.
        return old;
    }
    if (CPU_STAT_PAGING) return cpu_memory_access_la_RMW_b(a, func, arg);
    const UINT32 old = lread_b(a);
    lwrite_b(a, (UINT8)func(old, arg));
    return old;
}

UINT32 cpu_vmemory_RMW_w(int idx, UINT32 offset, RMWFUNC func, void *arg) {
    if (CPU_STAT_PM) check_write(idx, offset, 2);
    const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
    // 0x9fffe is the last address whose two bytes both lie below 0xa0000.
    if (!CPU_STAT_PM && a <= 0x9fffe) {
        const UINT32 old = cpu_load16(mem + a);
        cpu_store16(mem + a, (UINT16)func(old, arg));
        return old;
    }
    // Under paging the linear address goes down together with func, so one call covers both the
    // read and the write.
    if (CPU_STAT_PAGING) return cpu_memory_access_la_RMW_w(a, func, arg);
    const UINT32 old = lread_w(a);
    lwrite_w(a, (UINT16)func(old, arg));
    return old;
}

UINT32 cpu_vmemory_RMW_d(int idx, UINT32 offset, RMWFUNC func, void *arg) {
    if (CPU_STAT_PM) check_write(idx, offset, 4);
    const UINT32 a = CPU_STAT_SREGBASE(idx) + offset;
    if (!CPU_STAT_PM && a <= 0x9fffc) {
        const UINT32 old = cpu_load32(mem + a);
        cpu_store32(mem + a, func(old, arg));
        return old;
    }
    if (CPU_STAT_PAGING) return cpu_memory_access_la_RMW_d(a, func, arg);
    const UINT32 old = lread_d(a);
    lwrite_d(a, func(old, arg));
    return old;
}

// ---- instruction fetch in protected mode ---------------------------------

static inline UINT32 codefetch_check(UINT32 offset, UINT len) {
    const descriptor_t &cs = CPU_STAT_SREG(CPU_CS_INDEX);
    // The sum is made in 64 bits so that it cannot wrap: offset 0xffffffff with len 4 gives
    // 0x100000002 and is refused. Only the limit is tested, so the segment type has to be settled
    // when CS is loaded.
    if ((UINT64)offset + len - 1 > cs.u.seg.limit) EXCEPTION(GP_EXCEPTION, 0);
    return cs.u.seg.segbase + offset;
}

UINT8 cpu_codefetch_pm(UINT32 offset) {
    const UINT32 a = codefetch_check(offset, 1);
    return CPU_STAT_PAGING ? cpu_linear_memory_read_b_codefetch(a, CPU_PAGE_USER_CODE) : memp_read8_codefetch(a);
}
UINT16 cpu_codefetch_w_pm(UINT32 offset) {
    const UINT32 a = codefetch_check(offset, 2);
    return CPU_STAT_PAGING ? cpu_linear_memory_read_w_codefetch(a, CPU_PAGE_USER_CODE) : memp_read16_codefetch(a);
}
UINT32 cpu_codefetch_d_pm(UINT32 offset) {
    const UINT32 a = codefetch_check(offset, 4);
    return CPU_STAT_PAGING ? cpu_linear_memory_read_d_codefetch(a, CPU_PAGE_USER_CODE) : memp_read32_codefetch(a);
}

// ---- physical 64- and 80-bit accesses ------------------------------------

UINT64 cpu_memoryread_q(UINT32 paddr) {
    // Little-endian order: the low half is at the lower address.
    const UINT32 lo = memp_read32(paddr);
    return lo | ((UINT64)memp_read32(paddr + 4) << 32);
}
void cpu_memorywrite_q(UINT32 paddr, UINT64 value) {
    memp_write32(paddr, (UINT32)value);
    memp_write32(paddr + 4, (UINT32)(value >> 32));
}
REG80 cpu_memoryread_f(UINT32 paddr) {
    REG80 r;
    // The x87 extended layout: 64 bits of significand in two doublewords, then sign and exponent
    // in the last 16 bits.
    r.d.l[0] = memp_read32(paddr);
    r.d.l[1] = memp_read32(paddr + 4);
    r.d.h = memp_read16(paddr + 8);
    return r;
}
void cpu_memorywrite_f(UINT32 paddr, const REG80 *value) {
    memp_write32(paddr, value->d.l[0]);
    memp_write32(paddr + 4, value->d.l[1]);
    memp_write16(paddr + 8, value->d.h);
}
