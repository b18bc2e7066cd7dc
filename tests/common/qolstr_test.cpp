/*
 * Pins down the bounded copy, append, compare and search functions for UTF-8 and EUC text, then
 * the helpers for words, lists, arguments and numbers. Copy and append limits count bytes and
 * include the terminator, and a character that does not fit is dropped whole. Comparisons return
 * -1, 0 or 1 and ignore the case of ASCII letters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "common/qolstr.h"

namespace {

const char kA3[] = "\xe3\x81\x82";     // a three-byte UTF-8 character

TEST(QolUtf8, NcpyKeepsOnlyWholeCharacters) {
    const std::string src = std::string("ab") + kA3;
    struct {
        UINT maxlen;
        std::string want;
    } cases[] = {
        {1, ""},
        {3, "ab"},
        {4, "ab"},      // the three-byte character would be cut
        {5, "ab"},
        {6, src},
        {64, src},
    };
    // With maxlen 5 four bytes can be stored, but ab and the three-byte character need five, so
    // the result stays ab; 6 is the first size that takes it.
    for (const auto &c : cases) {
        char dst[64];
        memset(dst, 'x', sizeof(dst));
        qolutf8_ncpy(dst, src.c_str(), c.maxlen);
        EXPECT_EQ(dst, c.want) << "maxlen " << c.maxlen;
    }
}

// A size of 0 leaves no room even for the terminator, so the old contents must survive.
TEST(QolUtf8, NcpyWithZeroSizeWritesNothing) {
    char dst[4] = "xyz";
    qolutf8_ncpy(dst, "abc", 0);
    EXPECT_STREQ(dst, "xyz");
}

TEST(QolUtf8, NcpyDropsUnrecognisedAndBrokenTails) {
    char dst[16];
    qolutf8_ncpy(dst, "a\xf0\x9f\x98\x80", sizeof(dst));   // four-byte sequences are not characters
    EXPECT_STREQ(dst, "a");
    qolutf8_ncpy(dst, "ab\xe3\x81", sizeof(dst));          // source ends inside a character
    EXPECT_STREQ(dst, "ab");
    qolutf8_ncpy(dst, "\x81\x82", sizeof(dst));            // only continuation bytes
    EXPECT_STREQ(dst, "");
}

TEST(QolUtf8, NcatBoundsTheWholeResult) {
    char dst[8] = "ab";
    qolutf8_ncat(dst, kA3, 5);
    EXPECT_STREQ(dst, "ab");
    qolutf8_ncat(dst, kA3, 6);
    EXPECT_EQ(std::string(dst), std::string("ab") + kA3);

    char full[6] = {'a', 'b', 'c', 'd', 'e', 'f'};      // no terminator inside maxlen
    // The unterminated destination is cut to three bytes and a terminator, and nothing is
    // appended.
    qolutf8_ncat(full, "zz", 4);
    EXPECT_STREQ(full, "abc");

    char broken[8] = "a\xe3\x81";                     // already ends in half a character
    // Even an empty append repairs the tail: the two stray bytes go and a remains.
    qolutf8_ncat(broken, "", sizeof(broken));
    EXPECT_STREQ(broken, "a");

    char one[4] = "ab";
    qolutf8_ncat(one, "c", 1);
    EXPECT_STREQ(one, "");
}

TEST(QolUtf8, Charsize) {
    struct {
        const char *s;
        int want;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"\xc3\xa9", 2},
        {"\xc3", 0},
        {"\xc3z", 0},
        {kA3, 3},
        {"\xe3\x81", 0},       // lead, one continuation byte, terminator
        {"\xf0\x9f\x98\x80", 0},
        {"\x81", 0},
    };
    // 0 stands for the end of the text as well as for a broken or unsupported character, so a loop
    // that advances by this size must stop on it.
    for (const auto &c : cases) {
        EXPECT_EQ(qolutf8_charsize(c.s), c.want) << c.s;
    }
}

TEST(QolUtf8, Comparisons) {
    struct {
        const char *a;
        const char *b;
        int cmp;
    } cases[] = {
        {"abc", "ABC", 0},
        {"abd", "ABC", 1},
        {"ABC", "abd", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"[", "{", -1},         // only a-z fold
        {"\xe3", "a", 1},       // unsigned bytes
    };
    // [ and { differ by 20h just like A and a, so a fold that merely cleared that bit would call
    // them equal.
    for (const auto &c : cases) {
        EXPECT_EQ(qolutf8_cmp(c.a, c.b), c.cmp) << c.a << " " << c.b;
    }
    EXPECT_EQ(qolutf8_ncmp("abcX", "ABCY", 3), 0);
    EXPECT_EQ(qolutf8_ncmp("abcX", "ABCY", 4), -1);
    EXPECT_EQ(qolutf8_ncmp("x", "y", 0), -1);      // the first bytes count even for 0
    EXPECT_EQ(qolutf8_ncmp("xa", "xb", 0), 0);
}

// The second string is a prefix to look for: the result is 0 once its end is reached, and a text
// that ends earlier is smaller. In the n forms the terminator takes part in the count, so ABC
// needs 4.
TEST(QolUtf8, PrefixComparisons) {
    EXPECT_EQ(qolutf8_memcmp("Hello world", "hELLO"), 0);
    EXPECT_EQ(qolutf8_memcmp("Hel", "hello"), -1);
    EXPECT_EQ(qolutf8_memcmp("anything", ""), 0);
    EXPECT_EQ(qolutf8_memncmp("abcdef", "ABC", 4), 0);
    EXPECT_EQ(qolutf8_memncmp("abcdef", "ABC", 3), -1);    // terminator not reached
    EXPECT_EQ(qolutf8_memncmp("abd", "ABC", 8), 1);
}

// The index is a byte position: kanji1st tells whether a multi-byte character starts there,
// kanji2nd whether one continues there.
TEST(QolUtf8, KanjiAndChr) {
    const std::string s = std::string("a") + kA3;
    EXPECT_EQ(qolutf8_kanji1st(s.c_str(), 0), 0);
    EXPECT_EQ(qolutf8_kanji1st(s.c_str(), 1), 1);
    EXPECT_EQ(qolutf8_kanji2nd(s.c_str(), 2), 1);
    EXPECT_EQ(qolutf8_kanji2nd(s.c_str(), 1), 0);

    const char *str = "a/b/c";
    EXPECT_EQ(qolutf8_chr(str, '/'), str + 1);
    // Searching for 0 finds the terminator rather than failing.
    EXPECT_EQ(qolutf8_chr(str, 0), str + 5);
    EXPECT_EQ(qolutf8_chr(str, 'z'), nullptr);
    EXPECT_EQ(qolutf8_chr(static_cast<const char *>(nullptr), 'a'), nullptr);
}

TEST(QolEuc, CharsizeAndChr) {
    EXPECT_EQ(qoleuc_charsize(""), 0);
    EXPECT_EQ(qoleuc_charsize("a"), 1);
    EXPECT_EQ(qoleuc_charsize("\xa4\xa2"), 2);
    EXPECT_EQ(qoleuc_charsize("\xa4"), 0);

    // '/' as second byte of a two-byte character is not found
    const char *s = "\xa4/x/";
    EXPECT_EQ(qoleuc_chr(s, '/'), s + 3);
    // A first byte without its partner ends the search.
    EXPECT_EQ(qoleuc_chr("\xa4", 'x'), nullptr);
    EXPECT_EQ(qoleuc_chr(s, 0), s + 4);
}

TEST(QolEuc, TwoByteCharactersCompareWithoutFolding) {
    EXPECT_EQ(qoleuc_cmp("a\xa4\xa2", "A\xa4\xa2"), 0);
    EXPECT_EQ(qoleuc_cmp("\xa4\x61", "\xa4\x41"), 1);     // second byte not folded
    EXPECT_EQ(qoleuc_ncmp("\xa4\xa2x", "\xa4\xa2y", 2), 0);
    EXPECT_EQ(qoleuc_ncmp("\xa4\xa2x", "\xa4\xa2y", 3), -1);
    EXPECT_EQ(qoleuc_memcmp("\xa4\xa2zz", "\xa4\xa2Z"), 0);
    EXPECT_EQ(qoleuc_memncmp("\xa4\xa2zz", "\xa4\xa2", 2), -1);
    EXPECT_EQ(qoleuc_memncmp("\xa4\xa2zz", "\xa4\xa2", 3), 0);
}

TEST(QolEuc, KanjiPositionsAndCopies) {
    const char *s = "a\xa4\xa2\xa4\xa2";
    EXPECT_EQ(qoleuc_kanji1st(s, 1), 1);
    // A2h could be a first byte by its value; its place after A4h makes it a second byte, so the
    // pair boundaries must be known.
    EXPECT_EQ(qoleuc_kanji1st(s, 2), 0);
    EXPECT_EQ(qoleuc_kanji1st(s, 3), 1);
    EXPECT_EQ(qoleuc_kanji2nd(s, 2), 1);
    EXPECT_EQ(qoleuc_kanji2nd(s, 3), 0);

    char dst[8];
    qoleuc_ncpy(dst, s, 5);     // four bytes fit: a, one character, half of the next
    EXPECT_STREQ(dst, "a\xa4\xa2");
    qoleuc_ncpy(dst, s, 6);
    EXPECT_STREQ(dst, s);
    char cat[8] = "a";
    qoleuc_ncat(cat, "\xa4\xa2\xa4\xa2", 5);
    EXPECT_STREQ(cat, "a\xa4\xa2");
}

// Hyphens and case are ignored and the second string acts as a prefix: PC-9801-86 reads as
// pc980186, which begins with pc9801. The string -- shrinks to an empty prefix, which matches.
TEST(QolStr, ExtendCmp) {
    EXPECT_EQ(qolstr_extendcmp("PC-9801-86", "pc9801"), 0);
    EXPECT_EQ(qolstr_extendcmp("PC", "PC98"), -1);
    EXPECT_EQ(qolstr_extendcmp("PC-9821", "pc9801"), 1);
    EXPECT_EQ(qolstr_extendcmp("anything", "--"), 0);
}

TEST(QolStr, NextwordAndList) {
    EXPECT_STREQ(qolstr_nextword(" \t\r\nword"), "word");
    EXPECT_EQ(qolstr_nextword(static_cast<const char *>(nullptr)), nullptr);
    // The literal's own NUL adds an empty string after C, which closes the list.
    const char list[] = "A\0B\0C\0";
    EXPECT_STREQ(qolstr_list(list, 0), "A");
    EXPECT_STREQ(qolstr_list(list, 2), "C");
    EXPECT_EQ(qolstr_list(static_cast<const char *>(nullptr), 1), nullptr);
}

TEST(QolStr, GetargSplitsInPlace) {
    // The array must be writable and outlive argv: quotes are removed and words ended in place,
    // and argv points into it.
    char line[] = "  a \"b c\"  d";
    char *argv[8];
    ASSERT_EQ(qolstr_getarg(line, argv, 8), 3);
    EXPECT_STREQ(argv[0], "a");
    EXPECT_STREQ(argv[1], "b c");
    EXPECT_STREQ(argv[2], "d");

    char quoted[] = "x\"y z\"w tail";
    ASSERT_EQ(qolstr_getarg(quoted, argv, 8), 2);
    // Quotes join rather than split: the blank between them is kept, and text touching them stays
    // in the same argument.
    EXPECT_STREQ(argv[0], "xy zw");
    EXPECT_STREQ(argv[1], "tail");

    char many[] = "1 2 3 4";
    EXPECT_EQ(qolstr_getarg(many, argv, 2), 2);
    char blank[] = " \t ";
    EXPECT_EQ(qolstr_getarg(blank, argv, 8), 0);
}

TEST(QolStr, NumberParsing) {
    struct {
        const char *s;
        int hex;
        int dec;
    } cases[] = {
        {"1fz", 0x1f, 1},
        {"123456789", 0x12345678, 123456789},
        {"-12x", 0, -12},
        {"+a", 0, 0},
        {"+42", 0, 42},
        {"", 0, 0},
        {"FFFFFFFF", -1, 0},
    };
    // Hex takes no sign and stops after eight digits, so the 9 of 123456789 is left out, and
    // FFFFFFFF fills the 32 bits as -1. Decimal takes a sign and stops at the first non-digit.
    for (const auto &c : cases) {
        EXPECT_EQ(qolstr_solveHEX(c.s), c.hex) << c.s;
        EXPECT_EQ(qolstr_solveINT(c.s), c.dec) << c.s;
    }
}

// Both limits are tried exactly, one past and far past, so an overflow while digits are added up
// would show.
TEST(QolStr, SolveIntSaturates) {
    EXPECT_EQ(qolstr_solveINT("2147483647"), INT_MAX);
    EXPECT_EQ(qolstr_solveINT("2147483648"), INT_MAX);
    EXPECT_EQ(qolstr_solveINT("99999999999999999999"), INT_MAX);
    EXPECT_EQ(qolstr_solveINT("-2147483648"), INT_MIN);
    EXPECT_EQ(qolstr_solveINT("-2147483649"), INT_MIN);
    EXPECT_EQ(qolstr_solveINT("-99999999999999999999"), INT_MIN);
}

}  // namespace
