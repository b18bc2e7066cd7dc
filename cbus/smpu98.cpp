// S-MPU98: the MPU-401 engine on port A (and port B unless muted or absent),
// plus the native mode's immediate buffers, which pack MIDI into 16-bit
// status and data words.
#include "cbus/smpu98.h"

#include <cstring>

#include "cbus/mpu98ii.h"
#include "io/iocore.h"
#include "pccore.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"

// Drives two MIDI outputs from guest ports. Byte accesses go to the shared MPU-401 engine, which
// reaches this board through SMPU98B. In native mode, 16-bit words are queued by smpu98_o4 and
// sent as MIDI bytes when the control port asks for it, while smpu98_callback packs incoming bytes
// into words for smpu98_i4. The record holds all the state except the device handles, which are
// created on reset or on demand by ensureports. The native registers respond only while both
// outputs have a device.
_SMPU98 smpu98;
COMMNG cm_smpu98[2];

namespace {

bool hasdevice(COMMNG cm) { return cm && cm->connect != COMCONNECT_OFF; }

// A missing device swallows the byte and gives 0.
UINT sendto(UINT portnum, UINT8 b) {
    COMMNG cm = cm_smpu98[portnum & 1];
    return cm ? cm->write(cm, b) : 0;
}

// The board's side of the engine template: it supplies the record, the outputs and the event
// callbacks.
struct SMPU98B {
    static constexpr UINT8 ACREPLY = 0x20;
    static constexpr bool NATIVE = true;
    static _SMPU98& rec() { return smpu98; }
    static void ensureports() {
        if (cm_smpu98[0] == nullptr) {
            cm_smpu98[0] = commng_create(COMCREATE_SMPU98_A, FALSE);
        }
        if (cm_smpu98[1] == nullptr) {
            cm_smpu98[1] = commng_create(COMCREATE_SMPU98_B, FALSE);
        }
        // Refreshed on each call, so portBready follows the device now present, not just the one
        // created at reset.
        smpu98.portBready = hasdevice(cm_smpu98[1]) ? 1 : 0;
    }
    static bool connected() { return hasdevice(cm_smpu98[0]); }
    static UINT uartout(UINT8 b) {
        const UINT r = sendto(0, b);
        // Port B gets a copy of the byte, but its result is dropped; the caller sees port A's
        // alone.
        if (smpu98.portBready && !smpu98.muteB) {
            sendto(1, b);
        }
        return r;
    }
    static void midiout(UINT8 b) {
        if (smpu98.mode == MPU_MODE_NATIVE) {
            sendto(smpu98.native_portnum, b);
        } else {
            uartout(b);
        }
    }
    // Sends st, 0x7b, 0x00, which is All Notes Off when st is a control change status. Since
    // midiout picks its output from native_portnum in native mode, that field is switched to each
    // port in turn and then restored.
    static void resettriple(UINT8 st) {
        if (smpu98.mode == MPU_MODE_NATIVE) {
            const UINT8 keep = smpu98.native_portnum;
            for (UINT8 p = 0; p < 2; p++) {
                smpu98.native_portnum = p;
                midiout(st);
                midiout(0x7b);
                midiout(0x00);
            }
            smpu98.native_portnum = keep;
        } else {
            midiout(st);
            midiout(0x7b);
            midiout(0x00);
        }
    }
    static constexpr NEVENTCB waitcb = smpu98_midiwaitout;
    static constexpr NEVENTCB tickcb = smpu98_midiint;
};

using engine = mpu401<SMPU98B>;

constexpr UINT8 mpuirqnum[4] = {3, 5, 6, 12};

void attach4(UINT data, UINT cmd) {
    iocore_attachout(data, smpu98_o0);
    iocore_attachinp(data, smpu98_i0);
    iocore_attachout(cmd, smpu98_o2);
    iocore_attachinp(cmd, smpu98_i2);
}

// The board's own values come after the engine's defaults so that they stand: it starts in native
// mode with its three read buffers marked empty.
void setdefault() {
    engine::setdefaultcondition();
    smpu98.native_status = SMPU_IMMR_EMPTY | SMPU_SEQR_EMPTY | SMPU_MON_EMPTY;
    smpu98.native_intmask = 0x001f;
    smpu98.mode = MPU_MODE_NATIVE;
}

// ---- native registers ------------------------------------------------------------

bool bothready() {
    SMPU98B::ensureports();
    return hasdevice(cm_smpu98[0]) && hasdevice(cm_smpu98[1]);
}

template <size_t N>
void bufappend(UINT16 (&buf)[N], SINT32& len, UINT16 w) {
    // Words beyond the capacity are dropped without notice.
    if (len >= 0 && len < (SINT32)N) {
        buf[len++] = w;
    }
}

// Reading an empty buffer gives 0xffff. Taking the last word rewinds both indexes and sets the
// empty bit together, which keeps status and indexes in step. Each successful read also clears the
// arrival bit, even if words remain.
template <size_t N>
UINT16 bufread(UINT16 (&buf)[N], SINT32& pos, SINT32& len, UINT16 emptybit, UINT16 arrivebit) {
    if (smpu98.native_status & emptybit) {
        return 0xffff;
    }
    UINT16 w = 0xffff;
    if (pos >= 0 && pos < (SINT32)N) {
        w = buf[pos];
    }
    pos++;
    if (pos >= len) {
        len = 0;
        pos = 0;
        smpu98.native_status |= emptybit;
    }
    smpu98.native_status &= ~arrivebit;
    return w;
}

void sendimmediate() {
    _SMPU98& s = smpu98;
    for (SINT32 i = s.native_immbuf_w_pos; i < s.native_immbuf_w_len && i < 32; i++) {
        const UINT16 w = s.native_immbuf_w[(i < 0) ? 0 : i];
        const UINT8 hi = (UINT8)(w >> 8);
        const UINT8 lo = (UINT8)w;
        if (w & 0x8000) {
            s.native_lastmsg = hi;
            // The end of an exclusive message goes to the current port, and the running status
            // before it is restored for the data words that follow.
            if (hi == 0xf7) {
                sendto(s.native_portnum, 0xf7);
                s.native_lastmsg = s.native_runningmsg;
                continue;
            }
            // The channel belongs in the low byte, so a channel status with a nonzero low nibble
            // is ignored. It is already in native_lastmsg, so its data words are dropped below as
            // well.
            if (hi < 0xef && (hi & 0x0f)) {
                continue;
            }
            s.native_linenum = lo;
            s.native_portnum = (lo > 15) ? 1 : 0;
            // 0xef opens an exclusive message: it picks the port but sends nothing itself. The
            // data words then bring the bytes, including the leading 0xf0 if there is one.
            if (hi == 0xef) {
                s.native_lastmsg = 0xf0;
            } else if (hi < 0xef) {
                sendto(s.native_portnum, (UINT8)(hi | (lo & 0x0f)));
                s.native_runningmsg = hi;
            } else {
                sendto(s.native_portnum, hi);
            }
        } else {
            const UINT8 last = s.native_lastmsg;
            if (last <= 0xee && (last & 0x0f)) {
                continue;
            }
            sendto(s.native_portnum, hi);
            // Program change and channel pressure have one data byte, so the low byte is padding.
            if (last == 0xc0 || last == 0xd0) {
                continue;
            }
            sendto(s.native_portnum, lo);
            // An exclusive message may also end in the low byte. An end mark in the high byte has
            // bit 15 set and takes the status branch.
            if (last > 0xee && lo == 0xf7) {
                s.native_lastmsg = s.native_runningmsg;
            }
        }
    }
    s.native_immbuf_w_len = 0;
    s.native_immbuf_w_pos = 0;
}

void smpu98_o4(UINT, UINT16 dat) {
    if (bothready() && !(smpu98.native_status & SMPU_IMMW_REFUSE)) {
        bufappend(smpu98.native_immbuf_w, smpu98.native_immbuf_w_len, dat);
    }
}

void smpu98_o6(UINT, UINT16 dat) {
    if (bothready() && !(smpu98.native_status & SMPU_SEQW_REFUSE)) {
        bufappend(smpu98.native_seqbuf_w, smpu98.native_seqbuf_w_len, dat);
    }
}

// Writing 1 sends the queued immediate words; until then smpu98_o4 just collects them.
void smpu98_o8(UINT, UINT16 dat) {
    if (!bothready()) {
        return;
    }
    if (dat == 1) {
        sendimmediate();
    } else if (dat == 2) {
        smpu98.native_seqbuf_w_len = 0;
        smpu98.native_seqbuf_w_pos = 0;
    }
}

void smpu98_oa(UINT, UINT16 dat) {
    if (bothready()) {
        smpu98.native_intmask = dat;
    }
}

UINT16 smpu98_i4(UINT) {
    if (!bothready()) {
        return 0xffff;
    }
    return bufread(smpu98.native_immbuf_r, smpu98.native_immbuf_r_pos, smpu98.native_immbuf_r_len,
                   SMPU_IMMR_EMPTY, SMPU_IMMR_ARRIVED);
}

UINT16 smpu98_i6(UINT) {
    if (!bothready()) {
        return 0xffff;
    }
    return bufread(smpu98.native_seqbuf_r, smpu98.native_seqbuf_r_pos, smpu98.native_seqbuf_r_len,
                   SMPU_SEQR_EMPTY, SMPU_SEQR_ARRIVED);
}

UINT16 smpu98_i8(UINT) {
    if (!bothready()) {
        return 0xffff;
    }
    return bufread(smpu98.native_monbuf, smpu98.native_monbuf_pos, smpu98.native_monbuf_len,
                   SMPU_MON_EMPTY, SMPU_MON_ARRIVED);
}

UINT16 smpu98_ia(UINT) {
    if (!bothready()) {
        return 0xffff;
    }
    // Bits 9 to 13 show the interrupt mask instead of status. After reset, status 0x0007 and mask
    // 0x001f read as 0x3e07.
    return (UINT16)((smpu98.native_status & ~0x3e00) | (smpu98.native_intmask << 9));
}

// The MIDI input packed into the immediate read buffer.
void packinput(UINT8 b) {
    _SMPU98& s = smpu98;
    auto put = [](UINT16 w) {
        if (smpu98.native_immbuf_r_len >= 0 && smpu98.native_immbuf_r_len <= 15) {
            // The arrival bit is raised only when the buffer goes from empty to filled, not for
            // each word.
            if (smpu98.native_status & SMPU_IMMR_EMPTY) {
                smpu98.native_status &= ~SMPU_IMMR_EMPTY;
                smpu98.native_status |= SMPU_IMMR_ARRIVED;
            }
            smpu98.native_immbuf_r[smpu98.native_immbuf_r_len++] = w;
        }
    };
    if (s.native_immread_phase[0] == 1) {
        put((UINT16)(s.native_immread_portbuf[0] | b));
        s.native_immread_phase[0] = 0;
    } else if (b & 0x80) {
        s.native_immread_lastmsg[0] = b;
        if (b == 0xf7) {
            put(0xf700);
        } else if (b < 0xf0) {
            put((UINT16)(((b & 0xf0) << 8) | (b & 0x0f)));
        } else {
            put((UINT16)(b << 8));
        }
    } else {
        const UINT8 last = s.native_immread_lastmsg[0];
        // These statuses take a single data byte, so the word is stored without waiting for a
        // second.
        if (last >= 0xc0 && last <= 0xdf) {
            put((UINT16)(b << 8));
        } else {
            s.native_immread_portbuf[0] = (UINT16)(b << 8);
            s.native_immread_phase[0] = 1;
        }
    }
}

bool readport(UINT n, UINT8* b) {
    COMMNG cm = cm_smpu98[n];
    return cm && cm->read(cm, b) != 0;
}

} // namespace

