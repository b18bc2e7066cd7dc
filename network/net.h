// Host TAP bridge: frames between the LGY-98 and an existing TAP interface.
#pragma once

#include <atomic>

#include "common/vq7types.h"

struct VQ7CFG;

typedef void (*VQ7NETPACKET)(const UINT8 *buf, int size);

// Read by the bridge's threads as well, hence atomic.
struct VQ7NET {
    std::atomic<VQ7NETPACKET> send_packet;
    std::atomic<VQ7NETPACKET> recieve_packet;
};

enum {
    VQ7NET_FRAMEMAX = 16384,
    VQ7NET_SENDSLOTS = 128,
    VQ7NET_RECVSLOTS = 64
};

extern VQ7NET vq7net;

void vq7net_init(void);
void vq7net_reset(const VQ7CFG *cfg);
void vq7net_bind(void);
void vq7net_shutdown(void);

// Whether the TAP interface is attached and its threads run.
bool vq7net_attached(void);

// Emulation thread: hands the frames the reader took from the host to the
// current receive handler, oldest first.
void vq7net_deliver(void);

void vq7net_default_send_packet(const UINT8 *buf, int size);
void vq7net_default_recieve_packet(const UINT8 *buf, int size);

// The traffic heuristic of the power-saving pauses, for a window of
// `elapsed` ms that counted `count` weighted bytes: updates *highspeed and
// returns whether the window was judged (and so restarts).
bool vq7net_judgemode(SINT32 elapsed, UINT32 count, bool *highspeed);
