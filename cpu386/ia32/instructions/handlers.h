// Declarations of the integer instruction handlers (ALU forms: alu_decls.h).
#pragma once

#include "common/vq7types.h"
#include "cpu386/ia32/instructions/alu_decls.h"

// ---- moves, exchanges and stack ------------------------------------------------
void MOV_EbGb();
void MOV_EwGw();
void MOV_EdGd();
// The destination comes first in these names, so this is the load direction of the ModRM move and
// MOV_EbGb the store.
void MOV_GbEb();
void MOV_GwEw();
void MOV_GdEd();
void MOV_EwSw();
void MOV_EdSw();
// On x86 a MOV to SS holds off interrupts until the next instruction is done, so that SS and SP
// can be changed as a pair. CS is not a valid destination here.
void MOV_SwEw();
void MOV_ALOb();
void MOV_AXOw();
void MOV_EAXOd();
void MOV_ObAL();
void MOV_OwAX();
void MOV_OdEAX();
void MOV_ALIb();
void MOV_CLIb();
void MOV_DLIb();
void MOV_BLIb();
// Byte registers 4 to 7 are AH, CH, DH and BH in x86 encoding, which is why these follow BL in
// opcode order.
void MOV_AHIb();
void MOV_CHIb();
void MOV_DHIb();
void MOV_BHIb();
void MOV_AXIw();
void MOV_CXIw();
void MOV_DXIw();
void MOV_BXIw();
void MOV_SPIw();
void MOV_BPIw();
void MOV_SIIw();
void MOV_DIIw();
void MOV_EAXId();
void MOV_ECXId();
void MOV_EDXId();
void MOV_EBXId();
void MOV_ESPId();
void MOV_EBPId();
void MOV_ESIId();
void MOV_EDIId();
void MOV_EbIb();
void MOV_EwIw();
void MOV_EdId();

// Has the shape of the callbacks given to cpu_vmemory_RMW_*, like NOT1 in logic.cpp: dst is the
// value read from memory and the return value is what gets stored. The untyped arg is for a
// further operand.
UINT32 XCHG(UINT32 dst, void *arg);
void XCHG_EbGb();
void XCHG_EwGw();
void XCHG_EdGd();
// There is no form for AX with itself, because that encoding, 0x90, is the NOP.
void XCHG_CXAX();
void XCHG_DXAX();
void XCHG_BXAX();
void XCHG_SPAX();
void XCHG_BPAX();
void XCHG_SIAX();
void XCHG_DIAX();
void XCHG_ECXEAX();
void XCHG_EDXEAX();
void XCHG_EBXEAX();
void XCHG_ESPEAX();
void XCHG_EBPEAX();
void XCHG_ESIEAX();
void XCHG_EDIEAX();

// From the 80286 on, PUSH SP stores the value SP had before the push, and POP SP leaves the popped
// value in SP, not the incremented one.
REG16_DECLS(PUSH)
REG32_DECLS(PUSH)
REG16_DECLS(POP)
REG32_DECLS(POP)
void PUSH_Iw();
void PUSH_Id();
void PUSH_Ib();
// Handlers with an op parameter are given a ModRM byte that has already been fetched, as NOT_E in
// logic.cpp shows. Those without one have to fetch it themselves, as LEA_GwM does; fetching it in
// both places would eat a byte of what follows.
void PUSH_Ew(UINT32 op);
void PUSH_Ed(UINT32 op);
// When ESP is the base of the destination address, x86 computes that address after the pop has
// incremented ESP.
void POP_Ew();
void POP_Ed();
void PUSH16_ES();
void PUSH16_CS();
void PUSH16_SS();
void PUSH16_DS();
void PUSH16_FS();
void PUSH16_GS();
void PUSH32_ES();
void PUSH32_CS();
void PUSH32_SS();
void PUSH32_DS();
void PUSH32_FS();
void PUSH32_GS();
// POP has no CS form: on these processors the byte 0x0F, where it would be, starts the two-byte
// opcodes.
void POP16_ES();
void POP16_SS();
void POP16_DS();
void POP16_FS();
void POP16_GS();
void POP32_ES();
void POP32_SS();
void POP32_DS();
void POP32_FS();
void POP32_GS();
// The SP image that x86 stores here is the value before the first push; POPA skips that slot
// instead of loading it.
void PUSHA();
void PUSHAD();
void POPA();
void POPAD();

