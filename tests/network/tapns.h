// A network namespace of the test's own with a TAP interface in it, and a
// packet socket on that interface that plays the host's side.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/if_tun.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/vq7types.h"

// Moves this thread (and the threads it starts later) into a new network
// namespace; where that is not allowed, says why.
inline bool tapns_enter(std::string *why)
{
    if (unshare(CLONE_NEWNET) == 0) {
        return true;
    }
    const int e = errno;
    // not root: a user namespace of our own may still allow it
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        return true;
    }
    *why = std::string("unshare: ") + std::strerror(e) + ", with a user namespace: " + std::strerror(errno);
    return false;
}

// What the user does beforehand: a persistent TAP interface owned by this
// user, brought up.
inline bool tapns_maketap(const char *name)
{
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ifreq ifr;
    std::memset(&ifr, 0, sizeof(ifr));
    std::memcpy(ifr.ifr_name, name, std::strlen(name));
    ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
    const bool made = ioctl(fd, TUNSETIFF, &ifr) == 0 && ioctl(fd, TUNSETOWNER, (unsigned long)geteuid()) == 0 &&
                      ioctl(fd, TUNSETPERSIST, 1) == 0;
    close(fd);
    if (!made) {
        return false;
    }
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    std::memset(&ifr, 0, sizeof(ifr));
    std::memcpy(ifr.ifr_name, name, std::strlen(name));
    bool up = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return up;
}

// Frames of the test's own EtherType (88B5h) on the interface.
class PACKETSOCK {
public:
    explicit PACKETSOCK(const char *name)
    {
        m_index = (int)if_nametoindex(name);
        m_fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        if (m_fd < 0 || m_index == 0) {
            return;
        }
        sockaddr_ll a;
        std::memset(&a, 0, sizeof(a));
        a.sll_family = AF_PACKET;
        a.sll_protocol = htons(ETH_P_ALL);
        a.sll_ifindex = m_index;
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~PACKETSOCK()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    PACKETSOCK(const PACKETSOCK &) = delete;
    PACKETSOCK &operator=(const PACKETSOCK &) = delete;

    bool ok() const { return m_fd >= 0; }

    // Frames the interface received (what was written into the TAP), until
    // `count` have come or the time is up.
    std::vector<std::vector<UINT8>> frames(size_t count, std::chrono::milliseconds limit)
    {
        std::vector<std::vector<UINT8>> got;
        const auto end = std::chrono::steady_clock::now() + limit;
        std::vector<UINT8> buf(70000);
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd p = {m_fd, POLLIN, 0};
            if (poll(&p, 1, (int)left.count()) <= 0) {
                continue;
            }
            sockaddr_ll from;
            socklen_t fl = sizeof(from);
            const ssize_t n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &fl);
            if (n >= 14 && from.sll_pkttype != PACKET_OUTGOING && buf[12] == 0x88 && buf[13] == 0xb5) {
                got.emplace_back(buf.begin(), buf.begin() + n);
            }
        }
        return got;
    }

    // Sends a frame out of the interface, that is into the TAP.
    bool send(const std::vector<UINT8> &f)
    {
        sockaddr_ll a;
        std::memset(&a, 0, sizeof(a));
        a.sll_family = AF_PACKET;
        a.sll_ifindex = m_index;
        a.sll_halen = 6;
        std::memcpy(a.sll_addr, f.data(), 6);
        return sendto(m_fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == (ssize_t)f.size();
    }

private:
    int m_fd = -1;
    int m_index = 0;
};
