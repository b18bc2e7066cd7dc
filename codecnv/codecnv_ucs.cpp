/*
 * Converts between UTF-8, UCS-2 with surrogate pairs and UCS-4. The functions ending in _1 handle
 * a single character and return the input units used, or 0 when it is malformed or does not fit.
 * The string versions pass them to the shared convert loop, where 0 ends the conversion and what
 * was written so far is kept. UCS-2 and UTF-8 reach each other through a UCS-4 value.
 */
#include "codecnv/codecnv.h"
#include "codecnv/codecnv_int.h"

using codecnv::convert;

UINT codecnv_ucs2len(const UINT16 *lpString) {
    return codecnv::length(lpString);
}

UINT codecnv_ucs4len(const UINT32 *lpString) {
    return codecnv::length(lpString);
}

UINT codecnv_ucs2toucs4_1(UINT32 *lpOutput, const UINT16 *lpInput, UINT cchInput) {
    if (cchInput == 0) {
        return 0;
    }
    const UINT16 c = lpInput[0];
    // A low surrogate cannot come first, so an unpaired one is refused.
    if (c >= 0xdc00 && c < 0xe000) {
        return 0;
    }
    if (c >= 0xd800 && c < 0xdc00) {
        // A high surrogate needs a low one after it. The constant below removes both surrogate
        // bases and adds 0x10000 in one subtraction: it is 0xd800 * 0x400 + 0xdc00 - 0x10000, and
        // 0xd83d 0xde00 gives 0x1f600.
        if (cchInput < 2 || lpInput[1] < 0xdc00 || lpInput[1] >= 0xe000) {
            return 0;
        }
        *lpOutput = (static_cast<UINT32>(c) * 0x400) + lpInput[1] - 0x35fdc00;
        return 2;
    }
    *lpOutput = c;
    return 1;
}

// The result counts input units, so it is 1 even when two units are stored; callers work out the
// output count from the value being above 0xffff.
UINT codecnv_ucs4toucs2_1(UINT16 *lpOutput, UINT cchOutput, const UINT32 *lpInput) {
    const UINT32 c = lpInput[0];
    if (c >= 0x110000) {
        return 0;
    }
    if (c > 0xffff) {
        if (cchOutput < 2) {
            return 0;
        }
        // 0xd7c0 is 0xd800 less 0x40, which takes off the 0x10000 offset after the shift: 0x1f600
        // gives 0x7d + 0xd7c0 = 0xd83d, then 0xde00.
        lpOutput[0] = static_cast<UINT16>((c >> 10) + 0xd7c0);
        lpOutput[1] = static_cast<UINT16>(0xdc00 | (c & 0x3ff));
        return 1;
    }
    if (cchOutput < 1) {
        return 0;
    }
    lpOutput[0] = static_cast<UINT16>(c);
    return 1;
}

UINT codecnv_utf8toucs4_1(UINT32 *lpOutput, const char *lpInput, UINT cchInput) {
    if (cchInput == 0) {
        return 0;
    }
    const UINT8 *p = reinterpret_cast<const UINT8 *>(lpInput);
    UINT len;
    UINT32 c;
    if (p[0] < 0x80) {
        *lpOutput = p[0];
        // Lead bytes 0xc0 and 0xc1 match no branch, since they could only spell ASCII in two
        // bytes; stray continuation bytes match none either.
        return 1;
    } else if (p[0] >= 0xc2 && p[0] <= 0xdf) {
        len = 2;
        c = p[0] & 0x1f;
    } else if (p[0] >= 0xe0 && p[0] <= 0xef) {
        len = 3;
        c = p[0] & 0x0f;
    } else if (p[0] >= 0xf0 && p[0] <= 0xf7) {
        len = 4;
        c = p[0] & 0x07;
    } else {
        return 0;
    }
    // A character cut off by the end of input is refused before its missing bytes are read.
    if (cchInput < len) {
        return 0;
    }
    // only 80h-BFh continue a character, so a terminator always ends it
    for (UINT i = 1; i < len; i++) {
        if ((p[i] & 0xc0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: 0xe3 0x81 0x82 goes 0x3, 0xc1, 0x3042.
        c = (c << 6) | (p[i] & 0x3f);
    }
    *lpOutput = c;
    return len;
}

UINT codecnv_ucs2toucs4(UINT32 *lpOutput, UINT cchOutput, const UINT16 *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const UINT16 *in, UINT cch, UINT32 *out, UINT *n) {
                       *n = 1;
                       return codecnv_ucs2toucs4_1(out, in, cch);
                   });
}

UINT codecnv_ucs4toucs2(UINT16 *lpOutput, UINT cchOutput, const UINT32 *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const UINT32 *in, UINT, UINT16 *out, UINT *n) {
                       // The loop's unit buffer holds four, so room for two is there and 0 can
                       // only mean a value of 0x110000 or more.
                       const UINT used = codecnv_ucs4toucs2_1(out, 2, in);
                       *n = (in[0] > 0xffff) ? 2 : 1;
                       return used;
                   });
}

UINT codecnv_ucs2toutf8(char *lpOutput, UINT cchOutput, const UINT16 *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const UINT16 *in, UINT cch, char *out, UINT *n) {
                       UINT32 c;
                       const UINT used = codecnv_ucs2toucs4_1(&c, in, cch);
                       if (used) {
                           *n = codecnv::utf8encode(c, out);
                       }
                       return used;
                   });
}

UINT codecnv_ucs4toutf8(char *lpOutput, UINT cchOutput, const UINT32 *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const UINT32 *in, UINT, char *out, UINT *n) {
                       *n = codecnv::utf8encode(in[0], out);
                       // No bytes means a value outside Unicode, which has to end the loop.
                       return *n ? 1u : 0u;
                   });
}

UINT codecnv_utf8toucs4(UINT32 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const char *in, UINT cch, UINT32 *out, UINT *n) {
                       *n = 1;
                       return codecnv_utf8toucs4_1(out, in, cch);
                   });
}

UINT codecnv_utf8toucs2(UINT16 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const char *in, UINT cch, UINT16 *out, UINT *n) {
                       UINT32 c;
                       const UINT used = codecnv_utf8toucs4_1(&c, in, cch);
                       // Four-byte sequences can decode to values above 0x10ffff;
                       // codecnv_ucs4toucs2_1 refuses those, and the conversion stops there.
                       if (used == 0 || codecnv_ucs4toucs2_1(out, 2, &c) == 0) {
                           return 0u;
                       }
                       *n = (c > 0xffff) ? 2 : 1;
                       return used;
                   });
}
