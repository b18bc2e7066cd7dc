// Plain images of 2048-, 2352- or 2448-byte sectors.
#pragma once

#include "common/vq7types.h"
#include "diskimage/imgio.h"
#include "fdd/sxsi.h"

// Mounts the image on the CD unit; FAILURE leaves the unit without a disc.
BOOL openiso(SXSIDEV sxsi, IMGFILE fh, const char *fname);
