// Media changes: floppy eject and delayed insertion, hard-disk paths, and
// binding the configured hard-disk and CD images at machine reset.
#pragma once

#include "common/vq7types.h"

void diskdrv_setfddex(UINT drv, const char *fname, UINT32 ftype, int readonly);
void diskdrv_readyfddex(UINT drv, const char *fname, UINT32 ftype, int readonly);
void diskdrv_callback(void);

void diskdrv_setsxsi(UINT8 drv, const char *fname);
const char *diskdrv_getsxsi(UINT8 drv);
void diskdrv_hddbind(void);