// ---- conditional moves, extensions, atomics, ports ---------------------------------
#define CMOV_DECLS(cc)          \
    void CMOV##cc##_GwEw();     \
    void CMOV##cc##_GdEd();
// x86 reads the source operand even if the condition is false, so a bad address faults either way.
CMOV_DECLS(O) CMOV_DECLS(NO) CMOV_DECLS(C) CMOV_DECLS(NC) CMOV_DECLS(Z) CMOV_DECLS(NZ) CMOV_DECLS(NA)
CMOV_DECLS(A) CMOV_DECLS(S) CMOV_DECLS(NS) CMOV_DECLS(P) CMOV_DECLS(NP) CMOV_DECLS(L) CMOV_DECLS(NL)
CMOV_DECLS(LE) CMOV_DECLS(NLE)
#undef CMOV_DECLS
void MOVZX_GwEb();
void MOVZX_GdEb();
void MOVZX_GdEw();
void MOVSX_GwEb();
void MOVSX_GdEb();
void MOVSX_GdEw();
void CBW();
void CWDE();
// CWD and CDQ spread the sign into DX or EDX, while CBW and CWDE widen the accumulator itself. AX
// = 0x8000 gives DX = 0xFFFF by CWD, but EAX = 0xFFFF8000 by CWDE.
void CWD();
void CDQ();
void BSWAP_EAX();
void BSWAP_ECX();
void BSWAP_EDX();
void BSWAP_EBX();
void BSWAP_ESP();
void BSWAP_EBP();
void BSWAP_ESI();
void BSWAP_EDI();
UINT32 XADD1(UINT32 dst, void *arg);
UINT32 XADD2(UINT32 dst, void *arg);
UINT32 XADD4(UINT32 dst, void *arg);
void XADD_EbGb();
void XADD_EwGw();
void XADD_EdGd();
// On a mismatch x86 loads the destination's value into the accumulator and clears ZF, so a retry
// loop need not read it again.
void CMPXCHG_EbGb();
void CMPXCHG_EwGw();
void CMPXCHG_EdGd();
void CMPXCHG8B(UINT32 op);
// An immediate port number reaches only ports 0 to 255; the DX forms reach all 65536.
void IN_ALIb();
void IN_AXIb();
void IN_EAXIb();
void IN_ALDX();
void IN_AXDX();
void IN_EAXDX();
void OUT_IbAL();
void OUT_IbAX();
void OUT_IbEAX();
void OUT_DXAL();
void OUT_DXAX();
void OUT_DXEAX();

// ---- strings -------------------------------------------------------------------------
void MOVSB_XbYb();
void MOVSW_XwYw();
void MOVSD_XdYd();
void CMPSB_XbYb();
void CMPSW_XwYw();
void CMPSD_XdYd();
void SCASB_ALXb();
void SCASW_AXXw();
void SCASD_EAXXd();
void LODSB_ALXb();
void LODSW_AXXw();
void LODSD_EAXXd();
void STOSB_YbAL();
void STOSW_YwAX();
void STOSD_YdEAX();
void INSB_YbDX();
void INSW_YwDX();
void INSD_YdDX();
void OUTSB_DXXb();
void OUTSW_DXXw();
void OUTSD_DXXd();
// By x86 rules a repeat count of zero does nothing and leaves the flags alone. MOVS and STOS end
// on the count, CMPS also on ZF.
void MOVSB_XbYb_rep(int reptype);
void MOVSW_XwYw_rep(int reptype);
void MOVSD_XdYd_rep(int reptype);
void CMPSB_XbYb_rep(int reptype);
void CMPSW_XwYw_rep(int reptype);
void CMPSD_XdYd_rep(int reptype);
void STOSB_YbAL_rep(int reptype);
void STOSW_YwAX_rep(int reptype);
void STOSD_YdEAX_rep(int reptype);

