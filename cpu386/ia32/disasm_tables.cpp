// Mnemonic tables of the disassembler, by operand size (16, 32).

#include "cpu386/ia32/disasm.h"

// clang-format off
const char *const opcode_1byte[2][256] = {
    {
        "addb", "addw", "addb", "addw", "addb", "addw", "pushw", "popw",  // 00
        "orb", "orw", "orb", "orw", "orb", "orw", "pushw", nullptr,  // 08
        "adcb", "adcw", "adcb", "adcw", "adcb", "adcw", "pushw", "popw",  // 10
        "sbbb", "sbbw", "sbbb", "sbbw", "sbbb", "sbbw", "pushw", "popw",  // 18
        "andb", "andw", "andb", "andw", "andb", "andw", nullptr, "daa",  // 20
        "subb", "subw", "subb", "subw", "subb", "subw", nullptr, "das",  // 28
        "xorb", "xorw", "xorb", "xorw", "xorb", "xorw", nullptr, "aaa",  // 30
        "cmpb", "cmpw", "cmpb", "cmpw", "cmpb", "cmpw", nullptr, "aas",  // 38
        "incw", "incw", "incw", "incw", "incw", "incw", "incw", "incw",  // 40
        "decw", "decw", "decw", "decw", "decw", "decw", "decw", "decw",  // 48
        "pushw", "pushw", "pushw", "pushw", "pushw", "pushw", "pushw", "pushw",  // 50
        "popw", "popw", "popw", "popw", "popw", "popw", "popw", "popw",  // 58
        "pushaw", "popaw", "boundw", "arpl", nullptr, nullptr, nullptr, nullptr,  // 60
        "pushw", "imulw", "pushw", "imulw", "insb", "insw", "outsb", "outsw",  // 68
        "jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "jnbe",  // 70
        "js", "jns", "jp", "jnp", "jl", "jnl", "jle", "jnle",  // 78
        nullptr, nullptr, nullptr, nullptr, "testb", "testw", "xchgb", "xchgw",  // 80
        "movb", "movw", "movb", "movw", "movw", "leaw", "movw", "popw",  // 88
        "nop", "xchgw", "xchgw", "xchgw", "xchgw", "xchgw", "xchgw", "xchgw",  // 90
        "cbtw", "cwtd", "lcall", "fwait", "pushfw", "popfw", "sahf", "lahf",  // 98
        "movb", "movw", "movb", "movw", "movsb", "movsw", "cmpsb", "cmpsw",  // A0
        "testb", "testw", "stosb", "stosw", "lodsb", "lodsw", "scasb", "scasw",  // A8
        "movb", "movb", "movb", "movb", "movb", "movb", "movb", "movb",  // B0
        "movw", "movw", "movw", "movw", "movw", "movw", "movw", "movw",  // B8
        nullptr, nullptr, "ret", "ret", "lesw", "ldsw", "movb", "movw",  // C0
        "enterw", "leave", "lret", "lret", "int3", "int", "into", "iretw",  // C8
        nullptr, nullptr, nullptr, nullptr, "aam", "aad", "salc", "xlat",  // D0
        "esc0", "esc1", "esc2", "esc3", "esc4", "esc5", "esc6", "esc7",  // D8
        "loopne", "loope", "loop", "jcxz", "inb", "inw", "outb", "outw",  // E0
        "call", "jmp", "ljmp", "jmp", "inb", "inw", "outb", "outw",  // E8
        "lock:", "int1", "repne", "repe", "hlt", "cmc", nullptr, nullptr,  // F0
        "clc", "stc", "cli", "sti", "cld", "std", nullptr, nullptr,  // F8
    },
    {
        "addb", "addl", "addb", "addl", "addb", "addl", "pushl", "popl",  // 00
        "orb", "orl", "orb", "orl", "orb", "orl", "pushl", nullptr,  // 08
        "adcb", "adcl", "adcb", "adcl", "adcb", "adcl", "pushl", "popl",  // 10
        "sbbb", "sbbl", "sbbb", "sbbl", "sbbb", "sbbl", "pushl", "popl",  // 18
        "andb", "andl", "andb", "andl", "andb", "andl", nullptr, "daa",  // 20
        "subb", "subl", "subb", "subl", "subb", "subl", nullptr, "das",  // 28
        "xorb", "xorl", "xorb", "xorl", "xorb", "xorl", nullptr, "aaa",  // 30
        "cmpb", "cmpl", "cmpb", "cmpl", "cmpb", "cmpl", nullptr, "aas",  // 38
        "incl", "incl", "incl", "incl", "incl", "incl", "incl", "incl",  // 40
        "decl", "decl", "decl", "decl", "decl", "decl", "decl", "decl",  // 48
        "pushl", "pushl", "pushl", "pushl", "pushl", "pushl", "pushl", "pushl",  // 50
        "popl", "popl", "popl", "popl", "popl", "popl", "popl", "popl",  // 58
        "pushal", "popal", "boundl", "arpl", nullptr, nullptr, nullptr, nullptr,  // 60
        "pushl", "imull", "pushl", "imull", "insb", "insl", "outsb", "outsl",  // 68
        "jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "jnbe",  // 70
        "js", "jns", "jp", "jnp", "jl", "jnl", "jle", "jnle",  // 78
        nullptr, nullptr, nullptr, nullptr, "testb", "testl", "xchgb", "xchgl",  // 80
        "movb", "movl", "movb", "movl", "movl", "leal", "movw", "popl",  // 88
        "nop", "xchgl", "xchgl", "xchgl", "xchgl", "xchgl", "xchgl", "xchgl",  // 90
        "cwtl", "cltd", "lcall", "fwait", "pushfl", "popfl", "sahf", "lahf",  // 98
        "movb", "movl", "movb", "movl", "movsb", "movsl", "cmpsb", "cmpsl",  // A0
        "testb", "testl", "stosb", "stosl", "lodsb", "lodsl", "scasb", "scasl",  // A8
        "movb", "movb", "movb", "movb", "movb", "movb", "movb", "movb",  // B0
        "movl", "movl", "movl", "movl", "movl", "movl", "movl", "movl",  // B8
        nullptr, nullptr, "ret", "ret", "lesl", "ldsl", "movb", "movl",  // C0
        "enterl", "leave", "lret", "lret", "int3", "int", "into", "iret",  // C8
        nullptr, nullptr, nullptr, nullptr, "aam", "aad", "salc", "xlat",  // D0
        "esc0", "esc1", "esc2", "esc3", "esc4", "esc5", "esc6", "esc7",  // D8
        "loopne", "loope", "loop", "jecxz", "inb", "inl", "outb", "outl",  // E0
        "call", "jmp", "ljmp", "jmp", "inb", "inl", "outb", "outl",  // E8
        "lock:", "int1", "repne", "repe", "hlt", "cmc", nullptr, nullptr,  // F0
        "clc", "stc", "cli", "sti", "cld", "std", nullptr, nullptr,  // F8
    },
};

