// How a save replaces its file: the previous file stays whole until the new
// one is, a save that is stopped or killed halfway leaves nothing that the
// next start or save does not remove, and the file keeps its permissions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
        for (const std::string &n : entries(dir)) {
            unlink((dir + "/" + n).c_str());
        }
        path = dir + "/state.sav";
    }
    void TearDown() override { pccore_term(); }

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

}  // namespace
