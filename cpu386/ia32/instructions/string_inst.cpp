// String instructions: one element per plain handler, and the repeated block
// move, compare and fill loops.

#include <cstring>

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/cpu_io.h"
#include "cpu386/ia32/instructions/alu.h"
#include "cpu386/ia32/instructions/handlers.h"

// Index registers by address size; a 16-bit step leaves the upper halves.
static inline UINT32 src_index() { return CPU_INST_AS32 ? CPU_ESI : CPU_SI; }
// Everywhere below this offset is used with CPU_ES_INDEX, so a segment override moves only the
// source side.
static inline UINT32 dst_index() { return CPU_INST_AS32 ? CPU_EDI : CPU_DI; }
// With D_FLAG set the step is the two's complement of the width: w = 2 gives 0xfffffffe, and
// adding that to an index takes 2 away modulo 2^32. The 16-bit callers cut the sum to its low
// word, so the same value serves both address sizes.
static inline UINT32 step(UINT32 w) { return (CPU_EFLAG & D_FLAG) ? (UINT32)0 - w : w; }
// Handlers call the step functions after their memory accesses. An access that faults leaves
// through the exception path before this point, so the index still names the element that failed
// and the instruction can be restarted.
static inline void step_si(UINT32 w) {
    // The 32-bit index wraps at 4 GB, the 16-bit one at 64 KB: SI = 0xffff with w = 1 becomes 0,
    // and SI = 0 with D_FLAG set and w = 2 becomes 0xfffe.
    if (CPU_INST_AS32) CPU_ESI += step(w);
    else CPU_SI = (UINT16)(CPU_SI + step(w));
}
// Compares and moves step both indexes by the same signed width. SCAS, STOS and INS step only this
// one, LODS and OUTS only the source.
static inline void step_di(UINT32 w) {
    if (CPU_INST_AS32) CPU_EDI += step(w);
    else CPU_DI = (UINT16)(CPU_DI + step(w));
}

// ---- plain handlers ------------------------------------------------------------

#define MOVS(name, w, rd, wr)                                   \
    void name() {                                               \
        CPU_WORKCLOCK(5);                                       \
        const int seg = cpu_default_segreg();                   \
        const auto v = rd(seg, src_index());                    \
        wr(CPU_ES_INDEX, dst_index(), v);                       \
        step_si(w);                                             \
        step_di(w);                                             \
    }
// The value is read completely before the write starts, and both come before the steps, so a fault
// on either side leaves SI and DI as they were. The type of v follows the read function, which has
// to match w and the write function in each of these lines.
MOVS(MOVSB_XbYb, 1, cpu_vmemoryread_b, cpu_vmemorywrite_b)
MOVS(MOVSW_XwYw, 2, cpu_vmemoryread_w, cpu_vmemorywrite_w)
MOVS(MOVSD_XdYd, 4, cpu_vmemoryread_d, cpu_vmemorywrite_d)

#define CMPS(name, w, bits, rd)                                 \
    void name() {                                               \
        CPU_WORKCLOCK(8);                                       \
        const int seg = cpu_default_segreg();                   \
        const UINT32 s = rd(seg, src_index());                  \
        const UINT32 d = rd(CPU_ES_INDEX, dst_index());         \
        alu_sub##bits(s, d);                                    \
        step_si(w);                                             \
        step_di(w);                                             \
    }
CMPS(CMPSB_XbYb, 1, 8, cpu_vmemoryread_b)
CMPS(CMPSW_XwYw, 2, 16, cpu_vmemoryread_w)
CMPS(CMPSD_XdYd, 4, 32, cpu_vmemoryread_d)

#define SCAS(name, w, bits, acc, rd)                            \
    void name() {                                               \
        CPU_WORKCLOCK(7);                                       \
        const UINT32 d = rd(CPU_ES_INDEX, dst_index());         \
        alu_sub##bits(acc, d);                                  \
        step_di(w);                                             \
    }
SCAS(SCASB_ALXb, 1, 8, CPU_AL, cpu_vmemoryread_b)
SCAS(SCASW_AXXw, 2, 16, CPU_AX, cpu_vmemoryread_w)
SCAS(SCASD_EAXXd, 4, 32, CPU_EAX, cpu_vmemoryread_d)

#define LODS(name, w, acc, rd)                                  \
    void name() {                                               \
        CPU_WORKCLOCK(5);                                       \
        const int seg = cpu_default_segreg();                   \
        acc = rd(seg, src_index());                             \
        step_si(w);                                             \
    }
