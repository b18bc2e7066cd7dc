/*
 * Converts strings between Shift_JIS and EUC-JP, one character per step of the shared convert
 * loop, which does the measuring, room checks and termination. A step looks at the lead byte,
 * copies ASCII, handles half-width kana by their own rule and sends two-byte characters through
 * JIS codes. Bytes that form no character are consumed with a count of 0, so they vanish from the
 * output and the conversion goes on.
 */
#include "codecnv/codecnv.h"
#include "codecnv/codecnv_int.h"
#include "common/parts.h"

using codecnv::convert;

namespace {

inline bool sjislead(UINT8 c) {
    return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xef);
}

}  // namespace

UINT codecnv_sjistoeuc(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const char *in, UINT cch, char *out, UINT *n) -> UINT {
                       const UINT8 c = static_cast<UINT8>(in[0]);
                       *n = 0;
                       if (c < 0x80) {
                           out[0] = in[0];
                           *n = 1;
                           return 1;
                       }
                       // Half-width kana take one byte in Shift_JIS but two in EUC: 0xb1 becomes
                       // 0x8e 0xb1.
                       if (c >= 0xa0 && c <= 0xdf) {
                           out[0] = static_cast<char>(0x8e);
                           out[1] = in[0];
                           *n = 2;
                           return 1;
                       }
                       // Only 0x80 and 0xf0-0xff get here; they are skipped without output.
                       if (!sjislead(c)) {
                           return 1;
                       }
                       // A lead byte cut off by the end of input is dropped; one followed by NUL
                       // is dropped together with the NUL.
                       if (cch < 2 || in[1] == '\0') {
                           return (cch < 2) ? 1 : 2;
                       }
                       const UINT jis = sjis2jis((c << 8) | static_cast<UINT8>(in[1]));
                       // EUC is the JIS code with the top bit of both bytes set: 0x3021 becomes
                       // 0xb0 0xa1.
                       out[0] = static_cast<char>((jis >> 8) | 0x80);
                       out[1] = static_cast<char>((jis & 0xff) | 0x80);
                       *n = 2;
                       return 2;
                   });
}

UINT codecnv_euctosjis(char *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput) {
    return convert(lpOutput, cchOutput, lpInput, cchInput,
                   [](const char *in, UINT cch, char *out, UINT *n) -> UINT {
                       const UINT8 c = static_cast<UINT8>(in[0]);
                       *n = 0;
                       if (c < 0x80) {
                           out[0] = in[0];
                           *n = 1;
                           return 1;
                       }
                       if (cch < 2 || in[1] == '\0') {
                           return (cch < 2) ? 1 : 2;
                       }
                       if (c == 0x8e) {
                           out[0] = in[1];
                           *n = 1;
                           return 2;
                       }
                       // Clearing both top bits gives the JIS code back, 0xb0 0xa1 to 0x3021.
                       const UINT sjis = jis2sjis(((c & 0x7f) << 8) | (static_cast<UINT8>(in[1]) & 0x7f));
                       out[0] = static_cast<char>(sjis >> 8);
                       out[1] = static_cast<char>(sjis);
                       *n = 2;
                       return 2;
                   });
}
