// Hard disks in further formats, opened through an outside virtual-disk
// library. The library is loaded only from the absolute path named in the
// configuration; with no path set it is never used.
#pragma once

#include "common/vq7types.h"
#include "fdd/sxsi.h"

// Absolute path of the library (configuration key "NVL_PATH"); empty: off.
extern char nvl_libpath[MAX_PATH];

// Opens the image through the library and fills the unit; SUCCESS or FAILURE.
BOOL sxsihdd_nvl_open(SXSIDEV sxsi, const char *fname);
// TRUE when the library loads and has all its entry points.
BOOL nvl_check(void);
