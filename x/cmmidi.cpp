// MIDI back end: message assembly with running status, exclusive and system
// messages; device output paced per byte on the monotonic clock.
#include "x/cmmidi.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "common/qolstr.h"
#include "sound/sound.h"
#include "x/oscfg.h"

const char cmmidi_midiout_device[] = "MIDI-OUT device";
const char cmmidi_midiin_device[] = "MIDI-IN device";
const char cmmidi_morvelle[] = "MORVELLE";

const UINT8 midictrltbl[18] = {0x00, 0x01, 0x05, 0x07, 0x0a, 0x0b, 0x40, 0x41, 0x42,
                               0x43, 0x54, 0x5b, 0x5d, 0x5e, 0x47, 0x48, 0x49, 0x4a};
UINT8 midictrlindex[128];

namespace {

constexpr const char *mdlname[MIDI_OTHER] = {"MT-32", "CM-32L", "CM-64", "CM-300", "CM-500(LA)", "CM-500(GS)",
                                             "SC-55", "SC-88", "LA", "GM", "GS", "XG"};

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
constexpr RESETMSG modulereset[MIDI_OTHER + 1] = {MT, MT, MT, GS, MT, GS, GS, GS, MT, GM, GS, XG, NONE};

constexpr SINT64 RESETWAIT_NS = 80'000'000;
// A device that takes no byte for this long is given up.
constexpr int WRITE_POLLMS = 50;
constexpr int WRITE_TRIES = 10;

CMMIDI rec(COMMNG self)
{
    return reinterpret_cast<CMMIDI>(self);
}

SINT64 monotime(void)
{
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
    while (monotime() < m->nextstart && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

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
                continue;
            }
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
        bytes[i] = (UINT8)(msg >> (i * 8));
    }
    waitnext(m);
    if (devwrite(m, bytes, cnt)) {
        m->nextstart = monotime() + (SINT64)cnt * vq7oscfg.MIDIWAIT * 1000;
    }
}

bool startswith(const UINT8 *buf, UINT leng, const UINT8 *msg, UINT size)
{
    return leng >= size && std::memcmp(buf, msg, size) == 0;
}

void sendexclusive(CMMIDI m, const UINT8 *buf, UINT leng)
{
    waitnext(m);
    if (!devwrite(m, buf, leng)) {
        return;
    }
    m->nextstart = monotime() + (SINT64)leng * vq7oscfg.MIDIWAIT * 1000;
    if (startswith(buf, leng, EXCV_GMRESET, sizeof(EXCV_GMRESET)) ||
        startswith(buf, leng, EXCV_GSRESET, sizeof(EXCV_GSRESET)) ||
        startswith(buf, leng, EXCV_XGRESET, sizeof(EXCV_XGRESET)) ||
        startswith(buf, leng, EXCV_MTRESET, sizeof(EXCV_MTRESET))) {
        m->nextstart += RESETWAIT_NS;
    }
}

void longmsg(CMMIDI m, const UINT8 *buf, UINT leng)
{
    if (m->opened & CMMIDI_MIDIOUT) {
        sendexclusive(m, buf, leng);
    }
}

UINT8 &ctrlslot(_MIDICH &ch, UINT8 controller)
{
    return ch.ctrl[midictrlindex[controller & 0x7f]];
}

UINT complete2(CMMIDI m)
{
    m->buffer[1] &= 0x7f;
    if ((m->buffer[0] & 0xf0) == 0xc0) {
        m->mch[m->buffer[0] & 0x0f].prog = m->buffer[1];
    }
    m->outfn(m, (UINT32)m->buffer[0] | ((UINT32)m->buffer[1] << 8), 2);
    m->midictrl = MIDICTRL_READY;
    return 2;
}

UINT complete3(CMMIDI m)
{
    m->buffer[1] &= 0x7f;
    m->buffer[2] &= 0x7f;
    _MIDICH &ch = m->mch[m->buffer[0] & 0x0f];
    switch (m->buffer[0] & 0xf0) {
        case 0xb0:
            if (m->buffer[1] == 0x7b) {
                ch.press = 0;
                ch.bend = 0x4000;
                ctrlslot(ch, 0x01) = 0;
                ctrlslot(ch, 0x0b) = 127;
                ctrlslot(ch, 0x40) = 0;
                ctrlslot(ch, 0x41) = 0;
                ctrlslot(ch, 0x42) = 0;
                ctrlslot(ch, 0x43) = 0;
            } else {
                ctrlslot(ch, m->buffer[1]) = m->buffer[2];
            }
            break;
        case 0xe0:
            ch.bend = (UINT16)(m->buffer[1] + m->buffer[2] * 256);
            break;
    }
    m->outfn(m, (UINT32)m->buffer[0] | ((UINT32)m->buffer[1] << 8) | ((UINT32)m->buffer[2] << 16), 3);
    m->midictrl = MIDICTRL_READY;
    return 3;
}

