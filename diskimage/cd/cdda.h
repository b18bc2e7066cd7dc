// CD-DA playback: turns the disc's audio sectors into stream frames.
#pragma once

#include "common/vq7types.h"
#include "fdd/sxsi.h"

enum {
    CDDA_SECTORSAMPLES = 588,   // stereo 16-bit samples in one 2352-byte sector
    CDDA_RATE = 44100
};

// The play position; the fields live in the caller's (saved) drive record.
typedef struct {
    UINT32 *curpos;             // next disc sector
    UINT32 *length;             // sectors left
    UINT *bufrem;               // samples of buf not yet played (of 588)
    UINT8 *buf;                 // one raw audio sector, 2352 bytes
} CDDAPOS;

enum CDDARESULT {
    CDDA_PLAYING,               // all frames filled, more to come
    CDDA_COMPLETED,             // the length ran out
    CDDA_FAILED                 // no disc or a sector could not be read
};

// Adds count stereo frames at the output rate to pcm. volume is DAVOLUME x
// master / 100 (0-128); skipdata plays data tracks as silence and jumps on.
CDDARESULT cdda_getpcm(SXSIDEV sxsi, const CDDAPOS *pos, SINT32 *pcm, UINT count, UINT rate,
                       UINT volume, BOOL skipdata);