// Indexed by the offset from the base port, so the position of each entry matters; the unlisted
// tail is null.
SMPU98OUT16 smpu98_io16outfunc[16] = {nullptr, nullptr, nullptr,   nullptr, smpu98_o4, nullptr,
                                      smpu98_o6, nullptr, smpu98_o8, nullptr, smpu98_oa};
SMPU98INP16 smpu98_io16inpfunc[16] = {nullptr, nullptr, nullptr,   nullptr, smpu98_i4, nullptr,
                                      smpu98_i6, nullptr, smpu98_i8, nullptr, smpu98_ia};

void smpu98_midiwaitout(NEVENTITEM item) { engine::waitout(item); }
void smpu98_midiint(NEVENTITEM item) { engine::tick(item); }

// Sets the handles to null without destroying anything, so it must run before they are first used.
void smpu98_construct(void) {
    cm_smpu98[0] = nullptr;
    cm_smpu98[1] = nullptr;
    smpu98.portBready = 0;
}

void smpu98_destruct(void) {
    for (COMMNG& cm : cm_smpu98) {
        commng_destroy(cm);
        cm = nullptr;
    }
    smpu98.portBready = 0;
}

void smpu98_reset(const VQ7CFG* cfg) {
    for (COMMNG& cm : cm_smpu98) {
        commng_destroy(cm);
        cm = nullptr;
    }
    // Wipes the settings too, so they are taken from the configuration again below.
    std::memset(&smpu98, 0, sizeof(smpu98));
    smpu98.enable = cfg->smpuenable ? 1 : 0;
    smpu98.muteB = cfg->smpumuteB ? 1 : 0;
    smpu98.data = 0xfe;
    smpu98.irqnum = mpuirqnum[cfg->smpuopt & 3];
    // Bits 4 to 7 of the option move to bits 10 to 13 of the port. Option 0x82 gives port 0xe0d0
    // and, from its low two bits, IRQ 6.
    smpu98.port = (UINT16)(0xc0d0 | ((cfg->smpuopt << 6) & 0x3c00));
    setdefault();
    cm_smpu98[0] = commng_create(COMCREATE_SMPU98_A, TRUE);
    cm_smpu98[1] = commng_create(COMCREATE_SMPU98_B, TRUE);
    if (cm_smpu98[1]) {
        smpu98.portBready = hasdevice(cm_smpu98[1]) ? 1 : 0;
    }
}

