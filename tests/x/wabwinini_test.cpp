// The window accelerator's section of the configuration file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "wab/wab.h"
#include "x/main.h"
#include "x/oscfg.h"
#include "x/wabwinini.h"

namespace {

// Takes the accelerator's settings through a full round trip: a hand-written file is read into
// vq7wabcfg by wabwin_readini and written out again by wabwin_writeini. Both find the file through
// the global modulefile, which is pointed at a temporary directory and restored afterwards, as is
// the read-only setting. readall gives an empty string for a file that cannot be opened, and the
// read-only check relies on that.
std::string readall(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(WabWinIni, ReadsItsSectionAndWritesItBack)
{
    // Must be a writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/vq7wabini.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/vq7rc";
    {
        std::ofstream f(path);
        f << "[VQ7 Window Accelerator]\nWindposX = -12\nWindposY = 34\nMULTIWND = true\nMULTHREAD = false\n"
             "HALFTONE = true\n";
    }
    char saved[sizeof(modulefile)];
    std::memcpy(saved, modulefile, sizeof(saved));
    std::snprintf(modulefile, sizeof(modulefile), "%s", path.c_str());
    vq7wabcfg.forcevga = 5;     // reading starts from all zeros
    wabwin_readini();
    EXPECT_EQ(vq7wabcfg.posx, -12);
    EXPECT_EQ(vq7wabcfg.posy, 34);
    EXPECT_EQ(vq7wabcfg.multiwindow, 1);
    EXPECT_EQ(vq7wabcfg.multithread, 0);
    EXPECT_EQ(vq7wabcfg.halftone, 1);
    EXPECT_EQ(vq7wabcfg.forcevga, 0);

    // written only without the read-only setting
    const UINT8 readonly = vq7oscfg.readonly;
    // With the old file gone, an empty result below proves that the read-only call wrote nothing.
    std::remove(path.c_str());
    vq7oscfg.readonly = 1;
    wabwin_writeini();
    EXPECT_EQ(readall(path), "");
    vq7oscfg.readonly = 0;
    wabwin_writeini();
    const std::string text = readall(path);
    EXPECT_NE(text.find("[VQ7 Window Accelerator]"), std::string::npos);
    EXPECT_NE(text.find("WindposX = -12"), std::string::npos);
    EXPECT_NE(text.find("MULTIWND = true"), std::string::npos);
    EXPECT_NE(text.find("MULTHREAD = false"), std::string::npos);
    vq7oscfg.readonly = readonly;
    std::memcpy(modulefile, saved, sizeof(saved));
    // The file has to go first because rmdir removes only empty directories.
    std::remove(path.c_str());
    rmdir(tmpl);
}

}  // namespace
