/*
 * Converts Shift_JIS to UCS-2 or UTF-8 and back through two-level tables. sjistoucs2_1 and
 * ucs2tosjis_1 translate one character and put a substitute where the second-level lookup finds
 * nothing, so unmapped characters do not stop a conversion. The string functions wrap them in the
 * shared convert loop. EUC input takes a detour through a temporary Shift_JIS buffer, and UTF-8
 * input is first decoded to UCS-4.
 */
#include <vector>

#include "codecnv/codecnv.h"
#include "codecnv/codecnv_int.h"

namespace codecnv {

namespace {

constexpr UINT16 NOCHAR = 0x30fb;   // KATAKANA MIDDLE DOT stands for what has no mapping

}  // namespace

UINT sjistoucs2_1(UINT16 *out, const UINT8 *in, UINT cch) {
    const UINT32 e = codecnv_sjis2ucs_1st[in[0]];
    // A small entry is the character itself. A larger one packs start index, count and first trail
    // byte: with 0x00124030, trail byte 0x35 reads second-level index 0x12 + 5 = 0x17.
    if (e < 0x10000) {
        *out = static_cast<UINT16>(e);
        return 1;
    }
    if (cch < 2) {
        *out = NOCHAR;
        return 1;
    }
    const UINT start = e >> 16;
    const UINT count = (e >> 8) & 0xff;
    const UINT first = e & 0xff;
    const UINT off = static_cast<UINT>(in[1]) - first;    // wraps when below first
    UINT16 c = 0;
    // A wrapped offset is huge and fails the first test, so start + off is not relied on in that
    // case.
    if (off < count && start + off < codecnv_sjis2ucs_2ndsize) {
        c = codecnv_sjis2ucs_2nd[start + off];
    }
    *out = c ? c : NOCHAR;
    return 2;
}

UINT ucs2tosjis_1(char *out, UINT16 c) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    const UINT32 e = codecnv_ucs2sjis_1st[c >> 8];
    const UINT start = e >> 17;
    // The count has nine bits here, one more than in the other direction, so that a full page of
    // 256 low bytes can be expressed; start therefore begins at bit 17.
    const UINT count = (e >> 8) & 0x1ff;
    const UINT off = static_cast<UINT>(c & 0xff) - (e & 0xff);
    UINT32 s = 0;
    if (off < count && start + off < codecnv_ucs2sjis_2ndsize) {
        s = codecnv_ucs2sjis_2nd[start + off];
    }
    if (s == 0) {
        out[0] = '?';
        return 1;
    }
    // The size of the value decides the length: 0xb1 is written as one byte, 0x8140 as 0x81 0x40.
    if (s < 0x100) {
        out[0] = static_cast<char>(s);
        return 1;
    }
    out[0] = static_cast<char>(s >> 8);
    out[1] = static_cast<char>(s);
    return 2;
}

}  // namespace codecnv

using codecnv::convert;

UINT codecnv_sjistoucs2(UINT16 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const char *in, UINT cch, UINT16 *out, UINT *n) {
                       *n = 1;
                       return codecnv::sjistoucs2_1(out, reinterpret_cast<const UINT8 *>(in), cch);
                   });
}

UINT codecnv_sjistoutf8(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const char *in, UINT cch, char *out, UINT *n) {
                       UINT16 c;
                       const UINT used =
                           codecnv::sjistoucs2_1(&c, reinterpret_cast<const UINT8 *>(in), cch);
                       *n = codecnv::utf8encode(c, out);
                       return used;
                   });
}

UINT codecnv_euctoucs2(UINT16 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    if (lpInput == nullptr) {
        return 0;
    }
    // The first pass only measures. For terminated input the length includes the terminator, so
    // the second pass fits exactly.
    const UINT cch = codecnv_euctosjis(nullptr, 0, lpInput, cchInput);
    // At least one element keeps data() usable when counted input yields nothing.
    std::vector<char> sjis(cch ? cch : 1);
    codecnv_euctosjis(sjis.data(), cch, lpInput, cchInput);
    // Passing CODECNV_NUL on makes the result terminated and its terminator counted, as the caller
    // asked.
    if (cchInput == CODECNV_NUL) {
        return codecnv_sjistoucs2(lpOutput, cchOutput, sjis.data(), CODECNV_NUL);
    }
    return codecnv_sjistoucs2(lpOutput, cchOutput, sjis.data(), cch);
}

// Units are looked up one by one, so the halves of a surrogate pair are two separate lookups.
UINT codecnv_ucs2tosjis(char *lpOutput, UINT cchOutput, const UINT16 *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const UINT16 *in, UINT, char *out, UINT *n) {
                       *n = codecnv::ucs2tosjis_1(out, in[0]);
                       return 1u;
                   });
}

UINT codecnv_utf8tosjis(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const char *in, UINT cch, char *out, UINT *n) {
                       UINT32 c;
                       const UINT used = codecnv_utf8toucs4_1(&c, in, cch);
                       if (used == 0) {
                           return 0u;
                       }
                       // The table is indexed by 16-bit values; without this test the cast would
                       // turn 0x13042 into 0x3042, another character.
                       if (c > 0xffff) {
                           out[0] = '?';
                           *n = 1;
                       } else {
                           *n = codecnv::ucs2tosjis_1(out, static_cast<UINT16>(c));
                       }
                       return used;
                   });
}
