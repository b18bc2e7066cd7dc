// A machine with the host drive mounted on a scratch share, driven through
// the command port the way the guest's redirector driver does: DOS 4 data
// area, current-directory structure "\\HOSTDRV\" (root offset 9), a file
// table entry and a transfer buffer in guest memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/vq7types.h"
#include "tests/common/testtmp.h"

struct HDRVREPLY {
    bool handled;   // ZF: the request was for the host drive
    bool cf;
    UINT16 ax, bx, cx, dx;
};

class HostDrvTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Power-on reset with the share and rights, then "open_hostdrv".
    std::string mount(UINT acc);
    // A command on the command port and its reply.
    static std::string ask(const char *command);

    // One redirector request; name is the DOS path below the root.
    HDRVREPLY call(UINT al, UINT16 cx = 0, UINT16 dx = 0, UINT16 bx = 0);
    void setname(const std::string &name, const std::string &name2 = "");
    void setfcb(const std::string &fcb11, const std::string &fcb2 = "");
    void setsrchattr(UINT8 attr);
    void setext(UINT16 action, UINT16 mode);

    // File table entry at ES:DI.
    void newsft(UINT16 openmode);
    UINT16 sft16(UINT off);
    UINT32 sft32(UINT off);
    void setsft32(UINT off, UINT32 v);
    std::string dirrecname(void);
    UINT8 dirrecattr(void);
    UINT32 dirrecsize(void);
    std::string cdspath(void);

    void setdta(const std::string &bytes);
    std::string dta(UINT len);

    // Host side.
    std::string share(const std::string &rel = "") const;
    std::string outside(const std::string &rel = "") const;
    void hostwrite(const std::string &path, const std::string &bytes);
    std::string hostread(const std::string &path);
    // Names and contents of every entry below a folder, links as their target.
    std::vector<std::string> snapshot(const std::string &dir);

    TestTmpDir tmp;
};

// A whole host file ("<missing>" when it cannot be read), and a new one.
std::string readhostfile(const std::string &path);
void writehostfile(const std::string &path, const std::string &bytes);

// The 11-character FCB form of a plain 8.3 name.
std::string fcbof(const std::string &name);
