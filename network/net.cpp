// Host TAP bridge. The guest's frames go through a preallocated send ring to a
// writer thread; the host's frames come from a reader thread through a bounded
// hand-over queue that the emulation thread drains, so the board and the
// interrupt controller are touched by the emulation thread only.
#include "network/net.h"

#include <condition_variable>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "fdd/sxsi.h"
#include "network/lgy98.h"
#include "pccore.h"
#include "x/msgbox.h"

VQ7NET vq7net;

namespace {

using namespace std::chrono_literals;

constexpr auto READWAIT = 100ms;     // the reader notices a stop request this soon
constexpr auto PMMPAUSE = 50ms;
constexpr auto NOBOARDPAUSE = 1000ms;

struct NETBRIDGE {
    char tapName[MAX_PATH];
    std::atomic<bool> pmm;      // a reset may change it while the threads run
    int hTap = -1;
    std::thread threadR;
    std::thread threadW;
    bool threadE;
    std::atomic<bool> threadexit;

    // send ring: each side writes only its own position
    UINT8 membuf[VQ7NET_SENDSLOTS][VQ7NET_FRAMEMAX];
    int membuflen[VQ7NET_SENDSLOTS];
    std::atomic<int> readpos;
    std::atomic<int> writepos;

    std::atomic<bool> highspeedmode;
    std::atomic<UINT32> highspeeddatacount;
    std::atomic<UINT32> highspeedtimer;

    // wakes the writer (frame queued) and both threads (stop)
    std::mutex waitlock;
    std::condition_variable wake;

    // hand-over queue from the reader to the emulation thread
    std::mutex recvlock;
    UINT8 recvbuf[VQ7NET_RECVSLOTS][VQ7NET_FRAMEMAX];
    int recvlen[VQ7NET_RECVSLOTS];
    int recvhead;
    int recvcount;

    std::string lastmessage;
};
NETBRIDGE net;

void report(const std::string &text)
{
    // a state load or reset repeats the attempt; one box per distinct failure
    if (text == net.lastmessage) {
        return;
    }
    net.lastmessage = text;
    gui_gtk_msgbox("Network", text.c_str(), MBOX_OK | MBOX_ICONWARNING);
}

bool stopping()
{
    return net.threadexit.load(std::memory_order_acquire);
}

// Sleeps up to `d`, returning early on a stop request.
void pause(std::chrono::milliseconds d)
{
    std::unique_lock<std::mutex> l(net.waitlock);
    net.wake.wait_for(l, d, [] { return stopping(); });
}

bool ringempty()
{
    return net.readpos.load(std::memory_order_acquire) == net.writepos.load(std::memory_order_acquire);
}

bool ringfull()
{
    const int next = (net.writepos.load(std::memory_order_acquire) + 1) % VQ7NET_SENDSLOTS;
    return next == net.readpos.load(std::memory_order_acquire);
}

void updatemode()
{
    const UINT32 now = GetTickCount();
    bool mode = net.highspeedmode.load();
    const SINT32 elapsed = (SINT32)(now - net.highspeedtimer.load());
    if (vq7net_judgemode(elapsed, net.highspeeddatacount.load(), &mode)) {
        net.highspeedtimer = now;
        net.highspeeddatacount = 0;
        net.highspeedmode = mode;
    }
}

void pacing()
{
    if (!net.pmm || ringfull()) {
        net.highspeedmode = true;
        return;
    }
    updatemode();
    if (!net.highspeedmode.load()) {
        pause(PMMPAUSE);
    }
}

void writer()
{
    while (!stopping()) {
        if (vq7net.recieve_packet.load() == vq7net_default_recieve_packet) {
            pause(NOBOARDPAUSE);
        } else if (ringempty()) {
            // block until the emulation thread queues a frame
            std::unique_lock<std::mutex> l(net.waitlock);
            net.wake.wait_for(l, READWAIT, [] { return stopping() || !ringempty(); });
        } else {
            const int r = net.readpos.load(std::memory_order_relaxed);
            const ssize_t w = write(net.hTap, net.membuf[r], (size_t)net.membuflen[r]);
            (void)w;   // a failed or short write loses that frame
            net.readpos.store((r + 1) % VQ7NET_SENDSLOTS, std::memory_order_release);
        }
        pacing();
    }
}

void reader()
{
    static UINT8 buf[VQ7NET_FRAMEMAX];
    while (!stopping()) {
        pollfd p = {net.hTap, POLLIN, 0};
        const int ready = poll(&p, 1, (int)std::chrono::milliseconds(READWAIT).count());
        ssize_t n = 0;
        if (ready > 0 && (p.revents & POLLIN)) {
            n = read(net.hTap, buf, sizeof(buf));
        }
        if (n > 0) {
            std::lock_guard<std::mutex> l(net.recvlock);
            if (net.recvcount < VQ7NET_RECVSLOTS) {
                const int slot = (net.recvhead + net.recvcount) % VQ7NET_RECVSLOTS;
                std::memcpy(net.recvbuf[slot], buf, (size_t)n);
                net.recvlen[slot] = (int)n;
                net.recvcount++;
            }
            net.highspeeddatacount += (UINT32)n;
        } else if (ready > 0) {
            // an error or hang-up condition: do not spin on it
            pause(READWAIT);
        }
        pacing();
    }
}

void vq7net_closeTAP()
{
    if (net.threadE) {
        {
            std::lock_guard<std::mutex> l(net.waitlock);
            net.threadexit = true;
        }
        net.wake.notify_all();
        if (net.threadR.joinable()) {
            net.threadR.join();
        }
        if (net.threadW.joinable()) {
            net.threadW.join();
        }
        net.readpos.store(net.writepos.load());
        net.threadexit = false;
        net.threadE = false;
    }
    if (net.hTap >= 0) {
        close(net.hTap);
        net.hTap = -1;
    }
    std::lock_guard<std::mutex> l(net.recvlock);
    net.recvcount = 0;
}

// Attaches to the configured interface; never creates one.
bool opentap(std::string *why)
{
    const char *name = net.tapName;
    if (name[0] == '\0') {
        *why = "No TAP interface is set for the network board.";
        return false;
    }
    if (std::strlen(name) >= IFNAMSIZ) {
        *why = std::string("The TAP interface name \"") + name + "\" is too long.";
        return false;
    }
    const unsigned index = if_nametoindex(name);
    if (index == 0) {
        *why = std::string("There is no network interface \"") + name +
               "\". Create it as a TAP interface owned by you first.";
        return false;
    }
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("Couldn't open /dev/net/tun: ") + std::strerror(errno);
        return false;
    }
    ifreq ifr;
    std::memset(&ifr, 0, sizeof(ifr));
    std::memcpy(ifr.ifr_name, name, std::strlen(name));   // shorter than IFNAMSIZ
    ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
    if (ioctl(fd, TUNSETIFF, &ifr) < 0) {
        *why = std::string("Couldn't attach to the TAP interface \"") + name + "\": " + std::strerror(errno);
        close(fd);
        return false;
    }
    // it vanished and was made anew between the test and the attach: that
    // one is not the user's, and closing it removes it again
    if (if_nametoindex(name) != index) {
        *why = std::string("The TAP interface \"") + name + "\" changed while attaching.";
        close(fd);
        return false;
    }
    net.hTap = fd;
    return true;
}

}  // namespace