void smpu98_bind(void) {
    if (smpu98.enable) {
        engine::changeclock();
        attach4(smpu98.port, smpu98.port + 2);
        // When the other MPU board is enabled, the additional port pairs are left alone.
        if (mpu98.enable) {
            return;
        }
        if (vq7cfg.mpu_at) {
            attach4(0x330, 0x331);
        }
        if (mpu401_on118pair()) {
            attach4(cs4231.port[10], cs4231.port[10] + 1);
        }
    } else if (!mpu98.enable && mpu401_on118pair()) {
        attach4(cs4231.port[10], cs4231.port[10] + 1);
        for (COMMNG& cm : cm_smpu98) {
            commng_destroy(cm);
            cm = commng_create(COMCREATE_NULL, FALSE);
        }
    }
}

void smpu98_callback(void) {
    if (smpu98.mode != MPU_MODE_NATIVE) {
        if (cm_smpu98[0]) {
            engine::poll([](UINT8* b) { return readport(0, b); });
        }
        return;
    }
    UINT8 b;
    // Space is checked before a byte is read, so input that does not fit stays in the device for a
    // later call.
    while (smpu98.native_immbuf_r_len < 16) {
        if (!readport(0, &b)) {
            break;
        }
        packinput(b);
        // Must come before append, which makes the count nonzero; the interrupt is raised only for
        // the first byte in an empty queue.
        if (smpu98.r.cnt == 0) {
            engine::setirq();
        }
        engine::append(b);
    }
    if (smpu98.native_immbuf_r_len >= 16) {
        return;
    }
    // Port B input reaches the native buffer alone and never the engine's queue.
    while (smpu98.native_immbuf_r_len < 16 && readport(1, &b)) {
        packinput(b);
    }
}

