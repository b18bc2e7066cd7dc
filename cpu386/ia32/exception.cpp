// Exceptions: nesting, double faults, delivery and the return to the run loop.

#include "cpu386/ia32/exception.h"

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/interface.h"
#include "cpu386/ia32/interrupt_pm.h"
#include "cpu386/ia32/segments.h"

// Delivers exceptions and interrupts to the guest. exception() counts nesting, rewinds the
// instruction where needed, settles the error code and passes the vector to interrupt(), which
// uses interrupt_pm in protected mode and the four-byte vector table otherwise. It then jumps to
// exec_1step_jmpbuf and does not return to its caller, so that buffer must be set beforehand.
const char *const exception_str[EXCEPTION_NUM] = {
    "DE_EXCEPTION", "DB_EXCEPTION", "NMI_EXCEPTION", "BP_EXCEPTION", "OF_EXCEPTION",
    "BR_EXCEPTION", "UD_EXCEPTION", "NM_EXCEPTION", "DF_EXCEPTION", "CoProcesser Segment Overrun",
    "TS_EXCEPTION", "NP_EXCEPTION", "SS_EXCEPTION", "GP_EXCEPTION", "PF_EXCEPTION",
    "Reserved",     "MF_EXCEPTION", "AC_EXCEPTION", "MC_EXCEPTION", "XF_EXCEPTION",
};

// The values index dftable, so their order matters.
enum { BENIGN = 0, CONTRIBUTORY = 1, PAGEFAULT = 2, DOUBLEFAULT = 3 };

static const int exctype[EXCEPTION_NUM] = {
    CONTRIBUTORY, BENIGN, BENIGN, BENIGN, BENIGN, BENIGN, BENIGN, BENIGN, DOUBLEFAULT, BENIGN,
    CONTRIBUTORY, CONTRIBUTORY, CONTRIBUTORY, CONTRIBUTORY, PAGEFAULT, BENIGN, BENIGN, BENIGN, BENIGN, BENIGN,
};

// Row is the earlier exception, column the new one. NP during PF is [2][1] = 1, a double fault; PF
// during GP is [1][2] = 0 and stays a page fault.
static const int dftable[4][4] = {
    {0, 0, 0, 1},
    {0, 1, 0, 1},
    {0, 1, 1, 1},
    {1, 1, 1, 1},
};

static inline void rewind_instruction() {
    CPU_EIP = CPU_PREV_EIP;
    // ESP is restored only while a backout is armed.
    if (CPU_STAT_BACKOUT_SP) CPU_ESP = CPU_PREV_ESP;
}

void exception(int num, int error_code) {
    CPU_STAT_NERROR++;
    if (CPU_STAT_NERROR > 2 || (CPU_STAT_NERROR == 2 && CPU_STAT_PREV_EXCEPTION == DF_EXCEPTION)) {
        ia32_panic("exception: catch triple fault!");
    }

    int errorp = 0;
    switch (num) {
    case DE_EXCEPTION:
    case DB_EXCEPTION:
    case BR_EXCEPTION:
    case UD_EXCEPTION:
    case NM_EXCEPTION:
    case MF_EXCEPTION:
        rewind_instruction();
        break;
    // These keep EIP, so the handler returns past the instruction.
    case NMI_EXCEPTION:
    case BP_EXCEPTION:
    case OF_EXCEPTION:
        break;
    case DF_EXCEPTION:
        errorp = 1;
        error_code = 0;
        break;
    case TS_EXCEPTION:
    case NP_EXCEPTION:
    case SS_EXCEPTION:
    case GP_EXCEPTION:
    case PF_EXCEPTION:
        rewind_instruction();
        errorp = 1;
        break;
    case AC_EXCEPTION:
        error_code = 0;
        rewind_instruction();
        errorp = 1;
        break;
    default:
        ia32_panic("exception: unknown exception (%d)", num);
    }

    if (CPU_STAT_NERROR >= 2 && dftable[exctype[CPU_STAT_PREV_EXCEPTION]][exctype[num]]) {
        num = DF_EXCEPTION;
        errorp = 1;
        error_code = 0;
    }

    CPU_STAT_PREV_EXCEPTION = (UINT8)num;
    interrupt(num, INTR_TYPE_EXCEPTION, errorp, error_code);
    // Cleared only after delivery: a fault inside interrupt() re-enters with the count still at 1,
    // which is how nesting is noticed.
    CPU_STAT_NERROR = 0;
    siglongjmp(exec_1step_jmpbuf, 1);
}

void interrupt(int num, int intrtype, int errorp, int error_code) {
    // Armed before the pushes, so a fault during delivery can restore ESP.
    CPU_STAT_BACKOUT_SP = 1;
    CPU_PREV_ESP = CPU_ESP;

    if (CPU_STAT_PM) {
        interrupt_pm(num, intrtype, errorp, error_code);
        CPU_STAT_BACKOUT_SP = 0;
        return;
    }

    CPU_WORKCLOCK(20);
    // The entry's last byte must lie within the limit: vector 21h needs at least 87h.
    if ((UINT32)num * 4 + 3 > i386core.s.cpu_sysregs.idtr_limit) EXCEPTION(GP_EXCEPTION, num * 4 + 2);
    if (intrtype == INTR_TYPE_EXTINTR && CPU_STAT_HLT) {
        CPU_STAT_HLT = 0;
        // Steps over the one-byte HLT so the handler returns after it.
        cpu_add_eip(1);
    }

    // Saved before the flags are cleared, so the return restores the old ones.
    push16((UINT16)cpu_flags_image());
    push16(CPU_CS);
    push16((UINT16)CPU_EIP);

    CPU_EFLAG &= ~(T_FLAG | I_FLAG | RF_FLAG | AC_FLAG);
    CPU_TRAP = 0;

    const UINT32 vec = i386core.s.cpu_sysregs.idtr_base + (UINT32)num * 4;
    const UINT16 new_ip = memp_read16(vec);
    const UINT16 new_cs = memp_read16(vec + 2);
    load_segreg_idx(CPU_CS_INDEX, new_cs, GP_EXCEPTION);
    CPU_EIP = new_ip;
    CPU_STAT_BACKOUT_SP = 0;
}
