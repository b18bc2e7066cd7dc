// The 80286/V30 processor of the 80286 program: its state record, the
// entry points the machine drives, and the CPU_* names shared code uses.
#pragma once

#include <array>

#include "common/vq7types.h"
#include "cpumem.h"

// A descriptor-table register or a cached descriptor: limit, 24-bit base.
struct I286DTR {
    UINT16 limit;
    UINT16 base;
    UINT8 base24;
    UINT8 reserved;
};

// The eight word registers in register-number order; byte register n is
// byte 2 * (n & 3) + (n >> 2).
union I286REGS {
    UINT16 w[8];
    UINT8 b[16];
};

// The saved part of the record: 112 bytes, stored raw as "CPU286", so its
// layout is a file format (checked below).
struct I286STAT {
    I286REGS r;             // 0
    UINT16 sreg[4];         // 16: ES, CS, SS, DS
    UINT16 flag;            // 24: FLAGS bits 0-10; OF lives in ovflag
    UINT16 ip;              // 26
    UINT32 sbase[4];        // 28: linear bases of ES, CS, SS, DS
    UINT32 ss_fix;          // 44: base of SS-default operands
    UINT32 ds_fix;          // 48: base of DS-default operands
    UINT32 adrsmask;        // 52
    UINT16 prefix;          // 56: prefix bytes of the running instruction
    UINT8 trap;             // 58
    UINT8 resetreq;         // 59
    UINT32 ovflag;          // 60: non-zero = OF set
    I286DTR GDTR;           // 64
    UINT16 MSW;             // 70
    I286DTR IDTR;           // 72
    UINT16 LDTR;            // 78
    I286DTR LDTRC;          // 80
    UINT16 TR;              // 86
    I286DTR TRC;            // 88
    UINT8 hlt;              // 94: the HLT at CS:IP has executed
    UINT8 reserved;         // 95
    UINT8 cpu_type;         // 96: bit 0 = V30
    UINT8 itfbank;          // 97
    UINT16 ram_d0;          // 98
    SINT32 remainclock;     // 100
    SINT32 baseclock;       // 104
    UINT32 clock;           // 108
};

// Never saved.
struct I286EXT {
    UINT8 *ext;             // extended-memory block or null
    UINT32 extsize;
    UINT8 *extbase;         // ext - 100000h: indexed by a physical address
    UINT32 extlimit16mb;
    UINT8 *ems[4];          // what the four EMS frames show
    UINT32 inport;          // linear address after a running IN AL,imm8
};

struct I286CORE {
    I286STAT s;
    I286EXT e;
};

static_assert(sizeof(I286STAT) == 112);
static_assert(offsetof(I286STAT, adrsmask) == 52);
static_assert(offsetof(I286STAT, ovflag) == 60);
static_assert(offsetof(I286STAT, TRC) == 88);
static_assert(offsetof(I286STAT, hlt) == 94);
static_assert(offsetof(I286STAT, cpu_type) == 96);
static_assert(offsetof(I286STAT, remainclock) == 100);
static_assert(offsetof(I286STAT, clock) == 108);

extern I286CORE i286core;

// SF/ZF/PF/CF of a 9-bit result.
extern const std::array<UINT8, 512> iflags;

enum {
    C_FLAG = 0x0001,
    P_FLAG = 0x0004,
    A_FLAG = 0x0010,
    Z_FLAG = 0x0040,
    S_FLAG = 0x0080,
    T_FLAG = 0x0100,
    I_FLAG = 0x0200,
    D_FLAG = 0x0400,
    O_FLAG = 0x0800
};


#define CPU_AX i286core.s.r.w[0]
#define CPU_CX i286core.s.r.w[1]
#define CPU_DX i286core.s.r.w[2]
#define CPU_BX i286core.s.r.w[3]
#define CPU_SP i286core.s.r.w[4]
#define CPU_BP i286core.s.r.w[5]
#define CPU_SI i286core.s.r.w[6]
#define CPU_DI i286core.s.r.w[7]
#define CPU_AL i286core.s.r.b[0]
#define CPU_AH i286core.s.r.b[1]
#define CPU_CL i286core.s.r.b[2]
#define CPU_CH i286core.s.r.b[3]
#define CPU_DL i286core.s.r.b[4]
#define CPU_DH i286core.s.r.b[5]
#define CPU_BL i286core.s.r.b[6]
#define CPU_BH i286core.s.r.b[7]

