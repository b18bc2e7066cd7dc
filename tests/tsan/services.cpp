// The services behind services.h.
#include "services.h"

#include <sys/time.h>

#include <thread>

#include "fdd/sxsi.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"
#include "x/msgbox.h"
#include "x/vq7.h"

VQ7CFG vq7cfg;
TSANIRQ tsan_irq;
std::vector<std::string> tsan_messages;

namespace {

IOOUT outs[0x10000];
IOINP inps[0x10000];
// The thread that first raised or lowered an interrupt line since the last reset; a default id
// means there was none yet.
std::thread::id owner;

void note()
{
    if (owner == std::thread::id()) {
        owner = std::this_thread::get_id();
    } else if (owner != std::this_thread::get_id()) {
        // Only counted here, so that the test can check at its end that no other thread touched
        // the lines.
        tsan_irq.elsewhere++;
    }
}

UINT32 ms()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return (UINT32)(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

}  // namespace

// Has to run before the modules attach their ports, because it empties both tables and forgets the
// owner thread.
void tsan_services_reset(void)
{
    for (UINT i = 0; i < 0x10000; i++) {
        outs[i] = nullptr;
        inps[i] = nullptr;
    }
    tsan_irq.raised = 0;
    tsan_irq.lowered = 0;
    tsan_irq.elsewhere = 0;
    owner = std::thread::id();
    tsan_messages.clear();
}

void tsan_out(UINT port, UINT8 dat)
{
    if (outs[port & 0xffff]) {
        outs[port & 0xffff](port, dat);
    }
}

UINT8 tsan_inp(UINT port)
{
    return inps[port & 0xffff] ? inps[port & 0xffff](port) : 0xff;
}

int iocore_attachout(UINT port, IOOUT func)
{
    // A null handler leaves an earlier one in place.
    if (func) {
        outs[port & 0xffff] = func;
    }
    return SUCCESS;
}

int iocore_attachinp(UINT port, IOINP func)
{
    if (func) {
        inps[port & 0xffff] = func;
    }
    return SUCCESS;
}

void pic_setirq(UINT8 irq)
{
    (void)irq;
    note();
    tsan_irq.raised++;
}

void pic_resetirq(UINT8 irq)
{
    (void)irq;
    note();
    tsan_irq.lowered++;
}

UINT32 gettick(void)
{
    return ms();
}

UINT32 GetTickCount(void)
{
    return ms();
}

int gui_gtk_msgbox(const char *title, const char *msg, UINT flags)
{
    (void)title;
    (void)flags;
    // Keeps the text for the test to inspect and answers at once, so nothing waits for a user.
    tsan_messages.push_back(msg);
    return MBOX_OK;
}
