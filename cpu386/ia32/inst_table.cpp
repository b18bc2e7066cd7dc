// Dispatch tables of the one-byte and two-byte opcodes.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"
#include "cpu386/ia32/instructions/handlers.h"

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
        undef_op, undef_op, undef_op, undef_op,  // 0C
        undef_op, undef_op, undef_op, undef_op,  // 10
        undef_op, undef_op, undef_op, undef_op,  // 14
        undef_op, undef_op, undef_op, undef_op,  // 18
        undef_op, undef_op, undef_op, undef_op,  // 1C
        MOV_RdCd, MOV_RdDd, MOV_CdRd, MOV_DdRd,  // 20
        MOV_RdTd, undef_op, MOV_TdRd, undef_op,  // 24
        undef_op, undef_op, undef_op, undef_op,  // 28
        undef_op, undef_op, undef_op, undef_op,  // 2C
        WRMSR, RDTSC, RDMSR, RDPMC,  // 30
        SYSENTER, SYSEXIT, undef_op, undef_op,  // 34
        _3byte_38ESC_16, undef_op, _3byte_3AESC, undef_op,  // 38
        undef_op, undef_op, undef_op, undef_op,  // 3C
        CMOVO_GwEw, CMOVNO_GwEw, CMOVC_GwEw, CMOVNC_GwEw,  // 40
        CMOVZ_GwEw, CMOVNZ_GwEw, CMOVNA_GwEw, CMOVA_GwEw,  // 44
        CMOVS_GwEw, CMOVNS_GwEw, CMOVP_GwEw, CMOVNP_GwEw,  // 48
        CMOVL_GwEw, CMOVNL_GwEw, CMOVLE_GwEw, CMOVNLE_GwEw,  // 4C
        undef_op, undef_op, undef_op, undef_op,  // 50
        undef_op, undef_op, undef_op, undef_op,  // 54
        undef_op, undef_op, undef_op, undef_op,  // 58
        undef_op, undef_op, undef_op, undef_op,  // 5C
        undef_op, undef_op, undef_op, undef_op,  // 60
        undef_op, undef_op, undef_op, undef_op,  // 64
        undef_op, undef_op, undef_op, undef_op,  // 68
        undef_op, undef_op, undef_op, undef_op,  // 6C
        undef_op, undef_op, undef_op, undef_op,  // 70
        undef_op, undef_op, undef_op, undef_op,  // 74
        undef_op, undef_op, undef_op, undef_op,  // 78
        undef_op, undef_op, undef_op, undef_op,  // 7C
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
        XADD_EbGb, XADD_EwGw, undef_op, undef_op,  // C0
        undef_op, undef_op, undef_op, Grp9,  // C4
        BSWAP_EAX, BSWAP_ECX, BSWAP_EDX, BSWAP_EBX,  // C8
        BSWAP_ESP, BSWAP_EBP, BSWAP_ESI, BSWAP_EDI,  // CC
        undef_op, undef_op, undef_op, undef_op,  // D0
        undef_op, undef_op, undef_op, undef_op,  // D4
        undef_op, undef_op, undef_op, undef_op,  // D8
        undef_op, undef_op, undef_op, undef_op,  // DC
        undef_op, undef_op, undef_op, undef_op,  // E0
        undef_op, undef_op, undef_op, undef_op,  // E4
        undef_op, undef_op, undef_op, undef_op,  // E8
        undef_op, undef_op, undef_op, undef_op,  // EC
        undef_op, undef_op, undef_op, undef_op,  // F0
        undef_op, undef_op, undef_op, undef_op,  // F4
        undef_op, undef_op, undef_op, undef_op,  // F8
        undef_op, undef_op, undef_op, undef_op,  // FC
    },
    {
        Grp6, Grp7, LAR_GdEw, LSL_GdEw,  // 00
        undef_op, LOADALL286, CLTS, LOADALL,  // 04
        INVD, WBINVD, undef_op, UD2,  // 08
        undef_op, undef_op, undef_op, undef_op,  // 0C
        undef_op, undef_op, undef_op, undef_op,  // 10
        undef_op, undef_op, undef_op, undef_op,  // 14
        undef_op, undef_op, undef_op, undef_op,  // 18
        undef_op, undef_op, undef_op, undef_op,  // 1C
        MOV_RdCd, MOV_RdDd, MOV_CdRd, MOV_DdRd,  // 20
        MOV_RdTd, undef_op, MOV_TdRd, undef_op,  // 24
        undef_op, undef_op, undef_op, undef_op,  // 28
        undef_op, undef_op, undef_op, undef_op,  // 2C
        WRMSR, RDTSC, RDMSR, RDPMC,  // 30
        SYSENTER, SYSEXIT, undef_op, undef_op,  // 34
        _3byte_38ESC, undef_op, _3byte_3AESC, undef_op,  // 38
        undef_op, undef_op, undef_op, undef_op,  // 3C
        CMOVO_GdEd, CMOVNO_GdEd, CMOVC_GdEd, CMOVNC_GdEd,  // 40
        CMOVZ_GdEd, CMOVNZ_GdEd, CMOVNA_GdEd, CMOVA_GdEd,  // 44
        CMOVS_GdEd, CMOVNS_GdEd, CMOVP_GdEd, CMOVNP_GdEd,  // 48
        CMOVL_GdEd, CMOVNL_GdEd, CMOVLE_GdEd, CMOVNLE_GdEd,  // 4C
        undef_op, undef_op, undef_op, undef_op,  // 50
        undef_op, undef_op, undef_op, undef_op,  // 54
        undef_op, undef_op, undef_op, undef_op,  // 58
        undef_op, undef_op, undef_op, undef_op,  // 5C
        undef_op, undef_op, undef_op, undef_op,  // 60
        undef_op, undef_op, undef_op, undef_op,  // 64
        undef_op, undef_op, undef_op, undef_op,  // 68
        undef_op, undef_op, undef_op, undef_op,  // 6C
        undef_op, undef_op, undef_op, undef_op,  // 70
        undef_op, undef_op, undef_op, undef_op,  // 74
        undef_op, undef_op, undef_op, undef_op,  // 78
        undef_op, undef_op, undef_op, undef_op,  // 7C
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
        XADD_EbGb, XADD_EdGd, undef_op, undef_op,  // C0
        undef_op, undef_op, undef_op, Grp9,  // C4
        BSWAP_EAX, BSWAP_ECX, BSWAP_EDX, BSWAP_EBX,  // C8
        BSWAP_ESP, BSWAP_EBP, BSWAP_ESI, BSWAP_EDI,  // CC
        undef_op, undef_op, undef_op, undef_op,  // D0
        undef_op, undef_op, undef_op, undef_op,  // D4
        undef_op, undef_op, undef_op, undef_op,  // D8
        undef_op, undef_op, undef_op, undef_op,  // DC
        undef_op, undef_op, undef_op, undef_op,  // E0
        undef_op, undef_op, undef_op, undef_op,  // E4
        undef_op, undef_op, undef_op, undef_op,  // E8
        undef_op, undef_op, undef_op, undef_op,  // EC
        undef_op, undef_op, undef_op, undef_op,  // F0
        undef_op, undef_op, undef_op, undef_op,  // F4
        undef_op, undef_op, undef_op, undef_op,  // F8
        undef_op, undef_op, undef_op, undef_op,  // FC
    },
};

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

// Prefixed and three-byte SIMD forms (none in this build).
INSTFN insttable_2byte660F_32[256];
INSTFN insttable_2byteF20F_32[256];
INSTFN insttable_2byteF30F_32[256];
INSTFN insttable_2byte0F38_32[256];
INSTFN insttable_3byte660F38_32[256];
INSTFN insttable_3byteF20F38_32[256];
INSTFN insttable_3byteF20F38_16[256];
INSTFN insttable_2byte0F3A_32[256];
INSTFN insttable_3byte660F3A_32[256];
