// What the CD image readers share: the track list they build, data-file
// names beside the sheet, MSF positions and the refusal message.
#pragma once

#include "common/vq7types.h"
#include "diskimage/cddfile.h"

// The tracks a reader collects before the mount.
struct CDTRACKS {
    _CDTRK trk[CD_MAXTRACKS];
    UINT trks;
};

// A fresh track at the end of the list, or null when the list is full.
_CDTRK *cdsheet_addtrack(CDTRACKS *t);

// folder of sheet + name; FAILURE when the result does not fit.
BOOL cdsheet_beside(char *dst, const char *sheet, const char *name);
// sheet with its extension replaced by ext (".img"); FAILURE when too long.
BOOL cdsheet_withext(char *dst, const char *sheet, const char *ext);
// mm:ss:ff as mm x 4500 + ss x 75 + ff; 0 unless three digit groups.
UINT32 cdsheet_msf(const char *str);

// Prints why the image is refused and returns FAILURE.
BOOL cd_refuse(const char *fname, const char *why);
