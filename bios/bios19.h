// INT 19h: the built-in RS-232C port (set-up, send, receive buffer).
#pragma once

#include "common/vq7types.h"

void bios0x19(void);
