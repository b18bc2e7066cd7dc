// Helpers of the font readers: whole-file loads and file names beside a path.
#pragma once

#include <memory>

#include "common/vq7types.h"

// The first size bytes of the file, or null when it cannot be opened or is
// shorter.
std::unique_ptr<UINT8[]> fontfile_load(const char *path, UINT size);

// path's folder with name as its last element.
void fontfile_sibling(char *out, const char *path, const char *name);

// Stores a 32-byte cell of 16 line pairs (left byte, right byte) as the
// character of slot s (first JIS byte - 20h) in block j (second JIS byte).
void fontfile_setcell(UINT j, UINT s, const UINT8 *cell);
