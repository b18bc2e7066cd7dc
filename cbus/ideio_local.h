// What the IDE interface's files share among themselves.
#pragma once

#include "cbus/ideio.h"
#include "fdd/sxsi.h"

// The channel the bank register selects, or null.
IDEDEV ideio_getdev(void);
// The selected drive of the selected channel when it has a device, or null.
IDEDRV ideio_getdrv(void);
// The unit-table number of a drive record, from its place (never from the
// record's own sxsidrv, which a state file could set to anything).
UINT8 ideio_unit(IDEDRV drv);
SXSIDEV ideio_sxsi(IDEDRV drv);

// Refuses the running command: status 41h, error ABRT, interrupt.
void ideio_abort(IDEDRV drv);
void ideio_error(IDEDRV drv, UINT8 error);

// The registers after a soft reset.
void ideio_hddsig(IDEDRV drv);

// Runs a command written to 64Eh on the drive.
void ideio_command(IDEDEV dev, IDEDRV drv, UINT8 cmd);
// The data port reached the end of the buffer.
void ideio_readend(IDEDRV drv);
void ideio_writeend(IDEDRV drv);

// Builds the IDENTIFY data in the buffer; FAILURE when the unit has none.
BOOL ideio_setidentify(IDEDRV drv);

// The CD-DA stream callback.
void ideio_playaudio(void *hdl, SINT32 *pcm, UINT count);
