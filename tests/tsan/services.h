// Stand-ins for the machine services the threaded modules call: port tables
// filled by the attach calls, and interrupt lines that note the thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "common/vq7types.h"

void tsan_out(UINT port, UINT8 dat);
UINT8 tsan_inp(UINT port);

struct TSANIRQ {
    std::atomic<int> raised;            // pic_setirq calls
    std::atomic<int> lowered;
    std::atomic<int> elsewhere;         // calls from another thread than the first
};
extern TSANIRQ tsan_irq;
extern std::vector<std::string> tsan_messages;

void tsan_services_reset(void);
