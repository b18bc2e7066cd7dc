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

// The 8x8 glyphs of 20h-7Fh and A0h-DFh from a table of 8 bytes per code.
void fontfile_ank8(const UINT8 *table);

// The 8x16 glyphs of 20h-7Fh (FONT_ANK16a, then the built-in 00h-1Fh) and
// of A0h-DFh (FONT_ANK16b, then the built-in 80h-9Fh and E0h-FFh) from a
// table of 16 bytes per code, as the mask asks.
void fontfile_ank16(const UINT8 *table, UINT loading);