// Indexed by operand size and by the byte after 0F. twobyte_mnemonic looks here first, and a null
// entry has two meanings: 00, 01, BA and C7 go on to opcode2_g6 by their reg field, while the rest
// make disasm fail. A name placed in one of those four slots would hide its group and leave the
// ModR/M byte unread. The halves differ only in rows A0 to C0: 0F AF is imulw in the first and
// imull in the second. Position is the opcode, so a dropped entry shifts all later names of its
// half and still compiles.
const char *const opcode_2byte[2][256] = {
    {
        nullptr, nullptr, "lar", "lsl", nullptr, "loadall286", "clts", "loadall",  // 00
        "invd", "wbinvd", nullptr, "ud2", nullptr, nullptr, nullptr, nullptr,  // 08
        "MOVUPS", "MOVUPS", "MOVLPS", "MOVLPS", "UNPCKLPS", "UNPCKHPS", "MOVHPS", "MOVHPS",  // 10
        "PREFETCH", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
        "movl", "movl", "movl", "movl", "movl", nullptr, "movl", nullptr,  // 20
        "MOVAPS", "MOVAPS", "CVTPI2PS", "MOVNTPS", "CVTTPS2PI", "CVTPS2PI", "UCOMISS", "COMISS",  // 28
        "wrmsr", "rdtsc", "rdmsr", "rdpmc", "sysenter", "sysexit", nullptr, nullptr,  // 30
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
        "cmovo", "cmovno", "cmovb", "cmovnb", "cmovz", "cmovnz", "cmovbe", "cmovnbe",  // 40
        "cmovs", "cmovns", "cmovp", "cmovnp", "cmovl", "cmovnl", "cmovle", "cmovnle",  // 48
        "MOVMSKPS", "SQRTPS", "RSQRTPS", "RCPPS", "ANDPS", "ANDNPS", "ORPS", "XORPS",  // 50
        "ADDPS", "MULPS", "CVTPS2PD", "CVTDQ2PS", "SUBPS", "MINPS", "DIVPS", "MAXPS",  // 58
        "PUNPCKLBW", "PUNPCKLWD", "PUNPCKLDQ", "PACKSSWB", "PCMPGTB", "PCMPGTW", "PCMPGTD", "PACKUSWB",  // 60
        "PUNPCKHBW", "PUNPCKHWD", "PUNPCKHDQ", "PACKSSDW", nullptr, nullptr, "MOVD", "MOVQ",  // 68
        "PSHUFW", "PSHIMW", "PSHIMD", "PSHIMQ", "PCMPEQB", "PCMPEQW", "PCMPEQD", "EMMS",  // 70
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "MOVD", "MOVQ",  // 78
        "jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "jnbe",  // 80
        "js", "jns", "jp", "jnp", "jl", "jnl", "jle", "jnle",  // 88
        "seto", "setno", "setb", "setnb", "setz", "setnz", "setbe", "setnbe",  // 90
        "sets", "setns", "setp", "setnp", "setl", "setnl", "setle", "setnle",  // 98
        "pushw", "popw", "cpuid", "btw", "shldw", "shldw", nullptr, nullptr,  // A0
        "pushw", "popw", "rsm", "btsw", "shrdw", "shrdw", "FXSAVE", "imulw",  // A8
        "cmpxchgb", "cmpxchgw", "lssw", "btrw", "lfsw", "lgsw", "movzbw", "movzww",  // B0
        nullptr, nullptr, nullptr, "btcw", "bsfw", "bsrw", "movsbw", "movsww",  // B8
        "xaddb", "xaddw", "CMPPS", "MOVNTI", "PINSRW", "PEXTRW", "SHUFPS", nullptr,  // C0
        "bswap", "bswap", "bswap", "bswap", "bswap", "bswap", "bswap", "bswap",  // C8
        nullptr, "PSRLW", "PSRLD", "PSRLQ", nullptr, "PMULLW", nullptr, "PMOVMSKB",  // D0
        "PSUBUSB", "PSUBUSW", "PMINUB", "PAND", "PADDUSB", "PADDUSW", "PMAXUB", "PANDN",  // D8
        "PAVGB", "PSRAW", "PSRAD", "PAVGW", "PMULHUW", "PMULHW", nullptr, "MOVNTQ",  // E0
        "PSUBSB", "PSUBSW", "PMINSW", "POR", "PADDSB", "PADDSW", "PMAXSW", "PXOR",  // E8
        nullptr, "PSLLW", "PSLLD", "PSLLQ", nullptr, "PMADDWD", "PSADBW", "MASKMOVQ",  // F0
        "PSUBB", "PSUBW", "PSUBD", nullptr, "PADDB", "PADDW", "PADDD", nullptr,  // F8
    },
    {
        nullptr, nullptr, "lar", "lsl", nullptr, "loadall286", "clts", "loadall",  // 00
        "invd", "wbinvd", nullptr, "ud2", nullptr, nullptr, nullptr, nullptr,  // 08
        "MOVUPS", "MOVUPS", "MOVLPS", "MOVLPS", "UNPCKLPS", "UNPCKHPS", "MOVHPS", "MOVHPS",  // 10
        "PREFETCH", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
        "movl", "movl", "movl", "movl", "movl", nullptr, "movl", nullptr,  // 20
        "MOVAPS", "MOVAPS", "CVTPI2PS", "MOVNTPS", "CVTTPS2PI", "CVTPS2PI", "UCOMISS", "COMISS",  // 28
        "wrmsr", "rdtsc", "rdmsr", "rdpmc", "sysenter", "sysexit", nullptr, nullptr,  // 30
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
        "cmovo", "cmovno", "cmovb", "cmovnb", "cmovz", "cmovnz", "cmovbe", "cmovnbe",  // 40
        "cmovs", "cmovns", "cmovp", "cmovnp", "cmovl", "cmovnl", "cmovle", "cmovnle",  // 48
        "MOVMSKPS", "SQRTPS", "RSQRTPS", "RCPPS", "ANDPS", "ANDNPS", "ORPS", "XORPS",  // 50
        "ADDPS", "MULPS", "CVTPS2PD", "CVTDQ2PS", "SUBPS", "MINPS", "DIVPS", "MAXPS",  // 58
        "PUNPCKLBW", "PUNPCKLWD", "PUNPCKLDQ", "PACKSSWB", "PCMPGTB", "PCMPGTW", "PCMPGTD", "PACKUSWB",  // 60
        "PUNPCKHBW", "PUNPCKHWD", "PUNPCKHDQ", "PACKSSDW", nullptr, nullptr, "MOVD", "MOVQ",  // 68
        "PSHUFW", "PSHIMW", "PSHIMD", "PSHIMQ", "PCMPEQB", "PCMPEQW", "PCMPEQD", "EMMS",  // 70
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "MOVD", "MOVQ",  // 78
        "jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "jnbe",  // 80
        "js", "jns", "jp", "jnp", "jl", "jnl", "jle", "jnle",  // 88
        "seto", "setno", "setb", "setnb", "setz", "setnz", "setbe", "setnbe",  // 90
        "sets", "setns", "setp", "setnp", "setl", "setnl", "setle", "setnle",  // 98
        "pushl", "popl", "cpuid", "btl", "shldl", "shldl", nullptr, nullptr,  // A0
        "pushl", "popl", "rsm", "btsl", "shrdl", "shrdl", "FXSAVE", "imull",  // A8
        "cmpxchgb", "cmpxchgl", "lssl", "btrl", "lfsl", "lgsl", "movzbl", "movzwl",  // B0
        nullptr, nullptr, nullptr, "btcl", "bsfl", "bsrl", "movsbl", "movswl",  // B8
        "xaddb", "xaddl", "CMPPS", "MOVNTI", "PINSRW", "PEXTRW", "SHUFPS", nullptr,  // C0
        "bswap", "bswap", "bswap", "bswap", "bswap", "bswap", "bswap", "bswap",  // C8
        nullptr, "PSRLW", "PSRLD", "PSRLQ", nullptr, "PMULLW", nullptr, "PMOVMSKB",  // D0
        "PSUBUSB", "PSUBUSW", "PMINUB", "PAND", "PADDUSB", "PADDUSW", "PMAXUB", "PANDN",  // D8
        "PAVGB", "PSRAW", "PSRAD", "PAVGW", "PMULHUW", "PMULHW", nullptr, "MOVNTQ",  // E0
        "PSUBSB", "PSUBSW", "PMINSW", "POR", "PADDSB", "PADDSW", "PMAXSW", "PXOR",  // E8
        nullptr, "PSLLW", "PSLLD", "PSLLQ", nullptr, "PMADDWD", "PSADBW", "MASKMOVQ",  // F0
        "PSUBB", "PSUBW", "PSUBD", nullptr, "PADDB", "PADDW", "PADDD", nullptr,  // F8
    },
};