bool vq7net_judgemode(SINT32 elapsed, UINT32 count, bool *highspeed)
{
    if (elapsed < 0) {
        *highspeed = false;
        return true;
    }
    if (elapsed <= (*highspeed ? 8000 : 1000)) {
        return false;
    }
    const UINT64 rate = (UINT64)count * 1000 / (UINT32)elapsed;
    *highspeed = rate >= 3000;
    return true;
}

void vq7net_init(void)
{
    net.tapName[0] = '\0';
    vq7net.send_packet = vq7net_default_send_packet;
    vq7net.recieve_packet = vq7net_default_recieve_packet;
}

void vq7net_reset(const VQ7CFG *cfg)
{
    std::memcpy(net.tapName, cfg->vq7nettap, sizeof(net.tapName));
    net.tapName[sizeof(net.tapName) - 1] = '\0';
    net.pmm = (cfg->vq7netpmm != 0);
    if (!cfg->uselgy98) {
        return;
    }
    vq7net_closeTAP();
    std::string why;
    if (!opentap(&why)) {
        report(why + " The network board stays unplugged.");
        return;
    }
    net.threadexit = false;
    net.highspeedtimer = GetTickCount();
    try {
        net.threadR = std::thread(reader);
        net.threadW = std::thread(writer);
    } catch (const std::system_error &e) {
        net.threadE = true;   // so that the close stops the one that runs
        vq7net_closeTAP();
        report(std::string("Couldn't start the network threads: ") + e.what());
        return;
    }
    net.threadE = true;
    net.lastmessage.clear();
}

void vq7net_bind(void)
{
}

void vq7net_shutdown(void)
{
    vq7net_closeTAP();
    lgy98_shutdown();
    net.lastmessage.clear();  // a machine built again reports its own failures
}

bool vq7net_attached(void)
{
    return net.threadE;
}

void vq7net_default_send_packet(const UINT8 *buf, int size)
{
    if (size < 0 || size > VQ7NET_FRAMEMAX) {
        return;
    }
    const int w = net.writepos.load(std::memory_order_relaxed);
    const int next = (w + 1) % VQ7NET_SENDSLOTS;
    if (next == net.readpos.load(std::memory_order_acquire)) {
        net.highspeedmode = true;
        return;
    }
    std::memcpy(net.membuf[w], buf, (size_t)size);
    net.membuflen[w] = size;
    {
        // under the lock, so the writer cannot miss the wake-up between its
        // test and its wait
        std::lock_guard<std::mutex> l(net.waitlock);
        net.writepos.store(next, std::memory_order_release);
    }
    net.wake.notify_all();
    net.highspeeddatacount += 50 * (UINT32)size;
}

void vq7net_default_recieve_packet(const UINT8 *buf, int size)
{
    (void)buf;
    (void)size;
}

void vq7net_deliver(void)
{
    static UINT8 frame[VQ7NET_FRAMEMAX];
    for (;;) {
        int len;
        {
            std::lock_guard<std::mutex> l(net.recvlock);
            if (net.recvcount == 0) {
                return;
            }
            len = net.recvlen[net.recvhead];
            std::memcpy(frame, net.recvbuf[net.recvhead], (size_t)len);
            net.recvhead = (net.recvhead + 1) % VQ7NET_RECVSLOTS;
            net.recvcount--;
        }
        vq7net.recieve_packet.load()(frame, len);
    }
}
