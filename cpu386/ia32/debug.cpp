// Register text of the processor.

#include "cpu386/ia32/debug.h"

#include <cstdio>

#include "cpu386/ia32/ia32.h"

const char *cpu_reg2str() {
    static char buf[512];
    const UINT32 f = cpu_flags_image();
    const CPU_SYSREGS &sys = i386core.s.cpu_sysregs;
    const CPU_STAT &st = i386core.s.cpu_stat;
    snprintf(buf, sizeof(buf),
             "eax=%08x ecx=%08x edx=%08x ebx=%08x\n"
             "esp=%08x ebp=%08x esi=%08x edi=%08x\n"
             "eip=%08x prev_eip=%08x\n"
             "cs=%04x ss=%04x ds=%04x es=%04x fs=%04x gs=%04x\n"
             "eflag=%08x [ ID=%d VIP=%d VIF=%d AC=%d VM=%d RF=%d NT=%d IOPL=%d %s %s %s TF=%d %s %s %s %s %s ]\n"
             "gdtr=%08x:%04x idtr=%08x:%04x\n"
             "ldtr=%04x(%08x:%04x) tr=%04x(%08x:%04x)\n"
             "cr0=%08x cr1=%08x cr2=%08x cr3=%08x cr4=%08x mxcsr=%08x",
             CPU_EAX, CPU_ECX, CPU_EDX, CPU_EBX, CPU_ESP, CPU_EBP, CPU_ESI, CPU_EDI, CPU_EIP, CPU_PREV_EIP,
             CPU_CS, CPU_SS, CPU_DS, CPU_ES, CPU_FS, CPU_GS, f, (f >> 21) & 1, (f >> 20) & 1, (f >> 19) & 1,
             (f >> 18) & 1, (f >> 17) & 1, (f >> 16) & 1, (f >> 14) & 1, (f >> 12) & 3,
             (f & O_FLAG) ? "OV" : "NV", (f & D_FLAG) ? "DN" : "UP", (f & I_FLAG) ? "EI" : "DI",
             (f >> 8) & 1, (f & S_FLAG) ? "NG" : "PL", (f & Z_FLAG) ? "ZR" : "NZ", (f & A_FLAG) ? "AC" : "NA",
             (f & P_FLAG) ? "PE" : "PO", (f & C_FLAG) ? "CY" : "NC", sys.gdtr_base, sys.gdtr_limit,
             sys.idtr_base, sys.idtr_limit, sys.ldtr, st.ldtr.u.seg.segbase, st.ldtr.u.seg.limit, sys.tr,
             st.tr.u.seg.segbase, st.tr.u.seg.limit, sys.cr0, sys.cr1, sys.cr2, sys.cr3, sys.cr4, sys.mxcsr);
    return buf;
}
