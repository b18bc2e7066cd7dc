// CUE sheets naming one binary data file.
#pragma once

#include "common/vq7types.h"
#include "diskimage/imgio.h"
#include "fdd/sxsi.h"

// Mounts the image on the CD unit; FAILURE leaves the unit without a disc.
BOOL opencue(SXSIDEV sxsi, IMGFILE fh, const char *fname);
