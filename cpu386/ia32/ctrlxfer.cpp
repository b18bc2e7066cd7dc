// Protected-mode far transfers. This processor build has no protected-mode
// unit yet and nothing can set CR0.PE, so these are never reached by a guest.

#include "cpu386/ia32/ctrlxfer.h"

#include "cpu386/ia32/interface.h"

void JMPfar_pm(UINT16, UINT32) { ia32_panic("JMPfar_pm: protected mode is not available"); }
void CALLfar_pm(UINT16, UINT32) { ia32_panic("CALLfar_pm: protected mode is not available"); }
void RETfar_pm(UINT) { ia32_panic("RETfar_pm: protected mode is not available"); }
void IRET_pm() { ia32_panic("IRET_pm: protected mode is not available"); }
