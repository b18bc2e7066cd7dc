// Protected-mode far transfers: descriptors, gates, privilege changes and
// task switches.
#pragma once

#include "common/vq7types.h"

void JMPfar_pm(UINT16 selector, UINT32 new_ip);
void CALLfar_pm(UINT16 selector, UINT32 new_ip);
void RETfar_pm(UINT nbytes);
void IRET_pm();
