// IA-32 processor state record and the tables built beside it.
#pragma once

#include <csetjmp>
#include <cstddef>

#include "common/vq7types.h"

// ---- cached descriptors --------------------------------------------------

struct descriptor_t {
    // The two views share the same 16 bytes, and nothing in the union says which is live. Code and
    // data segments use seg; a gate descriptor uses gate, and reading the other view yields
    // overlapping bytes of unrelated fields.
    union {
        struct {
            UINT32 segbase;
            // Keeps limit at offset 8, which brings the seg view to the full 16 bytes together
            // with its four flag bytes.
            UINT32 d_pad;
            UINT32 limit;
            UINT8 c;   // code segment
            UINT8 g;   // granularity
            UINT8 wr;  // readable code / writable data
            UINT8 ec;  // conforming code / expand-down data
        } seg;
        struct {
            UINT16 selector;
            UINT16 w_pad;
            UINT32 offset;
            UINT8 count;
            UINT8 b_pad[7];
        } gate;
    } u;
    UINT8 valid;
    UINT8 p;
    UINT8 type;
    UINT8 dpl;
    UINT8 rpl;  // CPL in the CS cache
    UINT8 s;
    UINT8 d;
    UINT8 flag;  // access-check cache, see CPU_DESC_FLAG_*
};
// Sixteen bytes of union plus eight single bytes. CPU_STAT holds eight of these, so a change in
// size shifts all that follows them in the record.
static_assert(sizeof(descriptor_t) == 24);

// Separate bits, so that the one flag byte of a descriptor can hold a combination: 3 is readable
// and writable, 7 adds the third bit.
enum {
    CPU_DESC_FLAG_READABLE = 1,
    CPU_DESC_FLAG_WRITABLE = 2,
    CPU_DESC_FLAG_WHOLEADR = 4,
};

// The order is the x86 segment register encoding. The same index reaches the selector in CPU_REGS
// and its cached descriptor in CPU_STAT, so the two arrays must stay parallel.
enum {
    CPU_ES_INDEX = 0,
    CPU_CS_INDEX = 1,
    CPU_SS_INDEX = 2,
    CPU_DS_INDEX = 3,
    CPU_FS_INDEX = 4,
    CPU_GS_INDEX = 5,
    CPU_SEGREG_NUM = 6,
};

// This is the hardware numbering, not alphabetical order: ESP is 4 and EBX is 3. The ModR/M
// pointer tables use instruction bits directly as this index, so renumbering would send operands
// to the wrong register.
enum {
    CPU_EAX_INDEX = 0,
    CPU_ECX_INDEX = 1,
    CPU_EDX_INDEX = 2,
    CPU_EBX_INDEX = 3,
    CPU_ESP_INDEX = 4,
    CPU_EBP_INDEX = 5,
    CPU_ESI_INDEX = 6,
    CPU_EDI_INDEX = 7,
    CPU_REG_NUM = 8,
};

// ---- x87 and SIMD state (layout shared with the floating-point sets) -----

struct FPU_PTR {
    UINT16 seg;
    UINT16 pad;
    UINT32 offset;
};

// Four 16-bit words and two 8-byte pointers give 24 bytes with no hidden padding.
struct FPU_REGS_S {
    UINT16 control;
    UINT16 status;
    UINT16 op;
    UINT16 tag;
    FPU_PTR inst;
    FPU_PTR data;
};
static_assert(sizeof(FPU_REGS_S) == 24);

// Overlapping views of one register. The extended format needs 10 bytes, a 64-bit significand and
// 16 bits of sign and exponent; the rest pads to 16. Storing through d64 overwrites the
// significand and leaves the high word as it was, so a value has to be read through the view that
// wrote it.
union FP_REG {
    struct {
        UINT64 low;
        UINT16 high;
    } d;
    double d64;
    struct {
        UINT32 lower;
        SINT32 upper;
        SINT16 ext;
    } l;
    struct {
        UINT32 lower;
        UINT32 upper;
        SINT16 ext;
    } ul;
    SINT64 ll;
    UINT8 b[10];
};
// Holds on hosts that align 64-bit members to 8 bytes. Where they are aligned to 4, the union
// would shrink to 12 bytes and the build stops here.
static_assert(sizeof(FP_REG) == 16);