LODS(LODSB_ALXb, 1, CPU_AL, cpu_vmemoryread_b)
LODS(LODSW_AXXw, 2, CPU_AX, cpu_vmemoryread_w)
LODS(LODSD_EAXXd, 4, CPU_EAX, cpu_vmemoryread_d)

#define STOS(name, w, acc, wr)                                  \
    void name() {                                               \
        CPU_WORKCLOCK(3);                                       \
        wr(CPU_ES_INDEX, dst_index(), acc);                     \
        step_di(w);                                             \
    }
STOS(STOSB_YbAL, 1, CPU_AL, cpu_vmemorywrite_b)
STOS(STOSW_YwAX, 2, CPU_AX, cpu_vmemorywrite_w)
STOS(STOSD_YdEAX, 4, CPU_EAX, cpu_vmemorywrite_d)

// INS reads the port before it writes memory.
#define INS(name, w, in, wr)                                    \
    void name() {                                               \
        CPU_WORKCLOCK(12);                                      \
        const auto v = in(CPU_DX);                              \
        wr(CPU_ES_INDEX, dst_index(), v);                       \
        step_di(w);                                             \
    }
INS(INSB_YbDX, 1, cpu_in, cpu_vmemorywrite_b)
INS(INSW_YwDX, 2, cpu_in_w, cpu_vmemorywrite_w)
INS(INSD_YdDX, 4, cpu_in_d, cpu_vmemorywrite_d)

#define OUTS(name, w, out, rd)                                  \
    void name() {                                               \
        CPU_WORKCLOCK(14);                                      \
        const int seg = cpu_default_segreg();                   \
        out(CPU_DX, rd(seg, src_index()));                      \
        step_si(w);                                             \
    }
OUTS(OUTSB_DXXb, 1, cpu_out, cpu_vmemoryread_b)
OUTS(OUTSW_DXXw, 2, cpu_out_w, cpu_vmemoryread_w)
OUTS(OUTSD_DXXd, 4, cpu_out_d, cpu_vmemoryread_d)

// ---- repeated loops ----------------------------------------------------------

// Decrements the count (CX or ECX by address size) and returns the new value.
static inline UINT32 count_dec() {
    // Callers test the value after the decrement, so a repeated loop has to be entered with a
    // nonzero count. A count of 1 runs one element and returns 0, while 0 would wrap to 0xffffffff
    // and keep the loop going.
    if (CPU_INST_AS32) return --CPU_ECX;
    // With 16-bit addressing only CX counts, whatever the upper half of ECX holds. A wrapped CX
    // continues at 0xffff.
    return --CPU_CX;
}

// Per element: charge, access, step, count; then the ZF test of compares and
// the budget test. Ends with EIP at the first prefix byte when the slice runs
// out before the count.
#define REP_LOOP(body, stop)                      \
    for (;;) {                                    \
        body;                                     \
        if (count_dec() == 0) return;             \
        if (stop) return;                         \
        if (CPU_REMAINCLOCK <= 0) {               \
            CPU_EIP = CPU_PREV_EIP;               \
            return;                               \
        }                                         \
    }

// Block moves in plain memory run without the access layer while source and
// destination lie in conventional memory with real-mode segments.
static bool rep_movs_direct(UINT32 w) {
    // Base plus index is a usable offset into mem only without paging and protection checks.
    // MOV_CdRd refuses PG without PE, so real mode has no paging; protected mode, virtual-8086
    // included, goes back to the access layer.
    if (CPU_STAT_PM) return false;
    // The index is read from the instruction state, so the caller must run cpu_default_segreg
    // first.
    const int seg = (int)CPU_INST_SEGREG_INDEX;
    // Both addresses are worked out and tested again for every element, because a step can carry
    // either of them out of the permitted range or wrap a 16-bit index.
    for (;;) {
        const UINT32 s = CPU_STAT_SREGBASE(seg) + src_index();
        const UINT32 d = CPU_STAT_SREGBASE(CPU_ES_INDEX) + dst_index();
        // The last byte of the element must stay at or below 0x9ffff: for w = 4 the highest start
        // is 0x9fffc. Taking w - 1 from the limit rather than adding it to s or d avoids a wrap at
        // large addresses. A write that covers byte 0x457 is also left to the access layer, which
        // for w = 4 means d from 0x454 to 0x457. Returning false is allowed after some elements
        // are done, since the registers and the count then describe exactly the rest.
        if (s > 0x9ffff - (w - 1) || d > 0x9ffff - (w - 1) || (d <= 0x457 && d + w > 0x457)) return false;
        // The charge equals that of the loop in MOVS_REP, so guest timing does not depend on the
        // path taken.
        CPU_WORKCLOCK(5);
        // Elements are copied one at a time on purpose. With w = 1 and d = s + 1 each byte written
        // is the next one read, so the first byte spreads over the whole destination; a single
        // memmove of the block would preserve the old contents instead. Within one element memmove
        // copes with overlap.
        memmove(mem + d, mem + s, w);
        step_si(w);
        step_di(w);
        // The count is tested before the budget, so an instruction whose last element uses up the
        // slice is finished and does not start again with a count of 0.
        if (count_dec() == 0) return true;
        // Indexes and count already stand at the next element, so going back to the first prefix
        // byte resumes the move in the next slice. Here true means that nothing is left to do in
        // this slice, not that the count reached 0.
        if (CPU_REMAINCLOCK <= 0) {
            CPU_EIP = CPU_PREV_EIP;
            return true;
        }
    }
}

