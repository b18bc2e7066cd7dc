// CloneCD sheets (.ccd/.cdm) with their .img data.
#pragma once

#include "common/vq7types.h"
#include "diskimage/imgio.h"
#include "fdd/sxsi.h"

// Mounts the image on the CD unit; FAILURE leaves the unit without a disc.
BOOL openccd(SXSIDEV sxsi, IMGFILE fh, const char *fname);
