// Instruction fetch, prefixes, repeat prefixes and the two loop bodies.

#include "cpu386/ia32/cpu.h"

void undef_op() { EXCEPTION(UD_EXCEPTION, 0); }
void undef_op2(UINT32) { EXCEPTION(UD_EXCEPTION, 0); }

static int shadow_depth;

void exec_shadow_1step() {
    if (shadow_depth) return;
    shadow_depth = 1;
    exec_1step();
    shadow_depth = 0;
}

void exec_shadow_reset() { shadow_depth = 0; }

// Consumes the prefix bytes after the first one (op); returns the opcode.
static UINT32 decode_prefixes(UINT32 op) {
    int n = 0;
    do {
        insttable_1byte[0][op]();
        if (++n >= 8) EXCEPTION(UD_EXCEPTION, 0);
        op = fetch_b();
    } while (insttable_info[op] & INST_PREFIX);
    return op;
}

static inline void decode_begin() {
    CPU_PREV_EIP = CPU_EIP;
    i386core.s.cpu_inst = i386core.s.cpu_inst_default;
}

static inline UINT32 rep_count() { return CPU_INST_AS32 ? CPU_ECX : CPU_CX; }
static inline UINT32 rep_count_dec() {
    if (CPU_INST_AS32) return --CPU_ECX;
    return --CPU_CX;
}

// The element loop of a repeated string instruction; the count is non-zero.
static void rep_loop(UINT32 op, INSTFN fn) {
    const bool checkzf = insttable_info[op] & REP_CHECKZF;
    const UINT8 rep = CPU_INST_REPUSE;
    for (;;) {
        fn();
        if (rep_count_dec() == 0) return;
        if (checkzf) {
            if (rep == 0xf2 && (CPU_FLAGL & Z_FLAG)) return;
            if (rep == 0xf3 && !(CPU_FLAGL & Z_FLAG)) return;
        }
        if (CPU_REMAINCLOCK <= 0) {
            CPU_EIP = CPU_PREV_EIP;
            return;
        }
    }
}

// A repeated string instruction in the single-instruction form.
static void exec_rep_1step(UINT32 op, INSTFN fn) {
    CPU_WORKCLOCK(5);
    if (rep_count() == 0) return;
    rep_loop(op, fn);
}

// A repeated string instruction inside exec_allstep.
static void exec_rep_allstep(UINT32 op, INSTFN fn) {
    CPU_WORKCLOCK(5);
    const UINT32 count = rep_count();
    if (count == 0) return;
    if (count == 1) {
        fn();
        rep_count_dec();
        return;
    }
    INSTFN_REP repfn = insttable_1byte_repfunc[CPU_INST_OP32][op];
    if (repfn) {
        int kind = 0;
        if (insttable_info[op] & REP_CHECKZF) kind = (CPU_INST_REPUSE == 0xf3) ? 1 : 2;
        repfn(kind);
    } else {
        rep_loop(op, fn);
    }
}

// Prefixed or string opcode: the slow half of one instruction.
static void exec_slow(UINT32 op, bool allstep) {
    if (insttable_info[op] & INST_PREFIX) op = decode_prefixes(op);
    INSTFN fn = insttable_1byte[CPU_INST_OP32][op];
    if (!(insttable_info[op] & INST_STRING) || !CPU_INST_REPUSE) {
        fn();
    } else if (allstep) {
        exec_rep_allstep(op, fn);
    } else {
        exec_rep_1step(op, fn);
    }
}

void exec_1step() {
    decode_begin();
    const UINT32 op = fetch_b();
    if (insttable_info[op]) {
        exec_slow(op, false);
        return;
    }
    insttable_1byte[CPU_INST_OP32][op]();
}

void exec_allstep() {
    do {
        decode_begin();
        const UINT32 op = fetch_b();
        if (insttable_info[op]) {
            exec_slow(op, true);
            continue;
        }
        insttable_1byte[CPU_INST_OP32][op]();
    } while (CPU_REMAINCLOCK > 0);
}
