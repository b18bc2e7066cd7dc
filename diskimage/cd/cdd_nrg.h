// Nero images (chunk tables at the file's end).
#pragma once

#include "common/vq7types.h"
#include "fdd/sxsi.h"

// Mounts the image on the CD unit; FAILURE leaves the unit without a disc.
BOOL opennrg(SXSIDEV sxsi, const char *fname);