// The same 10 bytes as integers, split either 4+4+2 or 8+2. The signed and unsigned pairs differ
// only in how the last 16 bits read.
union FP_INT_REG {
    struct {
        UINT32 m1;
        UINT32 m2;
        UINT16 m3;
    } ul32;
    struct {
        UINT32 m1;
        UINT32 m2;
        SINT16 m3;
    } l32;
    struct {
        UINT64 m12;
        UINT16 m3;
    } ul64;
    struct {
        UINT64 m12;
        SINT16 m3;
    } l64;
};
static_assert(sizeof(FP_INT_REG) == 16);

// The values are the two-bit codes of the x87 tag word. The fixed 32-bit base type matters as
// well: nine tags take 36 bytes in FPU_STAT_S, and a smaller enum would move the fields after
// them.
enum FP_TAG : UINT32 { TAG_Valid = 0, TAG_Zero = 1, TAG_Weird = 2, TAG_Empty = 3 };
// Numbered like the rounding field of the x87 control word, so the two bits convert without a
// table.
enum FP_RND : UINT32 { ROUND_Nearest = 0, ROUND_Down = 1, ROUND_Up = 2, ROUND_Chop = 3 };

// Views of one 128-bit register. Element 0 is the lowest in every view, so on a little-endian host
// ul32[0] and the low half of ul64[0] are the same bytes.
union XMM_REG {
    float f[4];
    double d[2];
    UINT8 ul8[16];
    UINT16 ul16[8];
    UINT32 ul32[4];
    UINT64 ul64[2];
};
static_assert(sizeof(XMM_REG) == 16);

// The padding is explicit, so the layout can be checked by hand: reg starts at 8, tag at 8 + 9 *
// 16 = 152, round at 188, int_reg at 192, int_regvalid at 336, xmm_reg at 352 and mmxenable at
// 496, for 504 bytes in all.
struct FPU_STAT_S {
    UINT8 top;
    UINT8 pc;
    UINT8 rc;
    UINT8 dmy[1];
    UINT8 pad0[4];
    // Nine entries, one more than the eight registers an instruction can name; tag, int_reg,
    // int_regvalid and xmm_reg have the same length.
    FP_REG reg[9];
    FP_TAG tag[9];
    FP_RND round;
    FP_INT_REG int_reg[9];
    UINT8 int_regvalid[9];
    UINT8 pad1[7];
    XMM_REG xmm_reg[9];
    UINT8 mmxenable;
    UINT8 pad2[7];
};
static_assert(sizeof(FPU_STAT_S) == 504);
static_assert(offsetof(FPU_STAT_S, tag) == 152);
static_assert(offsetof(FPU_STAT_S, int_reg) == 192);
static_assert(offsetof(FPU_STAT_S, xmm_reg) == 352);

// The 80-bit memory image of an x87 extended value.
union REG80 {
    // The value is 10 bytes, but the 32-bit members round the union up to 12. A guest memory
    // transfer must therefore move 10 bytes and not sizeof.
    UINT8 b[10];
    UINT16 w[5];
    struct {
        UINT32 l[2];
        UINT16 h;
    } d;
};

// ---- the processor record -------------------------------------------------

struct CPU_REGS {
    REG32 reg[CPU_REG_NUM];
    // Selectors alone; base, limit and access rights are in the descriptor cache of CPU_STAT under
    // the same index.
    UINT16 sreg[CPU_SEGREG_NUM];
    // The narrow members alias the low end of eflags, which relies on a little-endian host. The
    // overflow bit in here can be out of date, because its live value is ovflag in CPU_STAT; use
    // cpu_flags_image to read the whole register.
    union {
        UINT32 eflags;
        UINT16 flags;
        UINT8 flagl;  // SF ZF AF PF CF
    };
    // Writing ip leaves the upper half of eip unchanged, so 16-bit code that needs it zero has to
    // write eip.
    union {
        UINT32 eip;
        UINT16 ip;
    };
    UINT32 prev_eip;
    UINT32 prev_esp;
    UINT32 tr[8];
    UINT32 dr[8];
};
static_assert(sizeof(CPU_REGS) == 124);

// The explicit pads put the 32-bit table bases on 4-byte offsets. The ldtr and tr members are
// selectors; their cached descriptors live in CPU_STAT.
struct CPU_SYSREGS {
    UINT16 gdtr_limit;
    UINT16 pad0;
    UINT32 gdtr_base;
    UINT16 idtr_limit;
    UINT16 pad1;
    UINT32 idtr_base;
    UINT16 ldtr;
    UINT16 tr;
    UINT32 cr0;
    UINT32 cr1;
    UINT32 cr2;
    UINT32 cr3;
    UINT32 cr4;
    UINT32 mxcsr;
};
static_assert(sizeof(CPU_SYSREGS) == 44);