void smpu98_changeclock(void) {
    engine::changeclock();
}

void smpu98_midipanic(void) {
    if (cm_smpu98[0]) {
        cm_smpu98[0]->msg(cm_smpu98[0], COMMSG_MIDIRESET, 0);
    }
    if (cm_smpu98[1] && smpu98.portBready) {
        cm_smpu98[1]->msg(cm_smpu98[1], COMMSG_MIDIRESET, 0);
    }
}

// Rejects positions past their length, lengths past their buffer and port numbers above 1, since
// the native code indexes with these values.
bool smpu98_validstate(const _SMPU98& rec) {
    auto fits = [](SINT32 pos, SINT32 len, SINT32 cap) {
        return len >= 0 && len <= cap && pos >= 0 && pos <= len;
    };
    return rec.irqnum < 16 && mpu401_validstate(rec) && rec.mode <= MPU_MODE_NATIVE &&
           fits(rec.native_immbuf_w_pos, rec.native_immbuf_w_len, 32) &&
           fits(rec.native_immbuf_r_pos, rec.native_immbuf_r_len, 16) &&
           fits(rec.native_seqbuf_w_pos, rec.native_seqbuf_w_len, 32) &&
           fits(rec.native_seqbuf_r_pos, rec.native_seqbuf_r_len, 32) &&
           fits(rec.native_monbuf_pos, rec.native_monbuf_len, 16) && rec.native_portnum <= 1;
}

void smpu98_o0(UINT port, UINT8 dat) {
    (void)port;
    engine::o0(dat);
}

UINT8 smpu98_i0(UINT port) {
    (void)port;
    return engine::i0();
}

void smpu98_o2(UINT port, UINT8 dat) {
    (void)port;
    engine::o2(dat);
}

UINT8 smpu98_i2(UINT port) {
    (void)port;
    SMPU98B::ensureports();
    // With nothing on port A the status reads 0xff, as if no board were there, except with the two
    // sound boards named here, where the engine's status is still given.
    if (!SMPU98B::connected() && g_nSoundID != SOUNDID_PC_9801_118 &&
        g_nSoundID != SOUNDID_PC_9801_118_SB16) {
        return 0xff;
    }
    return engine::status();
}
