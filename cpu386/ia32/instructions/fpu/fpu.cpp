// x87 set selection and the WAIT instruction.

#include "cpu386/ia32/instructions/fpu/fpu.h"

#include "cpu386/ia32/cpu.h"

namespace {

// Picks one of four x87 handler sets from the processor identity, writes it into the opcode
// tables, and runs WAIT. Both entry points go through fpu_write_slots; fpu_initialize then resets
// the unit, while fpu_install keeps the registers and calls resume where the set has one. The
// tables hold the chosen handlers until one of the two runs again.
struct FPUSET {
    INSTFN esc[8];
    INSTFN fxsave_rstor;
    void (*finit)();
    void (*resume)();  // state outside the register file taken up again, or null
};

constexpr FPUSET fpuset_nofpu = {
    {NOFPU_ESC0, NOFPU_ESC1, NOFPU_ESC2, NOFPU_ESC3, NOFPU_ESC4, NOFPU_ESC5, NOFPU_ESC6, NOFPU_ESC7},
    NOFPU_FPU_FXSAVERSTOR, NOFPU_FPU_FINIT, nullptr};
constexpr FPUSET fpuset_sf = {
    {SF_ESC0, SF_ESC1, SF_ESC2, SF_ESC3, SF_ESC4, SF_ESC5, SF_ESC6, SF_ESC7}, SF_FPU_FXSAVERSTOR, SF_FPU_FINIT,
    fpu80_resume};
constexpr FPUSET fpuset_db = {
    {DB_ESC0, DB_ESC1, DB_ESC2, DB_ESC3, DB_ESC4, DB_ESC5, DB_ESC6, DB_ESC7}, DB_FPU_FXSAVERSTOR, DB_FPU_FINIT, nullptr};
constexpr FPUSET fpuset_db2 = {
    {DB2_ESC0, DB2_ESC1, DB2_ESC2, DB2_ESC3, DB2_ESC4, DB2_ESC5, DB2_ESC6, DB2_ESC7},
    DB2_FPU_FXSAVERSTOR, DB2_FPU_FINIT, nullptr};

const FPUSET &fpu_chosen() {
    if (!(i386cpuid.cpu_feature & CPU_FEATURE_FPU)) return fpuset_nofpu;
    switch (i386cpuid.fpu_type) {
    case FPU_TYPE_HOSTDBL: return fpuset_db;
    case FPU_TYPE_HOSTDBL2: return fpuset_db2;
    // A type that is neither host-double set selects the 80-bit one.
    default: return fpuset_sf;
    }
}

const FPUSET &fpu_write_slots() {
    const FPUSET &set = fpu_chosen();
    for (int row = 0; row < 2; row++) {
        // Escapes 0 to 7 fill opcodes 0xd8 to 0xdf, in both rows of the table.
        for (int i = 0; i < 8; i++) insttable_1byte[row][0xd8 + i] = set.esc[i];
        insttable_2byte[row][0xae] = set.fxsave_rstor;
    }
    return set;
}

}  // namespace

void fpu_initialize() { fpu_write_slots().finit(); }

void fpu_install() {
    const FPUSET &set = fpu_write_slots();
    if (set.resume) set.resume();
}

void FPU_FWAIT() {
    if (!(i386cpuid.cpu_feature & CPU_FEATURE_FPU)) return;
    // Both bits are needed for #NM; TS with MP clear lets WAIT go on.
    if ((CPU_CR0 & (CPU_CR0_MP | CPU_CR0_TS)) == (CPU_CR0_MP | CPU_CR0_TS)) EXCEPTION(NM_EXCEPTION, 0);
    const FPU_REGS_S &f = i386core.s.fpu_regs;
    // A control bit of 1 masks its exception: status 0x04 with control 0x037f gives 0, with 0x037b
    // it gives 0x04 and raises #MF.
    if (f.status & ~f.control & 0x3f) EXCEPTION(MF_EXCEPTION, 0);
}

const char *fpu_reg2str() { return nullptr; }