struct CPU_STAT {
    descriptor_t sreg[CPU_SEGREG_NUM];
    descriptor_t ldtr;
    descriptor_t tr;
    UINT32 adrsmask;
    // Zero means overflow clear, any other value means set. modify_eflags stores 800h here, so
    // comparing with 1 would fail.
    UINT32 ovflag;
    UINT8 ss_32;
    UINT8 resetreq;
    UINT8 trap;
    UINT8 page_wp;
    UINT8 protected_mode;
    UINT8 paging;
    UINT8 vm86;
    // Derived by set_cpl: 8 at privilege level 3 and 0 at the others.
    UINT8 user_mode;
    UINT8 hlt;
    UINT8 bp;
    UINT8 bp_ev;
    UINT8 backout_sp;
    UINT32 pde_base;
    UINT32 ioaddr;
    UINT16 iolimit;
    UINT8 nerror;
    UINT8 prev_exception;
};
// Eight descriptors take 192 bytes, two words bring it to 200, twelve status bytes to 212, and the
// last fields to 224.
static_assert(sizeof(CPU_STAT) == 224);

// I386STAT holds this twice: the state of the current instruction, which prefixes can alter, and
// the defaults. Mode switches write the sizes in both.
struct CPU_INST {
    UINT8 op_32;
    UINT8 as_32;
    UINT8 rep_used;
    UINT8 seg_used;
    // Reached through CPU_INST_SEGREG_INDEX. The reset code sets the default copy to FFFFFFFFh,
    // which lies outside the segment indices 0 to 5.
    UINT32 seg_base;
};
static_assert(sizeof(CPU_INST) == 8);

// The position of a field decides its lifetime. ia32shut clears everything ahead of cpu_type,
// while ia32_init and ia32reset clear the whole structure. New processor state belongs before
// cpu_type, and the assertions below must then be adjusted.
struct I386STAT {
    CPU_REGS cpu_regs;
    CPU_SYSREGS cpu_sysregs;
    CPU_STAT cpu_stat;
    CPU_INST cpu_inst;
    CPU_INST cpu_inst_default;
    FPU_REGS_S fpu_regs;
    FPU_STAT_S fpu_stat;
    UINT8 cpu_type;
    UINT8 itfbank;
    UINT16 ram_d0;
    // Signed, because CPU_WORKCLOCK subtracts without a check and an instruction can take it below
    // zero.
    SINT32 remainclock;
    SINT32 baseclock;
    UINT32 clock;
    UINT64 cpu_tsc;
};
static_assert(offsetof(I386STAT, cpu_stat) == 168);
static_assert(offsetof(I386STAT, cpu_inst) == 392);
static_assert(offsetof(I386STAT, fpu_regs) == 408);
// The parts before it add up as 408 + 24 + 504 = 936.
static_assert(offsetof(I386STAT, cpu_type) == 936);
static_assert(offsetof(I386STAT, remainclock) == 940);
static_assert(sizeof(I386STAT) == 960);

// Holds host pointers, so unlike the state record its size depends on the host and no assertion
// fixes it.
struct I386EXT {
    UINT8 *ext;
    UINT32 extsize;
    UINT8 *extbase;
    UINT32 extlimit16mb;
    UINT32 extlimit4gb;
    UINT32 inport;
    UINT8 *ems[4];
};

// The split lets the reset paths clear s with one memset while the memory pointers in e stay
// valid.
struct I386CORE {
    I386STAT s;
    I386EXT e;
};

struct I386CPUID {
    UINT32 version;
    char cpu_vendor[16];
    UINT32 cpu_family;
    UINT32 cpu_model;
    UINT32 cpu_stepping;
    // Bit 0, the FPU bit, selects the CR0 value that ia32_initreg loads.
    UINT32 cpu_feature;
    UINT32 cpu_feature_ex;
    char cpu_brandstring[64];
    UINT32 cpu_brandid;
    UINT32 cpu_feature_ecx;
    // Flags set here are the ones set_eflags refuses to change, so a guest that tries to toggle
    // such a bit sees it stay put.
    UINT32 cpu_eflags_mask;
    UINT8 allow_movCS;
    UINT8 reserved8[3];
    UINT32 cpu_feature_ex_ecx;
    // Spare room that keeps fpu_type at offset 240. A new 32-bit field placed before it has to
    // take one element from this array.
    UINT32 reserved[29];
    UINT8 fpu_type;
    UINT8 pad[3];
};
static_assert(offsetof(I386CPUID, allow_movCS) == 116);
static_assert(offsetof(I386CPUID, fpu_type) == 240);
static_assert(sizeof(I386CPUID) == 244);