// The repeat type is ignored because a move has no ZF test. The result of cpu_default_segreg is
// dropped here; the segment is read from CPU_INST_SEGREG_INDEX afterwards, in rep_movs_direct and
// again for the loop. Once the direct path gives up, the loop carries on from the current
// registers through the access layer until the count or the slice ends. A restarted instruction
// tries the direct path again.
#define MOVS_REP(name, w, rd, wr)                                 \
    void name(int) {                                              \
        cpu_default_segreg();                                     \
        if (rep_movs_direct(w)) return;                           \
        const int seg = (int)CPU_INST_SEGREG_INDEX;               \
        REP_LOOP(                                                 \
            {                                                     \
                CPU_WORKCLOCK(5);                                 \
                const auto v = rd(seg, src_index());              \
                wr(CPU_ES_INDEX, dst_index(), v);                 \
                step_si(w);                                       \
                step_di(w);                                       \
            },                                                    \
            false)                                                \
    }
// For example, four bytes going up to a destination at 0x9fffe: two are copied directly, then d =
// 0xa0000 fails the range test with a count of 2, and the loop writes those two through
// cpu_vmemorywrite_b.
MOVS_REP(MOVSB_XbYb_rep, 1, cpu_vmemoryread_b, cpu_vmemorywrite_b)
MOVS_REP(MOVSW_XwYw_rep, 2, cpu_vmemoryread_w, cpu_vmemorywrite_w)
MOVS_REP(MOVSD_XdYd_rep, 4, cpu_vmemoryread_d, cpu_vmemorywrite_d)

#define CMPS_REP(name, w, bits, rd)                                                     \
    void name(int reptype) {                                                            \
        const int seg = cpu_default_segreg();                                           \
        REP_LOOP(                                                                       \
            {                                                                           \
                CPU_WORKCLOCK(8);                                                       \
                const UINT32 s = rd(seg, src_index());                                  \
                const UINT32 d = rd(CPU_ES_INDEX, dst_index());                         \
                alu_sub##bits(s, d);                                                    \
                step_si(w);                                                             \
                step_di(w);                                                             \
            },                                                                          \
            (reptype == 1 && !cc_z()) || (reptype == 2 && cc_z()))                      \
    }
CMPS_REP(CMPSB_XbYb_rep, 1, 8, cpu_vmemoryread_b)
CMPS_REP(CMPSW_XwYw_rep, 2, 16, cpu_vmemoryread_w)
CMPS_REP(CMPSD_XdYd_rep, 4, 32, cpu_vmemoryread_d)

#define STOS_REP(name, w, acc, wr)                        \
    void name(int) {                                      \
        REP_LOOP(                                         \
            {                                             \
                CPU_WORKCLOCK(3);                         \
                wr(CPU_ES_INDEX, dst_index(), acc);       \
                step_di(w);                               \
            },                                            \
            false)                                        \
    }
STOS_REP(STOSB_YbAL_rep, 1, CPU_AL, cpu_vmemorywrite_b)
STOS_REP(STOSW_YwAX_rep, 2, CPU_AX, cpu_vmemorywrite_w)
STOS_REP(STOSD_YdEAX_rep, 4, CPU_EAX, cpu_vmemorywrite_d)