UINT midiread(COMMNG self, UINT8 *data)
{
    (void)self;
    (void)data;
    return 0;
}

// The parser. The result is the length of the message this byte completed,
// 0 while one is incomplete, 1 for a byte dropped.
UINT midiwrite(COMMNG self, UINT8 data)
{
    CMMIDI m = rec(self);
    switch (data) {
        case 0xf8:
        case 0xfa:
        case 0xfb:
        case 0xfc:
        case 0xfe:
        case 0xff:
            return 1;
    }
    if (m->midictrl == MIDICTRL_READY) {
        if (data & 0x80) {
            m->mpos = 0;
            switch (data & 0xf0) {
                case 0xc0:
                case 0xd0:
                    m->midictrl = MIDICTRL_2BYTES;
                    break;
                case 0x80:
                case 0x90:
                case 0xa0:
                case 0xb0:
                case 0xe0:
                    m->midictrl = MIDICTRL_3BYTES;
                    break;
                default:
                    switch (data) {
                        case 0xf0:
                            m->midictrl = MIDICTRL_EXCLUSIVE;
                            break;
                        case 0xf1:
                            m->midictrl = MIDICTRL_TIMECODE;
                            break;
                        case 0xf2:
                            m->midictrl = MIDICTRL_SYSTEM;
                            m->midisyscnt = 3;
                            break;
                        case 0xf3:
                            m->midictrl = MIDICTRL_SYSTEM;
                            m->midisyscnt = 2;
                            break;
                        default:    // F6h finishes at once; F4h, F5h, F7h, F9h, FDh are dropped
                            return 1;
                    }
                    m->buffer[0] = data;
                    m->mpos = 1;
                    return 0;
            }
            m->midilast = data;
            m->buffer[0] = data;
            m->mpos = 1;
            return 0;
        }
        m->buffer[0] = m->midilast;
        m->buffer[1] = data;
        m->mpos = 2;
        if ((m->midilast & 0xe0) == 0xc0) {
            return complete2(m);
        }
        m->midictrl = MIDICTRL_3BYTES;
        return 0;
    }
    m->buffer[m->mpos++] = data;
    switch (m->midictrl) {
        case MIDICTRL_2BYTES:
            return (m->mpos >= 2) ? complete2(m) : 0;
        case MIDICTRL_3BYTES:
            return (m->mpos >= 3) ? complete3(m) : 0;
        case MIDICTRL_EXCLUSIVE:
            if (data == 0xf7) {
                longmsg(m, m->buffer, m->mpos);
                m->midictrl = MIDICTRL_READY;
                return m->mpos;
            }
            if (m->mpos >= MIDI_BUFFER) {
                m->midictrl = MIDICTRL_READY;
            }
            return 0;
        case MIDICTRL_TIMECODE:
            if (data == 0x7e || data == 0x7f) {
                m->midictrl = MIDICTRL_EXCLUSIVE;
                return 0;
            }
            m->midictrl = MIDICTRL_READY;
            return 2;
        case MIDICTRL_SYSTEM:
            if (m->mpos >= m->midisyscnt) {
                m->midictrl = MIDICTRL_READY;
                return m->midisyscnt;
            }
            return 0;
    }
    m->midictrl = MIDICTRL_READY;
    return 0;
}

UINT8 midigetstat(COMMNG self)
{
    (void)self;
    return 0;
}

UINT32 le32(const UINT8 *p)
{
    return (UINT32)p[0] | ((UINT32)p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24);
}

void putle32(UINT8 *p, UINT32 v)
{
    for (int i = 0; i < 4; i++) {
        p[i] = (UINT8)(v >> (i * 8));
    }
}

