// Dispatch tables of the one-byte and two-byte opcodes.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

// Row 0 holds the 16-bit operand forms, row 1 the 32-bit forms; prefixes are
// always dispatched through row 0.
INSTFN insttable_1byte[2][256] = {
    {
        ADD_EbGb, ADD_EwGw, ADD_GbEb, ADD_GwEw,  // 00
        ADD_ALIb, ADD_AXIw, PUSH16_ES, POP16_ES,  // 04
        OR_EbGb, OR_EwGw, OR_GbEb, OR_GwEw,  // 08
        OR_ALIb, OR_AXIw, PUSH16_CS, _2byte_ESC16,  // 0C
        ADC_EbGb, ADC_EwGw, ADC_GbEb, ADC_GwEw,  // 10
        ADC_ALIb, ADC_AXIw, PUSH16_SS, POP16_SS,  // 14
        SBB_EbGb, SBB_EwGw, SBB_GbEb, SBB_GwEw,  // 18
        SBB_ALIb, SBB_AXIw, PUSH16_DS, POP16_DS,  // 1C
        AND_EbGb, AND_EwGw, AND_GbEb, AND_GwEw,  // 20
        AND_ALIb, AND_AXIw, Prefix_ES, DAA,  // 24
        SUB_EbGb, SUB_EwGw, SUB_GbEb, SUB_GwEw,  // 28
        SUB_ALIb, SUB_AXIw, Prefix_CS, DAS,  // 2C
        XOR_EbGb, XOR_EwGw, XOR_GbEb, XOR_GwEw,  // 30
        XOR_ALIb, XOR_AXIw, Prefix_SS, AAA,  // 34
        CMP_EbGb, CMP_EwGw, CMP_GbEb, CMP_GwEw,  // 38
        CMP_ALIb, CMP_AXIw, Prefix_DS, AAS,  // 3C
        INC_AX, INC_CX, INC_DX, INC_BX,  // 40
        INC_SP, INC_BP, INC_SI, INC_DI,  // 44
        DEC_AX, DEC_CX, DEC_DX, DEC_BX,  // 48
        DEC_SP, DEC_BP, DEC_SI, DEC_DI,  // 4C
        PUSH_AX, PUSH_CX, PUSH_DX, PUSH_BX,  // 50
        PUSH_SP, PUSH_BP, PUSH_SI, PUSH_DI,  // 54
        POP_AX, POP_CX, POP_DX, POP_BX,  // 58
        POP_SP, POP_BP, POP_SI, POP_DI,  // 5C
        PUSHA, POPA, BOUND_GwMa, ARPL_EwGw,  // 60
        Prefix_FS, Prefix_GS, OpSize, AddrSize,  // 64
        PUSH_Iw, IMUL_GwEwIw, PUSH_Ib, IMUL_GwEwIb,  // 68
        INSB_YbDX, INSW_YwDX, OUTSB_DXXb, OUTSW_DXXw,  // 6C
        JO_Jb, JNO_Jb, JC_Jb, JNC_Jb,  // 70
        JZ_Jb, JNZ_Jb, JNA_Jb, JA_Jb,  // 74
        JS_Jb, JNS_Jb, JP_Jb, JNP_Jb,  // 78
        JL_Jb, JNL_Jb, JLE_Jb, JNLE_Jb,  // 7C
        Grp1_EbIb, Grp1_EwIw, Grp1_EbIb, Grp1_EwIb,  // 80
        TEST_EbGb, TEST_EwGw, XCHG_EbGb, XCHG_EwGw,  // 84
        MOV_EbGb, MOV_EwGw, MOV_GbEb, MOV_GwEw,  // 88
        MOV_EwSw, LEA_GwM, MOV_SwEw, POP_Ew,  // 8C
        _NOP, XCHG_CXAX, XCHG_DXAX, XCHG_BXAX,  // 90
        XCHG_SPAX, XCHG_BPAX, XCHG_SIAX, XCHG_DIAX,  // 94
        CBW, CWD, CALL16_Ap, FPU_FWAIT,  // 98
        PUSHF_Fw, POPF_Fw, SAHF, LAHF,  // 9C
        MOV_ALOb, MOV_AXOw, MOV_ObAL, MOV_OwAX,  // A0
        MOVSB_XbYb, MOVSW_XwYw, CMPSB_XbYb, CMPSW_XwYw,  // A4
        TEST_ALIb, TEST_AXIw, STOSB_YbAL, STOSW_YwAX,  // A8
        LODSB_ALXb, LODSW_AXXw, SCASB_ALXb, SCASW_AXXw,  // AC
        MOV_ALIb, MOV_CLIb, MOV_DLIb, MOV_BLIb,  // B0
        MOV_AHIb, MOV_CHIb, MOV_DHIb, MOV_BHIb,  // B4
        MOV_AXIw, MOV_CXIw, MOV_DXIw, MOV_BXIw,  // B8
        MOV_SPIw, MOV_BPIw, MOV_SIIw, MOV_DIIw,  // BC
        Grp2_EbIb, Grp2_EwIb, RETnear16_Iw, RETnear16,  // C0
        LES_GwMp, LDS_GwMp, MOV_EbIb, MOV_EwIw,  // C4
        ENTER16_IwIb, LEAVE, RETfar16_Iw, RETfar16,  // C8
        INT3, INT_Ib, INTO, IRET,  // CC
        Grp2_Eb, Grp2_Ew, Grp2_EbCL, Grp2_EwCL,  // D0
        AAM, AAD, SALC, XLAT,  // D4
        NOFPU_ESC0, NOFPU_ESC1, NOFPU_ESC2, NOFPU_ESC3,  // D8
        NOFPU_ESC4, NOFPU_ESC5, NOFPU_ESC6, NOFPU_ESC7,  // DC
        LOOPNE_Jb, LOOPE_Jb, LOOP_Jb, JeCXZ_Jb,  // E0
        IN_ALIb, IN_AXIb, OUT_IbAL, OUT_IbAX,  // E4
        CALL_Aw, JMP_Jw, JMP16_Ap, JMP_Jb,  // E8
        IN_ALDX, IN_AXDX, OUT_DXAL, OUT_DXAX,  // EC
        _LOCK, INT1, _REPNE, _REPE,  // F0
        HLT, CMC, Grp3_Eb, Grp3_Ew,  // F4
        CLC, STC, CLI, STI,  // F8
        CLD, STD, Grp4, Grp5_Ew,  // FC
    },
    {
        ADD_EbGb, ADD_EdGd, ADD_GbEb, ADD_GdEd,  // 00
        ADD_ALIb, ADD_EAXId, PUSH32_ES, POP32_ES,  // 04
        OR_EbGb, OR_EdGd, OR_GbEb, OR_GdEd,  // 08
        OR_ALIb, OR_EAXId, PUSH32_CS, _2byte_ESC32,  // 0C
        ADC_EbGb, ADC_EdGd, ADC_GbEb, ADC_GdEd,  // 10
        ADC_ALIb, ADC_EAXId, PUSH32_SS, POP32_SS,  // 14
        SBB_EbGb, SBB_EdGd, SBB_GbEb, SBB_GdEd,  // 18
        SBB_ALIb, SBB_EAXId, PUSH32_DS, POP32_DS,  // 1C
        AND_EbGb, AND_EdGd, AND_GbEb, AND_GdEd,  // 20
        AND_ALIb, AND_EAXId, undef_op, DAA,  // 24
        SUB_EbGb, SUB_EdGd, SUB_GbEb, SUB_GdEd,  // 28
        SUB_ALIb, SUB_EAXId, undef_op, DAS,  // 2C
        XOR_EbGb, XOR_EdGd, XOR_GbEb, XOR_GdEd,  // 30
        XOR_ALIb, XOR_EAXId, undef_op, AAA,  // 34
        CMP_EbGb, CMP_EdGd, CMP_GbEb, CMP_GdEd,  // 38
        CMP_ALIb, CMP_EAXId, undef_op, AAS,  // 3C
        INC_EAX, INC_ECX, INC_EDX, INC_EBX,  // 40
        INC_ESP, INC_EBP, INC_ESI, INC_EDI,  // 44
        DEC_EAX, DEC_ECX, DEC_EDX, DEC_EBX,  // 48
        DEC_ESP, DEC_EBP, DEC_ESI, DEC_EDI,  // 4C
        PUSH_EAX, PUSH_ECX, PUSH_EDX, PUSH_EBX,  // 50
        PUSH_ESP, PUSH_EBP, PUSH_ESI, PUSH_EDI,  // 54
        POP_EAX, POP_ECX, POP_EDX, POP_EBX,  // 58
        POP_ESP, POP_EBP, POP_ESI, POP_EDI,  // 5C
        PUSHAD, POPAD, BOUND_GdMa, ARPL_EwGw,  // 60
        undef_op, undef_op, undef_op, undef_op,  // 64
        PUSH_Id, IMUL_GdEdId, PUSH_Ib, IMUL_GdEdIb,  // 68
        INSB_YbDX, INSD_YdDX, OUTSB_DXXb, OUTSD_DXXd,  // 6C
        JO_Jb, JNO_Jb, JC_Jb, JNC_Jb,  // 70
        JZ_Jb, JNZ_Jb, JNA_Jb, JA_Jb,  // 74
        JS_Jb, JNS_Jb, JP_Jb, JNP_Jb,  // 78
        JL_Jb, JNL_Jb, JLE_Jb, JNLE_Jb,  // 7C
        Grp1_EbIb, Grp1_EdId, Grp1_EbIb, Grp1_EdIb,  // 80
        TEST_EbGb, TEST_EdGd, XCHG_EbGb, XCHG_EdGd,  // 84
        MOV_EbGb, MOV_EdGd, MOV_GbEb, MOV_GdEd,  // 88
        MOV_EdSw, LEA_GdM, MOV_SwEw, POP_Ed,  // 8C
        _NOP, XCHG_ECXEAX, XCHG_EDXEAX, XCHG_EBXEAX,  // 90
        XCHG_ESPEAX, XCHG_EBPEAX, XCHG_ESIEAX, XCHG_EDIEAX,  // 94
        CWDE, CDQ, CALL32_Ap, undef_op,  // 98
        PUSHFD_Fd, POPFD_Fd, SAHF, LAHF,  // 9C
        MOV_ALOb, MOV_EAXOd, MOV_ObAL, MOV_OdEAX,  // A0
        MOVSB_XbYb, MOVSD_XdYd, CMPSB_XbYb, CMPSD_XdYd,  // A4
        TEST_ALIb, TEST_EAXId, STOSB_YbAL, STOSD_YdEAX,  // A8
        LODSB_ALXb, LODSD_EAXXd, SCASB_ALXb, SCASD_EAXXd,  // AC
        MOV_ALIb, MOV_CLIb, MOV_DLIb, MOV_BLIb,  // B0
        MOV_AHIb, MOV_CHIb, MOV_DHIb, MOV_BHIb,  // B4
        MOV_EAXId, MOV_ECXId, MOV_EDXId, MOV_EBXId,  // B8
        MOV_ESPId, MOV_EBPId, MOV_ESIId, MOV_EDIId,  // BC
        Grp2_EbIb, Grp2_EdIb, RETnear32_Iw, RETnear32,  // C0
        LES_GdMp, LDS_GdMp, MOV_EbIb, MOV_EdId,  // C4
        ENTER32_IwIb, LEAVE, RETfar32_Iw, RETfar32,  // C8
        INT3, INT_Ib, INTO, IRET,  // CC
        Grp2_Eb, Grp2_Ed, Grp2_EbCL, Grp2_EdCL,  // D0
        AAM, AAD, SALC, XLAT,  // D4
        NOFPU_ESC0, NOFPU_ESC1, NOFPU_ESC2, NOFPU_ESC3,  // D8
        NOFPU_ESC4, NOFPU_ESC5, NOFPU_ESC6, NOFPU_ESC7,  // DC
        LOOPNE_Jb, LOOPE_Jb, LOOP_Jb, JeCXZ_Jb,  // E0
        IN_ALIb, IN_EAXIb, OUT_IbAL, OUT_IbEAX,  // E4
        CALL_Ad, JMP_Jd, JMP32_Ap, JMP_Jb,  // E8
        IN_ALDX, IN_EAXDX, OUT_DXAL, OUT_DXEAX,  // EC
        _LOCK, INT1, undef_op, undef_op,  // F0
        HLT, CMC, Grp3_Eb, Grp3_Ed,  // F4
        CLC, STC, CLI, STI,  // F8
        CLD, STD, Grp4, Grp5_Ed,  // FC
    },
};

