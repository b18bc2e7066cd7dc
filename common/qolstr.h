// Bounded, character-safe operations on NUL-terminated byte strings.
// Two encodings: EUC (qoleuc_) and UTF-8 (qolutf8_); qolstr_ helpers are
// encoding-free. maxlen is always the destination size, terminator included.
// Comparisons fold only ASCII a-z and return 0, 1 (first greater) or -1.
#pragma once

#include "common/vq7types.h"

int qolutf8_charsize(const char *str);
int qolutf8_cmp(const char *str, const char *cmp);
int qolutf8_ncmp(const char *str, const char *cmp, UINT maxlen);
int qolutf8_memcmp(const char *str, const char *cmp);
int qolutf8_memncmp(const char *str, const char *cmp, UINT maxlen);
int qolutf8_kanji1st(const char *str, UINT pos);
int qolutf8_kanji2nd(const char *str, UINT pos);
void qolutf8_ncpy(char *dst, const char *src, UINT maxlen);
void qolutf8_ncat(char *dst, const char *src, UINT maxlen);
const char *qolutf8_chr(const char *str, int c);
inline char *qolutf8_chr(char *str, int c) {
    return const_cast<char *>(qolutf8_chr(static_cast<const char *>(str), c));
}

int qoleuc_charsize(const char *str);
int qoleuc_cmp(const char *str, const char *cmp);
int qoleuc_ncmp(const char *str, const char *cmp, UINT maxlen);
int qoleuc_memcmp(const char *str, const char *cmp);
int qoleuc_memncmp(const char *str, const char *cmp, UINT maxlen);
int qoleuc_kanji1st(const char *str, UINT pos);
int qoleuc_kanji2nd(const char *str, UINT pos);
void qoleuc_ncpy(char *dst, const char *src, UINT maxlen);
void qoleuc_ncat(char *dst, const char *src, UINT maxlen);
const char *qoleuc_chr(const char *str, int c);
inline char *qoleuc_chr(char *str, int c) {
    return const_cast<char *>(qoleuc_chr(static_cast<const char *>(str), c));
}

// Letters (without case) and digits only: 0 when those of cmp begin those of str.
int qolstr_extendcmp(const char *str, const char *cmp);
// Skips bytes 01h-20h.
const char *qolstr_nextword(const char *str);
inline char *qolstr_nextword(char *str) {
    return const_cast<char *>(qolstr_nextword(static_cast<const char *>(str)));
}
// Splits str in place into at most maxarg blank-separated arguments ('"' quotes
// blanks); returns their number.
int qolstr_getarg(char *str, char **arg, int maxarg);
// Up to 8 hexadecimal digits.
int qolstr_solveHEX(const char *str);
// Optional sign and decimal digits; saturates at the int range.
int qolstr_solveINT(const char *str);
// The pos-th of a run of NUL-terminated strings stored one after another.
const char *qolstr_list(const char *lststr, UINT pos);
inline char *qolstr_list(char *lststr, UINT pos) {
    return const_cast<char *>(qolstr_list(static_cast<const char *>(lststr), pos));
}
