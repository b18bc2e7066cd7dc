/*
 * Checks the text file layer by comparing the lines it reads, and the raw bytes it leaves on disk,
 * with fixed expectations. Input files are written byte for byte through TestTmpDir and read back
 * through readlines, which turns a whole file into a list of strings. Files made by
 * textfile_create are also read raw, so an error shared by its writer and reader cannot hide. Each
 * test has its own folder, and a written file is closed before its contents are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/textfile.h"
#include "tests/common/testtmp.h"

namespace {

// Every line of the file, read with a buffer of size bytes.
std::vector<std::string> readlines(const std::string &path, UINT bufsize = 0, UINT size = 256) {
    std::vector<std::string> ret;
    TEXTFILEH tfh = textfile_open(path.c_str(), bufsize);
    if (tfh == nullptr) {
        // A marker line keeps a refused file apart from an empty one, which gives an empty list.
        return {"<refused>"};
    }
    // The filler is not zero, so a missing terminator from textfile_read would show up as extra x
    // characters in the line.
    std::vector<char> line(size + 1, 'x');
    while (textfile_read(tfh, line.data(), size) == SUCCESS) {
        ret.push_back(line.data());
    }
    textfile_close(tfh);
    return ret;
}

using Lines = std::vector<std::string>;

// A line end closes a line but does not open another: "x\r" gives one line and "\r\n" one empty
// line. The two-byte marks are refused at opening; those inputs contain a zero byte, so their
// length of 4 is given explicitly.
TEST(TextFile, LineEndsAndBom) {
    TestTmpDir tmp;
    struct {
        const char *name;
        std::string bytes;
        Lines want;
    } cases[] = {
        {"crlf", "a\r\nb", {"a", "b"}},
        {"onlycrlf", "\r\n", {""}},
        {"empty", "", {}},
        {"mixed", "one\rtwo\nthree\r\n\nfive", {"one", "two", "three", "", "five"}},
        {"crend", "x\r", {"x"}},
        {"bom", "\xef\xbb\xbfhead\nnext\n", {"head", "next"}},
        {"bomonly", "\xef\xbb\xbf", {}},
        {"ucs2le", std::string("\xff\xfe" "a\0", 4), {"<refused>"}},
        {"ucs2be", std::string("\xfe\xff\0a", 4), {"<refused>"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(readlines(tmp.write(c.name, c.bytes)), c.want) << c.name;
    }
}

TEST(TextFile, RoundTripWithAndWithoutBom) {
    TestTmpDir tmp;
    // The empty line, the outer spaces and the multi-byte characters must all come back unchanged.
    const Lines lines = {"[Main]", "name=\xe3\x81\x82\xe3\x81\x84", "", "  spaced  ", "last"};
    std::string text;
    for (const auto &l : lines) {
        text += l + "\n";
    }
    for (const char *bom : {"", "\xef\xbb\xbf"}) {
        EXPECT_EQ(readlines(tmp.write("rt", bom + text)), lines) << (*bom ? "bom" : "plain");
    }
    // written by textfile_create: the mark first, then the text as given
    TEXTFILEH tfh = textfile_create(tmp.path("made").c_str(), 0);
    ASSERT_NE(tfh, nullptr);
    for (const auto &l : lines) {
        textfile_write(tfh, (l + "\n").c_str());
    }
    textfile_close(tfh);
    EXPECT_EQ(tmp.read("made"), "\xef\xbb\xbf" + text);
    EXPECT_EQ(readlines(tmp.path("made")), lines);
}

TEST(TextFile, CrLfSplitAcrossBuffers) {
    TestTmpDir tmp;
    // a 256-byte buffer ends with the CR; the LF opens the next buffer
    const std::string first(255, 'a');
    const std::string path = tmp.write("split", first + "\r\nb\n");
    // The line size of 512 leaves room for all 255 characters. If the LF were taken as a line end
    // of its own, an empty line would appear before "b".
    EXPECT_EQ(readlines(path, 256, 512), (Lines{first, "b"}));
}

TEST(TextFile, LongLineIsCutAndRestSkipped) {
    TestTmpDir tmp;
    const std::string path = tmp.write("long", "0123456789\nnext\n");
    // A size of 5 holds four characters and the terminator, so "0123" is returned, "456789" is
    // dropped and the next read starts at "next".
    EXPECT_EQ(readlines(path, 0, 5), (Lines{"0123", "next"}));
}

TEST(TextFile, BufferSizeRounding) {
    TestTmpDir tmp;
    const std::string path = tmp.write("f", "x\n");
    struct {
        UINT ask;
        UINT got;
    } cases[] = {{0, 256}, {100, 256}, {257, 256}, {1023, 1020}, {4096, 4096}};
    // The expected sizes have a floor of 256 and are otherwise rounded down to a multiple of 4:
    // 257 gives 256 and 1023 gives 1020.
    for (const auto &c : cases) {
        TEXTFILEH tfh = textfile_open(path.c_str(), c.ask);
        ASSERT_NE(tfh, nullptr);
        EXPECT_EQ(tfh->bufsize, c.got) << c.ask;
        textfile_close(tfh);
    }
}

TEST(TextFile, CreateWritesBomAndRoundTrips) {
    TestTmpDir tmp;
    const std::string path = tmp.path("out.txt");
    TEXTFILEH tfh = textfile_create(path.c_str(), 0);
    ASSERT_NE(tfh, nullptr);
    // more than one buffer of output
    std::string big(1000, 'z');
    EXPECT_EQ(textfile_write(tfh, "first\r\n"), SUCCESS);
    EXPECT_EQ(textfile_write(tfh, big.c_str()), SUCCESS);
    EXPECT_EQ(textfile_write(tfh, "\nlast"), SUCCESS);
    textfile_close(tfh);
    EXPECT_EQ(tmp.read("out.txt"), "\xef\xbb\xbf" "first\r\n" + big + "\nlast");
    // The size of 2000 keeps the 1000-character line from being cut. The CRLF and the bare LF both
    // count as line ends.
    EXPECT_EQ(readlines(path, 0, 2000), (Lines{"first", big, "last"}));
}

TEST(TextFile, ReadAfterWriteOnCreatedFile) {
    TestTmpDir tmp;
    const std::string path = tmp.path("rw.txt");
    TEXTFILEH tfh = textfile_create(path.c_str(), 0);
    ASSERT_NE(tfh, nullptr);
    textfile_write(tfh, "abc\n");
    char line[16];
    // the position follows what was written: nothing is left to read
    EXPECT_EQ(textfile_read(tfh, line, sizeof(line)), FAILURE);
    // The failed read must not move the write position: "def" has to land directly after "abc".
    textfile_write(tfh, "def\n");
    textfile_close(tfh);
    EXPECT_EQ(readlines(path), (Lines{"abc", "def"}));
}

TEST(TextFile, FailuresAndNullHandles) {
    TestTmpDir tmp;
    EXPECT_EQ(textfile_open(tmp.path("missing").c_str(), 0), nullptr);
    EXPECT_EQ(textfile_create(tmp.path("no/such/dir.txt").c_str(), 0), nullptr);
    char line[4];
    EXPECT_EQ(textfile_read(nullptr, line, sizeof(line)), FAILURE);
    EXPECT_EQ(textfile_write(nullptr, "x"), FAILURE);
    // Closing a null handle must simply return; there is no result to compare.
    textfile_close(nullptr);

    const std::string path = tmp.write("ro", "x\n");
    TEXTFILEH tfh = textfile_open(path.c_str(), 0);
    ASSERT_NE(tfh, nullptr);
    // The result of this write is not compared; what counts is that the file is unchanged after
    // the close.
    textfile_write(tfh, "lost");        // opened for reading: the bytes cannot go out
    textfile_close(tfh);
    EXPECT_EQ(tmp.read("ro"), "x\n");
}

}  // namespace
