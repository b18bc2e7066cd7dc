// Guest code unassembler. The decode tables hold 32-bit control words:
// bit 0 set: a prefix or escape (bits 1-3 the kind, bits 4 up its parameter);
// bit 0 clear: final, with bit 4 a ModR/M byte follows, bit 5 byte operation,
// bits 7-15 the mnemonic, bits 16-21, 22-26, 27-31 the operand types.
#include "generic/unasm.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// Decodes one x86 instruction into a mnemonic and an operand text and returns its length in bytes.
// The tables are built at compile time; unasm follows escape words from table to table until it
// reaches a final word, then hands that word's operand types to DECODE. DECODE reads the remaining
// bytes through FETCH and prints through TEXT in the same pass, so operands must be handled in the
// order of their bytes. The order of the names below matters as well, because some operand types
// step from one mnemonic to a neighbour by adding to its index.
constexpr char rstr_ope[303][9] = {
    "unknown", "aaa", "aad", "aam", "aas", "adc", "add", "and", "arpl", "bound", "bsf", "bsr", "bswap",
    "bt", "btc", "btr", "bts", "call", "cbw", "cdq", "clc", "cld", "cli", "cmc", "clts", "cmp",
    "cmpxchg", "cmpxchg8", "b", "cpuid", "cwd", "cwde", "daa", "das", "dec", "div", "enter", "hlt",
    "ibts", "idiv", "imul", "in", "inc", "int", "into", "invd", "invlpg", "iret", "iretd", "jcxz",
    "jecxz", "jmp", "lahf", "lar", "lds", "lea", "leave", "les", "lfs", "lgdt", "lgs", "lidt", "lldt",
    "lmsw", "loadall", "loop", "loopnz", "loopz", "lsl", "ltr", "lss", "mov", "movsx", "movzx", "mul",
    "neg", "nop", "not", "or", "out", "pop", "popa", "popad", "popf", "popfd", "push", "pusha",
    "pushad", "pushf", "pushfd", "rdshr", "rdmsr", "rdpmc", "rdtsc", "ret", "retf", "rsm", "sahf",
    "salc", "sbb", "sgdt", "shld", "shrd", "sidt", "sldt", "smint", "smsw", "stc", "std", "sti", "str",
    "sub", "svdc", "svldt", "svts", "syscall", "sysenter", "", "sysexit", "sysret", "test", "verr",
    "verw", "wait", "wbinvd", "wrmsr", "wrshr", "xadd", "xbts", "xchg", "xlat", "xor", "xstore", "rol",
    "ror", "rcl", "rcr", "shl", "shr", "shl", "sar", "lock", "repne", "repe", "cmpsw", "cmpsd", "cmpsb",
    "insw", "insd", "insb", "lodsw", "lodsd", "lodsb", "movsw", "movsd", "movsb", "outsw", "outsd",
    "outsb", "scasw", "scasd", "scasb", "stosw", "stosd", "stosb", "jo", "jno", "jb", "jnb", "jz",
    "jnz", "jbe", "ja", "js", "jns", "jp", "jpo", "jl", "jge", "jle", "jg", "seto", "setno", "setb",
    "setnb", "setz", "setnz", "setbe", "seta", "sets", "setns", "setp", "setpo", "setl", "setge",
    "setle", "setg", "cmovo", "cmovno", "cmovb", "cmovnb", "cmovz", "cmovnz", "cmovbe", "cmova",
    "cmovs", "cmovns", "cmovp", "cmovpo", "cmovl", "cmovge", "cmovle", "cmovg", "f2xm1", "fabs", "fadd",
    "faddp", "fbld", "fbstp", "fchs", "fcmovb", "fcmovbe", "fcmove", "fcmovnb", "fcmovnbe", "",
    "fcmovne", "fcmovnu", "fcmovu", "fcom", "fcomi", "fcomip", "fcomp", "fcompp", "fcos", "fdecstp",
    "fdiv", "fdivp", "fdivr", "fdivrp", "ffree", "ffreep", "fiadd", "ficom", "ficomp", "fidiv",
    "fidivr", "fild", "fimul", "fincstp", "fist", "fistp", "fisub", "fisubr", "fld", "fld1", "fldenv",
    "fldcw", "fldl2t", "fldl2e", "fldlg2", "fldln2", "fldpi", "fldz", "fmul", "fmulp", "fnclex",
    "fndisi", "fneni", "fninit", "fnop", "fnsave", "fnstcw", "fnstenv", "fnstsw", "fpatan", "fprem",
    "fprem1", "fptan", "frndint", "frstor", "fscale", "fsetpm", "fsin", "fsincos", "fsqrt", "fst",
    "fstp", "fsub", "fsubp", "fsubr", "fsubrp", "ftst", "fucom", "fucomi", "fucomip", "fucomp",
    "fucompp", "fxam", "fxch", "fxtract", "fyl2x", "fyl2xp1"
    
};

