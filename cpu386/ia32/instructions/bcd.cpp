// DAA, DAS, AAA, AAS, AAM and AAD.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"

// Corrects AL and AH so that binary arithmetic on decimal digits gives decimal digits again, and
// converts between AL and a digit pair in AH and AL. The handlers take no arguments: they rewrite
// AL, AH and the low flag byte in place, and the packed forms carry the incoming A and C flags
// into their tests. DAA on AL 0x9a gives 0xa0 after the first step and 0x00 with C set after the
// second.
void DAA() {
    CPU_WORKCLOCK(3);
    UINT32 al = CPU_AL;
    UINT8 f = CPU_FLAGL & (A_FLAG | C_FLAG);
    if ((f & A_FLAG) || (al & 0x0f) > 9) {
        if (al >= 0xfa) f |= C_FLAG;
        al = (al + 6) & 0xff;
        f |= A_FLAG;
    }
    if ((f & C_FLAG) || al > 0x9f) {
        al = (al + 0x60) & 0xff;
        f |= C_FLAG;
    }
    CPU_AL = (UINT8)al;
    CPU_FLAGL = (UINT8)(f | iflags[al]);
}

// The second test looks at AL after the first adjustment.
void DAS() {
    CPU_WORKCLOCK(3);
    UINT32 al = CPU_AL;
    UINT8 f = CPU_FLAGL & (A_FLAG | C_FLAG);
    if ((f & A_FLAG) || (al & 0x0f) > 9) {
        if (al < 6) f |= C_FLAG;
        al = (al - 6) & 0xff;
        f |= A_FLAG;
    }
    if ((f & C_FLAG) || al > 0x9f) {
        al = (al - 0x60) & 0xff;
        f |= C_FLAG;
    }
    CPU_AL = (UINT8)al;
    CPU_FLAGL = (UINT8)(f | iflags[al]);
}

void AAA() {
    CPU_WORKCLOCK(3);
    if ((CPU_FLAGL & A_FLAG) || (CPU_AL & 0x0f) > 9) {
        // AH takes the decimal carry and AL keeps one digit: AL 0x0c becomes 2 with AH one higher.
        CPU_AH++;
        CPU_AL = (UINT8)((CPU_AL + 6) & 0x0f);
        CPU_FLAGL |= A_FLAG | C_FLAG;
    } else {
        CPU_AL &= 0x0f;
        CPU_FLAGL &= (UINT8)~(A_FLAG | C_FLAG);
    }
}

void AAS() {
    CPU_WORKCLOCK(3);
    if ((CPU_FLAGL & A_FLAG) || (CPU_AL & 0x0f) > 9) {
        CPU_AH--;
        CPU_AL = (UINT8)((CPU_AL - 6) & 0x0f);
        CPU_FLAGL |= A_FLAG | C_FLAG;
    } else {
        CPU_AL &= 0x0f;
        CPU_FLAGL &= (UINT8)~(A_FLAG | C_FLAG);
    }
}

void AAM() {
    CPU_WORKCLOCK(16);
    const UINT32 base = fetch_b();
    // A zero base has to leave here, ahead of the division.
    if (base == 0) EXCEPTION(DE_EXCEPTION, 0);
    const UINT32 al = CPU_AL;
    CPU_AH = (UINT8)(al / base);
    CPU_AL = (UINT8)(al % base);
    CPU_FLAGL = iflags[CPU_AL];
}

void AAD() {
    CPU_WORKCLOCK(14);
    const UINT32 base = fetch_b();
    // AH 2, AL 5 and base 10 give 25; the sum is cut to eight bits.
    CPU_AL = (UINT8)(CPU_AL + CPU_AH * base);
    CPU_AH = 0;
    CPU_FLAGL = (UINT8)((CPU_FLAGL & 0x3b) | iflags[CPU_AL]);
}
