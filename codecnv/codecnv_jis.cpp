/*
 * Decodes JIS text, in which escape sequences switch between ASCII, kana and kanji, to UCS-2.
 * codecnv_jistoucs2 calls codecnv_jistoucs2_1 once per character and carries the current set from
 * call to call in one variable. It does not use the convert loop, so a null or empty output buffer
 * gives 0 and not a measured length.
 */
#include "codecnv/codecnv.h"
#include "codecnv/codecnv_int.h"

namespace {

enum {
    JISSET_ASCII = 0,
    JISSET_KANA = 1,
    JISSET_KANJI = 2
};

// ESC ( B, ESC ( I, ESC $ B: the set they select, or -1.
int escapeset(const UINT8 *p, UINT cch) {
    if (cch < 3 || p[0] != 0x1b) {
        return -1;
    }
    if (p[1] == '(' && p[2] == 'B') {
        return JISSET_ASCII;
    }
    if (p[1] == '(' && p[2] == 'I') {
        return JISSET_KANA;
    }
    if (p[1] == '$' && p[2] == 'B') {
        return JISSET_KANJI;
    }
    return -1;
}

}  // namespace

UINT codecnv_jistoucs2_1(UINT *lpnSet, UINT16 *lpOutput, const char *lpInput, UINT cchInput) {
    const UINT8 *p = reinterpret_cast<const UINT8 *>(lpInput);
    UINT set = *lpnSet;
    UINT used = 0;
    // Consecutive escapes are all consumed and the last one wins. escapeset matches only when
    // three bytes remain, so used cannot pass cchInput.
    for (int s; (s = escapeset(p + used, cchInput - used)) >= 0;) {
        set = static_cast<UINT>(s);
        used += 3;
    }
    if (used >= cchInput) {
        return 0;
    }
    const UINT8 c = p[used];
    UINT16 u = 0;
    UINT len = 1;
    if (set == JISSET_KANJI) {
        if (cchInput - used >= 2) {
            const UINT8 c2 = p[used + 1];
            if (c >= 0x21 && c <= 0x7e && c2 >= 0x21 && c2 <= 0x7e) {
                // The table is a 94 by 94 grid in row order: 0x30 0x21 gives 15 * 94 + 0 = 1410.
                u = codecnv_jis0208[(c - 0x21) * 94 + (c2 - 0x21)];
            }
        }
        len = 2;
    } else if (c < 0x80) {
        u = (set == JISSET_KANA) ? codecnv_jiskana[c] : codecnv_jisascii[c];
    }
    // Zero covers unmapped codes and a kanji cut in half; the caller's set and output stay
    // untouched.
    if (u == 0) {
        return 0;
    }
    *lpOutput = u;
    *lpnSet = set;
    return used + len;
}

UINT codecnv_jistoucs2(UINT *lpnFinalSet, UINT16 *lpOutput, UINT cchOutput, const char *lpInput,
                       UINT cchInput, UINT nInitialSet) {
    UINT set = nInitialSet;
    if (lpInput == nullptr || lpOutput == nullptr || cchOutput == 0) {
        if (lpnFinalSet) {
            *lpnFinalSet = set;
        }
        return 0;
    }
    const bool term = (cchInput == CODECNV_NUL);
    if (term) {
        cchInput = codecnv::length(lpInput);
    }
    // Terminated input keeps one unit back for the closing zero.
    const UINT room = term ? cchOutput - 1 : cchOutput;
    UINT written = 0;
    while (cchInput && written < room) {
        const UINT used = codecnv_jistoucs2_1(&set, lpOutput + written, lpInput, cchInput);
        if (used == 0) {
            break;
        }
        written++;
        lpInput += used;
        cchInput -= used;
    }
    if (term) {
        lpOutput[written++] = 0;
    }
    if (lpnFinalSet) {
        *lpnFinalSet = set;
    }
    return written;
}