// Opcodes after 0Fh. The SIMD slots answer #UD in this build.
INSTFN insttable_2byte[2][256] = {
    {
        Grp6, Grp7, LAR_GwEw, LSL_GwEw,  // 00
        undef_op, LOADALL286, CLTS, LOADALL,  // 04
        INVD, WBINVD, undef_op, UD2,  // 08
        undef_op, AMD3DNOW_PREFETCH, AMD3DNOW_FEMMS, AMD3DNOW_F0,  // 0C
        SSE_MOVUPSmem2xmm, SSE_MOVUPSxmm2mem, SSE_MOVLPSmem2xmm, SSE_MOVLPSxmm2mem,  // 10
        SSE_UNPCKLPS, SSE_UNPCKHPS, SSE_MOVHPSmem2xmm, SSE_MOVHPSxmm2mem,  // 14
        SSE_PREFETCHTx, SSE_NOPPREFETCH, SSE_NOPPREFETCH, SSE_NOPPREFETCH,  // 18
        SSE_NOPPREFETCH, SSE_NOPPREFETCH, SSE_NOPPREFETCH, SSE_NOPPREFETCH,  // 1C
        MOV_RdCd, MOV_RdDd, MOV_CdRd, MOV_DdRd,  // 20
        MOV_RdTd, undef_op, MOV_TdRd, undef_op,  // 24
        SSE_MOVAPSmem2xmm, SSE_MOVAPSxmm2mem, SSE_CVTPI2PS, SSE_MOVNTPS,  // 28
        SSE_CVTTPS2PI, SSE_CVTPS2PI, SSE_UCOMISS, SSE_COMISS,  // 2C
        WRMSR, RDTSC, RDMSR, RDPMC,  // 30
        SYSENTER, SYSEXIT, undef_op, undef_op,  // 34
        _3byte_38ESC_16, undef_op, _3byte_3AESC, undef_op,  // 38
        undef_op, undef_op, undef_op, undef_op,  // 3C
        CMOVO_GwEw, CMOVNO_GwEw, CMOVC_GwEw, CMOVNC_GwEw,  // 40
        CMOVZ_GwEw, CMOVNZ_GwEw, CMOVNA_GwEw, CMOVA_GwEw,  // 44
        CMOVS_GwEw, CMOVNS_GwEw, CMOVP_GwEw, CMOVNP_GwEw,  // 48
        CMOVL_GwEw, CMOVNL_GwEw, CMOVLE_GwEw, CMOVNLE_GwEw,  // 4C
        SSE_MOVMSKPS, SSE_SQRTPS, SSE_RSQRTPS, SSE_RCPPS,  // 50
        SSE_ANDPS, SSE_ANDNPS, SSE_ORPS, SSE_XORPS,  // 54
        SSE_ADDPS, SSE_MULPS, SSE2_CVTPS2PD, SSE2_CVTDQ2PS,  // 58
        SSE_SUBPS, SSE_MINPS, SSE_DIVPS, SSE_MAXPS,  // 5C
        MMX_PUNPCKLBW, MMX_PUNPCKLWD, MMX_PUNPCKLDQ, MMX_PACKSSWB,  // 60
        MMX_PCMPGTB, MMX_PCMPGTW, MMX_PCMPGTD, MMX_PACKUSWB,  // 64
        MMX_PUNPCKHBW, MMX_PUNPCKHWD, MMX_PUNPCKHDQ, MMX_PACKSSDW,  // 68
        undef_op, undef_op, MMX_MOVD_mm_rm32, MMX_MOVQ_mm_mmm64,  // 6C
        SSE_PSHUFW, MMX_PSxxW_imm8, MMX_PSxxD_imm8, MMX_PSxxQ_imm8,  // 70
        MMX_PCMPEQB, MMX_PCMPEQW, MMX_PCMPEQD, MMX_EMMS,  // 74
        undef_op, undef_op, undef_op, undef_op,  // 78
        undef_op, undef_op, MMX_MOVD_rm32_mm, MMX_MOVQ_mmm64_mm,  // 7C
        JO_Jw, JNO_Jw, JC_Jw, JNC_Jw,  // 80
        JZ_Jw, JNZ_Jw, JNA_Jw, JA_Jw,  // 84
        JS_Jw, JNS_Jw, JP_Jw, JNP_Jw,  // 88
        JL_Jw, JNL_Jw, JLE_Jw, JNLE_Jw,  // 8C
        SETO_Eb, SETNO_Eb, SETC_Eb, SETNC_Eb,  // 90
        SETZ_Eb, SETNZ_Eb, SETNA_Eb, SETA_Eb,  // 94
        SETS_Eb, SETNS_Eb, SETP_Eb, SETNP_Eb,  // 98
        SETL_Eb, SETNL_Eb, SETLE_Eb, SETNLE_Eb,  // 9C
        PUSH16_FS, POP16_FS, _CPUID, BT_EwGw,  // A0
        SHLD_EwGwIb, SHLD_EwGwCL, CMPXCHG_EbGb, CMPXCHG_EwGw,  // A4
        PUSH16_GS, POP16_GS, RSM, BTS_EwGw,  // A8
        SHRD_EwGwIb, SHRD_EwGwCL, NOFPU_FPU_FXSAVERSTOR, IMUL_GwEw,  // AC
        CMPXCHG_EbGb, CMPXCHG_EwGw, LSS_GwMp, BTR_EwGw,  // B0
        LFS_GwMp, LGS_GwMp, MOVZX_GwEb, MOV_GwEw,  // B4
        undef_op, UD2, Grp8_EwIb, BTC_EwGw,  // B8
        BSF_GwEw, BSR_GwEw, MOVSX_GwEb, MOV_GwEw,  // BC
        XADD_EbGb, XADD_EwGw, SSE_CMPPS, SSE2_MOVNTI,  // C0
        SSE_PINSRW, SSE_PEXTRW, SSE_SHUFPS, Grp9,  // C4
        BSWAP_EAX, BSWAP_ECX, BSWAP_EDX, BSWAP_EBX,  // C8
        BSWAP_ESP, BSWAP_EBP, BSWAP_ESI, BSWAP_EDI,  // CC
        undef_op, MMX_PSRLW, MMX_PSRLD, MMX_PSRLQ,  // D0
        SSE2_PADDQmm, MMX_PMULLW, undef_op, SSE_PMOVMSKB,  // D4
        MMX_PSUBUSB, MMX_PSUBUSW, SSE_PMINUB, MMX_PAND,  // D8
        MMX_PADDUSB, MMX_PADDUSW, SSE_PMAXUB, MMX_PANDN,  // DC
        SSE_PAVGB, MMX_PSRAW, MMX_PSRAD, SSE_PAVGW,  // E0
        SSE_PMULHUW, MMX_PMULHW, undef_op, SSE_MOVNTQ,  // E4
        MMX_PSUBSB, MMX_PSUBSW, SSE_PMINSW, MMX_POR,  // E8
        MMX_PADDSB, MMX_PADDSW, SSE_PMAXSW, MMX_PXOR,  // EC
        undef_op, MMX_PSLLW, MMX_PSLLD, MMX_PSLLQ,  // F0
        SSE2_PMULUDQmm, MMX_PMADDWD, SSE_PSADBW, SSE_MASKMOVQ,  // F4
        MMX_PSUBB, MMX_PSUBW, MMX_PSUBD, SSE2_PSUBQmm,  // F8
        MMX_PADDB, MMX_PADDW, MMX_PADDD, undef_op,  // FC
    },
    {
        Grp6, Grp7, LAR_GdEw, LSL_GdEw,  // 00
        undef_op, LOADALL286, CLTS, LOADALL,  // 04
        INVD, WBINVD, undef_op, UD2,  // 08
        undef_op, AMD3DNOW_PREFETCH, AMD3DNOW_FEMMS, AMD3DNOW_F0,  // 0C
        SSE_MOVUPSmem2xmm, SSE_MOVUPSxmm2mem, SSE_MOVLPSmem2xmm, SSE_MOVLPSxmm2mem,  // 10
        SSE_UNPCKLPS, SSE_UNPCKHPS, SSE_MOVHPSmem2xmm, SSE_MOVHPSxmm2mem,  // 14
        SSE_PREFETCHTx, SSE_NOPPREFETCH, SSE_NOPPREFETCH, SSE_NOPPREFETCH,  // 18
        SSE_NOPPREFETCH, SSE_NOPPREFETCH, SSE_NOPPREFETCH, SSE_NOPPREFETCH,  // 1C
        MOV_RdCd, MOV_RdDd, MOV_CdRd, MOV_DdRd,  // 20
        MOV_RdTd, undef_op, MOV_TdRd, undef_op,  // 24
        SSE_MOVAPSmem2xmm, SSE_MOVAPSxmm2mem, SSE_CVTPI2PS, SSE_MOVNTPS,  // 28
        SSE_CVTTPS2PI, SSE_CVTPS2PI, SSE_UCOMISS, SSE_COMISS,  // 2C
        WRMSR, RDTSC, RDMSR, RDPMC,  // 30
        SYSENTER, SYSEXIT, undef_op, undef_op,  // 34
        _3byte_38ESC, undef_op, _3byte_3AESC, undef_op,  // 38
        undef_op, undef_op, undef_op, undef_op,  // 3C
        CMOVO_GdEd, CMOVNO_GdEd, CMOVC_GdEd, CMOVNC_GdEd,  // 40
        CMOVZ_GdEd, CMOVNZ_GdEd, CMOVNA_GdEd, CMOVA_GdEd,  // 44
        CMOVS_GdEd, CMOVNS_GdEd, CMOVP_GdEd, CMOVNP_GdEd,  // 48
        CMOVL_GdEd, CMOVNL_GdEd, CMOVLE_GdEd, CMOVNLE_GdEd,  // 4C
        SSE_MOVMSKPS, SSE_SQRTPS, SSE_RSQRTPS, SSE_RCPPS,  // 50
        SSE_ANDPS, SSE_ANDNPS, SSE_ORPS, SSE_XORPS,  // 54
        SSE_ADDPS, SSE_MULPS, SSE2_CVTPS2PD, SSE2_CVTDQ2PS,  // 58
        SSE_SUBPS, SSE_MINPS, SSE_DIVPS, SSE_MAXPS,  // 5C
        MMX_PUNPCKLBW, MMX_PUNPCKLWD, MMX_PUNPCKLDQ, MMX_PACKSSWB,  // 60
        MMX_PCMPGTB, MMX_PCMPGTW, MMX_PCMPGTD, MMX_PACKUSWB,  // 64
        MMX_PUNPCKHBW, MMX_PUNPCKHWD, MMX_PUNPCKHDQ, MMX_PACKSSDW,  // 68
        undef_op, undef_op, MMX_MOVD_mm_rm32, MMX_MOVQ_mm_mmm64,  // 6C
        SSE_PSHUFW, MMX_PSxxW_imm8, MMX_PSxxD_imm8, MMX_PSxxQ_imm8,  // 70
        MMX_PCMPEQB, MMX_PCMPEQW, MMX_PCMPEQD, MMX_EMMS,  // 74
        undef_op, undef_op, undef_op, undef_op,  // 78
        undef_op, undef_op, MMX_MOVD_rm32_mm, MMX_MOVQ_mmm64_mm,  // 7C
        JO_Jd, JNO_Jd, JC_Jd, JNC_Jd,  // 80
        JZ_Jd, JNZ_Jd, JNA_Jd, JA_Jd,  // 84
        JS_Jd, JNS_Jd, JP_Jd, JNP_Jd,  // 88
        JL_Jd, JNL_Jd, JLE_Jd, JNLE_Jd,  // 8C
        SETO_Eb, SETNO_Eb, SETC_Eb, SETNC_Eb,  // 90
        SETZ_Eb, SETNZ_Eb, SETNA_Eb, SETA_Eb,  // 94
        SETS_Eb, SETNS_Eb, SETP_Eb, SETNP_Eb,  // 98
        SETL_Eb, SETNL_Eb, SETLE_Eb, SETNLE_Eb,  // 9C
        PUSH32_FS, POP32_FS, _CPUID, BT_EdGd,  // A0
        SHLD_EdGdIb, SHLD_EdGdCL, CMPXCHG_EbGb, CMPXCHG_EdGd,  // A4
        PUSH32_GS, POP32_GS, RSM, BTS_EdGd,  // A8
        SHRD_EdGdIb, SHRD_EdGdCL, NOFPU_FPU_FXSAVERSTOR, IMUL_GdEd,  // AC
        CMPXCHG_EbGb, CMPXCHG_EdGd, LSS_GdMp, BTR_EdGd,  // B0
        LFS_GdMp, LGS_GdMp, MOVZX_GdEb, MOVZX_GdEw,  // B4
        undef_op, UD2, Grp8_EdIb, BTC_EdGd,  // B8
        BSF_GdEd, BSR_GdEd, MOVSX_GdEb, MOVSX_GdEw,  // BC
        XADD_EbGb, XADD_EdGd, SSE_CMPPS, SSE2_MOVNTI,  // C0
        SSE_PINSRW, SSE_PEXTRW, SSE_SHUFPS, Grp9,  // C4
        BSWAP_EAX, BSWAP_ECX, BSWAP_EDX, BSWAP_EBX,  // C8
        BSWAP_ESP, BSWAP_EBP, BSWAP_ESI, BSWAP_EDI,  // CC
        undef_op, MMX_PSRLW, MMX_PSRLD, MMX_PSRLQ,  // D0
        SSE2_PADDQmm, MMX_PMULLW, undef_op, SSE_PMOVMSKB,  // D4
        MMX_PSUBUSB, MMX_PSUBUSW, SSE_PMINUB, MMX_PAND,  // D8
        MMX_PADDUSB, MMX_PADDUSW, SSE_PMAXUB, MMX_PANDN,  // DC
        SSE_PAVGB, MMX_PSRAW, MMX_PSRAD, SSE_PAVGW,  // E0
        SSE_PMULHUW, MMX_PMULHW, undef_op, SSE_MOVNTQ,  // E4
        MMX_PSUBSB, MMX_PSUBSW, SSE_PMINSW, MMX_POR,  // E8
        MMX_PADDSB, MMX_PADDSW, SSE_PMAXSW, MMX_PXOR,  // EC
        undef_op, MMX_PSLLW, MMX_PSLLD, MMX_PSLLQ,  // F0
        SSE2_PMULUDQmm, MMX_PMADDWD, SSE_PSADBW, SSE_MASKMOVQ,  // F4
        MMX_PSUBB, MMX_PSUBW, MMX_PSUBD, SSE2_PSUBQmm,  // F8
        MMX_PADDB, MMX_PADDW, MMX_PADDD, undef_op,  // FC
    },
};

