// How a save replaces its file: the previous file stays whole until the new
// one is, a save that is stopped or killed halfway leaves nothing that the
// next start or save does not remove, the file keeps its permissions, and
// nothing but a regular file is ever replaced.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "statsave.h"
#include "tests/common/statefile.h"
#include "tests/statsave/statsave_machine.h"

namespace {

mode_t modeof(const std::string &path)
{
    struct stat st;
    return (stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0;
}

void stophere(int)
{
    raise(SIGSTOP);
}

// A child that saves into path and is stopped, halfway, by its first write
// past 1 MB: the size limit's signal stops it where the write is.
pid_t stoppedsave(const std::string &path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, stophere);
        const struct rlimit lim = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &lim);
        state_save(path);
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the save ended before it was stopped";
    return pid;
}

void killchild(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
}

class StateReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        startmachine(1);
        dir = testdir();
        clear();
        path = dir + "/state.sav";
    }
    void TearDown() override { pccore_term(); }

    // Removes every entry of the folder (empty folders too) but keep.
    void clear(const std::string &keep = "")
    {
        for (const std::string &e : entries(dir)) {
            if (e != keep) {
                const std::string p = dir + "/" + e;
                rmdir(p.c_str());
                unlink(p.c_str());
            }
        }
    }

    std::string dir;
    std::string path;
};

TEST_F(StateReplace, ASaveKilledHalfwayLeavesThePreviousFileAndNothingThatStays)
{
    ASSERT_EQ(state_save(path), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const Bytes previous = readbytes(path);
    ASSERT_GT(previous.size(), 2u << 20);
    const std::string tool = std::string(VQ7_BINARY_DIR) + "/bin/vq7headless";

    // what follows the killed save: the program's start, or a save of the
    // same file by another run of the program
    struct AFTER {
        const char *what;
        void (*run)(const std::string &path, const std::string &tool);
    };
    const AFTER afters[] = {
        {"a start", [](const std::string &p, const std::string &) { statsave_cleanup(p.c_str()); }},
        {"another run's save", [](const std::string &p, const std::string &t) {
             ASSERT_EQ(std::system((t + " --frames 1 --save-state " + p).c_str()), 0);
         }},
    };
    for (const AFTER &a : afters) {
        const pid_t child = stoppedsave(path);
        const std::vector<std::string> during = entries(dir);
        ASSERT_EQ(during.size(), 2u) << a.what << ": the save under way writes a file of its own";

        // while it runs, a second save of the file and a start leave its
        // file alone and the previous state in place
        EXPECT_EQ(state_save(path), STATFLAG_FAILURE) << a.what;
        statsave_cleanup(path.c_str());
        EXPECT_EQ(entries(dir), during) << a.what;
        EXPECT_TRUE(readbytes(path) == previous) << a.what;

        killchild(child);
        EXPECT_EQ(entries(dir), during) << a.what;
        EXPECT_TRUE(readbytes(path) == previous) << a.what;
        a.run(path, tool);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"state.sav"}) << a.what;
        EXPECT_EQ(modeof(path), 0600u) << a.what;
        char buf[256];
        EXPECT_GE(statsave_check(path.c_str(), buf, sizeof(buf)), 0) << a.what;
    }
}

TEST_F(StateReplace, AFailedSaveLeavesThePreviousFileAlone)
{
    ASSERT_EQ(state_save(path), 0);
    const Bytes previous = readbytes(path);
    // the disk fills up halfway: the write fails where it is
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit lim = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(state_save(path) == STATFLAG_FAILURE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not report its failure";
    EXPECT_EQ(entries(dir), std::vector<std::string>{"state.sav"});
    EXPECT_TRUE(readbytes(path) == previous);
}

TEST_F(StateReplace, TheSavedFileKeepsThePermissionsOfTheOneItReplaces)
{
    struct CASE {
        mode_t before;      // 0: no file yet
        mode_t mask;
        mode_t after;
    };
    const CASE cases[] = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0444, 022, 0444}, {0666, 077, 0666},
        {0, 022, 0644}, {0, 077, 0600},
    };
    for (const CASE &c : cases) {
        unlink(path.c_str());
        if (c.before != 0) {
            writebytes(path, Bytes(16, 0));
            ASSERT_EQ(chmod(path.c_str(), c.before), 0);
        }
        const mode_t mask = umask(c.mask);
        EXPECT_EQ(state_save(path), 0);
        umask(mask);
        EXPECT_EQ(modeof(path), c.after) << std::oct << "before " << c.before << " mask " << c.mask;
        EXPECT_EQ(entries(dir), std::vector<std::string>{"state.sav"});
    }
}

