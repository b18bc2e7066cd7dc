// LES, LDS, LSS, LFS and LGS.

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/instructions/operand.h"
#include "cpu386/ia32/segments.h"

// The general register is written only after the segment load succeeded.
template <typename T> static void load_far_pointer(int idx) {
    const UINT32 op = fetch_b();
    // Both halves are read before any register changes, so a fault on either read leaves the old
    // pointer whole. A register-form ModR/M byte raises #UD inside load_mp.
    const FarPtr p = load_mp<T>(op);
    load_segreg_idx(idx, p.sel, GP_EXCEPTION);
    *Opnd<T>::reg(op) = (T)p.off;
}

// The template width also places the selector: the Gw forms read it at madr + 2, the Gd forms at
// madr + 4.
void LES_GwMp() { load_far_pointer<UINT16>(CPU_ES_INDEX); }
void LSS_GwMp() { load_far_pointer<UINT16>(CPU_SS_INDEX); }
void LDS_GwMp() { load_far_pointer<UINT16>(CPU_DS_INDEX); }
void LFS_GwMp() { load_far_pointer<UINT16>(CPU_FS_INDEX); }
void LGS_GwMp() { load_far_pointer<UINT16>(CPU_GS_INDEX); }
void LES_GdMp() { load_far_pointer<UINT32>(CPU_ES_INDEX); }
void LSS_GdMp() { load_far_pointer<UINT32>(CPU_SS_INDEX); }
void LDS_GdMp() { load_far_pointer<UINT32>(CPU_DS_INDEX); }
void LFS_GdMp() { load_far_pointer<UINT32>(CPU_FS_INDEX); }
void LGS_GdMp() { load_far_pointer<UINT32>(CPU_GS_INDEX); }
