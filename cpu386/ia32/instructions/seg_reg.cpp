// LES, LDS, LSS, LFS and LGS.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/segments.h"

// The general register is written only after the segment load succeeded.
static void load_far_pointer16(int idx) {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const UINT16 off = cpu_vmemoryread_w(seg, madr);
    const UINT16 sel = cpu_vmemoryread_w(seg, madr + 2);
    load_segreg_idx(idx, sel, GP_EXCEPTION);
    *reg16_b53[op] = off;
}

static void load_far_pointer32(int idx) {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 madr = calc_ea_dst(op);
    const int seg = CPU_INST_SEGREG;
    const UINT32 off = cpu_vmemoryread_d(seg, madr);
    const UINT16 sel = cpu_vmemoryread_w(seg, madr + 4);
    load_segreg_idx(idx, sel, GP_EXCEPTION);
    *reg32_b53[op] = off;
}

void LES_GwMp() { load_far_pointer16(CPU_ES_INDEX); }
void LSS_GwMp() { load_far_pointer16(CPU_SS_INDEX); }
void LDS_GwMp() { load_far_pointer16(CPU_DS_INDEX); }
void LFS_GwMp() { load_far_pointer16(CPU_FS_INDEX); }
void LGS_GwMp() { load_far_pointer16(CPU_GS_INDEX); }
void LES_GdMp() { load_far_pointer32(CPU_ES_INDEX); }
void LSS_GdMp() { load_far_pointer32(CPU_SS_INDEX); }
void LDS_GdMp() { load_far_pointer32(CPU_DS_INDEX); }
void LFS_GdMp() { load_far_pointer32(CPU_FS_INDEX); }
void LGS_GdMp() { load_far_pointer32(CPU_GS_INDEX); }
