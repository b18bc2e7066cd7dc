// The escape opcodes D8h-DFh and the 0F AEh group, decoded once for the three
// computing sets. A set S supplies the value semantics:
//   push(), pop()
//   binop(k, dst, src): k = reg field (0 add, 1 mul, 4 sub, 5 subr, 6 div,
//     7 divr) on physical registers, dst = dst op src (subr/divr reversed)
//   compare(a, b): 0 greater, 1 less, 2 equal, 3 unordered
//   ld_f32/ld_f64/ld_i32/ld_i64/ld_f80/ld_bcd(reg, image), ldconst(reg, k)
//   st_f32/st_f64/st_f80/st_bcd(reg), st_i32/st_i64(reg, chop)
//   copy(dst, src), xch(a, b): slot, tag and the set's extras; ffree(reg)
//   fchs, fabs, fxam, f2xm1, fyl2x, fptan, fpatan, fxtract, fprem1, fprem,
//   fyl2xp1, fsqrt, fsincos, frndint, fscale, fsin, fcos
//   on_control(): the control word was loaded
//   reset_extra(): what FNINIT, FNSAVE and the reset add to fpu_reset_words
//   env32(): the 32-bit environment form is in force
//   fx_slot_write(offset, reg), fx_slot_read(offset, reg)
//   kStpClearsC1: FDECSTP and FINCSTP clear C1
#pragma once

#include <type_traits>

#include "cpu386/ia32/instructions/fpu/fpu.h"
#include "cpu386/ia32/instructions/fpu/fpu_core.h"

