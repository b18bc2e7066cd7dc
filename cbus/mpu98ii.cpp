// MPU-PC98II: the MPU-401 engine on one MIDI port object.
#include "cbus/mpu98ii.h"

#include <cstring>

#include "io/iocore.h"
#include "pccore.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"

// Connects the shared mpu401 engine to one MIDI port object and to the guest's I/O ports. The
// policy struct hands the engine its record, port object and event callbacks, and the port
// handlers at the end forward guest accesses to it. Reset fills in enable, irqnum and port, so it
// has to run before bind, which reads them. The record mpu98 and the handle cm_mpu98 are the state
// shared throughout.
_MPU98II mpu98;
COMMNG cm_mpu98;

namespace {

struct MPU98IIB {
    static constexpr UINT8 ACREPLY = 0x01;
    static constexpr bool NATIVE = false;
    static _MPU98II& rec() { return mpu98; }
    static void ensureports() {
        if (cm_mpu98 == nullptr) {
            cm_mpu98 = commng_create(COMCREATE_MPU98II, FALSE);
        }
    }
    static bool connected() { return cm_mpu98 && cm_mpu98->connect != COMCONNECT_OFF; }
    // Both writers need a non-null cm_mpu98, which connected() tests. This one passes on the
    // result of write; midiout drops it.
    static UINT uartout(UINT8 b) { return cm_mpu98->write(cm_mpu98, b); }
    static void midiout(UINT8 b) { cm_mpu98->write(cm_mpu98, b); }
    static void resettriple(UINT8 st) {
        midiout(st);
        midiout(0x7b);
        midiout(0x00);
    }
    static constexpr NEVENTCB waitcb = midiwaitout;
    static constexpr NEVENTCB tickcb = midiint;
};

using engine = mpu401<MPU98IIB>;

constexpr UINT8 mpuirqnum[4] = {3, 5, 6, 12};

void attach4(UINT data, UINT cmd) {
    iocore_attachout(data, mpu98ii_o0);
    iocore_attachinp(data, mpu98ii_i0);
    iocore_attachout(cmd, mpu98ii_o2);
    iocore_attachinp(cmd, mpu98ii_i2);
}

} // namespace

bool mpu401_on118pair(void) {
    switch (g_nSoundID) {
    case SOUNDID_PC_9801_118:
    case SOUNDID_PC_9801_118_SB16:
    case SOUNDID_PC_9801_86_118_SB16:
    case SOUNDID_PC_9801_86_118:
        return true;
    default:
        return false;
    }
}

void midiwaitout(NEVENTITEM item) { engine::waitout(item); }
void midiint(NEVENTITEM item) { engine::tick(item); }

void mpu98ii_construct(void) {
    cm_mpu98 = nullptr;
}

void mpu98ii_destruct(void) {
    commng_destroy(cm_mpu98);
    cm_mpu98 = nullptr;
}

void mpu98ii_reset(const VQ7CFG* cfg) {
    commng_destroy(cm_mpu98);
    cm_mpu98 = nullptr;
    std::memset(&mpu98, 0, sizeof(mpu98));
    mpu98.enable = cfg->mpuenable ? 1 : 0;
    mpu98.irqnum = mpuirqnum[cfg->mpuopt & 3];
    mpu98.data = 0xfe;
    // Bits 7-4 of mpuopt become address bits 13-10 over the fixed C0D0h: mpuopt 82h adds 2000h and
    // gives port E0D0h, while its low two bits pick IRQ 6 above.
    mpu98.port = (UINT16)(0xc0d0 | ((cfg->mpuopt << 6) & 0x3c00));
    engine::setdefaultcondition();
    cm_mpu98 = commng_create(COMCREATE_MPU98II, TRUE);
}

void mpu98ii_bind(void) {
    if (!mpu98.enable) {
        return;
    }
    engine::changeclock();
    // Bit 1 of the base is clear, so the OR gives base + 2; the other two pairs use adjacent
    // ports.
    attach4(mpu98.port, mpu98.port | 2);
    if (vq7cfg.mpu_at) {
        attach4(0x330, 0x331);
    }
    if (mpu401_on118pair()) {
        attach4(cs4231.port[10], cs4231.port[10] + 1);
    }
}

void mpu98ii_callback(void) {
    if (cm_mpu98) {
        engine::poll([](UINT8* b) { return cm_mpu98->read(cm_mpu98, b) != 0; });
    }
}

void mpu98ii_changeclock(void) {
    if (mpu98.enable) {
        engine::changeclock();
    }
}

void mpu98ii_midipanic(void) {
    if (cm_mpu98) {
        cm_mpu98->msg(cm_mpu98, COMMSG_MIDIRESET, 0);
    }
}

bool mpu98ii_validstate(const _MPU98II& rec) {
    return rec.irqnum < 16 && mpu401_validstate(rec);
}

void mpu98ii_o0(UINT port, UINT8 dat) {
    (void)port;
    engine::o0(dat);
}

UINT8 mpu98ii_i0(UINT port) {
    (void)port;
    return engine::i0();
}

void mpu98ii_o2(UINT port, UINT8 dat) {
    (void)port;
    engine::o2(dat);
}

UINT8 mpu98ii_i2(UINT port) {
    (void)port;
    MPU98IIB::ensureports();
    // With no connected port the status reads FFh, except under the two sound IDs named here.
    // ensureports has just tried again if the handle was still null.
    if (!MPU98IIB::connected() && g_nSoundID != SOUNDID_PC_9801_118 &&
        g_nSoundID != SOUNDID_PC_9801_118_SB16) {
        return 0xff;
    }
    return engine::status();
}
