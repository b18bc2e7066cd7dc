/*
 * Checks conversions among Shift_JIS, EUC, JIS with escape sequences, UTF-8, UCS-2 and UCS-4
 * against fixed codes. The calls pass an output buffer with its capacity in units, then the input
 * with its length or CODECNV_NUL, and the returned count is checked together with the buffer. Two
 * helpers wrap the Shift_JIS and UCS-2 pair for the mapping tables. The other tests call the
 * converters directly, because they look at terminators, untouched bytes or the shift state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecnv/codecnv.h"

namespace {

// The counted length keeps a terminator out of n, so n is exactly the length of the result. Inputs
// must give at most 64 units, as longer output would not fit buf.
std::u16string sjis2ucs(const std::string &s) {
    UINT16 buf[64];
    const UINT n = codecnv_sjistoucs2(buf, 64, s.data(), static_cast<UINT>(s.size()));
    return std::u16string(reinterpret_cast<char16_t *>(buf), n);
}

// The capacity is in bytes here, so at most 32 two-byte characters fit. The input length is in
// UTF-16 units, which makes a surrogate pair count as two.
std::string ucs2sjis(const std::u16string &s) {
    char buf[64];
    const UINT n = codecnv_ucs2tosjis(buf, 64, reinterpret_cast<const UINT16 *>(s.data()),
                                      static_cast<UINT>(s.size()));
    return std::string(buf, n);
}

// The table holds codes that convert both ways without loss. The ED40 check after the loop is
// apart from it because that code does not return to itself.
TEST(CodecnvSjis, Cp932Mappings) {
    struct {
        std::string sjis;
        char16_t ucs;
    } cases[] = {
        {"\x82\xa0", u'\u3042'},
        {"\x81\x5f", u'\uff3c'},
        {"\x81\x60", u'\uff5e'},
        {"\x81\x61", u'\u2225'},
        {"\x81\x7c", u'\uff0d'},
        {"\x87\x40", u'\u2460'},    // NEC row 13
        {"\xfa\x40", u'\u2170'},    // IBM extension
        {"\xf0\x40", u'\ue000'},    // user-defined area
        {"\xf9\xfc", u'\ue757'},
        {"\xb1", u'\uff71'},
        {"\x80", u'\u0080'},
        {"\xa0", u'\uf8f0'},
        {"\xfd", u'\uf8f1'},
        {"\xff", u'\uf8f3'},
        {"\x5c", u'\\'},
    };
    for (const auto &c : cases) {
        // The unary plus turns the char16_t into an integer, so a failure message prints the code
        // as a hexadecimal number.
        EXPECT_EQ(sjis2ucs(c.sjis), std::u16string(1, c.ucs)) << std::hex << +c.ucs;
        EXPECT_EQ(ucs2sjis(std::u16string(1, c.ucs)), c.sjis) << std::hex << +c.ucs;
    }
    // the NEC-selected copies of the IBM extensions go back to the IBM codes
    EXPECT_EQ(sjis2ucs("\xed\x40"), u"\u7e8a");
    // ED40 and FA5C share U+7E8A, so the way back has to pick one of them: ED40 becomes FA5C.
    EXPECT_EQ(ucs2sjis(u"\u7e8a"), "\xfa\x5c");
}

// Shift_JIS without a mapping gives U+30FB, and Unicode without one gives '?'. A bad pair counts
// as one character: 81 20 yields a single U+30FB, with no separate space for the 20.
TEST(CodecnvSjis, UnmappedAndBestFit) {
    struct {
        std::string sjis;
        char16_t ucs;
    } invalid[] = {
        {"\x85\x40", u'\u30fb'},    // empty row
        {"\x81\x20", u'\u30fb'},    // second byte below the row
        {"\x81\xfd", u'\u30fb'},    // above it
        {"\x82\x40", u'\u30fb'},    // below the row's first character
        {"\x81\xad", u'\u30fb'},    // a hole inside the row's range
        {"\x81", u'\u30fb'},        // lead byte at the end of the input
    };
    for (const auto &c : invalid) {
        EXPECT_EQ(sjis2ucs(c.sjis), std::u16string(1, c.ucs));
    }
    // Three unmapped characters and the two surrogates of U+1F600 give 3 + 2 = 5 question marks.
    EXPECT_EQ(ucs2sjis(u"\u301c\u2016\u2212\U0001F600"), "?????");   // the pair is two units
    // These mappings go one way only: U+00A5 becomes 5C, but 5C reads back as a backslash.
    EXPECT_EQ(ucs2sjis(u"\u00a5\u00a2\u00ac"), "\x5c\x81\x91\x81\xca");
    EXPECT_EQ(ucs2sjis(u"\u2252\uffe2"), "\x81\xe0\x81\xca");   // duplicates take the JIS row
}

TEST(CodecnvSjis, EveryTwoByteCodeRoundTripsThroughUtf8) {
    // whatever maps to Unicode comes back to one Shift_JIS code that maps
    // to the same character
    int mapped = 0;
    for (UINT lead = 0x81; lead <= 0xfc; lead++) {
        // A0 to DF are not lead bytes; B1, for example, is a complete half-width katakana.
        if (lead >= 0xa0 && lead < 0xe0) {
            continue;
        }
        for (UINT trail = 0x40; trail <= 0xfc; trail++) {
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char utf8[8];
            const UINT n = codecnv_sjistoutf8(utf8, sizeof(utf8), in, 2);
            char back[4];
            const UINT m = codecnv_utf8tosjis(back, sizeof(back), utf8, n);
            // E3 83 BB is U+30FB, the substitute for unmapped codes. The real middle dot, 8145,
            // looks the same here and is skipped as well.
            if (n == 3 && memcmp(utf8, "\xe3\x83\xbb", 3) == 0) {
                continue;   // no character here
            }
            mapped++;
            ASSERT_EQ(m, 2u) << std::hex << lead << trail;
            char again[8];
            // The Unicode text is compared, not the Shift_JIS bytes, since duplicates may come
            // back as another code: ED40 returns as FA5C.
            ASSERT_EQ(codecnv_sjistoutf8(again, sizeof(again), back, 2), n);
            ASSERT_EQ(memcmp(again, utf8, n), 0) << std::hex << lead << trail;
        }
    }
    // Without this lower bound the test would pass even if all codes turned into the substitute
    // and were skipped.
    EXPECT_GT(mapped, 9000);
}

// EUC and Shift_JIS are converted directly in both directions. A half-width katakana is one byte
// in Shift_JIS but two in EUC, with 8E in front, so lengths can change: B1 becomes 8E B1 and
// shrinks back to one byte.
TEST(CodecnvEuc, SjisArithmetic) {
    char out[16];
    EXPECT_EQ(codecnv_euctosjis(out, sizeof(out), "\xa4\xa2", 2), 2u);
    EXPECT_EQ(std::string(out, 2), "\x82\xa0");
    EXPECT_EQ(codecnv_sjistoeuc(out, sizeof(out), "\xb1", 1), 2u);
    EXPECT_EQ(std::string(out, 2), "\x8e\xb1");
    EXPECT_EQ(codecnv_euctosjis(out, sizeof(out), "\x8e\xb1", 2), 1u);
    EXPECT_EQ(std::string(out, 1), "\xb1");
    EXPECT_EQ(codecnv_sjistoeuc(out, sizeof(out), "a\x82\xa0z", 4), 4u);
    EXPECT_EQ(std::string(out, 4), "a\xa4\xa2z");

    // a pair whose second byte is 0 is dropped; stray high bytes too
    EXPECT_EQ(codecnv_sjistoeuc(out, sizeof(out), std::string("\x82\0x", 3).data(), 3), 1u);
    // Only the x is left, so the zero byte was consumed as the second half of the pair and did not
    // end the counted input.
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(codecnv_sjistoeuc(out, sizeof(out), "\x80\xf0y", 3), 1u);
    EXPECT_EQ(codecnv_euctosjis(out, sizeof(out), std::string("\xa4\0y", 3).data(), 3), 1u);
    // The lone A4 has no second byte before the terminator and is dropped, which leaves a count of
    // 1.
    EXPECT_EQ(codecnv_euctosjis(out, sizeof(out), "\xa4", CODECNV_NUL), 1u);   // terminator only

    UINT16 u[4];
    // The literal is split because A is a hexadecimal digit and would otherwise join the escape
    // \xa2. The count of 3 is one kanji-set character, the A and the terminator.
    EXPECT_EQ(codecnv_euctoucs2(u, 4, "\xa4\xa2" "A", CODECNV_NUL), 3u);
    EXPECT_EQ(u[0], 0x3042);
    EXPECT_EQ(u[1], 'A');
    EXPECT_EQ(u[2], 0);
}

// A null output with capacity 0 asks for the size only. With CODECNV_NUL the terminator is part of
// the count, both when measuring and when writing; with a counted length it is neither counted nor
// written.
TEST(Codecnv, CountingConventions) {
    UINT16 u16[8];
    UINT32 u32[8];
    char c8[8];
    const UINT16 abc16[] = {'a', 'b', 'c', 0};
    const UINT32 abc32[] = {'a', 'b', 'c', 0};
    // measuring a NUL-terminated text includes the terminator
    EXPECT_EQ(codecnv_sjistoucs2(nullptr, 0, "abc", CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_sjistoeuc(nullptr, 0, "abc", CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_euctosjis(nullptr, 0, "abc", CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_sjistoutf8(nullptr, 0, "abc", CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_utf8tosjis(nullptr, 0, "abc", CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_utf8toucs2(nullptr, 0, "abc", CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_ucs2toutf8(nullptr, 0, abc16, CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_ucs2tosjis(nullptr, 0, abc16, CODECNV_NUL), 4u);
    EXPECT_EQ(codecnv_ucs4toutf8(nullptr, 0, abc32, CODECNV_NUL), 4u);
    // counted input, measured and converted, writes no terminator
    EXPECT_EQ(codecnv_sjistoutf8(nullptr, 0, "\x82\xa0", 2), 3u);
    // The x filling makes a stray terminator visible: c8[3] must still be x after three bytes are
    // written.
    memset(c8, 'x', sizeof(c8));
    EXPECT_EQ(codecnv_sjistoutf8(c8, sizeof(c8), "\x82\xa0", 2), 3u);
    EXPECT_EQ(c8[3], 'x');
    // a NUL-terminated input into a short buffer is cut and terminated
    EXPECT_EQ(codecnv_sjistoucs2(u16, 3, "abcdef", CODECNV_NUL), 3u);
    // A capacity of 3 leaves room for a and b, as the last unit is kept for the terminator.
    EXPECT_EQ(u16[1], 'b');
    EXPECT_EQ(u16[2], 0);
    // a character that does not fit is not written
    memset(c8, 'x', sizeof(c8));
    // After the a one byte is free, but the character needs two, so it is left out whole.
    EXPECT_EQ(codecnv_sjistoeuc(c8, 2, "a\x82\xa0", 3), 1u);
    // Three bytes would hold the text itself, but one is reserved for the terminator. The pair is
    // dropped and the result is a and 0, a count of 2.
    EXPECT_EQ(codecnv_sjistoeuc(c8, 3, "a\x82\xa0", CODECNV_NUL), 2u);
    EXPECT_EQ(c8[1], 0);
    EXPECT_EQ(codecnv_sjistoutf8(c8, 3, "a\x82\xa0", 3), 1u);
    // null input
    EXPECT_EQ(codecnv_sjistoucs2(u16, 8, nullptr, CODECNV_NUL), 0u);
    EXPECT_EQ(codecnv_ucs4toucs2(u16, 8, nullptr, 3), 0u);
    EXPECT_EQ(codecnv_utf8toucs4(u32, 8, nullptr, 3), 0u);
    // The length functions leave the terminator out: 3 here, where measuring the same text gave 4.
    EXPECT_EQ(codecnv_ucs2len(abc16), 3u);
    EXPECT_EQ(codecnv_ucs4len(abc32), 3u);
}

// U+1F600 less 10000h is F600h; its upper ten bits, 3Dh, give D83D and its lower ten, 200h, give
// DE00. The broken inputs at the end stop the conversion at the bad unit, so a following b is not
// converted.
TEST(CodecnvUcs, SurrogatesAndFourByteUtf8) {
    const UINT32 emoji[] = {0x1f600};
    char utf8[8];
    ASSERT_EQ(codecnv_ucs4toutf8(utf8, sizeof(utf8), emoji, 1), 4u);
    EXPECT_EQ(std::string(utf8, 4), "\xf0\x9f\x98\x80");
    UINT32 back[2];
    ASSERT_EQ(codecnv_utf8toucs4(back, 2, utf8, 4), 1u);
    EXPECT_EQ(back[0], 0x1f600u);

    UINT16 pair[4];
    ASSERT_EQ(codecnv_ucs4toucs2(pair, 4, emoji, 1), 2u);
    EXPECT_EQ(pair[0], 0xd83d);
    EXPECT_EQ(pair[1], 0xde00);
    EXPECT_EQ(codecnv_ucs4toucs2(pair, 1, emoji, 1), 0u);     // a pair needs two units
    UINT32 joined[2];
    ASSERT_EQ(codecnv_ucs2toucs4(joined, 2, pair, 2), 1u);
    EXPECT_EQ(joined[0], 0x1f600u);
    ASSERT_EQ(codecnv_ucs2toutf8(utf8, sizeof(utf8), pair, 2), 4u);
    EXPECT_EQ(std::string(utf8, 4), "\xf0\x9f\x98\x80");
    ASSERT_EQ(codecnv_utf8toucs2(pair, 4, "\xf0\x9f\x98\x80", 4), 2u);
    EXPECT_EQ(pair[1], 0xde00);

    const UINT16 lonehigh[] = {'a', 0xd83d, 'b'};
    EXPECT_EQ(codecnv_ucs2toucs4(joined, 2, lonehigh, 3), 1u);
    const UINT16 lonelow[] = {0xde00, 'a'};
    EXPECT_EQ(codecnv_ucs2toucs4(joined, 2, lonelow, 2), 0u);
    const UINT16 endhigh[] = {'a', 0xd83d};
    EXPECT_EQ(codecnv_ucs2toutf8(utf8, sizeof(utf8), endhigh, 2), 1u);
    const UINT32 toolarge[] = {'a', 0x110000, 'b'};
    // 10FFFFh is the highest code point, so 110000h ends the conversion after the a.
    EXPECT_EQ(codecnv_ucs4toucs2(pair, 4, toolarge, 3), 1u);
    EXPECT_EQ(codecnv_ucs4toutf8(utf8, sizeof(utf8), toolarge, 3), 1u);
}

// A broken sequence ends the conversion and keeps what came before it; the z after a lone
// continuation byte is never reached. C0 80 would be a zero spelled in two bytes, which UTF-8
// forbids.
TEST(CodecnvUtf8, DecoderRejectsBrokenSequences) {
    struct {
        const char *why;
        std::string in;
        UINT units;     // characters decoded before the conversion ends
    } cases[] = {
        {"two bytes", "a\xc3\xa9", 2},
        {"overlong lead C0", "a\xc0\x80", 1},
        {"lone continuation", "a\x80z", 1},
        {"bad continuation", "a\xe3\x41\x42z", 1},
        {"cut by the end", "a\xe3\x81", 1},
        {"lead F8", "a\xf8\x80\x80\x80\x80", 1},
    };
    for (const auto &c : cases) {
        UINT32 out[8];
        EXPECT_EQ(codecnv_utf8toucs4(out, 8, c.in.data(), static_cast<UINT>(c.in.size())), c.units)
            << c.why;
        char sjis[8];
        // The one good case also gives two bytes, since the accented letter takes a single byte in
        // the Shift_JIS output.
        EXPECT_EQ(codecnv_utf8tosjis(sjis, 8, c.in.data(), static_cast<UINT>(c.in.size())),
                  c.units == 2 ? 2u : 1u)
            << c.why;
    }
    // the terminator is never taken as a continuation byte
    const char cut[] = {'a', '\xe3', '\x81', 0, '\x81', 0};
    UINT32 out[8];
    // The count of 2 is the a and the terminator. A decoder that read past the 0 would find
    // another 81 there.
    EXPECT_EQ(codecnv_utf8toucs4(out, 8, cut, CODECNV_NUL), 2u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 0u);
}

TEST(CodecnvJis, ShiftStates) {
    UINT16 out[16];
    // The starting 9 is no valid result, so the check for 0 proves that the call stored the final
    // state.
    UINT set = 9;
    const char text[] = "\x1b$B\x24\x22\x1b(BA";
    ASSERT_EQ(codecnv_jistoucs2(&set, out, 16, text, CODECNV_NUL, 0), 3u);
    EXPECT_EQ(out[0], 0x3042);
    EXPECT_EQ(out[1], 'A');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(set, 0u);

    // In these cases state 0 is ASCII, 1 katakana and 2 kanji. The kanji mapping differs from the
    // Shift_JIS one: 2141 gives U+301C here, while the same character as 8160 gives U+FF5E. An
    // escape at the very end of the input leaves the state as it was.
    struct {
        const char *why;
        std::string in;
        UINT start;
        std::u16string want;
        UINT finalset;
    } cases[] = {
        {"katakana", "\x1b(I\x31\x5f", 0, u"\uff71\uff9f", 1},
        {"starts in kanji", "\x24\x22\x21\x41", 2, u"\u3042\u301c", 2},
        {"NEC row 13", "\x2d\x21", 2, u"\u2460", 2},
        {"JIS mapping", "\x21\x42\x21\x5d\x21\x71\x22\x4c", 2, u"\u2016\u2212\u00a2\u00ac", 2},
        {"stops at a control", "ab\ncd", 0, u"ab", 0},
        {"stops outside 21h-7Eh", "\x24\x22\x24\x7f", 2, u"\u3042", 2},
        {"stops at an empty cell", "\x22\x2f", 2, u"", 2},
        {"unknown escape", "a\x1b(Jb", 0, u"a", 0},
        {"escape with nothing after", "a\x1b$B", 0, u"a", 0},
        {"half a character", "\x24", 2, u"", 2},
    };
    for (const auto &c : cases) {
        set = 99;
        const UINT n = codecnv_jistoucs2(&set, out, 16, c.in.data(),
                                         static_cast<UINT>(c.in.size()), c.start);
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(out), n), c.want) << c.why;
        EXPECT_EQ(set, c.finalset) << c.why;
    }
    // the output limit ends the conversion; the state reached is kept
    set = 0;
    // One character and the terminator fill the two units. The closing escape is not reached, so
    // the state stays 2.
    EXPECT_EQ(codecnv_jistoucs2(&set, out, 2, "\x1b$B\x24\x22\x24\x24\x1b(B", CODECNV_NUL, 0), 2u);
    EXPECT_EQ(set, 2u);
    EXPECT_EQ(out[1], 0);
    // Unlike the other converters, this one does not measure: a null output gives 0.
    EXPECT_EQ(codecnv_jistoucs2(&set, nullptr, 0, "a", CODECNV_NUL, 0), 0u);
}

}  // namespace