struct I386MSR_REG {
    UINT64 ia32_sysenter_cs;
    UINT64 ia32_sysenter_esp;
    UINT64 ia32_sysenter_eip;
};

struct I386MSR {
    UINT32 version;
    UINT32 pad;
    // The named registers overlay the first three array elements: regs[1] is ia32_sysenter_esp.
    // The array view lets ia32_init clear all 32 slots at once.
    union {
        UINT64 regs[32];
        I386MSR_REG reg;
    };
};
static_assert(sizeof(I386MSR) == 264);

enum { FPU_TYPE_SOFTFLOAT = 0, FPU_TYPE_HOSTDBL = 1, FPU_TYPE_HOSTDBL2 = 2 };

// CPUID feature bits the core itself consults
constexpr UINT32 CPU_FEATURE_FPU = 1u << 0;
constexpr UINT32 CPU_FEATURE_ECX_SSSE3 = 1u << 9;

extern I386CORE i386core;
extern I386CPUID i386cpuid;
extern I386MSR i386msr;

// Takes a 16-bit result as index. It is written at run time, hence not const, in contrast to
// iflags.
extern UINT8 szpflag_w[0x10000];
// Takes nine bits, result plus carry. Adding FFh and 01h gives 100h, whose entry is 45h: zero,
// parity and carry. The unmasked sum must stay below 200h.
extern const UINT8 iflags[512];

// For the byte C8h the b20 tables give register 0 and the b53 tables register 1, so both operands
// of a register form come from the same index.
extern UINT8 *reg8_b20[0x100];
extern UINT8 *reg8_b53[0x100];
extern UINT16 *reg16_b20[0x100];
extern UINT16 *reg16_b53[0x100];
extern UINT32 *reg32_b20[0x100];
extern UINT32 *reg32_b53[0x100];

// Non-local return point of the run loop: 1 = exception delivered, 2 = fatal error.
extern sigjmp_buf exec_1step_jmpbuf;

// ---- register and state accessors used by the processor's own code -------

#define CPU_STATSAVE i386core.s
// The register macros are lvalues into one shared union, so a write to CPU_AL also changes CPU_AX
// and CPU_EAX. The index is not checked and must be 0 to 7.
#define CPU_REGS_DWORD(n) (i386core.s.cpu_regs.reg[(n)].d)
#define CPU_REGS_WORD(n) (i386core.s.cpu_regs.reg[(n)].w)
#define CPU_REGS_BYTEL(n) (i386core.s.cpu_regs.reg[(n)].b.l)
// Takes the number of the containing register, not the x86 byte register code: index 0 is AH,
// whose instruction encoding is 4. It yields an architectural register for 0 to 3 only.
#define CPU_REGS_BYTEH(n) (i386core.s.cpu_regs.reg[(n)].b.h)
#define CPU_REGS_SREG(n) (i386core.s.cpu_regs.sreg[(n)])
#define CPU_STAT_SREG(n) (i386core.s.cpu_stat.sreg[(n)])
#define CPU_STAT_SREGBASE(n) (i386core.s.cpu_stat.sreg[(n)].u.seg.segbase)
#define CPU_STAT_SREGLIMIT(n) (i386core.s.cpu_stat.sreg[(n)].u.seg.limit)

#define CPU_EAX CPU_REGS_DWORD(CPU_EAX_INDEX)
#define CPU_ECX CPU_REGS_DWORD(CPU_ECX_INDEX)
#define CPU_EDX CPU_REGS_DWORD(CPU_EDX_INDEX)
#define CPU_EBX CPU_REGS_DWORD(CPU_EBX_INDEX)
#define CPU_ESP CPU_REGS_DWORD(CPU_ESP_INDEX)
#define CPU_EBP CPU_REGS_DWORD(CPU_EBP_INDEX)
#define CPU_ESI CPU_REGS_DWORD(CPU_ESI_INDEX)
#define CPU_EDI CPU_REGS_DWORD(CPU_EDI_INDEX)

