// A state saved with the drive mounted and loaded when the drive cannot come
// back: the load says why in one line and the drive stays unmounted.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "generic/hostdrv.h"
#include "hostdrv_fixture.h"
#include "pccore.h"
#include "tests/common/statefile.h"

namespace {

using HostDrvRestore = HostDrvTest;

// The lines of a text that mention the host drive.
std::vector<std::string> hostdrvlines(const std::string &text) {
    std::vector<std::string> r;
    std::istringstream in(text);
    // Other output of the load may share the captured text, so only lines with the drive's tag
    // count.
    for (std::string line; std::getline(in, line);) {
        if (line.find("HOSTDRV") != std::string::npos) {
            r.push_back(line);
        }
    }
    return r;
}

// Each case saves a state with a working mount, changes one thing, then loads. The load itself
// must succeed every time; only the drive may be absent.
TEST_F(HostDrvRestore, LoadThatCannotBringTheDriveBackSaysWhy) {
    struct CASE {
        const char *what;
        // Called between the save and the load.
        std::function<void()> change;
        const char *why;    // "" when the drive comes back
    };
    const CASE cases[] = {
        {"nothing changed", [] {}, ""},
        {"root now a link",
         [this] {
             std::filesystem::rename(share(), tmp.path("moved"));
             ASSERT_EQ(symlink(tmp.path("moved").c_str(), share().c_str()), 0);
         },
         "is a symbolic link"},
        {"root missing", [this] { std::filesystem::remove_all(share()); }, "does not exist"},
        {"share off", [] { vq7cfg.hdrvenable = 0; }, "switched off"},
        {"no folder set", [] { vq7cfg.hdrvroot[0] = '\0'; }, "no shared folder"},
    };
    // Kept beside the share rather than in it, since the cases delete or rename that folder.
    const std::string state = tmp.path("drive.sav");
    for (const CASE &c : cases) {
        // An earlier case may have left the share as a link to "moved". remove_all() on a link
        // deletes just the link, so both names are cleared before a real folder is made.
        std::filesystem::remove_all(tmp.path("moved"));
        std::filesystem::remove_all(share());
        std::filesystem::create_directory(share());
        hostwrite(share("A.TXT"), "a");
        // mount() starts from the default settings, which also undoes a switch or root changed by
        // the previous case.
        ASSERT_EQ(mount(HDFMODE_WRITE), "ok") << c.what;
        ASSERT_GE(state_save(state), 0) << c.what;
        c.change();
        ::testing::internal::CaptureStderr();
        const int r = state_load(state);
        // Capturing ends before the first check, so failure messages are not swallowed.
        const std::vector<std::string> lines = hostdrvlines(::testing::internal::GetCapturedStderr());
        EXPECT_GE(r, 0) << c.what;
        if (c.why[0] == '\0') {
            EXPECT_TRUE(lines.empty()) << c.what << ": " << (lines.empty() ? "" : lines[0]);
            EXPECT_EQ(hostdrv.stat.is_mount, 1) << c.what;
            continue;
        }
        // Must be fatal, as the checks below index lines[0].
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_NE(lines[0].find("H:"), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_EQ(hostdrv.stat.is_mount, 0) << c.what;
    }
}

}  // namespace
