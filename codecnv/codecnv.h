// Conversions between Shift_JIS (CP932), EUC-JP, ISO-2022-JP, UCS-2, UCS-4
// and UTF-8.
//
// Every converter takes (output, output size, input, input length) in units
// of its buffers and returns the output units:
//   length n,  size > 0:  converts up to n input units, writes no terminator;
//   length n,  size 0:    measures (output untouched);
//   length -1, size > 0:  NUL-terminated input, converts into size - 1 units,
//                         terminates, returns units written + 1;
//   length -1, size 0:    measures, terminator included.
// A null input gives 0. A character that does not fit ends the conversion.
#pragma once

#include "common/vq7types.h"

constexpr UINT CODECNV_NUL = static_cast<UINT>(-1);    // input length of NUL-terminated text

UINT codecnv_ucs2len(const UINT16 *lpString);
UINT codecnv_ucs4len(const UINT32 *lpString);

UINT codecnv_sjistoeuc(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);
UINT codecnv_euctosjis(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);
UINT codecnv_sjistoucs2(UINT16 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);
UINT codecnv_sjistoutf8(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);
UINT codecnv_euctoucs2(UINT16 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);
UINT codecnv_ucs2tosjis(char *lpOutput, UINT cchOutput, const UINT16 *lpInput, UINT cchInput);
UINT codecnv_utf8tosjis(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);
UINT codecnv_ucs2toucs4(UINT32 *lpOutput, UINT cchOutput, const UINT16 *lpInput, UINT cchInput);
UINT codecnv_ucs4toucs2(UINT16 *lpOutput, UINT cchOutput, const UINT32 *lpInput, UINT cchInput);
UINT codecnv_ucs2toutf8(char *lpOutput, UINT cchOutput, const UINT16 *lpInput, UINT cchInput);
UINT codecnv_ucs4toutf8(char *lpOutput, UINT cchOutput, const UINT32 *lpInput, UINT cchInput);
UINT codecnv_utf8toucs4(UINT32 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);
UINT codecnv_utf8toucs2(UINT16 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);

// ISO-2022-JP to UCS-2. Shift states: 0 ASCII, 1 half-width katakana,
// 2 JIS X 0208. Stops at the first byte that gives no character; the state
// reached is stored in *lpnFinalSet. Always needs an output buffer.
UINT codecnv_jistoucs2(UINT *lpnFinalSet, UINT16 *lpOutput, UINT cchOutput, const char *lpInput,
                       UINT cchInput, UINT nInitialSet);

// One character each; return the input units used, 0 when none converts.
UINT codecnv_jistoucs2_1(UINT *lpnSet, UINT16 *lpOutput, const char *lpInput, UINT cchInput);
UINT codecnv_ucs2toucs4_1(UINT32 *lpOutput, const UINT16 *lpInput, UINT cchInput);
UINT codecnv_ucs4toucs2_1(UINT16 *lpOutput, UINT cchOutput, const UINT32 *lpInput);
UINT codecnv_utf8toucs4_1(UINT32 *lpOutput, const char *lpInput, UINT cchInput);

// Generated tables (codecnvtbl.cpp).
extern const UINT32 codecnv_sjis2ucs_1st[256];
extern const UINT16 codecnv_sjis2ucs_2nd[];
extern const UINT codecnv_sjis2ucs_2ndsize;
extern const UINT32 codecnv_ucs2sjis_1st[256];
extern const UINT32 codecnv_ucs2sjis_2nd[];
extern const UINT codecnv_ucs2sjis_2ndsize;
extern const UINT16 codecnv_jis0208[94 * 94];
extern const UINT16 codecnv_jisascii[128];
extern const UINT16 codecnv_jiskana[128];
