// S98 register log: no caller opens a log, so every write is dropped.
#include "sound/s98.h"

void S98_init() {}

void S98_put(UINT module, UINT addr, UINT8 data) {
    (void)module;
    (void)addr;
    (void)data;
}

BOOL S98_isopened() {
    return FALSE;
}

void S98_sync() {}