// Immediate arithmetic of opcodes 80 to 83, indexed by operand size, bit 0 of the opcode and the
// reg field. 80 and 82 are even and use the byte row; 81 and 83 are odd and share the full-size
// row, because 83 shortens only the immediate, not the operand. The column order is that of the
// one-byte rows 00, 08, 10 up to 38. For 81 FB the reg field is 7, which gives cmpl with 32-bit
// operands and cmpw with 16-bit ones. The byte row is the same in both halves since operand size
// does not affect it, and with no null entry each ModR/M byte finds a name.
const char *const opcode_0x8x[2][2][8] = {
    {
        {"addb", "orb", "adcb", "sbbb", "andb", "subb", "xorb", "cmpb"},
        {"addw", "orw", "adcw", "sbbw", "andw", "subw", "xorw", "cmpw"},
    },
    {
        {"addb", "orb", "adcb", "sbbb", "andb", "subb", "xorb", "cmpb"},
        {"addl", "orl", "adcl", "sbbl", "andl", "subl", "xorl", "cmpl"},
    },
};

// Rotates and shifts of C0, C1 and D0 to D3, with the same three indexes as opcode_0x8x. The three
// opcode pairs differ in where the count comes from (an immediate byte, the constant 1 or CL), and
// the mnemonic does not show it, so one table serves them all. Columns 4 and 6 name the same left
// shift under its two spellings, which keeps the two encodings apart in the text. D1 E0 has reg 4
// and reads shll with 32-bit operands; C1 F8 has reg 7 and reads sarl, or sarw when a 66 prefix
// selects 16-bit operands in a 32-bit code segment.
const char *const opcode_shift[2][2][8] = {
    {
        {"rolb", "rorb", "rclb", "rcrb", "shlb", "shrb", "salb", "sarb"},
        {"rolw", "rorw", "rclw", "rcrw", "shlw", "shrw", "salw", "sarw"},
    },
    {
        {"rolb", "rorb", "rclb", "rcrb", "shlb", "shrb", "salb", "sarb"},
        {"roll", "rorl", "rcll", "rcrl", "shll", "shrl", "sall", "sarl"},
    },
};

