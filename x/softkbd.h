// Lock-key lamps of the software keyboard.
#pragma once

#include "common/vq7types.h"

void softkbd_led(UINT8 led);
