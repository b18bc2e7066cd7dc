// Section primitives of the save-state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "statsave.h"
#include "statsave_file.h"

namespace {

// Exercises the section read, write and path-record calls directly on a handle the fixture fills
// in itself. open_write creates the file and names the section, the calls append to it, and
// open_read replaces that handle with a fresh one on the same file. The tests then set the section
// size by hand before they read. The last test covers the save and load requests, which go through
// global state instead of a handle.
class StatFlagTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // one file per test: ctest runs the tests of this fixture side by side
        path = std::string(VQ7_BINARY_DIR) + "/statflag_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        std::memset(&sf, 0, sizeof(sf));
    }
    void TearDown() override { std::remove(path.c_str()); }

    void open_write(const char *name)
    {
        sf.fh = file_create(path.c_str());
        ASSERT_NE(sf.fh, nullptr);
        sf.stat = SFFILEH_WRITE;
        // a fixed-width name, not a string: no terminator when it fills the field
        std::memcpy(sf.sfh.hdr.index, name, std::min(std::strlen(name), sizeof(sf.sfh.hdr.index)));
    }

    // Reopens the file positioned at the first section's data.
    void open_read(void)
    {
        // Closing comes first because the memset drops the file pointer along with the write state
        // and the running size.
        file_close(sf.fh);
        std::memset(&sf, 0, sizeof(sf));
        sf.fh = file_open_rb(path.c_str());
        ASSERT_NE(sf.fh, nullptr);
        ASSERT_EQ(file_read(sf.fh, &sf.sfh.hdr, sizeof(sf.sfh.hdr)), sizeof(sf.sfh.hdr));
    }

    STFLAGH h() { return &sf.sfh; }

    std::string path;
    SFFILEH sf;
};

TEST_F(StatFlagTest, HeaderGoesOutWithTheFirstDataAndReadsStopAtTheSection)
{
    open_write("PIT");
    EXPECT_EQ(statflag_write(h(), nullptr, 0), 0);
    EXPECT_EQ(file_getsize(sf.fh), 0u);  // an empty writer leaves no section
    const UINT8 data[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(statflag_write(h(), data, 3), 0);
    EXPECT_EQ(statflag_write(h(), data + 3, 2), 0);
    EXPECT_EQ(sf.sfh.hdr.size, 5u);
    // the header on file still says 0 until the container closes the section
    open_read();
    sf.sfh.hdr.size = 5;
    UINT8 back[8] = {};
    EXPECT_EQ(statflag_read(h(), back, 4), 0);
    // Four of the five bytes are consumed, so a request for two is refused as a whole. The next
    // call still gets byte 5, which shows that a refused read moves nothing.
    EXPECT_EQ(statflag_read(h(), back + 4, 2), -1);  // only one byte is left
    EXPECT_EQ(statflag_read(h(), back + 4, 1), 0);
    EXPECT_EQ(0, std::memcmp(back, data, 5));
    EXPECT_EQ(statflag_read(nullptr, back, 1), -1);
    EXPECT_EQ(statflag_read(h(), nullptr, 1), -1);
}

TEST_F(StatFlagTest, AFailedFileStaysFailed)
{
    open_write("X");
    // Sets the error bit by hand; after that even one valid byte must be refused.
    sf.stat |= SFFILEH_ERROR;
    const UINT8 b = 0;
    EXPECT_EQ(statflag_write(h(), &b, 1), -1);
    EXPECT_EQ(statflag_write(h(), nullptr, 1), -1);
}

TEST_F(StatFlagTest, PathRecordsAndTheirCheck)
{
    open_write("FDD");
    const std::string image = path + ".img";
    FILE *fp = std::fopen(image.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fputs("x", fp);
    std::fclose(fp);
    // Three kinds of record: an existing file, an empty path, and a path with no file behind it.
    // Each adds one full STATPATH to the size, and the checks below step through them in the same
    // order.
    EXPECT_EQ(statflag_writepath(h(), image.c_str(), 7, 1), 0);
    EXPECT_EQ(statflag_writepath(h(), "", 0, 0), 0);
    EXPECT_EQ(statflag_writepath(h(), (image + ".gone").c_str(), 0, 0), 0);
    EXPECT_EQ(sf.sfh.hdr.size, 3 * sizeof(STATPATH));

    open_read();
    sf.sfh.hdr.size = 3 * sizeof(STATPATH);
    char msg[256] = "";
    // The buffer starts empty and is compared whole after the third check, so the two successful
    // checks must leave no text in it.
    sf.sfh.err = msg;
    sf.sfh.errlen = sizeof(msg);
    EXPECT_EQ(statflag_checkpath(h(), "FDD1"), STATFLAG_SUCCESS);
    EXPECT_EQ(statflag_checkpath(h(), "FDD2"), STATFLAG_SUCCESS);
    std::remove((image + ".gone").c_str());
    // A missing image has its own result, distinct from the failure given when the section holds
    // no further record.
    EXPECT_EQ(statflag_checkpath(h(), "FDD3"), STATFLAG_DISKCHG);
    EXPECT_EQ(std::string(msg), "FDD3: not found (" + image + ".gone)\n");
    EXPECT_EQ(statflag_checkpath(h(), "FDD4"), STATFLAG_FAILURE);  // nothing left
    std::remove(image.c_str());
}

TEST(StatSaveRequest, RecordsTheFileAndTheKind)
{
    g_u8ControlState = 0;
    // A null name returns 0 but leaves no request behind. A save sets the state to 1, and the load
    // after it replaces that with 2.
    EXPECT_EQ(statsave_save(nullptr), 0);
    EXPECT_EQ(g_u8ControlState, 0);
    EXPECT_EQ(statsave_save("a.sav"), 0);
    EXPECT_EQ(g_u8ControlState, 1);
    EXPECT_EQ(statsave_load("b.sav"), 0);
    EXPECT_EQ(g_u8ControlState, 2);
    EXPECT_STREQ(m_strStateFilename, "b.sav");
    // The request is global, so it is cleared for whatever runs next in this process.
    g_u8ControlState = 0;
}

}  // namespace
