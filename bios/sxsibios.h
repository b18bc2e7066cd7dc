// INT 1Bh hard-disk services of the SASI/IDE units (DA 00h/80h) and the
// SCSI units (DA 20h/A0h), and the emulator-port commands that reach them.
#pragma once

#include "common/vq7types.h"

// Results for AH; CF is set by the caller for 20h and above.
UINT8 sasibios_operate(void);
UINT8 scsibios_operate(void);

// Command-port commands "sasibios", "scsibios" and "scsi_dev": the
// registers come as a block at SS:BP, the flags byte at SS:BP+22.
void vq7sysp_sasi(const char *arg1, UINT arg2);
void vq7sysp_scsi(const char *arg1, UINT arg2);
void vq7sysp_scsidev(const char *arg1, UINT arg2);
