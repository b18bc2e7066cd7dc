// The shared loop of the converters: one character per step.
#pragma once

#include "codecnv/codecnv.h"

namespace codecnv {

template <typename T>
UINT length(const T *s) {
    UINT n = 0;
    while (s[n]) {
        n++;
    }
    return n;
}

// step(input, units left, output units, count out) returns the input units
// it used (0 ends the conversion) and stores up to 4 output units.
template <typename OUT, typename IN, typename STEP>
UINT convert(OUT *lpOutput, UINT cchOutput, const IN *lpInput, UINT cchInput, STEP step) {
    if (lpInput == nullptr) {
        return 0;
    }
    const bool term = (cchInput == CODECNV_NUL);
    if (term) {
        cchInput = length(lpInput);
    }
    const bool measure = (cchOutput == 0);
    UINT room = measure ? static_cast<UINT>(-1) : (term ? cchOutput - 1 : cchOutput);
    UINT written = 0;
    while (cchInput) {
        OUT units[4];
        UINT n = 0;
        const UINT used = step(lpInput, cchInput, units, &n);
        if (used == 0 || n > room) {
            break;
        }
        if (!measure && lpOutput) {
            for (UINT i = 0; i < n; i++) {
                lpOutput[written + i] = units[i];
            }
        }
        written += n;
        room -= n;
        lpInput += used;
        cchInput -= used;
    }
    if (term) {
        if (!measure && lpOutput) {
            lpOutput[written] = 0;
        }
        written++;
    }
    return written;
}

// UCS-4 value to UTF-8 bytes; 0 for values outside Unicode.
inline UINT utf8encode(UINT32 c, char *out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xc0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3f));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xe0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out[2] = static_cast<char>(0x80 | (c & 0x3f));
        return 3;
    }
    if (c < 0x110000) {
        out[0] = static_cast<char>(0xf0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out[3] = static_cast<char>(0x80 | (c & 0x3f));
        return 4;
    }
    return 0;
}

// One Shift_JIS character to UCS-2; returns the bytes used.
UINT sjistoucs2_1(UINT16 *out, const UINT8 *in, UINT cch);
// One UCS-2 value to Shift_JIS bytes; returns their number.
UINT ucs2tosjis_1(char *out, UINT16 c);

}  // namespace codecnv
