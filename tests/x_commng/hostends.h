// The far ends the port tests talk to: a pseudo-terminal, a FIFO standing in
// for a MIDI device, and the host record put back after each test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/common/testtmp.h"
#include "x/commng.h"
#include "x/oscfg.h"

// A pseudo-terminal: the port opens the slave by its name, the test works
// the master.
struct Pty {
    int master = -1;
    int slave = -1;
    char name[256] = {};

    Pty()
    {
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            fcntl(master, F_SETFL, O_NONBLOCK);
        }
    }
    ~Pty()
    {
        closemaster();
        if (slave >= 0) {
            close(slave);
        }
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    void closemaster()
    {
        if (master >= 0) {
            close(master);
            master = -1;
        }
    }
    // The line settings as the slave has them.
    struct termios line() const
    {
        struct termios t = {};
        tcgetattr(master, &t);
        return t;
    }
    void send(const std::vector<UINT8> &bytes) const
    {
        (void)!write(master, bytes.data(), bytes.size());
    }
    // Up to count bytes, waiting at most ms for each.
    std::vector<UINT8> take(size_t count, int ms = 1000) const
    {
        return readfd(master, count, ms);
    }

    static std::vector<UINT8> readfd(int fd, size_t count, int ms)
    {
        std::vector<UINT8> got;
        while (got.size() < count) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) {
                break;
            }
            UINT8 buf[4096];
            const size_t want = std::min(sizeof(buf), count - got.size());
            const ssize_t r = read(fd, buf, want);
            if (r <= 0) {
                break;
            }
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }
};

// A FIFO whose read end the test holds open, so that a port can open the
// write end without blocking.
struct Fifo {
    TestTmpDir dir;
    std::string path;
    int rd = -1;

    Fifo()
    {
        path = dir.path("midi");
        if (mkfifo(path.c_str(), 0600) == 0) {
            rd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        }
    }
    ~Fifo()
    {
        if (rd >= 0) {
            close(rd);
        }
    }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    // Everything written so far.
    std::vector<UINT8> drain() const
    {
        std::vector<UINT8> got;
        UINT8 buf[4096];
        ssize_t r;
        while ((r = read(rd, buf, sizeof(buf))) > 0) {
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }
};

struct OscfgGuard {
    VQ7OSCFG saved = vq7oscfg;
    ~OscfgGuard() { vq7oscfg = saved; }
};

inline double elapsedms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}