// One byte for each first opcode byte, in sixteen rows of sixteen, so the entry for A4h is the
// fifth value of the eleventh row. Unlike the handler tables it has no operand-size dimension:
// both rows of insttable_1byte share these entries. Moving a handler to another opcode there means
// checking the byte at the same index here, as nothing in the language ties the two tables
// together.
const UINT8 insttable_info[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x02, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x82, 0x82, 0x00, 0x00, 0x02, 0x02, 0x02, 0x02, 0x82, 0x82,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Whole repeated MOVS, CMPS and STOS.
INSTFN_REP insttable_1byte_repfunc[2][256] = {
    {
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 08
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 10
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 28
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 50
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 58
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 60
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 68
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 70
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 78
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 80
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 90
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 98
        nullptr, nullptr, nullptr, nullptr, MOVSB_XbYb_rep, MOVSW_XwYw_rep, CMPSB_XbYb_rep, CMPSW_XwYw_rep,  // A0
        nullptr, nullptr, STOSB_YbAL_rep, STOSW_YwAX_rep, nullptr, nullptr, nullptr, nullptr,  // A8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F8
    },
    {
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 08
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 10
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 28
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 50
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 58
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 60
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 68
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 70
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 78
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 80
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 90
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 98
        nullptr, nullptr, nullptr, nullptr, MOVSB_XbYb_rep, MOVSD_XdYd_rep, CMPSB_XbYb_rep, CMPSD_XdYd_rep,  // A0
        nullptr, nullptr, STOSB_YbAL_rep, STOSD_YdEAX_rep, nullptr, nullptr, nullptr, nullptr,  // A8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E8
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F0
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F8
    },
};

// Prefixed and three-byte SIMD forms, null where the prefix has no form of its
// own. Eight slots a line.
INSTFN insttable_2byte660F_32[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 08
    SSE2_MOVUPDmem2xmm, SSE2_MOVUPDxmm2mem, SSE2_MOVLPDmem2xmm, SSE2_MOVLPDxmm2mem, SSE2_UNPCKLPD, SSE2_UNPCKHPD, SSE2_MOVHPDmem2xmm, SSE2_MOVHPDxmm2mem,  // 10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
    SSE2_MOVAPDmem2xmm, SSE2_MOVAPDxmm2mem, SSE2_CVTPI2PD, SSE2_MOVNTPD, SSE2_CVTTPD2PI, SSE2_CVTPD2PI, SSE2_UCOMISD, SSE2_COMISD,  // 28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
    SSE2_MOVMSKPD, SSE2_SQRTPD, nullptr, nullptr, SSE2_ANDPD, SSE2_ANDNPD, SSE2_ORPD, SSE2_XORPD,  // 50
    SSE2_ADDPD, SSE2_MULPD, SSE2_CVTPD2PS, SSE2_CVTPS2DQ, SSE2_SUBPD, SSE2_MINPD, SSE2_DIVPD, SSE2_MAXPD,  // 58
    SSE2_PUNPCKLBW, SSE2_PUNPCKLWD, SSE2_PUNPCKLDQ, SSE2_PACKSSWB, SSE2_PCMPGTB, SSE2_PCMPGTW, SSE2_PCMPGTD, SSE2_PACKUSWB,  // 60
    SSE2_PUNPCKHBW, SSE2_PUNPCKHWD, SSE2_PUNPCKHDQ, SSE2_PACKSSDW, SSE2_PUNPCKLQDQ, SSE2_PUNPCKHQDQ, SSE2_MOVDrm2xmm, SSE2_MOVDQAmem2xmm,  // 68
    SSE2_PSHUFD, SSE2_PSxxWimm, SSE2_PSxxDimm, SSE2_PSxxQimm, SSE2_PCMPEQB, SSE2_PCMPEQW, SSE2_PCMPEQD, nullptr,  // 70
    SSE4a_EXTRQimm, SSE4a_EXTRQxmm, nullptr, nullptr, SSE3_HADDPD, SSE3_HSUBPD, SSE2_MOVDxmm2rm, SSE2_MOVDQAxmm2mem,  // 78
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 80
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 90
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 98
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B8
    nullptr, nullptr, SSE2_CMPPD, nullptr, SSE2_PINSRW, SSE2_PEXTRW, SSE2_SHUFPD, nullptr,  // C0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C8
    SSE3_ADDSUBPD, SSE2_PSRLW, SSE2_PSRLD, SSE2_PSRLQ, SSE2_PADDQxmm, SSE2_PMULLW, SSE2_MOVQxmm2mem, SSE2_PMOVMSKB,  // D0
    SSE2_PSUBUSB, SSE2_PSUBUSW, SSE2_PMINUB, SSE2_PAND, SSE2_PADDUSB, SSE2_PADDUSW, SSE2_PMAXUB, SSE2_PANDN,  // D8
    SSE2_PAVGB, SSE2_PSRAW, SSE2_PSRAD, SSE2_PAVGW, SSE2_PMULHUW, SSE2_PMULHW, SSE2_CVTTPD2DQ, SSE2_MOVNTDQ,  // E0
    SSE2_PSUBSB, SSE2_PSUBSW, SSE2_PMINSW, SSE2_POR, SSE2_PADDSB, SSE2_PADDSW, SSE2_PMAXSW, SSE2_PXOR,  // E8
    nullptr, SSE2_PSLLW, SSE2_PSLLD, SSE2_PSLLQ, SSE2_PMULUDQxmm, SSE2_PMADD, SSE2_PSADBW, SSE2_MASKMOVDQU,  // F0
    SSE2_PSUBB, SSE2_PSUBW, SSE2_PSUBD, SSE2_PSUBQxmm, SSE2_PADDB, SSE2_PADDW, SSE2_PADDD, nullptr,  // F8
};
// Forms chosen by an F2h prefix, indexed by the byte after 0Fh: F2 0F 58 is ADDSD, where the
// unprefixed 0F 58 is ADDPS. An opcode can name different operations under different prefixes, and
// slot D6h is MOVDQ2Q here, MOVQ2DQ under F3h and a MOVQ store under 66h. SSE2_CMPSD at C2h is the
// floating-point compare, unrelated to the string instruction CMPSD_XdYd at A7h of the one-byte
// table. The list stops after F7h; the language fills the last eight slots with null.
INSTFN insttable_2byteF20F_32[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 08
    SSE2_MOVSDmem2xmm, SSE2_MOVSDxmm2mem, SSE3_MOVDDUP, nullptr, nullptr, nullptr, nullptr, nullptr,  // 10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
    nullptr, nullptr, SSE2_CVTSI2SD, SSE4a_MOVNTSD, SSE2_CVTTSD2SI, SSE2_CVTSD2SI, nullptr, nullptr,  // 28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
    nullptr, SSE2_SQRTSD, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 50
    SSE2_ADDSD, SSE2_MULSD, SSE2_CVTSD2SS, nullptr, SSE2_SUBSD, SSE2_MINSD, SSE2_DIVSD, SSE2_MAXSD,  // 58
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 60
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 68
    SSE2_PSHUFLW, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 70
    SSE4a_INSERTQimm, SSE4a_INSERTQxmm, nullptr, nullptr, SSE3_HADDPS, SSE3_HSUBPS, nullptr, nullptr,  // 78
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 80
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 90
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 98
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B8
    nullptr, nullptr, SSE2_CMPSD, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C8
    SSE3_ADDSUBPS, nullptr, nullptr, nullptr, nullptr, nullptr, SSE2_MOVDQ2Q, nullptr,  // D0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SSE2_CVTPD2DQ, nullptr,  // E0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E8
    SSE3_LDDQU, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F0
};
// The F3h counterpart, again indexed by the byte after 0Fh. It holds mostly single-precision
// scalar forms, so 58h is ADDSS, along with some unrelated operations: 5Bh converts floats to
// integers by truncation, where the unprefixed 5Bh converts the other way. B8h is POPCNT, although
// the plain two-byte table has undef_op in that slot, so the prefix has to be looked at before the
// plain table is used. Entries from E8h on are not written out and are therefore null. A null must
// be tested for before any call through the table.
INSTFN insttable_2byteF30F_32[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 08
    SSE_MOVSSmem2xmm, SSE_MOVSSxmm2mem, SSE3_MOVSLDUP, nullptr, nullptr, nullptr, SSE3_MOVSHDUP, nullptr,  // 10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
    nullptr, nullptr, SSE_CVTSI2SS, SSE4a_MOVNTSS, SSE_CVTTSS2SI, SSE_CVTSS2SI, nullptr, nullptr,  // 28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
    nullptr, SSE_SQRTSS, SSE_RSQRTSS, SSE_RCPSS, nullptr, nullptr, nullptr, nullptr,  // 50
    SSE_ADDSS, SSE_MULSS, SSE2_CVTSS2SD, SSE2_CVTTPS2DQ, SSE_SUBSS, SSE_MINSS, SSE_DIVSS, SSE_MAXSS,  // 58
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 60
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SSE2_MOVDQUmem2xmm,  // 68
    SSE2_PSHUFHW, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 70
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SSE2_MOVQmem2xmm, SSE2_MOVDQUxmm2mem,  // 78
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 80
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 90
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 98
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0
    SSE4_2_POPCNT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B8
    nullptr, nullptr, SSE_CMPSS, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SSE2_MOVQ2DQ, nullptr,  // D0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SSE2_CVTDQ2PD, nullptr,  // E0
};
// Indexed by the third opcode byte, after 0F 38 with no mandatory prefix. Fifteen slots are
// filled: 00h to 0Bh, and 1Ch to 1Eh for the absolute values. They are the MMX register forms, and
// the table for the 66h prefix below has the XMM form of the same operation at the same index, so
// a handler added to one usually has a partner in the other. Four lines cover 00h to 1Fh; the 224
// slots above them are null by default initialization.
INSTFN insttable_2byte0F38_32[256] = {
    SSSE3_PSHUFB_MM, SSSE3_PHADDW_MM, SSSE3_PHADDD_MM, SSSE3_PHADDSW_MM, SSSE3_PMADDUBSW_MM, SSSE3_PHSUBW_MM, SSSE3_PHSUBD_MM, SSSE3_PHSUBSW_MM,  // 00
    SSSE3_PSIGNB_MM, SSSE3_PSIGNW_MM, SSSE3_PSIGND_MM, SSSE3_PMULHRSW_MM, nullptr, nullptr, nullptr, nullptr,  // 08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 10
    nullptr, nullptr, nullptr, nullptr, SSSE3_PABSB_MM, SSSE3_PABSW_MM, SSSE3_PABSD_MM, nullptr,  // 18
};
// Third-byte table for 66 0F 38. Several blocks follow a pattern that helps in checking a slot.
// The sign-extending moves at 20h to 25h and the zero-extending ones at 30h to 35h lie 10h apart
// in the same order, so 23h is PMOVSXWD and 33h PMOVZXWD. The minimum operations at 38h to 3Bh
// have their maximum partners four slots higher. The blends at 10h, 14h and 15h have no immediate
// and take their mask from XMM0 by definition of the instruction. From 48h on the slots are null.
INSTFN insttable_3byte660F38_32[256] = {
    SSSE3_PSHUFB, SSSE3_PHADDW, SSSE3_PHADDD, SSSE3_PHADDSW, SSSE3_PMADDUBSW, SSSE3_PHSUBW, SSSE3_PHSUBD, SSSE3_PHSUBSW,  // 00
    SSSE3_PSIGNB, SSSE3_PSIGNW, SSSE3_PSIGND, SSSE3_PMULHRSW, nullptr, nullptr, nullptr, nullptr,  // 08
    SSE4_1_PBLENDVB, nullptr, nullptr, nullptr, SSE4_1_BLENDVPS, SSE4_1_BLENDVPD, nullptr, SSE4_1_VPTEST,  // 10
    nullptr, nullptr, nullptr, nullptr, SSSE3_PABSB, SSSE3_PABSW, SSSE3_PABSD, nullptr,  // 18
    SSE4_1_PMOVSXBW, SSE4_1_PMOVSXBD, SSE4_1_PMOVSXBQ, SSE4_1_PMOVSXWD, SSE4_1_PMOVSXWQ, SSE4_1_PMOVSXDQ, nullptr, nullptr,  // 20
    SSE4_1_PMULDQ, SSE4_1_PCMPEQQ, SSE4_1_MOVNTDQA, SSE4_1_PACKUSDW, nullptr, nullptr, nullptr, nullptr,  // 28
    SSE4_1_PMOVZXBW, SSE4_1_PMOVZXBD, SSE4_1_PMOVZXBQ, SSE4_1_PMOVZXWD, SSE4_1_PMOVZXWQ, SSE4_1_PMOVZXDQ, nullptr, SSE4_2_PCMPGTQ,  // 30
    SSE4_1_PMINSB, SSE4_1_PMINSD, SSE4_1_PMINUW, SSE4_1_PMINUD, SSE4_1_PMAXSB, SSE4_1_PMAXSD, SSE4_1_PMAXUW, SSE4_1_PMAXUD,  // 38
    SSE4_1_PMULLD, SSE4_1_PHMINPOSUW, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
};
// Third-byte table for F2 0F 38, which has two entries: F0h is CRC32 with a byte source and F1h
// the form with the wider source. Initializers go by position, so the thirty lines of eight nulls
// before them are what puts the first handler at 240, or F0h. Dropping or adding a single null
// would move both handlers to other opcodes without any complaint from the compiler. The final
// eight slots, F8h to FFh, are left out and become null.
INSTFN insttable_3byteF20F38_32[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 50
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 58
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 60
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 68
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 70
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 78
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 80
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 90
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 98
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E8
    SSE4_2_CRC32_Gy_Eb, SSE4_2_CRC32_Gy_Ev, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F0
};
// The 16-bit operand-size twin of the table above, with its handlers at the same two indices.
// Among the prefixed and three-byte tables in this group it is the one that comes in a second
// size, since the source width of CRC32 at F1h follows the operand size while the vector forms
// have fixed widths. The two-byte table likewise has a separate escape at 38h in its 16-bit row,
// _3byte_38ESC_16, against _3byte_38ESC in the 32-bit row. An opcode added to one twin needs its
// entry in the other.
INSTFN insttable_3byteF20F38_16[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 50
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 58
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 60
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 68
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 70
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 78
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 80
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 90
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 98
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // E8
    SSE4_2_CRC32_Gy_Eb_16, SSE4_2_CRC32_Gy_Ev_16, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F0
};
// Third-byte table for 0F 3A without a mandatory prefix. Its one handler is the MMX form of
// PALIGNR, the last of the sixteen listed values and so at index 0Fh; the remaining 240 slots are
// null. The instruction carries an immediate shift count after its operand, and that byte is not
// part of the index. Both rows of the two-byte table use the same escape, _3byte_3AESC, so there
// is no 16-bit twin.
INSTFN insttable_2byte0F3A_32[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SSSE3_PALIGNR_MM,  // 08
};
// Third-byte table for 66 0F 3A, whose instructions end in an immediate byte. PALIGNR at 0Fh
// mirrors the MMX form in the table above. Word extraction appears here at 15h as well as at C5h
// of the 66 0F table, while word insertion is found only there, at C4h; that explains why 20h to
// 22h go from byte to float to dword. In the string compares at 60h to 63h, bit 0 picks a mask (0)
// or an index (1) as result and bit 1 picks explicit (0) or implicit (1) lengths, so 63h is
// PCMPISTRI. From 68h on the slots are null.
INSTFN insttable_3byte660F3A_32[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 00
    SSE4_1_ROUNDPS, SSE4_1_ROUNDPD, SSE4_1_ROUNDSS, SSE4_1_ROUNDSD, SSE4_1_PBLENDPS, SSE4_1_PBLENDPD, SSE4_1_PBLENDW, SSSE3_PALIGNR,  // 08
    nullptr, nullptr, nullptr, nullptr, SSE4_1_PEXTRB, SSE4_1_PEXTRW, SSE4_1_PEXTRD, SSE4_1_PEXTRACTPS,  // 10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 18
    SSE4_1_PINSRB, SSE4_1_INSERTPS, SSE4_1_PINSRD, nullptr, nullptr, nullptr, nullptr, nullptr,  // 20
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 30
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 38
    SSE4_1_DPPS, SSE4_1_DPPD, SSE4_1_MPSADBW, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 50
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 58
    SSE4_2_PCMPESTRM, SSE4_2_PCMPESTRI, SSE4_2_PCMPISTRM, SSE4_2_PCMPISTRI, nullptr, nullptr, nullptr, nullptr,  // 60
};
