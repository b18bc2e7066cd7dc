// MIDI back end: message assembly with running status, exclusive and system
// messages; device output paced per byte on the monotonic clock, or the
// software synthesizer on the host sound manager's module.
#include "x/cmmidi.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "common/qolstr.h"
#include "generic/cmmor.h"
#include "sound/sound.h"
#include "x/oscfg.h"
#include "x/soundmng.h"

// Turns the bytes written to a MIDI port into whole messages and sends them to the output chosen
// when the port is created. midiwrite feeds the parser, which hands short messages to sinkshort
// and long ones to sinklong; these go on to the record's outfn and to longmsg. The device path
// waits for nextstart before each message and moves it forward afterwards. If the device fails,
// dropdevice turns the output into a null one and the port lives on.
const char cmmidi_midiout_device[] = "MIDI-OUT device";
const char cmmidi_midiin_device[] = "MIDI-IN device";
const char cmmidi_morvelle[] = "MORVELLE";

const char *const cmmidi_mdlname[MIDI_OTHER] = {"MT-32", "CM-32L", "CM-64", "CM-300", "CM-500(LA)", "CM-500(GS)",
                                                "SC-55", "SC-88", "LA", "GM", "GS", "XG"};

UINT8 midictrlindex[128];

namespace {

// Unlike the other resets, this one is not framed by f0 and f7.
constexpr UINT8 EXCV_MTRESET[] = {0xfe, 0xfe, 0xfe};
constexpr UINT8 EXCV_GMRESET[] = {0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7};
constexpr UINT8 EXCV_GSRESET[] = {0xf0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7f, 0x00, 0x41, 0xf7};
constexpr UINT8 EXCV_XGRESET[] = {0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7};

struct RESETMSG {
    const UINT8 *msg;
    UINT size;
};
constexpr RESETMSG MT = {EXCV_MTRESET, sizeof(EXCV_MTRESET)};
constexpr RESETMSG GM = {EXCV_GMRESET, sizeof(EXCV_GMRESET)};
constexpr RESETMSG GS = {EXCV_GSRESET, sizeof(EXCV_GSRESET)};
constexpr RESETMSG XG = {EXCV_XGRESET, sizeof(EXCV_XGRESET)};
constexpr RESETMSG NONE = {nullptr, 0};
// Indexed by module number, so it must follow the MIDI_ enum. The extra last entry serves
// MIDI_OTHER, for which no module reset is sent.
constexpr RESETMSG modulereset[MIDI_OTHER + 1] = {MT, MT, MT, GS, MT, GS, GS, GS, MT, GM, GS, XG, NONE};

// 80 ms of extra pause after a reset message, added to the normal pacing.
constexpr SINT64 RESETWAIT_NS = 80'000'000;
// A device that takes no byte for this long is given up.
constexpr int WRITE_POLLMS = 50;
// With the 50 ms poll, one stuck byte can hold the caller for about half a second before the
// device is dropped.
constexpr int WRITE_TRIES = 10;

CMMIDI rec(COMMNG self)
{
    // Valid only while cm is the first member of CMMIDIREC.
    return reinterpret_cast<CMMIDI>(self);
}

SINT64 monotime(void)
{
    // Unaffected by changes to the system time, and the same clock that waitnext sleeps on.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (SINT64)ts.tv_sec * 1'000'000'000 + ts.tv_nsec;
}

// Sleeps (never spins) until the pacing allows the next output.
void waitnext(CMMIDI m)
{
    struct timespec ts;
    ts.tv_sec = (time_t)(m->nextstart / 1'000'000'000);
    ts.tv_nsec = (long)(m->nextstart % 1'000'000'000);
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait. Any
    // other error ends it.
    while (monotime() < m->nextstart && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Stands in when there is no output, so callers can use outfn without a null test.
void midiout_none(CMMIDI m, UINT32 msg, UINT cnt)
{
    (void)m;
    (void)msg;
    (void)cnt;
}

// The device has gone or stopped taking bytes: from now on the output is
// the null device's.
void dropdevice(CMMIDI m)
{
    std::fprintf(stderr, "midi out: device gave up, output off\n");
    close(m->hmidiout);
    m->hmidiout = -1;
    // With the bit cleared, longmsg no longer writes to the closed descriptor and midirelease does
    // not close it a second time.
    m->opened &= ~CMMIDI_MIDIOUT;
    m->outfn = midiout_none;
}

// Writes byte by byte; a byte the device refuses is retried after waiting
// for the device, a bounded number of times.
bool devwrite(CMMIDI m, const UINT8 *data, UINT size)
{
    for (UINT i = 0; i < size; i++) {
        int tries = 0;
        for (;;) {
            const ssize_t r = write(m->hmidiout, data + i, 1);
            if (r == 1) {
                break;
            }
            if (r < 0 && errno == EINTR) {
                // An interrupted write is repeated at once and does not count as a try.
                continue;
            }
            // Hard errors drop the device immediately. A full device, or a write of 0 bytes, is
            // tolerated ten times for each byte.
            if ((r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || ++tries > WRITE_TRIES) {
                dropdevice(m);
                return false;
            }
            struct pollfd p = {m->hmidiout, POLLOUT, 0};
            poll(&p, 1, WRITE_POLLMS);
        }
    }
    return true;
}

void midiout_device(CMMIDI m, UINT32 msg, UINT cnt)
{
    UINT8 bytes[4];
    for (UINT i = 0; i < cnt && i < 4; i++) {
        // Messages are packed with the status in the low byte: 0x403c90 goes out as 90 3c 40.
        bytes[i] = (UINT8)(msg >> (i * 8));
    }
    waitnext(m);
    if (devwrite(m, bytes, cnt)) {
        // MIDIWAIT is in microseconds per byte. At 320, a 3-byte message holds back the next
        // output for 960,000 ns.
        m->nextstart = monotime() + (SINT64)cnt * vq7oscfg.MIDIWAIT * 1000;
    }
}

// The synthesizer renders up to the current emulated time first, so the
// message lands when it was written.
void midiout_morvelle(CMMIDI m, UINT32 msg, UINT cnt)
{
    (void)cnt;
    sound_sync();
    midiout_shortmsg(m->morvelle, msg);
}

bool startswith(const UINT8 *buf, UINT leng, const UINT8 *msg, UINT size)
{
    // The length test comes first, so a short message is never compared past its end.
    return leng >= size && std::memcmp(buf, msg, size) == 0;
}

void sendexclusive(CMMIDI m, const UINT8 *buf, UINT leng)
{
    waitnext(m);
    if (!devwrite(m, buf, leng)) {
        return;
    }
    m->nextstart = monotime() + (SINT64)leng * vq7oscfg.MIDIWAIT * 1000;
    // Tested on the message itself, so resets sent by the guest get the pause as well as those
    // from COMMSG_MIDIRESET. With MIDIWAIT at 320, the 11-byte GS reset delays the next output by
    // 3.52 + 80 ms.
    if (startswith(buf, leng, EXCV_GMRESET, sizeof(EXCV_GMRESET)) ||
        startswith(buf, leng, EXCV_GSRESET, sizeof(EXCV_GSRESET)) ||
        startswith(buf, leng, EXCV_XGRESET, sizeof(EXCV_XGRESET)) ||
        startswith(buf, leng, EXCV_MTRESET, sizeof(EXCV_MTRESET))) {
        m->nextstart += RESETWAIT_NS;
    }
}

void longmsg(CMMIDI m, const UINT8 *buf, UINT leng)
{
    // Exclusive messages do not fit the packed form that outfn takes, so the output is picked from
    // the opened bits. With neither bit set the message is dropped.
    if (m->opened & CMMIDI_MIDIOUT) {
        sendexclusive(m, buf, leng);
    } else if (m->opened & CMMIDI_MORVELLE) {
        midiout_longmsg(m->morvelle, buf, leng);
    }
}

UINT midiread(COMMNG self, UINT8 *data)
{
    (void)self;
    (void)data;
    return 0;
}

void sinkshort(void *arg, UINT32 msg, UINT cnt)
{
    CMMIDI m = static_cast<CMMIDI>(arg);
    // outfn is read for each message, so a device dropped in between takes effect at once.
    m->outfn(m, msg, cnt);
}

void sinklong(void *arg, const UINT8 *msg, UINT size)
{
    longmsg(static_cast<CMMIDI>(arg), msg, size);
}

UINT midiwrite(COMMNG self, UINT8 data)
{
    CMMIDI m = rec(self);
    return midich_write(&m->parser, m->mch, midictrlindex, data, {sinkshort, sinklong, m});
}

UINT8 midigetstat(COMMNG self)
{
    (void)self;
    return 0;
}

intptr_t midimsg(COMMNG self, UINT msg, intptr_t param)
{
    CMMIDI m = rec(self);
    switch (msg) {
        case COMMSG_MIDIRESET: {
            const RESETMSG &r = modulereset[m->midimodule];
            if (r.msg != nullptr) {
                longmsg(m, r.msg, r.size);
            }
            // After the module's own reset, each of the 16 channels gets controller 0x7b, all
            // notes off: b0 7b 00 for the first. This also silences modules that have no reset
            // message.
            for (UINT n = 0; n < 16; n++) {
                m->outfn(m, (0xb0 | n) | (0x7b << 8), 3);
            }
            return 1;
        }
        default:
            // Uses the same sinks as midiwrite, so whatever it sends takes the same paced path.
            return midich_flagmsg(m->mch, msg, param, {sinkshort, sinklong, m});
    }
}

void midirelease(COMMNG self)
{
    CMMIDI m = rec(self);
    // The opened bits decide what is released, so they must match the handles that are really
    // open.
    if (m->opened & CMMIDI_MIDIIN) {
        close(m->hmidiin);
    }
    if (m->opened & CMMIDI_MIDIOUT) {
        close(m->hmidiout);
    }
    if (m->opened & CMMIDI_MORVELLE) {
        // the stream would otherwise call into the freed output
        sound_streamunregist(m->morvelle, morvelle_getpcm);
        midiout_destroy(m->morvelle);
    }
    delete m;
}

// The device files of a port: [0] output, [1] input.
const char (*devicepaths(UINT device))[MAX_PATH]
{
    switch (device) {
        case COMCREATE_MPU98II:
            return vq7oscfg.MIDIDEV;
        case COMCREATE_SMPU98_A:
            return vq7oscfg.MIDIDEVA;
        case COMCREATE_SMPU98_B:
            return vq7oscfg.MIDIDEVB;
        default:
            return nullptr;
    }
}

UINT8 moduleindex(const char *module)
{
    // The position in the name list is the module number. An unknown name gives MIDI_OTHER.
    for (UINT8 i = 0; i < MIDI_OTHER; i++) {
        if (qolstr_extendcmp(module, cmmidi_mdlname[i]) == 0) {
            return i;
        }
    }
    return MIDI_OTHER;
}

}  // namespace

void cmmidi_initailize(void)
{
    midich_buildindex(midictrlindex);
}

COMMNG cmmidi_create(UINT device, const char *midiout, const char *midiin, const char *module)
{
    // Null for a port without device paths; such a port can still use the synthesizer.
    const char(*paths)[MAX_PATH] = devicepaths(device);
    int opened = 0;
    int hin = -1;
    int hout = -1;
    MIDIOUTFN outfn = midiout_none;
    // The device is opened only if the setting holds the device choice's name and a path is
    // configured.
    if (paths != nullptr && midiin[0] != '\0' && qolutf8_cmp(midiin, cmmidi_midiin_device) == 0 &&
        paths[1][0] != '\0') {
        hin = open(paths[1], O_RDONLY | O_NONBLOCK);
        if (hin >= 0) {
            opened |= CMMIDI_MIDIIN;
        } else {
            // Not fatal: the port can still come up with an output alone.
            std::perror("getmidiin");
        }
    }
    if (paths != nullptr && midiout[0] != '\0' && qolutf8_cmp(midiout, cmmidi_midiout_device) == 0 &&
        paths[0][0] != '\0') {
        // Non-blocking, so a full device returns to devwrite, which limits the waiting, and cannot
        // hang the emulator.
        hout = open(paths[0], O_WRONLY | O_NONBLOCK);
        if (hout >= 0) {
            opened |= CMMIDI_MIDIOUT;
            outfn = midiout_device;
        } else {
            std::perror("getmidiout");
        }
    }
    MIDIHDL morvelle = nullptr;
    // Tried only when no device output is open, so the two outputs never exist together.
    if (!(opened & CMMIDI_MIDIOUT) && qolutf8_cmp(midiout, cmmidi_morvelle) == 0) {
        morvelle = midiout_create(morvelle_module, 512);
        if (morvelle != nullptr) {
            opened |= CMMIDI_MORVELLE;
            outfn = midiout_morvelle;
        }
    }
    // An input alone is enough to create the port; its output is then midiout_none.
    if (opened == 0) {
        return nullptr;
    }
    CMMIDI m = new (std::nothrow) CMMIDIREC{};
    if (m == nullptr) {
        // Nothing owns the handles until the record exists, so they are released here.
        if (hin >= 0) {
            close(hin);
        }
        if (hout >= 0) {
            close(hout);
        }
        midiout_destroy(morvelle);
        return nullptr;
    }
    m->cm = {COMCONNECT_MIDI, midiread, midiwrite, commng_ncready, commng_ncnone, commng_ncnone,
             commng_ncready, midigetstat, midimsg, midirelease, 0, 0, 0};
    m->opened = opened;
    m->outfn = outfn;
    m->hmidiin = hin;
    m->hmidiout = hout;
    // Starting from now lets the first message go out without a wait.
    m->nextstart = monotime();
    m->morvelle = morvelle;
    if (morvelle != nullptr) {
        sound_streamregist(morvelle, morvelle_getpcm);
    }
    midiparser_reset(&m->parser, true);
    m->midimodule = moduleindex(module);
    std::memset(m->mch, 0xff, sizeof(m->mch));
    return &m->cm;
}
