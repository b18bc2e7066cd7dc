/*
 * Runs the ini-file functions against real files in a temporary directory. The enumeration tests
 * gather section, key and value triples through a callback; the edit tests open a handle, read or
 * write through it and close it; the table tests move a struct to disk and back through an array
 * of typed entries. Where an edited file is compared byte for byte, it is read after
 * profile_close, so the order open, write, close matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/profile.h"
#include "tests/common/testtmp.h"

namespace {

using Entry = std::tuple<std::string, std::string, std::string>;

// Copies the strings during the call, so the entries do not depend on the parser's buffers;
// returning 0 asks for the next entry.
UINT collect(void *arg, const char *section, const char *key, const char *value) {
    static_cast<std::vector<Entry> *>(arg)->emplace_back(section, key, value);
    return 0;
}

std::vector<Entry> enumerate(const std::string &path) {
    std::vector<Entry> ret;
    EXPECT_EQ(profile_enum(path.c_str(), &ret, collect), 0u);
    return ret;
}

TEST(ProfileEnum, LineSyntax) {
    TestTmpDir tmp;
    const std::string path = tmp.write("a.ini",
        "early=1\n"
        "  [  Main ] \n"
        "key = value \n"
        "quoted = \"  spaced out  \"\n"
        "half=\"x\n"
        "no equals sign\n"
        "  =empty key\n"
        "[]\n"
        "k=a=b\n"
        "; not a comment=1\n"
        "[Other]\r\n"
        "x=\"\"\r\n");
    // Text before the first header and after [] belongs to the empty section. A line without = is
    // dropped, an empty key is kept, and the value begins after the first =, so k=a=b yields a=b.
    // Blanks inside a pair of quotes are trimmed too, while a lone quote stays in the value.
    const std::vector<Entry> want = {
        {"", "early", "1"},
        {"Main", "key", "value"},
        {"Main", "quoted", "spaced out"},
        {"Main", "half", "\"x"},
        {"Main", "", "empty key"},
        {"", "k", "a=b"},
        {"", "; not a comment", "1"},
        {"Other", "x", ""},
    };
    EXPECT_EQ(enumerate(path), want);
}

// Stops at key b with 7, which profile_enum must pass on as its own result; the third key is then
// not visited.
UINT stopat2(void *arg, const char *, const char *key, const char *) {
    ++*static_cast<int *>(arg);
    return strcmp(key, "b") == 0 ? 7 : 0;
}

TEST(ProfileEnum, StopsOnCallbackResultAndMissingInputs) {
    TestTmpDir tmp;
    const std::string path = tmp.write("a.ini", "a=1\nb=2\nc=3\n");
    int calls = 0;
    EXPECT_EQ(profile_enum(path.c_str(), &calls, stopat2), 7u);
    EXPECT_EQ(calls, 2);
    // Without a callback or a file the result is the same 0 as for a full walk.
    EXPECT_EQ(profile_enum(path.c_str(), &calls, nullptr), 0u);
    EXPECT_EQ(profile_enum(tmp.path("missing").c_str(), &calls, stopat2), 0u);
}

TEST(ProfileEnum, LongSectionTitleIsCut) {
    TestTmpDir tmp;
    const std::string title(300, 'S');
    const std::string path = tmp.write("a.ini", "[" + title + "]\nk=v\n");
    const auto got = enumerate(path);
    ASSERT_EQ(got.size(), 1u);
    // The last 45 of the 300 characters are dropped, and the key below the title is still
    // reported.
    EXPECT_EQ(std::get<0>(got[0]), title.substr(0, 255));
}

TEST(ProfileEnum, LongLinesKeepTheirBytesOrAreSkipped) {
    TestTmpDir tmp;
    const std::string path4095(4095, 'p');
    // The value alone has PROFILE_LINEMAX characters, so with big= in front the line is longer
    // still. It must vanish whole: a cut value, or a tail read as a new line, would alter the
    // entries.
    const std::string toolong(PROFILE_LINEMAX, 'x');
    const std::string path = tmp.write("a.ini",
        "[S]\n"
        "fontfile = \"" + path4095 + "\"\n"
        "big=" + toolong + "\n"
        "after=1\n");
    const std::vector<Entry> want = {
        {"S", "fontfile", path4095},
        {"S", "after", "1"},
    };
    EXPECT_EQ(enumerate(path), want);
}

class ProfileEdit : public ::testing::Test {
protected:
    // Runs one complete edit and returns the resulting file text.
    std::string edit(const std::string &before, const char *section, const char *key,
                     const char *value) {
        const std::string path = tmp.write("e.ini", before);
        PFILEH pfh = profile_open(path.c_str(), 0);
        EXPECT_NE(pfh, nullptr);
        EXPECT_EQ(profile_write(section, key, value, pfh), SUCCESS);
        profile_close(pfh);
        return tmp.read("e.ini");
    }
    TestTmpDir tmp;
};

TEST_F(ProfileEdit, WritePlacesLines) {
    struct {
        const char *name;
        std::string before;
        const char *section;
        const char *key;
        std::string after;
    } cases[] = {
        {"replace crlf line", "[S]\r\nk = old\r\nz=1\r\n", "S", "K", "[S]\r\nK=new\nz=1\r\n"},
        {"no final line end", "[S]\nz=1", "S", "k", "[S]\nz=1\nk=new\n"},
        {"missing section", "[S]\nz=1\n", "T", "k", "[S]\nz=1\n[T]\nk=new\n"},
        {"missing section, no line end", "[S]\nz=1", "T", "k", "[S]\nz=1\n[T]\nk=new\n"},
        {"empty file", "", "S", "k", "[S]\nk=new\n"},
        {"end of its section", "[S]\na=1\n\n[U]\nb=2\n", "s", "k", "[S]\na=1\nk=new\n\n[U]\nb=2\n"},
        {"prefix is not a match", "[MainX]\nk=1\n", "Main", "k", "[MainX]\nk=1\n[Main]\nk=new\n"},
        {"case of the section", "[mAiN]\nKEY=1\n", "Main", "key", "[mAiN]\nkey=new\n"},
    };
    // A replaced line takes the caller's spelling of the key and ends in LF even where the old one
    // ended in CRLF; other lines keep their bytes. A new key goes after the last non-blank line of
    // its section, so the blank line stays in front of [U]. A missing final line end is supplied
    // before text is appended.
    for (const auto &c : cases) {
        EXPECT_EQ(edit(c.before, c.section, c.key, "new"), c.after) << c.name;
    }
}

TEST_F(ProfileEdit, ReadFindsKeysOfTheRightSection) {
    // [MainX] comes first so that a prefix match would return wrong instead of right; the case and
    // the blanks of [ main ] must not matter.
    const std::string path = tmp.write("r.ini",
        "\xef\xbb\xbf[MainX]\nkey=wrong\n[ main ]\nKey = right \nnum=-42abc\n[Next]\nkey=next\n");
    PFILEH pfh = profile_open(path.c_str(), PFILEH_READONLY);
    ASSERT_NE(pfh, nullptr);
    char buf[64];
    EXPECT_EQ(profile_read("Main", "key", "def", buf, sizeof(buf), pfh), SUCCESS);
    EXPECT_STREQ(buf, "right");
    // A miss reports FAILURE yet still fills the buffer, with the default or, when that is null,
    // with an empty string.
    EXPECT_EQ(profile_read("Main", "missing", "def", buf, sizeof(buf), pfh), FAILURE);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(profile_read("Main", "missing", nullptr, buf, sizeof(buf), pfh), FAILURE);
    EXPECT_STREQ(buf, "");
    // Four bytes hold three characters and the terminator, and the cut value still counts as
    // SUCCESS.
    EXPECT_EQ(profile_read("Main", "key", "d", buf, 4, pfh), SUCCESS);
    EXPECT_STREQ(buf, "rig");
    EXPECT_EQ(profile_read("", "key", "d", buf, sizeof(buf), pfh), FAILURE);
    EXPECT_EQ(profile_readint("main", "num", 5, pfh), -42);
    EXPECT_EQ(profile_readint("main", "none", 5, pfh), 5);
    EXPECT_EQ(profile_write("Main", "key", "x", pfh), FAILURE);
    EXPECT_EQ(profile_writeint("Main", "key", 1, pfh), FAILURE);
    profile_close(pfh);
}

TEST_F(ProfileEdit, OpenRefusals) {
    EXPECT_EQ(profile_open(nullptr, 0), nullptr);
    EXPECT_EQ(profile_open(tmp.path("missing").c_str(), PFILEH_READONLY), nullptr);
    // UTF-16 byte order marks are refused, little-endian here and big-endian below. The explicit
    // length 4 is needed because the NUL in the text would end a plain C string.
    EXPECT_EQ(profile_open(tmp.write("u.ini", std::string("\xff\xfe[\0", 4)).c_str(), 0), nullptr);
    EXPECT_EQ(profile_open(tmp.write("b.ini", std::string("\xfe\xff\0[", 4)).c_str(), 0), nullptr);
    const std::string longname(MAX_PATH + 10, 'n');
    EXPECT_EQ(profile_open(longname.c_str(), 0), nullptr);
}

TEST_F(ProfileEdit, MissingFileBecomesBomProfileOnlyWhenChanged) {
    const std::string path = tmp.path("new.ini");
    PFILEH pfh = profile_open(path.c_str(), 0);
    // Without PFILEH_READONLY a missing file still gives a handle, and closing it unchanged leaves
    // no file behind.
    ASSERT_NE(pfh, nullptr);
    profile_close(pfh);
    EXPECT_FALSE(tmp.exists("new.ini"));

    pfh = profile_open(path.c_str(), 0);
    EXPECT_EQ(profile_writeint("S", "n", -7, pfh), SUCCESS);
    // An empty key, a null value, a null section and a null handle are refused, and the final text
    // shows no trace of them.
    EXPECT_EQ(profile_write("S", "", "x", pfh), FAILURE);
    EXPECT_EQ(profile_write("S", "k", nullptr, pfh), FAILURE);
    EXPECT_EQ(profile_write(nullptr, "k", "x", pfh), FAILURE);
    EXPECT_EQ(profile_write("S", "k", "x", nullptr), FAILURE);
    profile_close(pfh);
    EXPECT_EQ(tmp.read("new.ini"), "\xef\xbb\xbf[S]\nn=-7\n");
}

TEST_F(ProfileEdit, GrowsPastTheFirstBuffer) {
    const std::string path = tmp.write("g.ini", "[S]\n");
    PFILEH pfh = profile_open(path.c_str(), 0);
    ASSERT_NE(pfh, nullptr);
    std::string want = "[S]\n";
    for (int i = 0; i < 100; i++) {
        // Value lengths run from 0 to 99, so the text grows to 4 + 690 + 4950 = 5644 bytes:
        // header, keys with their = and line end, values.
        const std::string key = "key" + std::to_string(i);
        const std::string value(i, 'v');
        ASSERT_EQ(profile_write("S", key.c_str(), value.c_str(), pfh), SUCCESS);
        want += key + "=" + value + "\n";
    }
    char buf[128];
    EXPECT_EQ(profile_read("S", "key99", "", buf, sizeof(buf), pfh), SUCCESS);
    EXPECT_EQ(std::string(buf), std::string(99, 'v'));
    profile_close(pfh);
    EXPECT_EQ(tmp.read("g.ini"), want);
}

TEST_F(ProfileEdit, SectionNames) {
    const std::string path = tmp.write("s.ini", "[One]\na=1\n[ Two ]\n[Three]\nx=[No]\n");
    PFILEH pfh = profile_open(path.c_str(), 0);
    ASSERT_NE(pfh, nullptr);
    char buf[32];
    memset(buf, 'x', sizeof(buf));
    // The names with their NULs take 4 + 4 + 6 = 14 bytes; the closing NUL is written but not
    // counted. [No] stands behind x= and is no header.
    EXPECT_EQ(profile_getsectionnames(buf, sizeof(buf), pfh), 14u);
    EXPECT_EQ(std::string(buf, 15), std::string("One\0Two\0Three\0\0", 15));
    // "Three" and its NUL need 6 bytes with one kept for the final NUL
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(profile_getsectionnames(buf, 13, pfh), 8u);
    EXPECT_EQ(std::string(buf, 9), std::string("One\0Two\0\0", 9));
    EXPECT_EQ(profile_getsectionnames(buf, 1, pfh), 0u);
    EXPECT_EQ(profile_getsectionnames(buf, sizeof(buf), nullptr), 0u);
    profile_close(pfh);
}

struct Vars {
    char str[16];
    UINT8 b;
    UINT8 bits[2];
    UINT8 bin[4];
    SINT8 s8;
    SINT16 s16;
    SINT32 s32;
    UINT8 u8;
    UINT16 u16;
    UINT32 u32;
    UINT8 h8;
    UINT16 h16;
    UINT32 h32;
    UINT32 user;
    UINT8 ro;
};

// Formats into the buffer supplied by the library and returns the text to store. The U prefix
// proves that this callback did the formatting.
const char *writeuser(const PFTBL *item, char *buffer, UINT size) {
    snprintf(buffer, size, "U%u", *static_cast<UINT32 *>(item->value));
    return buffer;
}

// Steps over the U written by writeuser before reading the number.
void readuser(const PFTBL *item, const char *string) {
    *static_cast<UINT32 *>(item->value) = static_cast<UINT32>(atoi(string + 1));
}

// The entries point into v, so v must outlive the table. The last field depends on the type:
// buffer size for STR, bit number for BITMAP, byte count for BIN, and 0 for the rest.
std::vector<PFTBL> table(Vars &v) {
    return {
        {"str", PFTYPE_STR, v.str, sizeof(v.str)},
        {"bool", PFTYPE_BOOL, &v.b, 0},
        {"bit9", PFTYPE_BITMAP, v.bits, 9},
        {"bin", PFTYPE_BIN, v.bin, sizeof(v.bin)},
        {"s8", PFTYPE_SINT8, &v.s8, 0},
        {"s16", PFTYPE_SINT16, &v.s16, 0},
        {"s32", PFTYPE_SINT32, &v.s32, 0},
        {"u8", PFTYPE_UINT8, &v.u8, 0},
        {"u16", PFTYPE_UINT16, &v.u16, 0},
        {"u32", PFTYPE_UINT32, &v.u32, 0},
        {"h8", PFTYPE_HEX8, &v.h8, 0},
        {"h16", PFTYPE_HEX16, &v.h16, 0},
        {"h32", PFTYPE_HEX32, &v.h32, 0},
        {"user", PFTYPE_USER, &v.user, 0},
        {"ro", PFTYPE_UINT8 | PFFLAG_RO, &v.ro, 0},
    };
}

TEST(ProfileTable, RoundTripOfEveryItemType) {
    TestTmpDir tmp;
    const std::string path = tmp.path("t.ini");
    Vars out = {};
    strcpy(out.str, "hello world");
    out.b = 1;
    // Bit 9 is bit 1 of byte 1: 9 / 8 = 1 and 1 << (9 % 8) = 0x02.
    out.bits[1] = 0x02;
    const UINT8 bin[4] = {0x00, 0x7f, 0xa5, 0xff};
    memcpy(out.bin, bin, 4);
    out.s8 = -100;
    out.s16 = -30000;
    out.s32 = -2000000000;
    out.u8 = 250;
    out.u16 = 65000;
    out.u32 = 2000000000;
    out.h8 = 0xab;
    out.h16 = 0xbeef;
    out.h32 = 0xdeadbeef;
    out.user = 77;
    out.ro = 9;
    auto tout = table(out);
    // The items come out in table order below a byte order mark. ro gets no line because PFFLAG_RO
    // keeps it from being written.
    profile_iniwrite(path.c_str(), "Items", tout.data(), static_cast<UINT>(tout.size()), writeuser);
    EXPECT_EQ(tmp.read("t.ini"),
              "\xef\xbb\xbf[Items]\nstr=hello world\nbool=true\nbit9=true\nbin=00 7f a5 ff\n"
              "s8=-100\ns16=-30000\ns32=-2000000000\nu8=250\nu16=65000\nu32=2000000000\n"
              "h8=ab\nh16=beef\nh32=deadbeef\nuser=U77\n");

    Vars in = {};
    in.bits[1] = 0xfd;      // the other bits stay as they are
    // The file holds no ro line, so this preset value must survive the read.
    in.ro = 3;
    auto tin = table(in);
    profile_iniread(path.c_str(), "Items", tin.data(), static_cast<UINT>(tin.size()), readuser);
    EXPECT_STREQ(in.str, out.str);
    EXPECT_EQ(in.b, 1);
    EXPECT_EQ(in.bits[1], 0xff);
    EXPECT_EQ(memcmp(in.bin, bin, 4), 0);
    EXPECT_EQ(in.s8, out.s8);
    EXPECT_EQ(in.s16, out.s16);
    EXPECT_EQ(in.s32, out.s32);
    EXPECT_EQ(in.u8, out.u8);
    EXPECT_EQ(in.u16, out.u16);
    EXPECT_EQ(in.u32, out.u32);
    EXPECT_EQ(in.h8, out.h8);
    EXPECT_EQ(in.h16, out.h16);
    EXPECT_EQ(in.h32, out.h32);
    EXPECT_EQ(in.user, 77u);
    EXPECT_EQ(in.ro, 3);
}

TEST(ProfileTable, ReadingLooseValues) {
    TestTmpDir tmp;
    const std::string path = tmp.write("l.ini",
        "[Items]\nstr=a very long string value\nbool=TRUE\nbit9=yes\nbin=1x2 abc zz 44\n"
        "u8=300\n");
    Vars v = {};
    v.bits[1] = 0xff;
    memset(v.bin, 0xee, sizeof(v.bin));
    auto t = table(v);
    profile_iniread(path.c_str(), "Items", t.data(), static_cast<UINT>(t.size()), nullptr);
    EXPECT_STREQ(v.str, "a very long str");
    EXPECT_EQ(v.b, 1);
    EXPECT_EQ(v.bits[1], 0xfd);             // anything but true clears the bit
    EXPECT_EQ(v.bin[0], 0x12);              // non-digits inside a token are ignored
    EXPECT_EQ(v.bin[1], 0xbc);              // the last two digits count
    EXPECT_EQ(v.bin[2], 0xee);              // a token without a digit ends the list
    // 300 - 256 = 44: the value wraps instead of being limited to 255.
    EXPECT_EQ(v.u8, 300 & 0xff);
    EXPECT_EQ(tmp.read("l.ini").substr(0, 8), "[Items]\n");   // reading adds no header
}

}  // namespace
