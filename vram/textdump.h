// The text screen as UTF-8 text, one line per character row, decoded with the
// text plane maker's rules (display areas, pitch, two-byte codes, 40 columns).
#pragma once

#include "common/vq7types.h"

// Writes at most size - 1 bytes and a terminating zero; returns the length
// the whole text needs (without the zero).
UINT textdump_get(char *out, UINT size);
// 0 on success, 1 when the file cannot be written.
int textdump_write(const char *path);