// ---- bits and bytes ------------------------------------------------------------------------
void BT_EwGw();
void BTS_EwGw();
void BTR_EwGw();
void BTC_EwGw();
void BT_EdGd();
void BTS_EdGd();
void BTR_EdGd();
void BTC_EdGd();
// An immediate bit offset is taken modulo the operand size instead, so 35 selects bit 3 of the
// addressed word itself.
void BT_EwIb(UINT32 op);
void BTS_EwIb(UINT32 op);
void BTR_EwIb(UINT32 op);
void BTC_EwIb(UINT32 op);
void BT_EdIb(UINT32 op);
void BTS_EdIb(UINT32 op);
void BTR_EdIb(UINT32 op);
void BTC_EdIb(UINT32 op);
// For a zero source x86 sets ZF, and the destination then holds no usable bit index.
void BSF_GwEw();
void BSF_GdEd();
void BSR_GwEw();
void BSR_GdEd();
#define SETCC_DECL(cc) void SET##cc##_Eb();
SETCC_DECL(O) SETCC_DECL(NO) SETCC_DECL(C) SETCC_DECL(NC) SETCC_DECL(Z) SETCC_DECL(NZ) SETCC_DECL(NA)
SETCC_DECL(A) SETCC_DECL(S) SETCC_DECL(NS) SETCC_DECL(P) SETCC_DECL(NP) SETCC_DECL(L) SETCC_DECL(NL)
SETCC_DECL(LE) SETCC_DECL(NLE)
#undef SETCC_DECL
void TEST_EbGb();
void TEST_EwGw();
void TEST_EdGd();
void TEST_ALIb();
void TEST_AXIw();
void TEST_EAXId();
// The immediate comes after any displacement in the instruction stream, so the address has to be
// decoded before the immediate is fetched.
void TEST_EbIb(UINT32 op);
void TEST_EwIw(UINT32 op);
void TEST_EdId(UINT32 op);

// ---- multiply and divide --------------------------------------------------------------------
void MUL_ALEb(UINT32 op);
void MUL_AXEw(UINT32 op);
void MUL_EAXEd(UINT32 op);
void IMUL_ALEb(UINT32 op);
void IMUL_AXEw(UINT32 op);
void IMUL_EAXEd(UINT32 op);
void IMUL_GwEw();
void IMUL_GdEd();
void IMUL_GwEwIb();
void IMUL_GwEwIw();
void IMUL_GdEdIb();
void IMUL_GdEdId();
// A quotient too wide for its register raises the same divide error as a zero divisor: AX = 0x0200
// divided by 2 is 0x100, which does not fit AL.
void DIV_ALEb(UINT32 op);
void DIV_AXEw(UINT32 op);
void DIV_EAXEd(UINT32 op);
void IDIV_ALEb(UINT32 op);
void IDIV_AXEw(UINT32 op);
void IDIV_EAXEd(UINT32 op);