// The row is the register group and the column the three-bit register number taken from the
// instruction.
constexpr char rstr_reg[11][8][5] = {
    {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"},
    {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"},
    {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
    {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"},
    {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil"},
    {"r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"},
    {"r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"},
    {"es", "cs", "ss", "ds", "fs", "gs", "hs", "is"},
    {"r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"},
    {"r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"},
    {"mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7"},
};
enum { RG16 = 0, RG32 = 1, RG8 = 2, RGSEG = 7 };

// Indexed by the r/m field for 16-bit addressing. Entry 6, bp, is used when mod is not 0; with mod
// 0 the same r/m value means a bare 16-bit address.
constexpr char rstr_lea[8][6] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
// Indexed by register group, so the first three must stay in the order of RG16, RG32 and RG8.
constexpr const char *rstr_ptr[4] = {"word ptr ", "dword ptr ", "byte ptr ", "qword ptr "};
constexpr char strhex[] = "0123456789abcdef";

constexpr UINT NMNEMONIC = std::size(rstr_ope);

// The index of a mnemonic; an unknown name stops the compilation.
constexpr UINT32 M(std::string_view name)
{
    // The search starts at 1, which leaves index 0 to table slots that were not filled: a zero
    // control word decodes as "unknown" without operands. A name listed twice, such as shl, yields
    // its first index.
    for (UINT32 i = 1; i < NMNEMONIC; i++) {
        if (name == rstr_ope[i]) {
            return i;
        }
    }
    throw "no such mnemonic";
}

enum : UINT32 {
    CTL_ESCAPE = 0x01,
    CTL_MODRM = 0x10,
    CTL_BYTE = 0x20,
};
enum { KIND_SEG = 0, KIND_REP = 1, KIND_OPSIZE = 2, KIND_ADRSIZE = 3, KIND_0F = 4, KIND_GROUP = 5, KIND_FPU = 6 };
constexpr int TYPE_MAX = 35;

// The low bit tells an escape from a final word. Group 11, for example, packs as 1 | 5 << 1 | 11
// << 4 = BBh, and unasm gets 5 back from bits 1-3 and 11 from a shift by 4.
constexpr UINT32 escape(UINT32 kind, UINT32 param = 0)
{
    return CTL_ESCAPE | (kind << 1) | (param << 4);
}

// Type 10, a segment register, is left out: the push and pop forms take its number from the opcode
// itself, and the mov forms get their ModR/M byte through type 7 beside it.
constexpr bool hasmodrm(int t)
{
    return t == 7 || t == 8 || t == 9 || (t >= 24 && t <= TYPE_MAX);
}

// The first type has six bits and the other two five each, so types 32 to 35 fit just in the first
// place; elsewhere they would spill into neighbouring bits. The mnemonic has nine bits, enough for
// the 303 names. Example: add with types 7 and 9 has index 6 and gives 02470310h, with the ModR/M
// bit set.
constexpr UINT32 word(UINT32 mn, bool byteop, bool modrm, int t1, int t2, int t3)
{
    return (modrm ? UINT32{CTL_MODRM} : 0u) | (byteop ? UINT32{CTL_BYTE} : 0u) | (mn << 7) | (static_cast<UINT32>(t1) << 16) |
           (static_cast<UINT32>(t2) << 22) | (static_cast<UINT32>(t3) << 27);
}

// Entries of the opcode maps: the ModR/M bit follows from the operand types.
constexpr UINT32 op(std::string_view n, int t1 = 0, int t2 = 0, int t3 = 0)
{
    return word(M(n), false, hasmodrm(t1) || hasmodrm(t2) || hasmodrm(t3), t1, t2, t3);
}
constexpr UINT32 opb(std::string_view n, int t1 = 0, int t2 = 0, int t3 = 0)
{
    return word(M(n), true, hasmodrm(t1) || hasmodrm(t2) || hasmodrm(t3), t1, t2, t3);
}
// Entries reached through an escape that has read the ModR/M byte already.
constexpr UINT32 gop(std::string_view n, int t1 = 0, int t2 = 0, int t3 = 0)
{
    return word(M(n), false, false, t1, t2, t3);
}
constexpr UINT32 gopb(std::string_view n, int t1 = 0, int t2 = 0, int t3 = 0)
{
    return word(M(n), true, false, t1, t2, t3);
}

constexpr std::string_view aluops[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
constexpr std::string_view shiftops[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "shl", "sar"};
constexpr std::string_view jccs[16] = {"jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "ja",
                                       "js", "jns", "jp", "jpo", "jl", "jge", "jle", "jg"};
constexpr std::string_view setccs[16] = {"seto", "setno", "setb", "setnb", "setz", "setnz", "setbe", "seta",
                                         "sets", "setns", "setp", "setpo", "setl", "setge", "setle", "setg"};
constexpr std::string_view cmovs[16] = {"cmovo", "cmovno", "cmovb", "cmovnb", "cmovz", "cmovnz",
                                        "cmovbe", "cmova", "cmovs", "cmovns", "cmovp", "cmovpo",
                                        "cmovl", "cmovge", "cmovle", "cmovg"};

constexpr std::array<UINT32, 256> optbl = [] {
    std::array<UINT32, 256> t{};
    // Each arithmetic operation owns a row of eight opcodes, and the low bits pick the direction
    // and size. Opcode 29h is 8 * 5 + 1, which is sub with a register or memory destination and a
    // register source. The last two slots of a row are filled further down.
    for (UINT k = 0; k < 8; k++) {
        t[8 * k + 0] = opb(aluops[k], 7, 9);
        t[8 * k + 1] = op(aluops[k], 7, 9);
        t[8 * k + 2] = opb(aluops[k], 9, 7);
        t[8 * k + 3] = op(aluops[k], 9, 7);
        t[8 * k + 4] = opb(aluops[k], 12, 6);
        t[8 * k + 5] = op(aluops[k], 12, 6);
    }
    // One word serves several opcodes because type 10 reads bits 3-5 of the opcode: 06h gives 0
    // for es, 0Eh 1 for cs, 16h 2 for ss and 1Eh 3 for ds.
    t[0x06] = t[0x0e] = t[0x16] = t[0x1e] = op("push", 10);
    t[0x07] = t[0x17] = t[0x1f] = op("pop", 10);
    t[0x0f] = escape(KIND_0F);
    t[0x26] = escape(KIND_SEG, 1);
    t[0x2e] = escape(KIND_SEG, 2);
    t[0x36] = escape(KIND_SEG, 3);
    t[0x3e] = escape(KIND_SEG, 4);
    t[0x27] = op("daa");
    t[0x2f] = op("das");
    t[0x37] = op("aaa");
    t[0x3f] = op("aas");
    for (UINT i = 0; i < 8; i++) {
        t[0x40 + i] = op("inc", 14);
        t[0x48 + i] = op("dec", 14);
        t[0x50 + i] = op("push", 14);
        t[0x58 + i] = op("pop", 14);
    }
    t[0x60] = op("pusha", 15);
    t[0x61] = op("popa", 15);
    t[0x62] = op("bound", 9, 7);
    t[0x63] = op("arpl", 7, 9);
    t[0x64] = escape(KIND_SEG, 5);
    t[0x65] = escape(KIND_SEG, 6);
    t[0x66] = escape(KIND_OPSIZE);
    t[0x67] = escape(KIND_ADRSIZE);
    t[0x68] = op("push", 6);
    t[0x69] = op("imul", 9, 7, 6);
    t[0x6a] = op("push", 4);
    t[0x6b] = op("imul", 9, 7, 3);
    // String instructions are entered under their word name, whatever their size. Type 17 moves on
    // to the byte or dword name once the operand size is known.
    t[0x6c] = opb("insw", 17);
    t[0x6d] = op("insw", 17);
    t[0x6e] = opb("outsw", 17);
    t[0x6f] = op("outsw", 17);
    for (UINT i = 0; i < 16; i++) {
        t[0x70 + i] = op(jccs[i], 19);
    }
    // The parameter is a row of op3tbl, chosen by operand size and immediate form: 0 for bytes, 1
    // for a full-size immediate, 2 for a signed byte immediate. 82h shares the row of 80h.
    t[0x80] = escape(KIND_GROUP, 0);
    t[0x81] = escape(KIND_GROUP, 1);
    t[0x82] = escape(KIND_GROUP, 0);
    t[0x83] = escape(KIND_GROUP, 2);
    t[0x84] = opb("test", 7, 9);
    t[0x85] = op("test", 7, 9);
    t[0x86] = opb("xchg", 7, 9);
    t[0x87] = op("xchg", 7, 9);
    t[0x88] = opb("mov", 7, 9);
    t[0x89] = op("mov", 7, 9);
    t[0x8a] = opb("mov", 9, 7);
    t[0x8b] = op("mov", 9, 7);
    t[0x8c] = op("mov", 7, 10);
    t[0x8d] = op("lea", 9, 7);
    t[0x8e] = op("mov", 10, 7);
    t[0x8f] = op("pop", 8);
    t[0x90] = op("nop");
    // The loop starts at 1 because 90h, which would exchange the accumulator with itself, is
    // entered as nop.
    for (UINT i = 1; i < 8; i++) {
        t[0x90 + i] = op("xchg", 12, 14);
    }
    t[0x98] = op("cbw", 15);
    t[0x99] = op("cwd", 15);
    t[0x9a] = op("call", 21);
    t[0x9b] = op("wait");
    t[0x9c] = op("pushf", 15);
    t[0x9d] = op("popf", 15);
    t[0x9e] = op("sahf");
    t[0x9f] = op("lahf");
    t[0xa0] = opb("mov", 12, 11);
    t[0xa1] = op("mov", 12, 11);
    t[0xa2] = opb("mov", 11, 12);
    t[0xa3] = op("mov", 11, 12);
    t[0xa4] = opb("movsw", 17);
    t[0xa5] = op("movsw", 17);
    t[0xa6] = opb("cmpsw", 17);
    t[0xa7] = op("cmpsw", 17);
    t[0xa8] = opb("test", 12, 6);
    t[0xa9] = op("test", 12, 6);
    t[0xaa] = opb("stosw", 17);
    t[0xab] = op("stosw", 17);
    t[0xac] = opb("lodsw", 17);
    t[0xad] = op("lodsw", 17);
    t[0xae] = opb("scasw", 17);
    t[0xaf] = op("scasw", 17);
    for (UINT i = 0; i < 8; i++) {
        t[0xb0 + i] = opb("mov", 14, 6);
        t[0xb8 + i] = op("mov", 14, 6);
    }
    t[0xc0] = escape(KIND_GROUP, 11);
    t[0xc1] = escape(KIND_GROUP, 12);
    t[0xc2] = op("ret", 5);
    t[0xc3] = op("ret");
    t[0xc4] = op("les", 9, 7);
    t[0xc5] = op("lds", 9, 7);
    t[0xc6] = opb("mov", 7, 6);
    t[0xc7] = op("mov", 7, 6);
    t[0xc8] = op("enter", 5, 3);
    t[0xc9] = op("leave");
    t[0xca] = op("retf", 5);
    t[0xcb] = op("retf");
    t[0xcc] = op("int", 16);
    t[0xcd] = op("int", 3);
    t[0xce] = op("into");
    t[0xcf] = op("iret", 15);
    for (UINT i = 0; i < 4; i++) {
        // Rows 3 and 4 shift by one, rows 5 and 6 by cl; the byte form comes first in both pairs.
        t[0xd0 + i] = escape(KIND_GROUP, 3 + i);
    }
    t[0xd4] = op("aam", 22);
    t[0xd5] = op("aad", 22);
    t[0xd6] = op("salc");
    t[0xd7] = op("xlat", 23);
    for (UINT i = 0; i < 8; i++) {
        t[0xd8 + i] = escape(KIND_FPU, i);
    }
    t[0xe0] = op("loopnz", 19);
    t[0xe1] = op("loopz", 19);
    t[0xe2] = op("loop", 19);
    t[0xe3] = op("jcxz", 18);
    t[0xe4] = opb("in", 12, 3);
    t[0xe5] = op("in", 12, 3);
    t[0xe6] = opb("out", 3, 12);
    t[0xe7] = op("out", 3, 12);
    t[0xe8] = op("call", 20);
    t[0xe9] = op("jmp", 20);
    t[0xea] = op("jmp", 21);
    t[0xeb] = op("jmp", 19);
    t[0xec] = opb("in", 12, 13);
    t[0xed] = op("in", 12, 13);
    t[0xee] = opb("out", 13, 12);
    t[0xef] = op("out", 13, 12);
    t[0xf0] = escape(KIND_REP, 1);
    t[0xf1] = op("int", 2);
    t[0xf2] = escape(KIND_REP, 2);
    t[0xf3] = escape(KIND_REP, 3);
    t[0xf4] = op("hlt");
    t[0xf5] = op("cmc");
    t[0xf6] = escape(KIND_GROUP, 7);
    t[0xf7] = escape(KIND_GROUP, 8);
    t[0xf8] = op("clc");
    t[0xf9] = op("stc");
    t[0xfa] = op("cli");
    t[0xfb] = op("sti");
    t[0xfc] = op("cld");
    t[0xfd] = op("std");
    t[0xfe] = escape(KIND_GROUP, 9);
    t[0xff] = escape(KIND_GROUP, 10);
    return t;
}();

// The moves from and to control, debug and test registers keep their
// letter in the mnemonic field.
constexpr UINT32 crmove(char letter, int type)
{
    // The letter has to be replaced before the mnemonic is looked up, which types 25 and 26 do by
    // setting mov after printing it. Left in place, 'c' is 99 and would name sbb.
    return word(static_cast<UINT32>(letter), false, true, type, 0, 0);
}

constexpr std::array<UINT32, 256> op8tbl = [] {
    std::array<UINT32, 256> t{};
    t[0x00] = escape(KIND_GROUP, 13);
    t[0x01] = escape(KIND_GROUP, 14);
    t[0x02] = op("lar", 9, 7);
    t[0x03] = op("lsl", 9, 7);
    t[0x05] = t[0x07] = op("loadall");
    t[0x06] = op("clts");
    t[0x08] = op("invd");
    t[0x09] = op("wbinvd");
    t[0x20] = crmove('c', 25);
    t[0x22] = crmove('c', 26);
    t[0x21] = crmove('d', 25);
    t[0x23] = crmove('d', 26);
    t[0x24] = crmove('t', 25);
    t[0x26] = crmove('t', 26);
    t[0x30] = op("wrmsr");
    t[0x31] = op("rdtsc");
    t[0x32] = op("rdmsr");
    t[0x33] = op("rdpmc");
    t[0x34] = op("sysenter");
    t[0x35] = op("sysexit");
    t[0x38] = op("smint");
    for (UINT i = 0; i < 16; i++) {
        t[0x40 + i] = op(cmovs[i], 9, 7);
        t[0x80 + i] = op(jccs[i], 20);
        t[0x90 + i] = opb(setccs[i], 7);
    }
    // As in the one-byte map, the opcode carries the segment number: A0h has 4 in bits 3-5 for fs,
    // A8h has 5 for gs.
    t[0xa0] = op("push", 10);
    t[0xa1] = op("pop", 10);
    t[0xa2] = op("cpuid");
    t[0xa3] = op("bt", 7, 9);
    t[0xa4] = op("shld", 7, 9, 3);
    t[0xa5] = op("shld", 7, 9, 1);
    t[0xa6] = op("xbts", 7, 9);
    t[0xa7] = op("ibts", 9, 7);
    t[0xa8] = op("push", 10);
    t[0xa9] = op("pop", 10);
    t[0xaa] = op("rsm");
    t[0xab] = op("bts", 7, 9);
    t[0xac] = op("shrd", 7, 9, 3);
    t[0xad] = op("shrd", 7, 9, 1);
    t[0xaf] = op("imul", 9, 7);
    t[0xb0] = opb("cmpxchg", 7, 9);
    t[0xb1] = op("cmpxchg", 7, 9);
    t[0xb2] = op("lss", 9, 7);
    t[0xb3] = op("btr", 7, 9);
    t[0xb4] = op("lfs", 9, 7);
    t[0xb5] = op("lgs", 9, 7);
    // Source and destination differ in size here. Type 34 prints the destination at full size and
    // then switches the group to bytes for the source, so 0F B6 C1 in 32-bit code reads movzx eax,
    // cl. Type 35 switches to words instead.
    t[0xb6] = op("movzx", 34, 8);
    t[0xb7] = op("movzx", 35, 8);
    t[0xba] = escape(KIND_GROUP, 15);
    t[0xbb] = op("btc", 7, 9);
    t[0xbc] = op("bsf", 9, 7);
    t[0xbd] = op("bsr", 9, 7);
    t[0xbe] = op("movsx", 34, 8);
    t[0xbf] = op("movsx", 35, 8);
    t[0xc0] = opb("xadd", 7, 9);
    t[0xc1] = op("xadd", 7, 9);
    for (UINT i = 0; i < 8; i++) {
        t[0xc8 + i] = op("bswap", 14);
    }
    return t;
}();

// Sixteen groups of eight, indexed by group * 8 plus the reg field of the ModR/M byte. The loop in
// unasm has consumed that byte already, so the entries use gop or gopb; with op a second ModR/M
// byte would be read and the length would be wrong. Slots left at zero print as unknown.
constexpr std::array<UINT32, 16 * 8> op3tbl = [] {
    std::array<UINT32, 16 * 8> t{};
    for (UINT r = 0; r < 8; r++) {
        t[0 * 8 + r] = gopb(aluops[r], 7, 6);
        t[1 * 8 + r] = gop(aluops[r], 7, 6);
        t[2 * 8 + r] = gop(aluops[r], 8, 4);
        t[3 * 8 + r] = gopb(shiftops[r], 7, 2);
        t[4 * 8 + r] = gop(shiftops[r], 7, 2);
        t[5 * 8 + r] = gopb(shiftops[r], 7, 1);
        t[6 * 8 + r] = gop(shiftops[r], 7, 1);
        t[11 * 8 + r] = gopb(shiftops[r], 7, 3);
        t[12 * 8 + r] = gop(shiftops[r], 7, 3);
    }
    constexpr std::string_view unary[6] = {"not", "neg", "mul", "imul", "div", "idiv"};
    t[7 * 8 + 0] = gopb("test", 7, 6);
    t[8 * 8 + 0] = gop("test", 7, 6);
    // The six names start at reg value 2. Value 0 is test, which takes an immediate as well, and
    // value 1 stays empty.
    for (UINT r = 0; r < 6; r++) {
        t[7 * 8 + 2 + r] = gopb(unary[r], 8);
        t[8 * 8 + 2 + r] = gop(unary[r], 8);
    }
    t[9 * 8 + 0] = gopb("inc", 8);
    t[9 * 8 + 1] = gopb("dec", 8);
    t[10 * 8 + 0] = gop("inc", 8);
    t[10 * 8 + 1] = gop("dec", 8);
    t[10 * 8 + 2] = gop("call", 7);
    t[10 * 8 + 3] = gop("call", 24);
    t[10 * 8 + 4] = gop("jmp", 7);
    t[10 * 8 + 5] = gop("jmp", 24);
    t[10 * 8 + 6] = gop("push", 8);
    constexpr std::string_view sys0[6] = {"sldt", "str", "lldt", "ltr", "verr", "verw"};
    for (UINT r = 0; r < 6; r++) {
        t[13 * 8 + r] = gop(sys0[r], 7);
    }
    constexpr std::string_view sys1[5] = {"sgdt", "sidt", "lgdt", "lidt", "smsw"};
    for (UINT r = 0; r < 5; r++) {
        t[14 * 8 + r] = gop(sys1[r], 7);
    }
    t[14 * 8 + 6] = gop("lmsw", 7);
    t[14 * 8 + 7] = gop("invlpg");
    constexpr std::string_view bits[4] = {"bt", "bts", "btr", "btc"};
    for (UINT r = 0; r < 4; r++) {
        t[15 * 8 + 4 + r] = gop(bits[r], 7, 3);
    }
    return t;
}();

// Floating-point instructions with a memory operand, indexed by the low three bits of the opcode
// D8h to DFh, times 8, plus the reg field. The operand type supplies the size text, so fadd under
// D8h says dword ptr and under DCh qword ptr.
constexpr std::array<UINT32, 8 * 8> opefpu1 = [] {
    std::array<UINT32, 8 * 8> t{};
    constexpr std::string_view arith[8] = {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"};
    constexpr std::string_view iarith[8] = {"fiadd", "fimul", "ficom", "ficomp",
                                            "fisub", "fisubr", "fidiv", "fidivr"};
    for (UINT r = 0; r < 8; r++) {
        t[0 * 8 + r] = gop(arith[r], 28);
        t[4 * 8 + r] = gop(arith[r], 29);
        t[2 * 8 + r] = gop(iarith[r], 28);
        t[6 * 8 + r] = gop(iarith[r], 27);
    }
    const UINT32 d9[8] = {gop("fld", 28), 0, gop("fst", 28), gop("fstp", 28),
                          gop("fldenv", 7), gop("fldcw", 7), gop("fnstenv", 7), gop("fnstcw", 7)};
    const UINT32 db[8] = {gop("fild", 28), 0, gop("fist", 28), gop("fistp", 28), 0, gop("fld", 30), 0, gop("fstp", 30)};
    const UINT32 dd[8] = {gop("fld", 29), 0, gop("fst", 29), gop("fstp", 29),
                          gop("frstor", 7), 0, gop("fnsave", 7), gop("fnstsw", 7)};
    const UINT32 df[8] = {gop("fild", 27), 0, gop("fist", 27), gop("fistp", 27),
                          gop("fbld", 30), gop("fild", 29), gop("fbstp", 30), gop("fistp", 29)};
    for (UINT r = 0; r < 8; r++) {
        t[1 * 8 + r] = d9[r];
        t[3 * 8 + r] = db[r];
        t[5 * 8 + r] = dd[r];
        t[7 * 8 + r] = df[r];
    }
    return t;
}();

// Floating-point instructions whose ModR/M byte is C0h or above, where the whole byte selects the
// instruction. The index is the opcode's low three bits times 64 plus the byte less C0h: DE D9
// gives 6 * 64 + 25 = 409, fcompp.
constexpr std::array<UINT32, 8 * 64> opefpu2 = [] {
    std::array<UINT32, 8 * 64> t{};
    // a mnemonic with an operand covers the eight forms from its opcode
    auto run = [&t](UINT esc, UINT at, UINT32 w) {
        for (UINT i = 0; i < 8; i++) {
            t[esc * 64 + at - 0xc0 + i] = w;
        }
    };
    auto one = [&t](UINT esc, UINT at, UINT32 w) { t[esc * 64 + at - 0xc0] = w; };
    run(0, 0xc0, gop("fadd", 33));
    run(0, 0xc8, gop("fmul", 33));
    run(0, 0xd0, gop("fcom", 31));
    run(0, 0xd8, gop("fcomp", 31));
    run(0, 0xe0, gop("fsub", 33));
    run(0, 0xe8, gop("fsubr", 33));
    run(0, 0xf0, gop("fdiv", 33));
    run(0, 0xf8, gop("fdivr", 33));

    run(1, 0xc0, gop("fld", 31));
    run(1, 0xc8, gop("fxch", 31));
    one(1, 0xd0, gop("fnop"));
    constexpr std::string_view d9e0[32] = {
        "fchs", "fabs", "", "", "ftst", "fxam", "", "",
        "fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz", "",
        "f2xm1", "fyl2x", "fptan", "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp",
        "fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin", "fcos",
    };
    // These opcodes name no stack register, so they are entered singly. A slot without a name
    // keeps its zero word.
    for (UINT i = 0; i < 32; i++) {
        if (!d9e0[i].empty()) {
            one(1, 0xe0 + i, gop(d9e0[i]));
        }
    }

    run(2, 0xc0, gop("fcmovb", 32));
    run(2, 0xc8, gop("fcmove", 32));
    run(2, 0xd0, gop("fcmovbe", 32));
    run(2, 0xd8, gop("fcmovu", 32));
    one(2, 0xe9, gop("fucompp"));

    run(3, 0xc0, gop("fcmovnb", 32));
    run(3, 0xc8, gop("fcmovne", 32));
    run(3, 0xd0, gop("fcmovnbe", 32));
    run(3, 0xd8, gop("fcmovnu", 32));
    run(3, 0xe8, gop("fucomi", 32));
    run(3, 0xf0, gop("fcomi", 32));
    one(3, 0xe0, gop("fneni"));
    one(3, 0xe1, gop("fndisi"));
    one(3, 0xe2, gop("fnclex"));
    one(3, 0xe3, gop("fninit"));
    one(3, 0xe4, gop("fsetpm"));

    run(4, 0xc0, gop("fadd", 32));
    run(4, 0xc8, gop("fmul", 32));
    run(4, 0xe0, gop("fsub", 32));
    run(4, 0xe8, gop("fsubr", 32));
    run(4, 0xf0, gop("fdiv", 32));
    run(4, 0xf8, gop("fdivr", 32));

    run(5, 0xc0, gop("ffree", 31));
    run(5, 0xd0, gop("fst", 31));
    run(5, 0xd8, gop("fstp", 31));
    run(5, 0xe0, gop("fucom", 31));
    // This has to follow the run above, which would otherwise overwrite it with the form that
    // prints an operand.
    one(5, 0xe1, gop("fucom"));
    run(5, 0xe8, gop("fucomp", 31));

    run(6, 0xc0, gop("faddp", 32));
    run(6, 0xc8, gop("fmulp", 32));
    run(6, 0xe0, gop("fsubrp", 32));
    run(6, 0xe8, gop("fsubp", 32));
    run(6, 0xf0, gop("fdivrp", 32));
    run(6, 0xf8, gop("fdivp", 32));
    one(6, 0xd9, gop("fcompp"));

    run(7, 0xc0, gop("ffreep", 31));
    run(7, 0xe8, gop("fucomip", 31));
    run(7, 0xf0, gop("fcomip", 31));
    one(7, 0xe0, gop("fnstsw", 12));
    return t;
}();

// The instruction bytes, read in order; reading past leng marks a failure.
struct FETCH {
    const UINT8 *ptr;
    UINT leng;
    UINT pos;
    bool fail;

    // Past the end it returns 0 and leaves pos alone, so callers may carry on decoding without
    // checking each read. fail stays set, and unasm tests it before it gives out a result.
    UINT8 byte()
    {
        if (pos >= leng) {
            fail = true;
            return 0;
        }
        return ptr[pos++];
    }
    // Reads the bytes in little-endian order: 34h, 12h gives 1234h. At most four fit the result.
    UINT32 value(UINT bytes)
    {
        UINT32 v = 0;
        for (UINT i = 0; i < bytes; i++) {
            v |= static_cast<UINT32>(byte()) << (8 * i);
        }
        return v;
    }
};

// The operand text, cut at its array's size.
struct TEXT {
    char *p;
    // Points at the last byte of the array, which ch does not write, so that the terminator has
    // room even when the text was cut.
    char *end;

    void ch(char c)
    {
        if (p < end) {
            *p++ = c;
        }
    }
    void str(const char *s)
    {
        while (*s) {
            ch(*s++);
        }
    }
    // Prints exactly the given number of digits, with leading zeros; higher digits are dropped.
    void hex(UINT32 v, int digits)
    {
        for (int i = digits - 1; i >= 0; i--) {
            ch(strhex[(v >> (4 * i)) & 15]);
        }
    }
    // The value is widened before it is negated, so 80h comes out as -80 without overflow. FBh
    // gives -05 and 05h gives +05.
    void signedhex8(UINT8 v)
    {
        const SINT32 s = static_cast<SINT8>(v);
        ch(s < 0 ? '-' : '+');
        hex(static_cast<UINT32>(s < 0 ? -s : s), 2);
    }
};

// The state of one instruction being decoded. The operand methods consume bytes from f while they
// append to t, and some change mn or group on the way, so they are not repeatable and their order
// counts. unasm sets the size flags, group, modrm and mn before the first operand is handled.
struct DECODE {
    FETCH f;
    TEXT t;
    UINT seg;       // 0, or 1-6 for ES to GS
    UINT rep;       // 0, or 1 lock, 2 repne, 3 repe
    bool op32;
    bool ad32;
    bool d;
    UINT group;     // register group of the operands
    UINT8 modrm;
    UINT32 mn;
    UINT32 addr;

    UINT reg() const { return (modrm >> 3) & 7; }
    UINT rm() const { return modrm & 7; }
    UINT mod() const { return modrm >> 6; }

    void segprefix()
    {
        if (seg) {
            t.str(rstr_reg[RGSEG][seg - 1]);
            t.ch(':');
        }
    }

    // Prints a memory operand and reads its SIB byte and displacement, which follow the ModR/M
    // byte in that order. In 32-bit code 8B 44 8B 08 has mod 1 and r/m 4, so SIB 8Bh is read:
    // index ecx, scale 4, base ebx. With the displacement 08 the text is [ecx*4+ebx+08]. A call
    // with mod 3 would be wrong, as that encodes a register.
    void memory()
    {
        segprefix();
        t.ch('[');
        UINT m = mod();
        UINT base = rm();
        if (ad32) {
            if (base == 4) {
                const UINT8 sib = f.byte();
                const UINT index = (sib >> 3) & 7;
                // Index 4 stands for no index register, so neither scale nor plus sign is printed.
                if (index != 4) {
                    t.str(rstr_reg[RG32][index]);
                    if (sib >> 6) {
                        t.ch('*');
                        t.ch("248"[(sib >> 6) - 1]);
                    }
                    t.ch('+');
                }
                base = sib & 7;
            }
            // Base 5 with mod 0 means a 32-bit address without a base register. The test comes
            // after the SIB byte was read, so it covers a base given there too.
            if (base == 5 && m == 0) {
                t.hex(f.value(4), 8);
            } else {
                t.str(rstr_reg[RG32][base]);
                if (m == 1) {
                    t.signedhex8(f.byte());
                } else if (m == 2) {
                    t.ch('+');
                    t.hex(f.value(4), 8);
                }
            }
        } else if (m == 0 && base == 6) {
            t.hex(f.value(2), 4);
        } else {
            t.str(rstr_lea[base]);
            if (m == 1) {
                t.signedhex8(f.byte());
            } else if (m == 2) {
                t.ch('+');
                t.hex(f.value(2), 4);
            }
        }
        t.ch(']');
    }

    void regormemory()
    {
        if (mod() == 3) {
            t.str(rstr_reg[group][rm()]);
        } else {
            memory();
        }
    }

    // The displacement counts from the end of the instruction, so it must have been read before
    // this runs and be its last part; f.pos is then the length. At address 1000h, EB FE gives
    // 1000h + 2 - 2, a jump to itself. The sum wraps at 32 bits, or at 16 when not wide.
    void relative(SINT32 disp, bool wide)
    {
        const UINT32 target = addr + f.pos + static_cast<UINT32>(disp);
        if (wide) {
            t.hex(target, 8);
        } else {
            t.hex(target & 0xffff, 4);
        }
    }

    void sti(void)
    {
        t.str("st(");
        t.ch(static_cast<char>('0' + rm()));
        t.ch(')');
    }

    // Prints one operand by its type code from the tables. Types that take an immediate, an
    // address or a displacement read it here, so calling this in table order keeps the byte stream
    // in step. Some types print little or nothing and are there to adjust the mnemonic.
    void operand(int type)
    {
        switch (type) {
        case 1: t.str("cl"); break;
        case 2: t.str("1"); break;
        case 3: t.hex(f.byte(), 2); break;
        case 4: t.signedhex8(f.byte()); break;
        case 5: t.hex(f.value(2), 4); break;
        case 6:
            if (group == RG8) {
                t.hex(f.byte(), 2);
            } else if (group == RG32) {
                t.hex(f.value(4), 8);
            } else {
                t.hex(f.value(2), 4);
            }
            break;
        case 7: regormemory(); break;
        case 8:
            // A register name shows its own width, so the size text is needed for memory alone.
            if (mod() != 3) {
                t.str(rstr_ptr[group]);
            }
            regormemory();
            break;
        case 9: t.str(rstr_reg[group][reg()]); break;
        case 10: t.str(rstr_reg[RGSEG][reg()]); break;
        case 11:
            segprefix();
            t.ch('[');
            if (d) {
                t.hex(f.value(4), 8);
            } else {
                t.hex(f.value(2), 4);
            }
            t.ch(']');
            break;
        case 12: t.str(rstr_reg[group][0]); break;
        case 13: t.str("dx"); break;
        case 14: t.str(rstr_reg[group][rm()]); break;
        case 15:
            if (op32) {
                // The 32-bit name directly follows the 16-bit one for pusha, popa, pushf, popf and
                // iret. The names for cbw and cwd are not neighbours in the table and are mapped
                // by hand.
                mn = (mn == M("cbw")) ? M("cwde") : (mn == M("cwd")) ? M("cdq") : mn + 1;
            }
            break;
        case 16: t.str("3"); break;
        case 17:
            // Relies on the table order word, dword, byte: movsw plus 1 is movsd, plus 2 movsb.
            mn += (group == RG8) ? 2 : (group == RG32) ? 1 : 0;
            // With a repeat prefix the instruction's name moves into the operand text and the
            // prefix takes its place as mnemonic. Indexes 141 to 143 are lock, repne and repe, so
            // F3 A4 prints repe with the operand movsb.
            if (rep) {
                t.str(rstr_ope[mn]);
                mn = 140 + rep;
            }
            if (seg) {
                t.ch(' ');
                segprefix();
            }
            break;
        case 18:
            if (op32) {
                // jecxz is the entry after jcxz.
                mn++;
            }
            relative(static_cast<SINT8>(f.byte()), d);
            break;
        case 19: relative(static_cast<SINT8>(f.byte()), d); break;
        case 20:
            if (d) {
                const SINT32 disp = static_cast<SINT32>(f.value(4));
                relative(disp, true);
            } else {
                const SINT32 disp = static_cast<SINT16>(f.value(2));
                relative(disp, false);
            }
            break;
        case 21: {
            // The offset is stored before the segment but printed after it, so it has to be kept
            // until the segment has been read.
            const UINT32 offset = f.value(d ? 4 : 2);
            t.hex(f.value(2), 4);
            t.ch(':');
            t.hex(offset, d ? 8 : 4);
            break;
        }
        case 22: {
            const UINT8 v = f.byte();
            // Ten is the usual base of aam and aad and is left out of the text; another base is
            // shown. The byte is consumed in both cases.
            if (v != 0x0a) {
                t.hex(v, 2);
            }
            break;
        }
        case 23: segprefix(); break;
        case 24:
            if (mod() == 3) {
                t.str(rstr_reg[group][rm()]);
            } else {
                t.str("far ");
                memory();
            }
            break;
        case 25:
            t.str(rstr_reg[RG32][rm()]);
            t.str(", ");
            t.ch(static_cast<char>(mn));
            t.ch('r');
            t.ch(static_cast<char>('0' + reg()));
            mn = M("mov");
            break;
        case 26:
            t.ch(static_cast<char>(mn));
            t.ch('r');
            t.ch(static_cast<char>('0' + reg()));
            t.str(", ");
            t.str(rstr_reg[RG32][rm()]);
            mn = M("mov");
            break;
        case 27: t.str("word ptr "); memory(); break;
        case 28: t.str("dword ptr "); memory(); break;
        case 29: t.str("qword ptr "); memory(); break;
        case 30: t.str("tword ptr "); memory(); break;
        case 31: sti(); break;
        case 32: sti(); t.str(", st"); break;
        case 33: t.str("st, "); sti(); break;
        case 34: t.str(rstr_reg[group][reg()]); group = RG8; break;
        case 35: t.str(rstr_reg[group][reg()]); group = RG16; break;
        default: break;
        }
    }
};

}  // namespace

// Returns the number of bytes used, or 0 when ptr is null or the bytes end within the instruction;
// *r is then left untouched. r may be null when just the length is wanted. d selects 32-bit code,
// and addr is the address of the first byte, used for branch targets.
UINT unasm(UNASM r, const UINT8 *ptr, UINT leng, BOOL d, UINT32 addr)
{
    if (ptr == nullptr) {
        return 0;
    }
    _UNASM work;
    DECODE c{};
    c.f = {ptr, leng, 0, false};
    c.t = {work.operand, work.operand + sizeof(work.operand) - 1};
    c.d = d != FALSE;
    c.addr = addr;

    bool op66 = false;
    bool ad67 = false;
    UINT8 last = c.f.byte();
    UINT32 ctl = optbl[last];
    // Each pass reads one more byte, so the loop ends at a final word or when the bytes run out. A
    // prefix goes back to optbl, and a later segment or repeat prefix replaces an earlier one. For
    // 0F BA E0 05, 0Fh leads to op8tbl, BAh to group 15, and E0h has reg 4, so op3tbl[124] gives
    // bt; in 32-bit code that prints bt with eax, 05.
    while (!c.f.fail && (ctl & CTL_ESCAPE)) {
        const UINT32 kind = (ctl >> 1) & 7;
        const UINT32 param = ctl >> 4;
        last = c.f.byte();
        switch (kind) {
        case KIND_SEG: c.seg = param; ctl = optbl[last]; break;
        case KIND_REP: c.rep = param; ctl = optbl[last]; break;
        case KIND_OPSIZE: op66 = true; ctl = optbl[last]; break;
        case KIND_ADRSIZE: ad67 = true; ctl = optbl[last]; break;
        case KIND_0F: ctl = op8tbl[last]; break;
        case KIND_GROUP:
            ctl = op3tbl[(param & 15) * 8 + ((last >> 3) & 7)];
            break;
        case KIND_FPU:
            // C0h and above means mod 3, a register form picked by the whole byte; below that the
            // reg field picks a memory form.
            ctl = (last >= 0xc0) ? opefpu2[(param & 7) * 64 + last - 0xc0] : opefpu1[(param & 7) * 8 + ((last >> 3) & 7)];
            break;
        default: ctl = 0; break;
        }
    }
    // without a ModR/M byte of its own the last byte read stands in: the
    // escape's ModR/M byte, or the opcode that names a register
    c.modrm = (ctl & CTL_MODRM) ? c.f.byte() : last;
    if (c.f.fail) {
        return 0;
    }
    // A size prefix selects the size that is not the default, so 66h means 16-bit operands in
    // 32-bit code and the reverse. Repeating it changes nothing, as op66 is a flag and not a
    // toggle.
    c.op32 = c.d != op66;
    c.ad32 = c.d != ad67;
    c.group = (ctl & CTL_BYTE) ? RG8 : (c.op32 ? RG32 : RG16);
    c.mn = (ctl >> 7) & 0x1ff;
    const int types[3] = {static_cast<int>((ctl >> 16) & 0x3f), static_cast<int>((ctl >> 22) & 0x1f),
                          static_cast<int>(ctl >> 27)};
    if (types[0] > TYPE_MAX) {
        return 0;
    }
    // The first zero type ends the list, so an entry cannot leave a gap between its operands.
    for (UINT i = 0; i < 3 && types[i] != 0; i++) {
        if (i > 0) {
            c.t.str(", ");
        }
        c.operand(types[i]);
    }
    // Operands may have run past the end too, and their text would then hold zeros in place of the
    // missing bytes.
    if (c.f.fail) {
        return 0;
    }
    *c.t.p = '\0';
    // Nine bits can hold more than the table has names, and operand types may have raised the
    // index, so one outside the table falls back to unknown.
    work.mnemonic = rstr_ope[(c.mn < NMNEMONIC) ? c.mn : 0];
    if (r) {
        *r = work;
    }
    return c.f.pos;
}
