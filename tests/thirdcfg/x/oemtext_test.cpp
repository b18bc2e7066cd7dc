// Shift-JIS (CP932) and UTF-8 conversion: sizes and terminators, counting,
// characters particular to CP932, and invalid sequences.
#include <string>

#include "check.h"
#include "thirdcfg/x/oemtext.h"

namespace {

// Runs a conversion into a destination pre-filled with '#'.
struct Out {
    // What the converter returned. For a source length of -1 it also counts the terminator; for an
    // explicit length it doesn't.
    SINT32 result;
    std::string bytes;  // the whole destination
};

// Takes the source first, while the converter takes the destination first. The destination size
// must not be negative, because it becomes the string's length; any '#' left afterwards marks a
// byte that was not written.
Out sjis2utf8(const char *src, SINT32 scnv, SINT32 dcnv)
{
    std::string d(static_cast<size_t>(dcnv), '#');
    Out o;
    o.result = oemtext_sjistoutf8(d.data(), dcnv, src, scnv);
    o.bytes = d;
    return o;
}

Out utf82sjis(const char *src, SINT32 scnv, SINT32 dcnv)
{
    std::string d(static_cast<size_t>(dcnv), '#');
    Out o;
    o.result = oemtext_utf8tosjis(d.data(), dcnv, src, scnv);
    o.bytes = d;
    return o;
}

} // namespace

TEST(OemText, SizesAndTerminators)
{
    // With an explicit length the terminator is added only if there is room: 3 into 3 gives bare
    // "abc", 3 into 4 adds a zero but still returns 3. With -1 the terminator has priority, so 3
    // bytes hold "ab" plus the zero and the result is 3.
    const struct {
        SINT32 scnv;
        SINT32 dcnv;
        SINT32 result;
        const char *bytes;
        size_t size;
    } rows[] = {
        {3, 3, 3, "abc", 3},
        {3, 4, 3, "abc\0", 4},
        {-1, 4, 4, "abc\0", 4},
        {-1, 3, 3, "ab\0", 3},
        {2, 4, 2, "ab\0#", 4},
        {-1, 1, 1, "\0", 1},
    };
    for (const auto &r : rows) {
        for (int dir = 0; dir < 2; dir++) {
            const Out o = dir ? utf82sjis("abc", r.scnv, r.dcnv) : sjis2utf8("abc", r.scnv, r.dcnv);
            CHECK_EQ(o.result, r.result);
            // The explicit size keeps embedded zeros in the expected string; a plain C string
            // would end at the first one.
            CHECK_EQ_MSG(o.bytes == std::string(r.bytes, r.size), true, o.bytes.c_str());
        }
    }
    // No source gives 0, unlike an empty text with -1, whose terminator alone counts as 1.
    CHECK_EQ(oemtext_sjistoutf8(nullptr, 0, nullptr, -1), 0);
    const Out empty = sjis2utf8("", -1, 4);
    CHECK_EQ(empty.result, 1);
    CHECK_EQ(empty.bytes[0], '\0');
    CHECK_EQ(empty.bytes[1], '#');
}

TEST(OemText, Characters)
{
    const struct {
        const char *sjis;
        const char *utf8;
    } rows[] = {
        {"\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},      // nihon
        {"\xb1\xb2", "\xef\xbd\xb1\xef\xbd\xb2"},              // half-width katakana
        {"\x81\x60", "\xef\xbd\x9e"},                          // CP932: fullwidth tilde
        {"\x87\x40", "\xe2\x91\xa0"},                          // NEC special: circled 1
        {"a\\b", "a\\b"},
    };
    for (const auto &r : rows) {
        char buf[64];
        // Source length -1 makes the count include the terminator, hence the + 1 in both length
        // checks.
        const SINT32 n = oemtext_sjistoutf8(buf, sizeof(buf), r.sjis, -1);
        CHECK_EQ_MSG(std::string(buf) == r.utf8, true, r.sjis);
        CHECK_EQ(n, static_cast<SINT32>(std::strlen(r.utf8) + 1));
        const SINT32 m = oemtext_utf8tosjis(buf, sizeof(buf), r.utf8, -1);
        CHECK_EQ_MSG(std::string(buf) == r.sjis, true, r.utf8);
        CHECK_EQ(m, static_cast<SINT32>(std::strlen(r.sjis) + 1));
    }
    // a character that does not fit is not cut
    const Out o = sjis2utf8("\x93\xfa\x96\x7b", 4, 5);
    // Each character needs three bytes, so the second would end at 6 of 5. The terminator follows
    // the first and the fifth byte stays untouched.
    CHECK_EQ(o.result, 3);
    CHECK_EQ_MSG(o.bytes == std::string("\xe6\x97\xa5\0#", 5), true, o.bytes.c_str());
}

TEST(OemText, InvalidSequencesStop)
{
    // 81h 20h is no Shift-JIS character; C3h 28h is no UTF-8 sequence
    Out o = sjis2utf8("ab\x81\x20" "cd", 6, 8);
    // Conversion stops at the bad pair, so "cd" is never reached.
    CHECK_EQ(o.result, 2);
    CHECK_EQ_MSG(o.bytes == std::string("ab\0#####", 8), true, o.bytes.c_str());
    // The literal is split because c and d are hex digits and would otherwise extend the \x20
    // escape.
    o = sjis2utf8("ab\x81\x20" "cd", -1, 3);
    CHECK_EQ(o.result, 3);
    CHECK_EQ_MSG(o.bytes == std::string("ab\0", 3), true, o.bytes.c_str());
    // Two bytes are filled by "ab", which leaves no room for a terminator.
    o = sjis2utf8("ab\x81\x20" "cd", 6, 2);
    CHECK_EQ(o.result, 2);
    CHECK_EQ_MSG(o.bytes == std::string("ab", 2), true, o.bytes.c_str());
    o = utf82sjis("x\xc3\x28yz", -1, 8);
    CHECK_EQ(o.result, 2);
    CHECK_EQ_MSG(o.bytes == std::string("x\0######", 8), true, o.bytes.c_str());
    // a lead byte at the end of the text
    o = sjis2utf8("ab\x93", 3, 8);
    // The lone lead byte is dropped and the terminator takes its place, uncounted.
    CHECK_EQ(o.result, 2);
    CHECK_EQ(o.bytes[2], '\0');
}

TEST(OemText, Counting)
{
    // A destination size of 0 asks only for the needed size: two characters of three bytes give 6,
    // or 7 with the terminator.
    CHECK_EQ(oemtext_sjistoutf8(nullptr, 0, "\x93\xfa\x96\x7b", 4), 6);
    CHECK_EQ(oemtext_sjistoutf8(nullptr, 0, "\x93\xfa\x96\x7b", -1), 7);
    char untouched[4] = {'#', '#', '#', '#'};
    // Size 0 means counting even when a destination pointer is given.
    CHECK_EQ(oemtext_utf8tosjis(untouched, 0, "\xe6\x97\xa5", -1), 3);
    CHECK_EQ(untouched[0], '#');
    // longer than any scratch area
    std::string sjis;
    for (int i = 0; i < 700; i++) {
        sjis += "\x93\xfa";
    }
    // 700 characters of three bytes plus the terminator.
    CHECK_EQ(oemtext_sjistoutf8(nullptr, 0, sjis.c_str(), -1), 2101);
    // Counting stops at a bad pair too: "ab" and the terminator.
    CHECK_EQ(oemtext_sjistoutf8(nullptr, 0, "ab\x81\x20" "cd", -1), 3);
}

CHECK_MAIN