// ---- shifts and rotates ---------------------------------------------------------------------
#define SHIFT_DECLS(OP)                                                                       \
    UINT32 OP##1(UINT32 dst, void *arg);                                                      \
    UINT32 OP##2(UINT32 dst, void *arg);                                                      \
    UINT32 OP##4(UINT32 dst, void *arg);                                                      \
    UINT32 OP##CL1(UINT32 dst, void *arg);                                                    \
    UINT32 OP##CL2(UINT32 dst, void *arg);                                                    \
    UINT32 OP##CL4(UINT32 dst, void *arg);                                                    \
    void OP##_Eb(UINT8 *p);                                                                   \
    void OP##_Ew(UINT16 *p);                                                                  \
    void OP##_Ed(UINT32 *p);                                                                  \
    void OP##_Eb_ext(UINT32 madr);                                                            \
    void OP##_Ew_ext(UINT32 madr);                                                            \
    void OP##_Ed_ext(UINT32 madr);                                                            \
    void OP##_EbCL(UINT8 *p, UINT32 cl);                                                      \
    void OP##_EwCL(UINT16 *p, UINT32 cl);                                                     \
    void OP##_EdCL(UINT32 *p, UINT32 cl);                                                     \
    void OP##_EbCL_ext(UINT32 madr, UINT32 cl);                                               \
    void OP##_EwCL_ext(UINT32 madr, UINT32 cl);                                               \
    void OP##_EdCL_ext(UINT32 madr, UINT32 cl);
// Each line declares one operation for three operand sizes, with and without a CL count: value
// callbacks, forms that work through a register pointer, and _ext forms that take a memory
// address. A masked count of zero must leave the flags unchanged on x86.
SHIFT_DECLS(ROL)
SHIFT_DECLS(ROR)
SHIFT_DECLS(RCL)
SHIFT_DECLS(RCR)
SHIFT_DECLS(SHL)
SHIFT_DECLS(SHR)
SHIFT_DECLS(SAR)
#undef SHIFT_DECLS
UINT32 SHLD2(UINT32 dst, void *arg);
UINT32 SHLD4(UINT32 dst, void *arg);
UINT32 SHRD2(UINT32 dst, void *arg);
UINT32 SHRD4(UINT32 dst, void *arg);
void SHLD_EwGwIb();
void SHLD_EwGwCL();
void SHRD_EwGwIb();
void SHRD_EwGwCL();
void SHLD_EdGdIb();
void SHLD_EdGdCL();
void SHRD_EdGdIb();
void SHRD_EdGdCL();

// ---- decimal -----------------------------------------------------------------------------------
void DAA();
void DAS();
void AAA();
void AAS();
// AAM divides AL by its immediate byte, so a zero there is a divide error.
void AAM();
void AAD();

// ---- near control transfer -------------------------------------------------------------------
void JMP_Jb();
void JMP_Jw();
void JMP_Jd();
void JMP_Ew(UINT32 op);
void JMP_Ed(UINT32 op);
#define JCC_DECLS(cc) \
    void cc##_Jb();   \
    void cc##_Jw();   \
    void cc##_Jd();
JCC_DECLS(JO) JCC_DECLS(JNO) JCC_DECLS(JC) JCC_DECLS(JNC) JCC_DECLS(JZ) JCC_DECLS(JNZ) JCC_DECLS(JNA)
JCC_DECLS(JA) JCC_DECLS(JS) JCC_DECLS(JNS) JCC_DECLS(JP) JCC_DECLS(JNP) JCC_DECLS(JL) JCC_DECLS(JNL)
JCC_DECLS(JLE) JCC_DECLS(JNLE)
#undef JCC_DECLS
void JeCXZ_Jb();
void LOOPNE_Jb();
void LOOPE_Jb();
void LOOP_Jb();
void CALL_Aw();
void CALL_Ad();
void CALL_Ew(UINT32 op);
void CALL_Ed(UINT32 op);
void RETnear16();
void RETnear32();
void RETnear16_Iw();
void RETnear32_Iw();

// ---- far control transfer, interrupts, ENTER/LEAVE, BOUND -----------------------------------
void JMP16_Ap();
void JMP32_Ap();
void JMP16_Ep(UINT32 op);
void JMP32_Ep(UINT32 op);
void CALL16_Ap();
void CALL32_Ap();
void CALL16_Ep(UINT32 op);
void CALL32_Ep(UINT32 op);
void RETfar16();
void RETfar32();
void RETfar16_Iw();
void RETfar32_Iw();
void IRET();
void INT_Ib();
void INT3();
void INT1();
void INTO();
void ENTER16_IwIb();
void ENTER32_IwIb();
void LEAVE();
void BOUND_GwMa();
void BOUND_GdMa();

