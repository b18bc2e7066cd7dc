// MIMPI tone maps: per-channel module kinds and program translations.
#pragma once

#include "common/vq7types.h"

enum {
    MIMPI_LA = 0,
    MIMPI_PCM,
    MIMPI_GS,
    MIMPI_RHYTHM
};

typedef struct {
    UINT8 ch[16];
    UINT8 map[3][128];
    UINT8 bank[3][128];
} MIMPIDEF;

// 0 when the file was read; 1 for no record, no name or no file.
UINT mimpidef_load(MIMPIDEF *def, const char *filename);