#define CPU_ES i286core.s.sreg[0]
#define CPU_CS i286core.s.sreg[1]
#define CPU_SS i286core.s.sreg[2]
#define CPU_DS i286core.s.sreg[3]
#define CPU_ES_BASE i286core.s.sbase[0]
#define CPU_CS_BASE i286core.s.sbase[1]
#define CPU_SS_BASE i286core.s.sbase[2]
#define CPU_DS_BASE i286core.s.sbase[3]
#define CPU_SS_FIX i286core.s.ss_fix
#define CPU_DS_FIX i286core.s.ds_fix

#define CPU_FLAG i286core.s.flag
#define CPU_IP i286core.s.ip
#define CPU_OV i286core.s.ovflag
#define CPU_TRAP i286core.s.trap
#define CPU_PREFIX i286core.s.prefix
#define CPU_ADRSMASK i286core.s.adrsmask
#define CPU_RESETREQ i286core.s.resetreq
#define CPU_TYPE i286core.s.cpu_type
#define CPU_ITFBANK i286core.s.itfbank
#define CPU_RAM_D0 i286core.s.ram_d0
#define CPU_REMAINCLOCK i286core.s.remainclock
#define CPU_BASECLOCK i286core.s.baseclock
#define CPU_CLOCK i286core.s.clock

#define CPU_MSW i286core.s.MSW
#define CPU_GDTR i286core.s.GDTR
#define CPU_IDTR i286core.s.IDTR
#define CPU_LDTR i286core.s.LDTR
#define CPU_LDTRC i286core.s.LDTRC
#define CPU_TR i286core.s.TR
#define CPU_TRC i286core.s.TRC

#define CPU_EXTMEM i286core.e.ext
#define CPU_EXTMEMSIZE i286core.e.extsize
#define CPU_EXTBASE i286core.e.extbase
#define CPU_EXTLIMIT16 i286core.e.extlimit16mb
#define CPU_EMS i286core.e.ems
#define CPU_INPADRS i286core.e.inport

#define CPU_isDI ((CPU_FLAG & I_FLAG) == 0)
#define CPU_isEI ((CPU_FLAG & I_FLAG) != 0)

// A20 open and closed address masks (24 address lines).
#define CPU_ADRSMASK_A20ON 0x00ffffffu
#define CPU_ADRSMASK_A20OFF 0x000fffffu

// Protected mode: MSW bit 0 (bases from descriptors).
#define CPU_ISPM ((CPU_MSW & 1) != 0)

// Current clock count.
#define CPU_CLOCKCOUNT (CPU_CLOCK + (UINT32)CPU_BASECLOCK - (UINT32)CPU_REMAINCLOCK)

#define CPU_INITIALIZE() i286c_initialize()
#define CPU_DEINITIALIZE() i286c_deinitialize()
#define CPU_RESET() i286c_reset()
#define CPU_SHUT() i286c_shut()
#define CPU_EXEC() ((CPU_TYPE & 1) ? v30c() : i286c())
#define CPU_INTERRUPT(vect) i286c_interrupt((UINT8)(vect))
#define CPU_SETEXTSIZE(size) i286c_setextsize((UINT32)(size))
#define CPU_SWAPEXT(block, size) i286c_swapext((block), (size))
#define CPU_SETEMM(frame, addr) i286c_setemm((frame), (addr))

// Entry points of the machine core.
void i286c_initialize(void);
void i286c_deinitialize(void);
void i286c_reset(void);
void i286c_shut(void);
void i286c_setextsize(UINT32 size);
// Exchanges the extended-memory block (of extblock_alloc with size; null
// with size 0 for none) with the processor's own.
void i286c_swapext(UINT8 *&block, UINT32 &size);
void i286c_setemm(UINT frame, UINT32 addr);
void i286c(void);
void i286c_step(void);
void i286c_interrupt(UINT8 vect);
void i286c_intnum(UINT vect, UINT16 ip);
UINT32 i286c_selector(UINT sel);
// After a state image was copied in: the address mask and the processor
// type back to their legal values.
void i286c_validate(void);

// V30 run loop (used when bit 0 of cpu_type is set).
void v30cinit(void);
void v30c(void);
void v30c_step(void);
void v30c_initreg(void);