#define CPU_AX CPU_REGS_WORD(CPU_EAX_INDEX)
#define CPU_CX CPU_REGS_WORD(CPU_ECX_INDEX)
#define CPU_DX CPU_REGS_WORD(CPU_EDX_INDEX)
#define CPU_BX CPU_REGS_WORD(CPU_EBX_INDEX)
#define CPU_SP CPU_REGS_WORD(CPU_ESP_INDEX)
#define CPU_BP CPU_REGS_WORD(CPU_EBP_INDEX)
#define CPU_SI CPU_REGS_WORD(CPU_ESI_INDEX)
#define CPU_DI CPU_REGS_WORD(CPU_EDI_INDEX)

#define CPU_AL CPU_REGS_BYTEL(CPU_EAX_INDEX)
#define CPU_CL CPU_REGS_BYTEL(CPU_ECX_INDEX)
#define CPU_DL CPU_REGS_BYTEL(CPU_EDX_INDEX)
#define CPU_BL CPU_REGS_BYTEL(CPU_EBX_INDEX)
#define CPU_AH CPU_REGS_BYTEH(CPU_EAX_INDEX)
#define CPU_CH CPU_REGS_BYTEH(CPU_ECX_INDEX)
#define CPU_DH CPU_REGS_BYTEH(CPU_EDX_INDEX)
#define CPU_BH CPU_REGS_BYTEH(CPU_EBX_INDEX)

#define CPU_ES CPU_REGS_SREG(CPU_ES_INDEX)
#define CPU_CS CPU_REGS_SREG(CPU_CS_INDEX)
#define CPU_SS CPU_REGS_SREG(CPU_SS_INDEX)
#define CPU_DS CPU_REGS_SREG(CPU_DS_INDEX)
#define CPU_FS CPU_REGS_SREG(CPU_FS_INDEX)
#define CPU_GS CPU_REGS_SREG(CPU_GS_INDEX)

#define CPU_ES_DESC CPU_STAT_SREG(CPU_ES_INDEX)
#define CPU_CS_DESC CPU_STAT_SREG(CPU_CS_INDEX)
#define CPU_SS_DESC CPU_STAT_SREG(CPU_SS_INDEX)
#define CPU_DS_DESC CPU_STAT_SREG(CPU_DS_INDEX)

// The stored bits without the live overflow flag, which is in CPU_OV. Pushing or saving this
// directly could expose an old O bit.
#define CPU_EFLAG (i386core.s.cpu_regs.eflags)
#define CPU_FLAG (i386core.s.cpu_regs.flags)
#define CPU_FLAGL (i386core.s.cpu_regs.flagl)
#define CPU_EIP (i386core.s.cpu_regs.eip)
#define CPU_IP (i386core.s.cpu_regs.ip)
#define CPU_PREV_EIP (i386core.s.cpu_regs.prev_eip)
#define CPU_PREV_ESP (i386core.s.cpu_regs.prev_esp)
#define CPU_OV (i386core.s.cpu_stat.ovflag)
#define CPU_TRAP (i386core.s.cpu_stat.trap)

#define CPU_CR0 (i386core.s.cpu_sysregs.cr0)
#define CPU_CR2 (i386core.s.cpu_sysregs.cr2)
#define CPU_CR3 (i386core.s.cpu_sysregs.cr3)
#define CPU_CR4 (i386core.s.cpu_sysregs.cr4)
#define CPU_MXCSR (i386core.s.cpu_sysregs.mxcsr)
#define CPU_DR(n) (i386core.s.cpu_regs.dr[(n)])
#define CPU_DR6 CPU_DR(6)

#define CPU_STAT_PM (i386core.s.cpu_stat.protected_mode)
#define CPU_STAT_PAGING (i386core.s.cpu_stat.paging)
#define CPU_STAT_VM86 (i386core.s.cpu_stat.vm86)
#define CPU_STAT_SS32 (i386core.s.cpu_stat.ss_32)
#define CPU_STAT_HLT (i386core.s.cpu_stat.hlt)
#define CPU_STAT_USER_MODE (i386core.s.cpu_stat.user_mode)
// The current privilege level is a field of the CS descriptor cache, so copying a new descriptor
// into that cache replaces the level as well.
#define CPU_STAT_CPL (i386core.s.cpu_stat.sreg[CPU_CS_INDEX].rpl)
#define CPU_STAT_PDE_BASE (i386core.s.cpu_stat.pde_base)
#define CPU_STAT_ADRSMASK (i386core.s.cpu_stat.adrsmask)
#define CPU_STAT_BACKOUT_SP (i386core.s.cpu_stat.backout_sp)
#define CPU_STAT_NERROR (i386core.s.cpu_stat.nerror)
#define CPU_STAT_PREV_EXCEPTION (i386core.s.cpu_stat.prev_exception)

