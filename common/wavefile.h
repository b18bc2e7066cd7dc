// Writer of PCM WAVE files (8 or 16 bits, mono or stereo).
#pragma once

#include "common/vq7types.h"
#include "x/fileaccess.h"

typedef struct TagWaveFile {
    FILEH fh;
    UINT nRate;
    UINT nBits;
    UINT nChannels;
    UINT nDataSize;     // sample bytes written so far
    UINT8 *lpCurrent;
    UINT nRemain;
    UINT8 buffer[4096];
} *WAVEFILEH;

WAVEFILEH wavefile_create(const char *filename, UINT rate, UINT bits, UINT channels);
UINT wavefile_write(WAVEFILEH hWave, const void *lpBuffer, UINT cbBuffer);
// FAILURE when any of the file could not be written.
BOOL wavefile_close(WAVEFILEH hWave);
