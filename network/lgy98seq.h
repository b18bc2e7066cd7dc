// The LGY-98 configuration port group (base + 300h..30Fh): a serial-EEPROM
// style read sequence through 30Dh.
#pragma once

#include "common/vq7types.h"

// Forgets any sequence and rebuilds the answer that reports the IRQ.
void lgy98seq_reset(UINT irq);
void lgy98seq_write(UINT offset, UINT8 dat);
UINT8 lgy98seq_read(UINT offset);
