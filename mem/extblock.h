// Blocks of extended memory, mapped from the host rather than taken from
// the heap: a block of gigabytes takes only the pages the guest touches,
// all of them go back to the host the moment it is freed, and a page that
// may not be touched follows each block.
#pragma once

#include "common/vq7types.h"

// A zeroed block of size bytes and 16 spare after them, so that a word at
// the last byte stays inside; null when size is 0 or the host has no room.
UINT8 *extblock_alloc(UINT32 size);

// Frees a block of extblock_alloc with the size it was made with.
void extblock_free(UINT8 *block, UINT32 size);