template <class S> struct fpu_esc {
    static UINT32 ea(UINT32 op) { return calc_ea_dst(op); }

    static void set_control(UINT16 v) {
        FPU_CTRLWORD = v & 0x7fff;
        FPU_STAT.round = (FP_RND)((v >> 10) & 3);
        S::on_control();
    }

    static void ninit() {
        fpu_reset_words();
        S::reset_extra();
    }

    // compares into C3, C2, C0 or into ZF, PF, CF
    static void com(int a, int b) {
        static constexpr UINT16 cc[4] = {0, FP_C0, FP_C3, FP_C3 | FP_C2 | FP_C0};
        FPU_STATUSWORD = (UINT16)((FPU_STATUSWORD & ~(FP_C3 | FP_C2 | FP_C0)) | cc[S::compare(a, b)]);
    }
    static void comi(int a, int b) {
        static constexpr UINT8 fl[4] = {0, C_FLAG, Z_FLAG, Z_FLAG | P_FLAG | C_FLAG};
        CPU_FLAGL = (UINT8)((CPU_FLAGL & ~(Z_FLAG | P_FLAG | C_FLAG)) | fl[S::compare(a, b)]);
    }

    // reg field k of D8: d op= s, or the compares (FCOMP pops)
    static void arith(int k, int d, int s) {
        if (k == 2 || k == 3) {
            com(d, s);
            if (k == 3) S::pop();
            return;
        }
        S::binop(k, d, s);
    }

    // a memory form on ST(0) and the converted operand
    static void ea_tree(UINT32 op) { arith((op >> 3) & 7, fpu_st(0), FP_SCRATCH); }

    // ST(i) op= ST(0) forms of DC and DE: sub/subr and div/divr swap roles
    static void binop_sti(UINT32 op) {
        const int k = (op >> 3) & 7;
        S::binop(k >= 4 ? k ^ 1 : k, fpu_st(op & 7), fpu_st(0));
    }

    // FILD, FISTTP, FIST, FISTP (reg field 0-3) of the m32i or m16i in T
    template <typename T> static void int_forms(UINT32 op, UINT32 off) {
        switch ((op >> 3) & 3) {
        case 0:
            S::push();
            S::ld_i32(fpu_st(0), (std::make_signed_t<T>)fpu_read_int<T>(off));
            return;
        case 1:
            fpu_write_int(off, (T)S::st_i32(fpu_st(0), true));
            S::pop();
            return;
        default:
            fpu_write_int(off, (T)S::st_i32(fpu_st(0), false));
            if (op & 0x08) S::pop();
            return;
        }
    }

    static void fcmov(UINT32 op, bool cond) {
        if (cond) S::copy(fpu_st(0), fpu_st(op & 7));
    }

    // ---- environment and save images ----------------------------------------

    static void fstenv(UINT32 off) {
        const UINT16 status = fpu_status_refresh();
        if (S::env32()) {
            fpu_memorywrite_d(off, FPU_CTRLWORD);
            fpu_memorywrite_d(off + 4, status);
            fpu_memorywrite_d(off + 8, fpu_tagword());
            fpu_memorywrite_d(off + 20, i386core.s.fpu_regs.op);
        } else {
            fpu_memorywrite_w(off, FPU_CTRLWORD);
            fpu_memorywrite_w(off + 2, status);
            fpu_memorywrite_w(off + 4, fpu_tagword());
            fpu_memorywrite_w(off + 10, i386core.s.fpu_regs.op);
        }
    }

    // Returns the size of the image read.
    static UINT32 fldenv(UINT32 off) {
        UINT32 size;
        if (S::env32()) {
            set_control((UINT16)fpu_memoryread_d(off));
            FPU_STATUSWORD = (UINT16)fpu_memoryread_d(off + 4);
            fpu_set_tagword((UINT16)fpu_memoryread_d(off + 8));
            i386core.s.fpu_regs.op = (UINT16)fpu_memoryread_d(off + 20);
            size = 28;
        } else {
            set_control(fpu_memoryread_w(off));
            FPU_STATUSWORD = fpu_memoryread_w(off + 2);
            fpu_set_tagword(fpu_memoryread_w(off + 4));
            i386core.s.fpu_regs.op = fpu_memoryread_w(off + 10);
            size = 14;
        }
        FPU_STAT.top = (FPU_STATUSWORD >> 11) & 7;
        return size;
    }

    static void fnsave(UINT32 off) {
        fstenv(off);
        const UINT32 regs = off + (S::env32() ? 28 : 14);
        for (int i = 0; i < 8; i++) fpu_memorywrite_f(regs + i * 10, S::st_f80(fpu_st(i)));
        ninit();
    }

    static void frstor(UINT32 off) {
        const UINT32 regs = off + fldenv(off);
        for (int i = 0; i < 8; i++) S::ld_f80(fpu_st(i), fpu_memoryread_f(regs + i * 10));
    }

    static void fxsave(UINT32 off) {
        const UINT16 status = fpu_status_refresh();
        fpu_memorywrite_w(off, FPU_CTRLWORD);
        fpu_memorywrite_w(off + 2, status);
        UINT8 tags = 0;
        for (int i = 0; i < 8; i++) {
            if (FPU_STAT.tag[i] != TAG_Empty) tags |= (UINT8)(1 << i);
        }
        fpu_memorywrite_b(off + 4, tags);
        fpu_memorywrite_d(off + 24, CPU_MXCSR);
        for (int i = 0; i < 8; i++) S::fx_slot_write(off + 32 + i * 16, fpu_st(i));
        for (int n = 0; n < 8; n++) {
            fpu_memorywrite_q(off + 160 + n * 16, FPU_STAT.xmm_reg[n].ul64[0]);
            fpu_memorywrite_q(off + 168 + n * 16, FPU_STAT.xmm_reg[n].ul64[1]);
        }
    }

    static void fxrstor(UINT32 off) {
        set_control(fpu_memoryread_w(off));
        FPU_STATUSWORD = fpu_memoryread_w(off + 2);
        const UINT8 tags = fpu_memoryread_b(off + 4);
        for (int i = 0; i < 8; i++) FPU_STAT.tag[i] = (tags & (1 << i)) ? TAG_Valid : TAG_Empty;
        FPU_STAT.top = (FPU_STATUSWORD >> 11) & 7;
        CPU_MXCSR = fpu_memoryread_d(off + 24);
        for (int i = 0; i < 8; i++) S::fx_slot_read(off + 32 + i * 16, fpu_st(i));
        for (int n = 0; n < 8; n++) {
            FPU_STAT.xmm_reg[n].ul64[0] = fpu_memoryread_q(off + 160 + n * 16);
            FPU_STAT.xmm_reg[n].ul64[1] = fpu_memoryread_q(off + 168 + n * 16);
        }
    }

    // ---- the eight escape opcodes ---------------------------------------------

    // D8: arithmetic with m32r or ST(0) op ST(i)
    static void esc0() {
        const UINT32 op = fpu_prologue();
        fpu_check_mf();
        if (op >= 0xc0) {
            arith((op >> 3) & 7, fpu_st(0), fpu_st(op & 7));
            return;
        }
        const UINT32 off = ea(op);
        S::ld_f32(FP_SCRATCH, fpu_memoryread_f32(off));
        ea_tree(op);
    }

    static void esc1_reg(UINT32 op) {
        const int st0 = fpu_st(0);
        switch (op) {
        case 0xe0: S::fchs(); return;
        case 0xe1: S::fabs(); return;
        case 0xe4:
            S::ldconst(FP_SCRATCH, 6);
            com(st0, FP_SCRATCH);
            return;
        case 0xe5: S::fxam(); return;
        case 0xe8: case 0xe9: case 0xea: case 0xeb: case 0xec: case 0xed:
            S::push();
            S::ldconst(fpu_st(0), (int)(op - 0xe8));
            return;
        case 0xee:
            S::push();
            S::ldconst(fpu_st(0), 6);
            FPU_STAT.tag[fpu_st(0)] = TAG_Zero;
            return;
        case 0xf0: S::f2xm1(); return;
        case 0xf1: S::fyl2x(); return;
        case 0xf2: S::fptan(); return;
        case 0xf3: S::fpatan(); return;
        case 0xf4: S::fxtract(); return;
        case 0xf5: S::fprem1(); return;
        case 0xf6:
        case 0xf7:
            FPU_STAT.top = (FPU_STAT.top + (op == 0xf6 ? 7 : 1)) & 7;
            if (S::kStpClearsC1) FPU_STATUSWORD &= ~FP_C1;
            return;
        case 0xf8: S::fprem(); return;
        case 0xf9: S::fyl2xp1(); return;
        case 0xfa: S::fsqrt(); return;
        case 0xfb: S::fsincos(); return;
        case 0xfc: S::frndint(); return;
        case 0xfd: S::fscale(); return;
        case 0xfe: S::fsin(); return;
        case 0xff: S::fcos(); return;
        }
        switch (op & 0xf8) {
        case 0xc0: {  // FLD ST(i): the source is named before the push
            const int src = fpu_st(op & 7);
            S::push();
            S::copy(fpu_st(0), src);
            return;
        }
        case 0xc8: S::xch(st0, fpu_st(op & 7)); return;
        case 0xd8:
            S::copy(fpu_st(op & 7), st0);
            S::pop();
            return;
        }
        // D0-D7 FNOP and the undefined E2, E3, E6, E7, EF: nothing
    }

    // D9: loads and stores of m32r, environment, control word, ST(0) operations
    static void esc1() {
        const UINT32 op = fpu_prologue();
        if (op >= 0xc0) {
            fpu_check_mf();
            esc1_reg(op);
            return;
        }
        const int k = (op >> 3) & 7;
        if (k < 4) fpu_check_mf();
        const UINT32 off = ea(op);
        switch (k) {
        case 0: {
            S::push();
            S::ld_f32(fpu_st(0), fpu_memoryread_f32(off));
            return;
        }
        case 2:
        case 3:
            fpu_memorywrite_f32(off, S::st_f32(fpu_st(0)));
            if (k == 3) S::pop();
            return;
        case 4: fldenv(off); return;
        case 5: set_control(cpu_vmemoryread_w(CPU_INST_SEGREG, off)); return;
        case 6: fstenv(off); return;
        case 7: fpu_memorywrite_w(off, FPU_CTRLWORD); return;
        }
    }

    // DA: arithmetic with m32i, FCMOVcc, FUCOMPP
    static void esc2() {
        const UINT32 op = fpu_prologue();
        fpu_check_mf();
        if (op >= 0xc0) {
            switch (op & 0xf8) {
            case 0xc0: fcmov(op, cc_c()); return;
            case 0xc8: fcmov(op, cc_z()); return;
            case 0xd0: fcmov(op, cc_na()); return;
            case 0xd8: fcmov(op, cc_p()); return;
            }
            if (op == 0xe9) {
                com(fpu_st(0), fpu_st(1));
                S::pop();
                S::pop();
            }
            return;
        }
        const UINT32 off = ea(op);
        S::ld_i32(FP_SCRATCH, (SINT32)fpu_memoryread_d(off));
        ea_tree(op);
    }

    // DB: m32i and m80r loads and stores, FCMOVNcc, FNCLEX, FNINIT, FCOMI
    static void esc3() {
        const UINT32 op = fpu_prologue();
        if (op >= 0xc0) {
            if ((op & 0xf8) == 0xe0) {  // no #MF here
                if (op == 0xe2) FPU_STATUSWORD &= 0x7f00;
                else if (op == 0xe3) ninit();
                return;
            }
            fpu_check_mf();
            switch (op & 0xf8) {
            case 0xc0: fcmov(op, !cc_c()); return;
            case 0xc8: fcmov(op, !cc_z()); return;
            case 0xd0: fcmov(op, !cc_na()); return;
            case 0xd8: fcmov(op, !cc_p()); return;
            case 0xe8:
            case 0xf0: comi(fpu_st(0), fpu_st(op & 7)); return;
            }
            return;
        }
        fpu_check_mf();
        const UINT32 off = ea(op);
        if (!(op & 0x20)) {  // reg field 0-3
            int_forms<UINT32>(op, off);
            return;
        }
        switch ((op >> 3) & 7) {
        case 5:
            S::push();
            S::ld_f80(fpu_st(0), fpu_memoryread_f(off));
            return;
        case 7:
            fpu_memorywrite_f(off, S::st_f80(fpu_st(0)));
            S::pop();
            return;
        }
    }

    // DC: arithmetic with m64r or ST(i) op ST(0)
    static void esc4() {
        const UINT32 op = fpu_prologue();
        fpu_check_mf();
        if (op >= 0xc0) {
            const int k = (op >> 3) & 7;
            if (k == 2 || k == 3) arith(k, fpu_st(0), fpu_st(op & 7));
            else binop_sti(op);
            return;
        }
        const UINT32 off = ea(op);
        S::ld_f64(FP_SCRATCH, fpu_memoryread_f64(off));
        ea_tree(op);
    }

    // DD: m64r loads and stores, FISTTP m64i, FRSTOR, FNSAVE, FNSTSW m16,
    // FFREE, FST ST(i), FUCOM
    static void esc5() {
        const UINT32 op = fpu_prologue();
        if (op >= 0xc0) {
            fpu_check_mf();
            const int sti = fpu_st(op & 7);
            switch (op & 0xf8) {
            case 0xc0: S::ffree(sti); return;
            case 0xc8: S::xch(fpu_st(0), sti); return;
            case 0xd0:
            case 0xd8:
                S::copy(sti, fpu_st(0));
                if (op & 0x08) S::pop();
                return;
            case 0xe0:
            case 0xe8:
                com(fpu_st(0), sti);
                if (op & 0x08) S::pop();
                return;
            }
            return;
        }
        const int k = (op >> 3) & 7;
        if (k < 4 || k == 5) fpu_check_mf();
        const UINT32 off = ea(op);
        switch (k) {
        case 0:
            S::push();
            S::ld_f64(fpu_st(0), fpu_memoryread_f64(off));
            return;
        case 1:
            fpu_memorywrite_q(off, (UINT64)S::st_i64(fpu_st(0), true));
            S::pop();
            return;
        case 2:
        case 3:
            fpu_memorywrite_f64(off, S::st_f64(fpu_st(0)));
            if (k == 3) S::pop();
            return;
        case 4: frstor(off); return;
        case 6: fnsave(off); return;
        case 7: cpu_vmemorywrite_w(CPU_INST_SEGREG, off, fpu_status_refresh()); return;
        }
    }

    // DE: arithmetic with m16i, the popping register forms, FCOMPP
    static void esc6() {
        const UINT32 op = fpu_prologue();
        fpu_check_mf();
        if (op >= 0xc0) {
            switch (op & 0xf8) {
            case 0xd0:
                com(fpu_st(0), fpu_st(op & 7));
                S::pop();
                return;
            case 0xd8:
                if (op == 0xd9) {
                    com(fpu_st(0), fpu_st(1));
                    S::pop();
                    S::pop();
                }
                return;
            }
            binop_sti(op);
            // a division that left an unmasked zero-divide keeps the stack
            if (op >= 0xf0 && (FPU_STATUSWORD & FP_ZE) && !(FPU_CTRLWORD & FP_ZE)) return;
            S::pop();
            return;
        }
        const UINT32 off = ea(op);
        S::ld_i32(FP_SCRATCH, (SINT16)fpu_memoryread_w(off));
        ea_tree(op);
    }

    // DF: m16i, m64i and BCD loads and stores, FFREEP, FNSTSW AX, FCOMIP
    static void esc7() {
        const UINT32 op = fpu_prologue();
        if (op >= 0xc0) {
            if (op == 0xe0) {
                CPU_AX = fpu_status_refresh();
                return;
            }
            fpu_check_mf();
            const int sti = fpu_st(op & 7);
            switch (op & 0xf8) {
            case 0xc0:
                S::ffree(sti);
                S::pop();
                return;
            case 0xc8: S::xch(fpu_st(0), sti); return;
            case 0xd0:
            case 0xd8:
                S::copy(sti, fpu_st(0));
                S::pop();
                return;
            case 0xe8:
            case 0xf0:
                comi(fpu_st(0), sti);
                S::pop();
                return;
            }
            return;
        }
        fpu_check_mf();
        const UINT32 off = ea(op);
        if (!(op & 0x20)) {  // reg field 0-3
            int_forms<UINT16>(op, off);
            return;
        }
        switch ((op >> 3) & 7) {
        case 4:
            S::push();
            S::ld_bcd(fpu_st(0), fpu_memoryread_f(off));
            return;
        case 5:
            S::push();
            S::ld_i64(fpu_st(0), (SINT64)fpu_memoryread_q(off));
            return;
        case 6:
            fpu_memorywrite_f(off, S::st_bcd(fpu_st(0)));
            S::pop();
            return;
        case 7:
            fpu_memorywrite_q(off, (UINT64)S::st_i64(fpu_st(0), false));
            S::pop();
            return;
        }
    }

    // 0F AEh: FXSAVE, FXRSTOR, LDMXCSR, STMXCSR, the fences and CLFLUSH
    static void fxsave_rstor() {
        const UINT32 op = fpu_prologue();
        const int k = (op >> 3) & 7;
        if (k < 4) {
            // the register forms of these four do not exist
            if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
            const UINT32 off = ea(op);
            switch (k) {
            case 0: fxsave(off); return;
            case 1: fxrstor(off); return;
            case 2: SSE_LDMXCSR(off); return;
            case 3: SSE_STMXCSR(off); return;
            }
        }
        switch (k) {
        case 4: SSE_SFENCE(op); return;
        case 5: SSE_LFENCE(op); return;
        case 6: SSE_MFENCE(op); return;
        default: SSE_CLFLUSH(op); return;
        }
    }

    static void finit() {
        fpu_reset_words();
        fpu_clear_regs();
        S::reset_extra();
    }
};

// The handler names of one set, bound to its instantiation.
#define FPU_DEFINE_SET(prefix, S)                                      \
    void prefix##_ESC0() { fpu_esc<S>::esc0(); }                       \
    void prefix##_ESC1() { fpu_esc<S>::esc1(); }                       \
    void prefix##_ESC2() { fpu_esc<S>::esc2(); }                       \
    void prefix##_ESC3() { fpu_esc<S>::esc3(); }                       \
    void prefix##_ESC4() { fpu_esc<S>::esc4(); }                       \
    void prefix##_ESC5() { fpu_esc<S>::esc5(); }                       \
    void prefix##_ESC6() { fpu_esc<S>::esc6(); }                       \
    void prefix##_ESC7() { fpu_esc<S>::esc7(); }                       \
    void prefix##_FPU_FXSAVERSTOR() { fpu_esc<S>::fxsave_rstor(); }    \
    void prefix##_FPU_FINIT() { fpu_esc<S>::finit(); }