// A saved block: the channel records go back and are played to the output.
intptr_t setflag(CMMIDI m, const UINT8 *blk)
{
    if (blk == nullptr || le32(blk) != CMMIDI_FLAGSIZE || le32(blk + 4) != COMSIG_MIDI) {
        return 0;
    }
    std::memcpy(m->mch, blk + 16, sizeof(m->mch));
    sound_sync();
    for (UINT n = 0; n < 16; n++) {
        const _MIDICH &ch = m->mch[n];
        // values from the file: data bytes only, never a status byte
        if (ch.press != 0xff) {
            m->outfn(m, (0xa0 | n) | ((UINT32)(ch.press & 0x7f) << 8), 3);
        }
        if (ch.bend != 0xffff) {
            m->outfn(m, (0xe0 | n) | ((UINT32)(ch.bend & 0x7f) << 8) | ((UINT32)((ch.bend >> 8) & 0x7f) << 16), 3);
        }
        for (UINT i = 1; i <= NELEMENTS(midictrltbl); i++) {
            if (ch.ctrl[i] != 0xff) {
                m->outfn(m, (0xb0 | n) | ((UINT32)midictrltbl[i - 1] << 8) | ((UINT32)(ch.ctrl[i] & 0x7f) << 16),
                         3);
            }
        }
        if (ch.prog != 0xff) {
            m->outfn(m, (0xc0 | n) | ((UINT32)(ch.prog & 0x7f) << 8), 2);
        }
    }
    return 1;
}

intptr_t getflag(CMMIDI m)
{
    UINT8 *blk = static_cast<UINT8 *>(std::malloc(CMMIDI_FLAGSIZE));
    if (blk == nullptr) {
        return 0;
    }
    putle32(blk + 0, CMMIDI_FLAGSIZE);
    putle32(blk + 4, COMSIG_MIDI);
    putle32(blk + 8, 0);
    putle32(blk + 12, 0);
    std::memcpy(blk + 16, m->mch, sizeof(m->mch));
    return reinterpret_cast<intptr_t>(blk);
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
            for (UINT n = 0; n < 16; n++) {
                m->outfn(m, (0xb0 | n) | (0x7b << 8), 3);
            }
            return 1;
        }
        case COMMSG_SETFLAG:
            return setflag(m, reinterpret_cast<const UINT8 *>(param));
        case COMMSG_GETFLAG:
            return getflag(m);
        default:
            return 0;
    }
}

void midirelease(COMMNG self)
{
    CMMIDI m = rec(self);
    if (m->opened & CMMIDI_MIDIIN) {
        close(m->hmidiin);
    }
    if (m->opened & CMMIDI_MIDIOUT) {
        close(m->hmidiout);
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
    for (UINT8 i = 0; i < MIDI_OTHER; i++) {
        if (qolstr_extendcmp(module, mdlname[i]) == 0) {
            return i;
        }
    }
    return MIDI_OTHER;
}

}  // namespace

void cmmidi_initailize(void)
{
    std::memset(midictrlindex, 0, sizeof(midictrlindex));
    for (UINT i = 0; i < NELEMENTS(midictrltbl); i++) {
        midictrlindex[midictrltbl[i]] = (UINT8)(i + 1);
    }
    midictrlindex[0x20] = 1;
}

COMMNG cmmidi_create(UINT device, const char *midiout, const char *midiin, const char *module)
{
    const char(*paths)[MAX_PATH] = devicepaths(device);
    int opened = 0;
    int hin = -1;
    int hout = -1;
    MIDIOUTFN outfn = midiout_none;
    if (paths != nullptr && midiin[0] != '\0' && qolutf8_cmp(midiin, cmmidi_midiin_device) == 0 &&
        paths[1][0] != '\0') {
        hin = open(paths[1], O_RDONLY | O_NONBLOCK);
        if (hin >= 0) {
            opened |= CMMIDI_MIDIIN;
        } else {
            std::perror("getmidiin");
        }
    }
    if (paths != nullptr && midiout[0] != '\0' && qolutf8_cmp(midiout, cmmidi_midiout_device) == 0 &&
        paths[0][0] != '\0') {
        hout = open(paths[0], O_WRONLY | O_NONBLOCK);
        if (hout >= 0) {
            opened |= CMMIDI_MIDIOUT;
            outfn = midiout_device;
        } else {
            std::perror("getmidiout");
        }
    }
    if (opened == 0) {
        return nullptr;
    }
    CMMIDI m = new (std::nothrow) CMMIDIREC{};
    if (m == nullptr) {
        if (hin >= 0) {
            close(hin);
        }
        if (hout >= 0) {
            close(hout);
        }
        return nullptr;
    }
    m->cm = {COMCONNECT_MIDI, midiread, midiwrite, commng_ncready, commng_ncnone, commng_ncnone,
             commng_ncready, midigetstat, midimsg, midirelease, 0, 0, 0};
    m->opened = opened;
    m->outfn = outfn;
    m->hmidiin = hin;
    m->hmidiout = hout;
    m->nextstart = monotime();
    m->midictrl = MIDICTRL_READY;
    m->midilast = 0x80;
    m->midimodule = moduleindex(module);
    std::memset(m->mch, 0xff, sizeof(m->mch));
    return &m->cm;
}
