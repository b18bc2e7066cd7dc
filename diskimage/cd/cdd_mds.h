// Media Descriptor images (.mds with .mdf data).
#pragma once

#include "common/vq7types.h"
#include "diskimage/imgio.h"
#include "fdd/sxsi.h"

// Mounts the image on the CD unit; FAILURE leaves the unit without a disc.
BOOL openmds(SXSIDEV sxsi, IMGFILE sheet, const char *fname);
