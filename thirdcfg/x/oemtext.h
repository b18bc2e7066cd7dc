// Shift-JIS (CP932) and UTF-8 text conversion through iconv.
//
// A destination size of 0 only counts the bytes the text needs; a negative
// source length takes the source as zero-terminated and terminates the
// output (the terminator is counted in the result then).
#pragma once

#include "common/vq7types.h"

SINT32 oemtext_sjistoutf8(char *dst, SINT32 dcnv, const char *src, SINT32 scnv);
SINT32 oemtext_utf8tosjis(char *dst, SINT32 dcnv, const char *src, SINT32 scnv);