// ---- flags ----------------------------------------------------------------------------------------
void CLC();
void STC();
void CMC();
void CLD();
void STD();
void LAHF();
void SAHF();
void PUSHF_Fw();
void PUSHFD_Fd();
// Without enough privilege, POPF leaves IF and IOPL as they were and raises no fault, whereas CLI
// and STI do fault.
void POPF_Fw();
void POPFD_Fd();
void CLI();
void STI();

// ---- miscellaneous ------------------------------------------------------------------------------
void LEA_GwM();
void LEA_GdM();
void _NOP();
void UD2();
void XLAT();
void SALC();
void LOADALL286();
void LOADALL();
void _CPUID();
void Prefix_ES();
void Prefix_CS();
void Prefix_SS();
void Prefix_DS();
void Prefix_FS();
void Prefix_GS();
void OpSize();
void AddrSize();
void _REPNE();
void _REPE();
void _LOCK();
void _2byte_ESC16();
void _2byte_ESC32();
void _3byte_38ESC_16();
void _3byte_38ESC();
void _3byte_3AESC();
void HLT();

// ---- system instructions ---------------------------------------------------------------------
void SGDT_Ms(UINT32 op);
void SIDT_Ms(UINT32 op);
void LGDT_Ms(UINT32 op);
void LIDT_Ms(UINT32 op);
void SMSW_Ew(UINT32 op);
// LMSW can set the PE bit but cannot clear it, so it offers no way back to real mode.
void LMSW_Ew(UINT32 op);
void INVLPG(UINT32 op);
void SLDT_Ew(UINT32 op);
void STR_Ew(UINT32 op);
void LLDT_Ew(UINT32 op);
void LTR_Ew(UINT32 op);
// VERR and VERW, like LAR and LSL, answer through ZF when a selector is unusable instead of
// faulting on it.
void VERR_Ew(UINT32 op);
void VERW_Ew(UINT32 op);
void MOV_CdRd();
void MOV_RdCd();
void MOV_DdRd();
void MOV_RdDd();
void MOV_RdTd();
void MOV_TdRd();
void CLTS();
void INVD();
void WBINVD();
void RSM();
void ARPL_EwGw();
void LAR_GwEw();
void LAR_GdEw();
void LSL_GwEw();
void LSL_GdEw();
void RDTSC();
void RDMSR();
void WRMSR();
void RDPMC();
void SYSENTER();
void SYSEXIT();

// ---- far-pointer loads -----------------------------------------------------------------------------
void LES_GwMp();
void LSS_GwMp();
void LDS_GwMp();
void LFS_GwMp();
void LGS_GwMp();
void LES_GdMp();
void LSS_GdMp();
void LDS_GdMp();
void LFS_GdMp();
void LGS_GdMp();

// ---- group dispatchers -------------------------------------------------------------------------------
void Grp1_EbIb();
void Grp1_EwIw();
void Grp1_EdId();
// The byte immediate is sign-extended to the operand size: 0xFF acts as 0xFFFF.
void Grp1_EwIb();
void Grp1_EdIb();
void Grp2_EbIb();
void Grp2_EwIb();
void Grp2_EdIb();
void Grp2_Eb();
void Grp2_Ew();
void Grp2_Ed();
void Grp2_EbCL();
void Grp2_EwCL();
void Grp2_EdCL();
void Grp3_Eb();
void Grp3_Ew();
void Grp3_Ed();
void Grp4();
void Grp5_Ew();
void Grp5_Ed();
void Grp8_EwIb();
void Grp8_EdIb();
void Grp6();
void Grp7();
void Grp9();