// The kinds of entry a save may meet at a name. A character device is made
// only where the process may make one (as root), with the numbers of the
// null device.
struct NODE {
    const char *what;
    std::function<bool(const std::string &path, const std::string &dir)> make;
};

bool makesocket(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) {
        ADD_FAILURE() << "socket path too long: " << path;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

const NODE nodes[] = {
    {"FIFO", [](const std::string &p, const std::string &) { return mkfifo(p.c_str(), 0600) == 0; }},
    {"socket", [](const std::string &p, const std::string &) { return makesocket(p); }},
    {"folder", [](const std::string &p, const std::string &) { return mkdir(p.c_str(), 0700) == 0; }},
    {"link to a regular file", [](const std::string &p, const std::string &d) {
         writebytes(d + "/linked", Bytes(32, 0x77));
         return symlink("linked", p.c_str()) == 0;
     }},
    {"link to nothing", [](const std::string &p, const std::string &) {
         return symlink("nowhere", p.c_str()) == 0;
     }},
    {"character device", [](const std::string &p, const std::string &) {
         if (mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
             return true;
         }
         EXPECT_EQ(errno, EPERM) << p;
         std::printf("no character device: this process may not make one\n");
         return false;
     }},
};

struct IDENTITY {
    mode_t mode;
    ino_t ino;
    dev_t rdev;
    bool operator==(const IDENTITY &) const = default;
};

IDENTITY identity(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return {0, 0, 0};
    }
    return {st.st_mode, st.st_ino, st.st_rdev};
}

// A save to a name that is there and is no regular file is refused with a
// message naming it: nothing is created, the entry stays what it was.
TEST_F(StateReplace, ASaveNeverReplacesWhatIsNotARegularFile)
{
    for (const NODE &n : nodes) {
        clear();
        if (!n.make(path, dir)) {
            continue;
        }
        const IDENTITY before = identity(path);
        const std::vector<std::string> listed = entries(dir);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(state_save(path), STATFLAG_FAILURE) << n.what;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(path + ": not a regular file"), std::string::npos) << n.what << ": " << err;
        EXPECT_TRUE(identity(path) == before) << n.what;
        EXPECT_EQ(entries(dir), listed) << n.what;
        if (listed.size() == 2) {
            EXPECT_TRUE(readbytes(dir + "/linked") == Bytes(32, 0x77)) << n.what;
        }
    }
}

// A temporary's name taken by anything but a regular file blocks the save,
// with a message naming that entry; the state file and the entry stay.
TEST_F(StateReplace, ATemporaryThatIsNotARegularFileBlocksTheSave)
{
    ASSERT_EQ(state_save(path), 0);
    const Bytes previous = readbytes(path);
    const std::string tmp = path + ".saving";
    for (const NODE &n : nodes) {
        clear("state.sav");
        if (!n.make(tmp, dir)) {
            continue;
        }
        const IDENTITY before = identity(tmp);
        const std::vector<std::string> listed = entries(dir);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(state_save(path), STATFLAG_FAILURE) << n.what;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(tmp + ": not a regular file"), std::string::npos) << n.what << ": " << err;
        EXPECT_TRUE(identity(tmp) == before) << n.what;
        EXPECT_EQ(entries(dir), listed) << n.what;
        EXPECT_TRUE(readbytes(path) == previous) << n.what;
        // a start leaves it alone as well
        statsave_cleanup(path.c_str());
        EXPECT_TRUE(identity(tmp) == before) << n.what;
    }
}

}  // namespace
