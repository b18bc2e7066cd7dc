/*
 * String helpers that work on raw bytes for UTF-8, EUC and plain ASCII text. Comparisons read
 * bytes as unsigned, fold ASCII letters to upper case and return -1, 0 or 1. The copy and append
 * functions share a bounded byte copy that ends with a terminator, after which an
 * encoding-specific step removes a character cut in half at the end. The EUC comparisons all run
 * through one walker set up by flags. The remaining helpers split words, parse numbers and step
 * through packed string lists, and keep no state between calls.
 */
#include "common/qolstr.h"

#include <climits>

namespace {

inline UINT8 fold(UINT8 c) {
    return (c >= 'a' && c <= 'z') ? static_cast<UINT8>(c - 0x20) : c;
}

inline int order(UINT8 a, UINT8 b) {
    return (a > b) ? 1 : -1;
}

inline const UINT8 *bytes(const char *s) {
    return reinterpret_cast<const UINT8 *>(s);
}

inline bool iscont(UINT8 c) {
    return (c & 0xc0) == 0x80;
}

// Cuts an incomplete or unrecognised last UTF-8 character off dst (len bytes).
void utf8_trimtail(char *dst, UINT len) {
    if (len == 0) {
        return;
    }
    // Steps back to the first byte of the last character. If that character is cut short its size
    // is 0 and the terminator replaces it: e3 81 without its third byte becomes an empty string. A
    // complete character has the terminator rewritten where it already was.
    UINT pos = len - 1;
    while (pos > 0 && iscont(static_cast<UINT8>(dst[pos]))) {
        pos--;
    }
    dst[pos + qolutf8_charsize(dst + pos)] = '\0';
}

// Cuts a lone first byte off dst: an odd run of bit-7 bytes at its end.
void euc_trimtail(char *dst, UINT len) {
    // Both bytes of a pair have bit 7 set, so an odd run means the last byte lost its partner: a4
    // a2 a4 is cut to a4 a2.
    UINT run = 0;
    while (run < len && (static_cast<UINT8>(dst[len - 1 - run]) & 0x80)) {
        run++;
    }
    if (run & 1) {
        dst[len - 1] = '\0';
    }
}

// Length of dst within its maxlen (> 0) bytes, terminator excluded.
UINT terminated(const char *dst, UINT maxlen) {
    UINT len = 0;
    // Stopping at maxlen - 1 keeps an append within bounds even if dst has no terminator.
    while (len < maxlen - 1 && dst[len]) {
        len++;
    }
    return len;
}

// Copies src to dst + len while it fits in maxlen (> 0) bytes and
// terminates; the new length, before any character is trimmed.
UINT boundedcopy(char *dst, UINT len, const char *src, UINT maxlen) {
    while (len < maxlen - 1 && *src) {
        dst[len++] = *src++;
    }
    dst[len] = '\0';
    return len;
}

inline bool isalnum_ascii(UINT8 c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

const UINT8 *nextsignificant(const UINT8 *p) {
    while (*p && !isalnum_ascii(*p)) {
        p++;
    }
    return p;
}

}  // namespace

// ---- UTF-8

int qolutf8_charsize(const char *str) {
    // Returns 0 at the end of the string and also for a broken sequence or a first byte outside
    // the handled ranges, so a loop that advances by this value must stop on 0. Later bytes are
    // looked at only after the earlier ones matched, so the terminator is not passed.
    const UINT8 *s = bytes(str);
    if (s[0] == 0) {
        return 0;
    }
    if (s[0] < 0x80) {
        return 1;
    }
    if (s[0] >= 0xc0 && s[0] < 0xe0) {
        return iscont(s[1]) ? 2 : 0;
    }
    if (s[0] >= 0xe0 && s[0] < 0xf0) {
        return (iscont(s[1]) && iscont(s[2])) ? 3 : 0;
    }
    return 0;
}

int qolutf8_cmp(const char *str, const char *cmp) {
    const UINT8 *s = bytes(str);
    const UINT8 *c = bytes(cmp);
    for (;;) {
        UINT8 a = fold(*s++);
        UINT8 b = fold(*c++);
        if (a != b) {
            return order(a, b);
        }
        if (a == 0) {
            return 0;
        }
    }
}

int qolutf8_ncmp(const char *str, const char *cmp, UINT maxlen) {
    const UINT8 *s = bytes(str);
    const UINT8 *c = bytes(cmp);
    for (;;) {
        UINT8 a = fold(*s++);
        UINT8 b = fold(*c++);
        if (a != b) {
            return order(a, b);
        }
        // The limit is tested after a comparison, so a maxlen of 0 still compares one byte.
        if (a == 0 || maxlen <= 1) {
            return 0;
        }
        maxlen--;
    }
}

// A prefix test: 0 means str begins with cmp, and an empty cmp matches everything. A shorter str
// differs at its terminator, which ends the loop.
int qolutf8_memcmp(const char *str, const char *cmp) {
    const UINT8 *s = bytes(str);
    const UINT8 *c = bytes(cmp);
    while (*c) {
        UINT8 a = fold(*s++);
        UINT8 b = fold(*c++);
        if (a != b) {
            return order(a, b);
        }
    }
    return 0;
}

// Gives 0 only if cmp ends before maxlen bytes are used up. For abc against ab, a maxlen of 3
// gives 0 and a maxlen of 2 gives -1.
int qolutf8_memncmp(const char *str, const char *cmp, UINT maxlen) {
    const UINT8 *s = bytes(str);
    const UINT8 *c = bytes(cmp);
    for (UINT i = 0; i < maxlen; i++) {
        if (c[i] == 0) {
            return 0;
        }
        UINT8 a = fold(s[i]);
        UINT8 b = fold(c[i]);
        if (a != b) {
            return order(a, b);
        }
    }
    return -1;
}

int qolutf8_kanji1st(const char *str, UINT pos) {
    return static_cast<UINT8>(str[pos]) >= 0xc0;
}

int qolutf8_kanji2nd(const char *str, UINT pos) {
    return iscont(static_cast<UINT8>(str[pos]));
}

void qolutf8_ncpy(char *dst, const char *src, UINT maxlen) {
    if (maxlen) {
        utf8_trimtail(dst, boundedcopy(dst, 0, src, maxlen));
    }
}

// maxlen is the size of the whole dst buffer, not the number of bytes to add.
void qolutf8_ncat(char *dst, const char *src, UINT maxlen) {
    if (maxlen) {
        utf8_trimtail(dst, boundedcopy(dst, terminated(dst, maxlen), src, maxlen));
    }
}

const char *qolutf8_chr(const char *str, int c) {
    if (str == nullptr) {
        return nullptr;
    }
    const UINT8 ch = static_cast<UINT8>(c);
    for (;; str++) {
        // Tested before the end check, so searching for 0 returns the terminator.
        if (static_cast<UINT8>(*str) == ch) {
            return str;
        }
        if (*str == '\0') {
            return nullptr;
        }
    }
}

// ---- EUC

int qoleuc_charsize(const char *str) {
    const UINT8 *s = bytes(str);
    if (s[0] == 0) {
        return 0;
    }
    if (s[0] < 0x80) {
        return 1;
    }
    return s[1] ? 2 : 0;
}

namespace {

// Shared walk of the EUC comparisons. maxlen counts bytes; prefix: stop with
// 0 when cmp ends (memcmp forms); limited: maxlen applies (n forms).
int euc_compare(const UINT8 *s, const UINT8 *c, UINT maxlen, bool prefix, bool limited) {
    UINT pos = 0;
    for (;;) {
        if (limited && pos >= maxlen) {
            // ncmp compares at least the first byte; memncmp reports no end
            return prefix ? -1 : 0;
        }
        if (prefix && c[0] == 0) {
            return 0;
        }
        // Bytes of a pair are compared unfolded, because a second byte is not a letter of its own.
        // A pair that starts before maxlen is compared in full, even if it ends beyond it.
        if (s[0] & 0x80) {
            if (s[0] != c[0]) {
                return order(s[0], c[0]);
            }
            if (s[1] != c[1]) {
                return order(s[1], c[1]);
            }
            // Both strings end in the same lone first byte; stepping on by two would pass their
            // terminators.
            if (s[1] == 0) {
                return 0;
            }
            s += 2;
            c += 2;
            pos += 2;
        } else {
            UINT8 a = fold(s[0]);
            UINT8 b = fold(c[0]);
            if (a != b) {
                return order(a, b);
            }
            if (a == 0) {
                return 0;
            }
            s++;
            c++;
            pos++;
        }
    }
}

}  // namespace

int qoleuc_cmp(const char *str, const char *cmp) {
    return euc_compare(bytes(str), bytes(cmp), 0, false, false);
}

int qoleuc_ncmp(const char *str, const char *cmp, UINT maxlen) {
    // A limit of 0 is raised to 1 to match qolutf8_ncmp.
    return euc_compare(bytes(str), bytes(cmp), maxlen ? maxlen : 1, false, true);
}

int qoleuc_memcmp(const char *str, const char *cmp) {
    return euc_compare(bytes(str), bytes(cmp), 0, true, false);
}

int qoleuc_memncmp(const char *str, const char *cmp, UINT maxlen) {
    return euc_compare(bytes(str), bytes(cmp), maxlen, true, true);
}

// A byte alone does not show which half it is, so the run of bit-7 bytes ending at pos is counted:
// an odd count means a first byte. For a4 a2, position 0 counts 1 and position 1 counts 2.
int qoleuc_kanji1st(const char *str, UINT pos) {
    UINT run = 0;
    for (UINT p = pos + 1; p > 0 && (static_cast<UINT8>(str[p - 1]) & 0x80); p--) {
        run++;
    }
    return run & 1;
}

int qoleuc_kanji2nd(const char *str, UINT pos) {
    UINT run = 0;
    for (UINT p = pos; p > 0 && (static_cast<UINT8>(str[p - 1]) & 0x80); p--) {
        run++;
    }
    return run & 1;
}

void qoleuc_ncpy(char *dst, const char *src, UINT maxlen) {
    if (maxlen) {
        euc_trimtail(dst, boundedcopy(dst, 0, src, maxlen));
    }
}

void qoleuc_ncat(char *dst, const char *src, UINT maxlen) {
    if (maxlen) {
        euc_trimtail(dst, boundedcopy(dst, terminated(dst, maxlen), src, maxlen));
    }
}

const char *qoleuc_chr(const char *str, int c) {
    if (str == nullptr) {
        return nullptr;
    }
    const UINT8 ch = static_cast<UINT8>(c);
    for (;;) {
        const UINT8 b = static_cast<UINT8>(*str);
        if (b == ch) {
            return str;
        }
        if (b == 0) {
            return nullptr;
        }
        // Pairs are skipped whole, so a second byte cannot be mistaken for the character sought.
        if (b & 0x80) {
            if (str[1] == '\0') {
                return nullptr;
            }
            str += 2;
        } else {
            str++;
        }
    }
}

// ---- encoding-free helpers

int qolstr_extendcmp(const char *str, const char *cmp) {
    // Compares letters and digits only, with cmp as the prefix: "AB-12x" matches "ab 12". Other
    // bytes, including those from 0x80 up, are passed over on both sides, so a cmp without letters
    // or digits matches any string.
    const UINT8 *s = bytes(str);
    const UINT8 *c = bytes(cmp);
    for (;;) {
        c = nextsignificant(c);
        if (*c == 0) {
            return 0;
        }
        s = nextsignificant(s);
        if (*s == 0) {
            return -1;
        }
        UINT8 a = fold(*s++);
        UINT8 b = fold(*c++);
        if (a != b) {
            return order(a, b);
        }
    }
}

const char *qolstr_nextword(const char *str) {
    if (str) {
        // The test for above 0 stops at the terminator and, where char is signed, at bytes from
        // 0x80 up.
        while (*str > 0 && *str <= 0x20) {
            str++;
        }
    }
    return str;
}

// Splits str in place and stores pointers into it, so str must be writable and outlive arg. Quotes
// are removed and protect spaces, even inside a word: a "b c"d gives a and b cd.
int qolstr_getarg(char *str, char **arg, int maxarg) {
    int ret = 0;
    UINT8 *p = reinterpret_cast<UINT8 *>(str);
    while (ret < maxarg) {
        while (*p >= 0x01 && *p <= 0x20) {
            p++;
        }
        if (*p == 0) {
            break;
        }
        arg[ret++] = reinterpret_cast<char *>(p);
        UINT8 *q = p;
        bool quote = false;
        for (;;) {
            UINT8 c = *p;
            if (c == 0) {
                break;
            }
            // p moves past the separator before the terminator is stored at q, which may be that
            // very byte; q never overtakes p, so no unread text is overwritten.
            p++;
            if (c == '"') {
                quote = !quote;
            } else if (c < 0x21 && !quote) {
                break;
            } else {
                *q++ = c;
            }
        }
        *q = 0;
    }
    return ret;
}

// Reads at most eight digits and stops at the first other character, so a 0x prefix yields 0.
// Eight digits fill all 32 bits: ffffffff returns -1.
int qolstr_solveHEX(const char *str) {
    UINT32 ret = 0;
    for (int i = 0; i < 8; i++) {
        UINT8 c = static_cast<UINT8>(str[i]);
        UINT d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else {
            break;
        }
        ret = (ret << 4) | d;
    }
    return static_cast<int>(ret);
}

int qolstr_solveINT(const char *str) {
    bool neg = false;
    if (*str == '+') {
        str++;
    } else if (*str == '-') {
        neg = true;
        str++;
    }
    // accumulate as a magnitude up to INT_MAX + 1, then saturate
    const UINT32 limit = neg ? static_cast<UINT32>(INT_MAX) + 1 : static_cast<UINT32>(INT_MAX);
    UINT32 ret = 0;
    while (*str >= '0' && *str <= '9') {
        UINT d = static_cast<UINT>(*str - '0');
        // Checks before multiplying, so ret cannot wrap. For 2147483648 the last step has ret
        // 214748364 and d 8; (2147483647 - 8) / 10 is 214748363, so the result stays at the limit.
        if (ret > (limit - d) / 10) {
            ret = limit;
        } else {
            ret = ret * 10 + d;
        }
        str++;
    }
    if (neg) {
        // INT_MIN is returned directly because its magnitude does not fit in an int to be negated.
        return (ret == static_cast<UINT32>(INT_MAX) + 1) ? INT_MIN : -static_cast<int>(ret);
    }
    return static_cast<int>(ret);
}

// Skips pos terminated strings packed one after another, so "ab\0cd" with pos 1 gives cd. The list
// end is not detected; pos must be below the number of strings.
const char *qolstr_list(const char *lststr, UINT pos) {
    if (lststr) {
        while (pos--) {
            while (*lststr++) {
            }
        }
    }
    return lststr;
}
