// Sound-board BIOS ROMs ("sound" + name + ".rom", 16 KB) placed in guest memory.
#pragma once

#include "common/vq7types.h"

typedef struct {
    char name[24];     // file in use; empty for the built-in entry
    UINT32 address;    // 0 when none
} SOUNDROM;

extern SOUNDROM soundrom;

void soundrom_reset();
void soundrom_load(UINT32 address, const char* name);
void soundrom_loadex(UINT sw, const char* name);
void soundrom_loadsne(const char* name);