// Unary group of F6 (byte row) and F7 (full-size row), chosen by the reg field. Columns 0 and 1
// both read test, so either encoding gets the same text. Test is the one operation here that
// carries an immediate; the other six take just the ModR/M operand, and the multiplies and divides
// use the accumulator implicitly, which the text leaves out. F7 D8 has reg 3 and gives negl with
// 32-bit operands, while F6 F1 has reg 6 and gives divb at either size. No column is null, so a
// lookup in this table does not fail.
const char *const opcode_0xf6[2][2][8] = {
    {
        {"testb", "testb", "notb", "negb", "mulb", "imulb", "divb", "idivb"},
        {"testw", "testw", "notw", "negw", "mulw", "imulw", "divw", "idivw"},
    },
    {
        {"testb", "testb", "notb", "negb", "mulb", "imulb", "divb", "idivb"},
        {"testl", "testl", "notl", "negl", "mull", "imull", "divl", "idivl"},
    },
};

// Group of FE and FF. The byte row, for FE, holds just increment and decrement; its other six
// columns are null, as is column 7 of the FF row. A null result passes up through group_mnemonic,
// so disasm returns 1 without moving *eip and cpu_disasm2str gives an empty text. FF D0 has reg 2
// and reads call, but FE D0 with the same reg field has no name. Calls and jumps carry no size
// suffix and are alike in both halves, whereas increment, decrement and push change: FF 35 has reg
// 6 and reads pushl or pushw. Columns 3 and 5 are the far forms of 2 and 4.
const char *const opcode_0xfe[2][2][8] = {
    {
        {"incb", "decb", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"incw", "decw", "call", "lcall", "jmp", "ljmp", "pushw", nullptr},
    },
    {
        {"incb", "decb", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"incl", "decl", "call", "lcall", "jmp", "ljmp", "pushl", nullptr},
    },
};

// 0F 00, 0F 01, 0F BA and 0F C7 by the reg field
const char *const opcode2_g6[4][8] = {
    {"sldt", "str", "lldt", "ltr", "verr", "verw", nullptr, nullptr},
    {"sgdt", "sidt", "lgdt", "lidt", "smsw", nullptr, "lmsw", "invlpg"},
    {nullptr, nullptr, nullptr, nullptr, "bt", "bts", "btr", "btc"},
    {nullptr, "cmpxchg8b", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on