#define CPU_INST_OP32 (i386core.s.cpu_inst.op_32)
#define CPU_INST_AS32 (i386core.s.cpu_inst.as_32)
#define CPU_INST_REPUSE (i386core.s.cpu_inst.rep_used)
#define CPU_INST_SEGUSE (i386core.s.cpu_inst.seg_used)
#define CPU_INST_SEGREG_INDEX (i386core.s.cpu_inst.seg_base)
#define CPU_STATSAVE_INST_DEFAULT (i386core.s.cpu_inst_default)
#define CPU_INST_OP32_DEFAULT (i386core.s.cpu_inst_default.op_32)
#define CPU_INST_AS32_DEFAULT (i386core.s.cpu_inst_default.as_32)

#define CPU_REMAINCLOCK (i386core.s.remainclock)
#define CPU_BASECLOCK (i386core.s.baseclock)
#define CPU_CLOCK (i386core.s.clock)
// Subtracts from the remaining budget and makes no test for zero; noticing that it has run out is
// left to whoever reads CPU_REMAINCLOCK.
#define CPU_WORKCLOCK(c) (i386core.s.remainclock -= (c))

// ---- EFLAGS bits ----------------------------------------------------------

constexpr UINT32 C_FLAG = 0x0001;
constexpr UINT32 P_FLAG = 0x0004;
constexpr UINT32 A_FLAG = 0x0010;
constexpr UINT32 Z_FLAG = 0x0040;
constexpr UINT32 S_FLAG = 0x0080;
constexpr UINT32 T_FLAG = 0x0100;
constexpr UINT32 I_FLAG = 0x0200;
constexpr UINT32 D_FLAG = 0x0400;
constexpr UINT32 O_FLAG = 0x0800;
constexpr UINT32 IOPL_FLAG = 0x3000;
constexpr UINT32 NT_FLAG = 0x4000;
constexpr UINT32 RF_FLAG = 0x10000;
constexpr UINT32 VM_FLAG = 0x20000;
constexpr UINT32 AC_FLAG = 0x40000;
constexpr UINT32 VIF_FLAG = 0x80000;
constexpr UINT32 VIP_FLAG = 0x100000;
constexpr UINT32 ID_FLAG = 0x200000;
// The three bits that szpflag_w can supply, C4h in total; carry, auxiliary carry and overflow have
// to be worked out separately.
constexpr UINT32 SZP_FLAG = S_FLAG | Z_FLAG | P_FLAG;
constexpr UINT32 SZAPC_FLAG = S_FLAG | Z_FLAG | A_FLAG | P_FLAG | C_FLAG;

// Shifts the two-bit field down to 0 to 3: an EFLAGS value of 3202h gives 3.
#define CPU_IOPL ((CPU_EFLAG >> 12) & 3)

constexpr UINT32 CPU_CR0_PE = 1u << 0;
constexpr UINT32 CPU_CR0_MP = 1u << 1;
constexpr UINT32 CPU_CR0_EM = 1u << 2;
constexpr UINT32 CPU_CR0_TS = 1u << 3;
constexpr UINT32 CPU_CR0_ET = 1u << 4;
constexpr UINT32 CPU_CR0_NE = 1u << 5;
constexpr UINT32 CPU_CR0_WP = 1u << 16;
constexpr UINT32 CPU_CR0_AM = 1u << 18;
constexpr UINT32 CPU_CR0_NW = 1u << 29;
constexpr UINT32 CPU_CR0_CD = 1u << 30;
constexpr UINT32 CPU_CR0_PG = 1u << 31;

// ---- mode-switch operations for instruction handlers ----------------------

void change_pm(BOOL onoff);
void change_pg(BOOL onoff);
void change_vm(BOOL onoff);
void set_flags(UINT16 new_flags, UINT16 mask);
void set_eflags(UINT32 new_flags, UINT32 mask);
void set_cr3(UINT32 new_cr3);
void set_cpl(int cpl);

// The whole flags image with OF taken from ovflag and bit 1 set.
static inline UINT32 cpu_flags_image() {
    // The stored O bit is dropped before the live one is added. With eflags 0846h and ovflag 0 the
    // result is 0046h, so the leftover overflow bit does not leak out.
    return (CPU_EFLAG & ~O_FLAG) | (CPU_OV ? O_FLAG : 0) | 2;
}
