// The MPU-401 engine shared by the MPU-PC98II and the S-MPU98: UART and
// intelligent mode, command set, eight play tracks and the conductor driven
// by a tick clock, clock to host, and the 128-byte queue towards the guest.
//
// A board supplies a traits class B with:
//   rec()            its state record (the fields below by name)
//   midiout(b)       one byte to its MIDI output(s)
//   uartout(b)       a UART-mode byte; returns the write result for the busy time
//   resettriple(b)   one all-notes-off triple (B0h + n, 7Bh, 00h)
//   ensureports()    creates missing port objects
//   connected()      the (first) port object has a device
//   waitcb, tickcb   the exported event callbacks
//   ACREPLY          the reply to command ACh
//   NATIVE           the board has the native mode (command FEh, mode 2)
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "common/vq7types.h"
#include "io/pic.h"
#include "nevent.h"
#include "pccore.h"

// The parts of the record layout shared by both boards (file format).
struct MPURECV {
    // A ring: pos is the oldest byte and cnt the number queued, so the next free place is (pos +
    // cnt) & 127.
    SINT32 cnt;
    SINT32 pos;
    UINT8 buf[128];
};
static_assert(sizeof(MPURECV) == 136);

// The state of one stream of commands and messages. The record holds two: cmd for what the guest
// writes to the command port, cond for the conductor. phase holds MPUPH bits that say what the
// next data byte means, and step is the tick count used by the conductor.
struct MPUCMDS {
    UINT8 phase;
    UINT8 step;
    UINT8 cmd;
    UINT8 rstat;
    UINT32 datapos;
    UINT32 datacnt;
    UINT8 data[512];
};
static_assert(sizeof(MPUCMDS) == 524);

// One play track. step counts the ticks until its stored event is due, datas is the number of
// bytes in data, remain the number still to come from the guest, and rstat the running status.
struct MPUTR {
    UINT8 step;
    UINT8 datas;
    UINT8 remain;
    UINT8 rstat;
    UINT8 recv;
    UINT8 padding[2];
    UINT8 data[4];
};
static_assert(sizeof(MPUTR) == 11);

// The fields from `xferclock` to `cond`, at offset 8 of both records.
#define MPU401_FIELDS                                                                          \
    UINT32 xferclock;                                                                          \
    SINT32 stepclock;                                                                          \
    UINT8 intphase;                                                                            \
    UINT8 intreq;                                                                              \
    UINT8 hclk_rem;                                                                            \
    UINT8 hclk_cnt;                                                                            \
    UINT8 hclk_step[4];                                                                        \
    UINT8 acttr;                                                                               \
    UINT8 status;                                                                              \
    UINT8 mode;                                                                                \
    UINT8 flag1;                                                                               \
    UINT8 flag2;                                                                               \
    UINT8 tempo;                                                                               \
    UINT8 reltempo;                                                                            \
    UINT8 curtempo;                                                                            \
    UINT8 inttimebase;                                                                         \
    UINT8 recvevent;                                                                           \
    UINT8 remainstep;                                                                          \
    UINT8 syncmode;                                                                            \
    UINT8 metromode;                                                                           \
    UINT8 midipermetero;                                                                       \
    UINT8 meteropermeas;                                                                       \
    UINT8 sendplaycnt;                                                                         \
    UINT32 accch;                                                                              \
    MPURECV r;                                                                                 \
    MPUCMDS cmd;                                                                               \
    MPUTR tr[8];                                                                               \
    MPUCMDS cond

// Decides how the ports treat a byte: UART mode passes data on to the MIDI output, intelligent
// mode runs the command set, and native mode ignores writes to the data port.
enum {
    MPU_MODE_INTELLIGENT = 0,
    MPU_MODE_UART = 1,
    MPU_MODE_NATIVE = 2
};

// Bits of MPUCMDS::phase. A command handler returns the phase its data bytes need, or 0 when it is
// complete. MPUPH_REPLY is taken out by the caller and is not stored.
enum {
    MPUPH_COND_TIMING = 0x01,
    MPUPH_COND_CMD = 0x02,
    MPUPH_REPLY = 0x04,
    MPUPH_PARAM = 0x08,
    MPUPH_SHORTMSG = 0x10,
    MPUPH_SYSMSG = 0x20,
    MPUPH_FIRST = 0x80
};

// The sound board has the PC-9801-118's MIDI pair (port-table slot 10).
bool mpu401_on118pair(void);

// Values restored from a state file that the engine uses as indexes or
// counts; false when the record must be reset.
template <class REC>
bool mpu401_validstate(const REC& m) {
    // intphase is 0 when no step is being worked on, 1 for the conductor and 2 to 9 for tracks 0
    // to 7. A zero timebase is refused because it would zero the divisor in makeintclock.
    if (m.intphase > 9 || m.r.cnt < 0 || m.r.cnt > 128 || m.inttimebase == 0) {
        return false;
    }
    // A pending track byte belongs to track intphase - 2, so such a wait makes sense only from
    // phase 2 up.
    if ((m.recvevent & 0x07) && m.intphase < 2) {
        return false;
    }
    for (const MPUCMDS* c : {&m.cmd, &m.cond}) {
        // A position equal to the buffer size is valid: it means full, and the writers compare
        // before they store.
        if (c->datapos > sizeof(c->data) || c->datacnt > sizeof(c->data)) {
            return false;
        }
    }
    for (const MPUTR& t : m.tr) {
        if (t.datas > sizeof(t.data) || t.remain > 3) {
            return false;
        }
    }
    return true;
}

// The engine has no objects: its state is in the record from B::rec(), apart from the reply byte.
// Guest writes come in through o0 (data) and o2 (commands), and answers go out through i0. While
// playing, tick counts down the steps, tr_nextsearch asks the guest for the next event, and
// trackdata or conductordata takes the answer and calls tr_nextsearch again to go on.
template <class B>
struct mpu401 {
    using CMDFN = UINT8 (*)(UINT8 cmd);

    // Carries the answer of cmd_rq to its caller, which queues it when MPUPH_REPLY is returned. It
    // is valid only until the next request.
    static inline UINT8 reply;

    static auto& m() { return B::rec(); }

    static void setirq() { pic_setirq(m().irqnum); }

    // Drops the byte when 128 are waiting. With pos 126 and cnt 3 the byte goes to index 1. It
    // raises no interrupt; that is left to the callers.
    static void append(UINT8 b) {
        MPURECV& r = m().r;
        if (r.cnt < 128) {
            r.buf[(r.pos + r.cnt) & 127] = b;
            r.cnt++;
        }
    }

    // A wait already running is not extended, so a second byte written during it does not add to
    // the busy time.
    static void setbusy(UINT32 clk) {
        if (!nevent_iswork(NEVENT_MIDIWAIT)) {
            m().status |= 0x40;
            nevent_set(NEVENT_MIDIWAIT, (SINT32)((clk > 0x7fffffff) ? 0x7fffffff : clk), B::waitcb,
                       NEVENT_ABSOLUTE);
        }
    }

    // The end of the busy time: clears the bit that setbusy raised.
    static void waitout(NEVENTITEM item) {
        (void)item;
        m().status &= ~0x40;
    }

    // Turns tempo, relative tempo and timebase into CPU clocks per tick. Defaults: 100 * 64 >> 5 =
    // 200, times timebase 5 = 1000, so a tick lasts realclock * 5 / 1000, which is 200 ticks a
    // second. Call it after changing any of these values.
    static void makeintclock() {
        auto& s = m();
        UINT32 l = ((UINT32)s.tempo * s.reltempo) >> 5;
        if (l < 10) {
            l = 10;
        }
        // The effective tempo reported by command AFh, taken before the timebase goes in. The
        // lower bound of 10 on l makes 5 the smallest value; the cap of 250 keeps it within a
        // byte.
        s.curtempo = (UINT8)(((l >> 1) < 250) ? (l >> 1) : 250);
        // With bit 1 of flag2 set the timebase is left out, which makes the ticks slower by that
        // factor.
        if (!(s.flag2 & 0x02)) {
            l *= s.inttimebase;
        }
        const UINT64 clk = (l != 0) ? ((UINT64)pccore.realclock * 5 / l) : 0;
        // a tick never falls due at once: the event re-arms itself from it
        s.stepclock = (SINT32)((clk == 0) ? 1 : ((clk > 0x7fffffff) ? 0x7fffffff : clk));
    }

    // Both values are counted in CPU clocks and must be worked out again when the clock changes.
    // xferclock is the time of one MIDI byte: ten bits at 31250 bits a second are 1/3125 second.
    static void changeclock() {
        m().xferclock = pccore.realclock / 3125;
        makeintclock();
    }

    // Resets the sequencer and command state but leaves the receive queue, the busy status and the
    // mode alone, so bytes already queued can still be read.
    static void setdefaultcondition() {
        auto& s = m();
        s.intphase = 0;
        s.intreq = 0;
        std::memset(&s.cmd, 0, sizeof(s.cmd));
        std::memset(s.tr, 0, sizeof(s.tr));
        std::memset(&s.cond, 0, sizeof(s.cond));
        // Timebase, flag2, tempo and relative tempo must all be set before makeintclock below,
        // which reads them.
        s.inttimebase = 5;
        s.recvevent = 0;
        s.remainstep = 0;
        s.syncmode = 0;
        s.metromode = 1;
        s.flag2 = 0x01;
        s.tempo = 100;
        s.flag1 = 0x50;
        s.reltempo = 0x40;
        makeintclock();
        for (auto& h : s.hclk_step) {
            h = 60;
        }
        s.hclk_rem = 0;
        s.acttr = 0;
        s.midipermetero = 12;
        s.meteropermeas = 8;
        s.sendplaycnt = 0;
        s.accch = 0xffff;
    }

    static void sendmpureset() {
        for (UINT n = 0; n < 16; n++) {
            B::resettriple((UINT8)(0xb0 + n));
        }
    }

    // Leaves a running tick as it is, so playing and clock to host share one event and starting
    // the second does not disturb the first.
    static void starttick() {
        if (!nevent_iswork(NEVENT_MIDIINT)) {
            nevent_set(NEVENT_MIDIINT, m().stepclock, B::tickcb, NEVENT_ABSOLUTE);
        }
    }

    // ---- commands --------------------------------------------------------------

    static UINT8 cmd_xx(UINT8) { return 0; }

    // Only bits 2 and 3 are acted on: 05h stops, 0Ah starts, and 01h changes nothing.
    static UINT8 cmd_md(UINT8 cmd) {
        auto& s = m();
        switch ((cmd >> 2) & 3) {
        case 1:     // stop
            s.intphase = 0;
            s.intreq = 0;
            s.flag1 &= ~0x01;
            s.recvevent = 0;
            std::memset(s.tr, 0, sizeof(s.tr));
            std::memset(&s.cond, 0, sizeof(s.cond));
            // Clock to host still needs the tick after play stops, so the event ends only when bit
            // 2 of flag2 is clear.
            if (!(s.flag2 & 0x04)) {
                nevent_reset(NEVENT_MIDIINT);
            }
            break;
        case 2:     // start
            s.flag1 |= 0x01;
            // No ticks are owed at the start; the next one finds zero and begins a new step at
            // once.
            s.remainstep = 0;
            starttick();
            break;
        default:
            break;
        }
        return 0;
    }

    // o2 has already chosen its intelligent-mode path when this runs, so the command is still
    // acknowledged with FEh.
    static UINT8 cmd_3f(UINT8) {
        m().mode = MPU_MODE_UART;
        sendmpureset();
        return 0;
    }

    static UINT8 cmd_fe(UINT8) {
        m().mode = MPU_MODE_NATIVE;
        sendmpureset();
        return 0;
    }

    static UINT8 cmd_sm(UINT8 cmd) {
        m().syncmode = (UINT8)(cmd - 0x80);
        return 0;
    }

    static UINT8 cmd_mm(UINT8 cmd) {
        m().metromode = (UINT8)(cmd - 0x83);
        return 0;
    }

    // Bits 1 to 3 of the command choose the flag bit and bit 0 its new value. 95h sets bit 2
    // (04h), 94h clears it, and 8Fh sets bit 7 (80h).
    static void setflagbit(UINT8& flag, UINT8 cmd) {
        const UINT8 bit = (UINT8)(1u << ((cmd >> 1) & 7));
        flag = (cmd & 1) ? (UINT8)(flag | bit) : (UINT8)(flag & ~bit);
    }

    static UINT8 cmd_8x(UINT8 cmd) {
        setflagbit(m().flag1, cmd);
        return 0;
    }

    static UINT8 cmd_9x(UINT8 cmd) {
        setflagbit(m().flag2, cmd);
        if ((cmd & 0x0e) == 0x02) {
            makeintclock();     // the timebase factor
        }
        // Switching clock to host off ends the tick only when the sequencer is not playing, since
        // that runs on the same event.
        if (cmd == 0x94 && !(m().flag1 & 0x01)) {
            nevent_reset(NEVENT_MIDIINT);
        } else if (cmd == 0x95) {
            starttick();
        }
        return 0;
    }

    // A0h to A7h return the ticks left on that track; ABh and ADh answer 0.
    static UINT8 cmd_rq(UINT8 cmd) {
        if (cmd <= 0xa7) {
            reply = m().tr[cmd - 0xa0].step;
        } else if (cmd == 0xac) {
            reply = B::ACREPLY;
        } else if (cmd == 0xaf) {
            reply = m().curtempo;
        } else {
            reply = 0;
        }
        return MPUPH_REPLY;
    }

    static UINT8 cmd_b1(UINT8) {
        m().reltempo = 0x40;
        makeintclock();
        return 0;
    }

    // Clears the counts of all eight tracks, active or not. A count of zero means due, so active
    // tracks are served at the next search.
    static UINT8 cmd_b8(UINT8) {
        for (auto& t : m().tr) {
            t.step = 0;
        }
        return 0;
    }

    // The table sends only C2h to C8h here, so the timebase is 2 to 8 and never the zero that
    // mpu401_validstate refuses.
    static UINT8 cmd_tb(UINT8 cmd) {
        m().inttimebase = cmd & 0x0f;
        makeintclock();
        return 0;
    }

    // MPUPH_FIRST makes sendmpumsg treat the next data byte as the start of a message, not as a
    // continuation.
    static UINT8 cmd_ws(UINT8) { return MPUPH_FIRST | MPUPH_SHORTMSG; }
    static UINT8 cmd_df(UINT8) { return MPUPH_FIRST | MPUPH_SYSMSG; }
    static UINT8 cmd_fo(UINT8) { return MPUPH_PARAM; }

    static UINT8 cmd_ff(UINT8) {
        sendmpureset();
        // The event is stopped before the defaults are restored, so no tick runs on until a start
        // command or 95h arms it again.
        nevent_reset(NEVENT_MIDIINT);
        setdefaultcondition();
        // Without native mode this handler is reached only in intelligent mode, because o2 deals
        // with FFh itself in UART mode. A native board has to be brought back here.
        if constexpr (B::NATIVE) {
            m().mode = MPU_MODE_INTELLIGENT;
        }
        return 0;
    }

    // Built at compile time. Codes without a function get cmd_xx, so no entry is null and callers
    // can index with any byte unchecked.
    static constexpr std::array<CMDFN, 256> makecmds() {
        std::array<CMDFN, 256> t{};
        for (UINT c = 0; c < 256; c++) {
            CMDFN f = cmd_xx;
            // Needs bits 0-1 nonzero and bits 2-3 not both set: 0Ah passes, 0Ch does not.
            if (c < 0x30 && (c & 0x0c) != 0x0c && (c & 3) != 0) {
                f = cmd_md;
            } else if (c == 0x3f) {
                f = cmd_3f;
            } else if (c >= 0x80 && c <= 0x82) {
                f = cmd_sm;
            } else if (c >= 0x83 && c <= 0x85) {
                f = cmd_mm;
            } else if (c >= 0x86 && c <= 0x8f) {
                f = cmd_8x;
            } else if (c >= 0x90 && c <= 0x9f) {
                f = cmd_9x;
            } else if ((c >= 0xa0 && c <= 0xa7) || c == 0xab || c == 0xac || c == 0xad ||
                       c == 0xaf) {
                f = cmd_rq;
            } else if (c == 0xb1) {
                f = cmd_b1;
            } else if (c == 0xb8) {
                f = cmd_b8;
            } else if (c >= 0xc2 && c <= 0xc8) {
                f = cmd_tb;
            } else if (c >= 0xd0 && c <= 0xd7) {
                f = cmd_ws;
            } else if (c == 0xdf) {
                f = cmd_df;
            } else if ((c >= 0xe0 && c <= 0xe2) || c == 0xe4 || c == 0xe6 || c == 0xe7 ||
                       (c >= 0xec && c <= 0xef)) {
                f = cmd_fo;
            } else if (c == 0xfe && B::NATIVE) {
                f = cmd_fe;
            } else if (c == 0xff) {
                f = cmd_ff;
            }
            t[c] = f;
        }
        return t;
    }

    static constexpr std::array<CMDFN, 256> mpucmds = makecmds();

    static void setcmdgroupe(UINT8 cmd, UINT8 b) {
        // Applies the data byte of a command that returned MPUPH_PARAM, for the guest's commands
        // and the conductor's alike. The rows below spread the remainder of a division by four
        // over four intervals.
        static constexpr UINT8 hclk_step1[4][4] = {
            {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
        auto& s = m();
        switch (cmd) {
        case 0xe0:
            s.tempo = b;
            // A new tempo also puts the relative tempo back to 40h, which is a factor of one.
            s.reltempo = 0x40;
            makeintclock();
            break;
        case 0xe1:
            s.reltempo = b;
            makeintclock();
            break;
        case 0xe4:
            s.midipermetero = b;
            break;
        case 0xe6:
            s.meteropermeas = b;
            break;
        case 0xe7:
            for (UINT i = 0; i < 4; i++) {
                // The four intervals add up to b: 241 gives 61, 60, 60, 60. Values below 4 start
                // from 64 instead, so 0 gives four intervals of 64 and none can be zero.
                s.hclk_step[i] = (UINT8)(((b < 4) ? 64 : (b >> 2)) + hclk_step1[b & 3][i]);
            }
            // Makes the next tick load a new interval instead of finishing the old one.
            s.hclk_rem = 0;
            break;
        case 0xec:
            s.acttr = b;
            break;
        case 0xed:
            s.sendplaycnt = b;
            break;
        case 0xee:
            // EEh replaces the low eight bits of the mask and EFh the next eight, each leaving the
            // other half as it was.
            s.accch = (s.accch & ~0xffu) | b;
            break;
        case 0xef:
            s.accch = (s.accch & ~0xff00u) | ((UINT32)b << 8);
            break;
        default:
            break;
        }
    }

    // ---- messages, tracks and the sequencer --------------------------------------

    static void sendmpumsg(MPUCMDS& c, UINT8 b) {
        // Collects one message byte by byte in c. The table gives the full length, status
        // included, by the high nibble of the status; the phase bit is cleared when the message is
        // complete.
        static constexpr UINT8 shortmsgleng[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                   3, 3, 3, 3, 2, 2, 3, 1};
        if (c.phase & MPUPH_SHORTMSG) {
            if (c.phase & MPUPH_FIRST) {
                c.phase &= ~MPUPH_FIRST;
                if (b & 0x80) {
                    // Bytes from F0h up do not become the running status, so later data bytes
                    // still use the last channel status.
                    if (b < 0xf0) {
                        c.rstat = b;
                    }
                    c.datacnt = shortmsgleng[b >> 4];
                    c.data[0] = b;
                    c.datapos = 1;
                } else {
                    // A data byte first means running status: after 90h, a lone 3Ch becomes 90h
                    // 3Ch and waits for one more byte. With no status yet, rstat is 0, its length
                    // is 0 and nothing is sent.
                    c.data[0] = c.rstat;
                    c.data[1] = b;
                    c.datapos = 2;
                    c.datacnt = shortmsgleng[c.rstat >> 4];
                }
            } else if (c.datapos < sizeof(c.data)) {
                c.data[c.datapos++] = b;
            }
            if (c.datapos >= c.datacnt) {
                for (UINT i = 0; i < c.datacnt; i++) {
                    B::midiout(c.data[i]);
                }
                c.phase &= ~MPUPH_SHORTMSG;
            }
        } else if (c.phase & MPUPH_SYSMSG) {
            bool first = false;
            if (c.phase & MPUPH_FIRST) {
                c.phase &= ~MPUPH_FIRST;
                c.data[0] = b;
                c.datapos = 1;
                c.datacnt = sizeof(c.data);
                first = true;
            } else if (c.datapos < sizeof(c.data)) {
                c.data[c.datapos++] = b;
            } else {
                // a longer message is dropped whole, not sent cut short
                c.datacnt = 0;
            }
            if (c.data[0] == 0xf0) {
                // An exclusive message is held until F7h and then sent in one go. A datacnt of 0
                // marks one that outgrew the buffer; its F7h only ends the phase.
                if (!first && b == 0xf7) {
                    c.phase &= ~MPUPH_SYSMSG;
                    if (c.datacnt != 0) {
                        for (UINT i = 0; i < c.datapos; i++) {
                            B::midiout(c.data[i]);
                        }
                    }
                }
            } else if (c.data[0] == 0xf2 || c.data[0] == 0xf3) {
                if (c.datapos >= 3) {
                    c.phase &= ~MPUPH_SYSMSG;
                }
            } else {
                c.phase &= ~MPUPH_SYSMSG;
            }
        }
    }

    // One tick for the conductor and the active tracks. Counts stop at zero, which stands for due,
    // and inactive tracks keep theirs.
    static void tr_step() {
        auto& s = m();
        if ((s.flag1 & 0x80) && s.cond.step) {
            s.cond.step--;
        }
        for (UINT n = 0; n < 8; n++) {
            if ((s.acttr & (1u << n)) && s.tr[n].step) {
                s.tr[n].step--;
            }
        }
    }

    // Walks through the conductor and then tracks 0 to 7, and returns as soon as one needs the
    // guest. intphase keeps the place, so the next call goes on from there.
    static void tr_nextsearch() {
        auto& s = m();
        for (;;) {
            if (s.intphase == 0) {
                // The step is finished. Ticks that arrived while the guest was answering are still
                // counted in remainstep and are worked off here: a count of 3 drops to 2 and
                // another step follows at once.
                s.remainstep--;
                if (s.remainstep == 0) {
                    return;
                }
                tr_step();
                s.intphase = 1;
            }
            if (s.intphase == 1) {
                if ((s.flag1 & 0x80) && s.cond.step == 0) {
                    // F9h asks the guest for a timing byte and then a command. The phase bits make
                    // o0 pass the answers to conductordata.
                    s.cond.phase |= MPUPH_COND_TIMING | MPUPH_COND_CMD;
                    s.intreq = 0xf9;
                    setirq();
                    return;
                }
                s.intphase = 2;
            }
            // Starts at the current track, not the one after it, so a track whose new count is
            // zero is served again within the same step.
            UINT n = s.intphase - 2;
            while (n < 8 && !((s.acttr & (1u << n)) && s.tr[n].step == 0)) {
                n++;
            }
            if (n >= 8) {
                s.intphase = 0;
                continue;
            }
            s.intphase = (UINT8)(n + 2);
            MPUTR& t = s.tr[n];
            // The stored event is now due: it is sent before the next one is requested. One whose
            // bytes are still missing is not sent.
            if (t.datas && t.remain == 0) {
                if (t.data[0] == 0xfc) {
                    t.datas = 0;
                    B::midiout(0xfc);
                    append(0xfc);
                    setirq();
                    return;
                }
                for (UINT i = 0; i < t.datas && i < sizeof(t.data); i++) {
                    B::midiout(t.data[i]);
                }
                t.datas = 0;
            }
            // The first byte to come is the timing. The request itself is F0h plus the track
            // number, so track 3 asks with F3h.
            s.recvevent |= 0x01;
            s.intreq = (UINT8)(0xf0 + n);
            setirq();
            return;
        }
    }

    static void tick(NEVENTITEM item) {
        (void)item;
        auto& s = m();
        // Armed again before any work, and relative to the tick that just fell due, so the time
        // spent below does not shift the beat.
        nevent_set(NEVENT_MIDIINT, (s.stepclock > 0) ? s.stepclock : 1, B::tickcb, NEVENT_RELATIVE);
        if (s.flag2 & 0x04) {
            // Sends FDh once per interval: a step of 60 queues it every 60 ticks. The four
            // intervals are used in turn through the low bits of hclk_cnt.
            if (s.hclk_rem == 0) {
                s.hclk_rem = s.hclk_step[s.hclk_cnt & 3];
                s.hclk_cnt++;
            }
            s.hclk_rem--;
            if (s.hclk_rem == 0) {
                append(0xfd);
                setirq();
            }
        }
        if (s.flag1 & 0x01) {
            // Starts a step only when the previous one is finished. Otherwise the tick is just
            // counted, and tr_nextsearch catches up once the guest has answered.
            if (s.remainstep++ == 0) {
                tr_step();
                s.intphase = 1;
                tr_nextsearch();
            }
        }
    }

    static void trackstore(MPUTR& t, UINT8 b) {
        // Stores a byte of the event being received. The last one ends the wait and lets the
        // search go on; the event itself is sent only when its step count has run out.
        if (t.datas < sizeof(t.data)) {
            t.data[t.datas++] = b;
        }
        if (t.remain) {
            t.remain--;
        }
        if (t.remain == 0) {
            m().recvevent &= ~0x04;
            tr_nextsearch();
        }
    }

    static void trackdata(UINT8 b) {
        auto& s = m();
        // The track that asked is found from intphase, which must not change between the request
        // and its answer.
        MPUTR& t = s.tr[(s.intphase - 2) & 7];
        // Bits of recvevent: 01h waits for the timing, 02h for the first byte of the event, 04h
        // for the rest of it.
        if (s.recvevent & 0x01) {
            s.recvevent &= ~0x01;
            t.datas = 0;
            if (b < 0xf0) {
                t.step = b;
                s.recvevent |= 0x02;
            } else {
                // A timing byte from F0h up carries no event: the track waits 240 ticks and then
                // asks again.
                t.step = 0xf0;
                t.remain = 0;
                tr_nextsearch();
            }
        } else if (s.recvevent & 0x02) {
            s.recvevent = (UINT8)((s.recvevent & ~0x02) | 0x04);
            switch (b >> 4) {
            case 0x8: case 0x9: case 0xa: case 0xb: case 0xe:
                // remain includes the byte in hand, as trackstore counts it down at once: 90h sets
                // 3 and leaves 2 to come.
                t.remain = 3;
                t.rstat = b;
                break;
            case 0xc: case 0xd:
                t.remain = 2;
                t.rstat = b;
                break;
            case 0xf:
                t.remain = 1;
                break;
            default:
                // Running status: the stored status goes in front of the byte. After 90h, 3Ch
                // gives 90h 3Ch with one byte to come; after C0h a single byte completes the
                // event.
                t.data[0] = t.rstat;
                t.datas = 1;
                t.remain = ((t.rstat & 0xe0) == 0xc0) ? 1 : 2;
                break;
            }
            trackstore(t, b);
        } else if (t.remain == 0) {
            s.recvevent &= ~0x04;
            tr_nextsearch();
        } else {
            trackstore(t, b);
        }
    }

    static void conductordata(UINT8 b) {
        MPUCMDS& c = m().cond;
        // Message bytes come first, since the command that began the message has already replaced
        // the timing and command bits with its own phase.
        if (c.phase & (MPUPH_SHORTMSG | MPUPH_SYSMSG)) {
            sendmpumsg(c, b);
        } else if (c.phase & MPUPH_COND_TIMING) {
            if (b < 0xf0) {
                c.step = b;
                c.phase &= ~MPUPH_COND_TIMING;
            } else {
                // A timing byte from F0h up brings no command: the conductor waits 240 ticks and
                // then asks again.
                c.step = 0xf0;
                c.phase &= ~(MPUPH_COND_TIMING | MPUPH_COND_CMD);
                tr_nextsearch();
            }
        } else if (c.phase & MPUPH_COND_CMD) {
            c.phase &= ~MPUPH_COND_CMD;
            c.cmd = b;
            if (b < 0xf0) {
                // The conductor uses the guest's command table, but queues only a reply, without
                // the FEh acknowledge that o2 gives.
                UINT8 r = mpucmds[b](b);
                if (r & MPUPH_REPLY) {
                    append(reply);
                    r &= ~MPUPH_REPLY;
                }
                // Stored after the handler has run, because a stop command clears the whole
                // conductor record.
                m().cond.phase = r;
                // A command with a parameter keeps the search waiting until that byte has come;
                // the MPUPH_PARAM branch below then resumes it.
                if (!(r & MPUPH_PARAM)) {
                    tr_nextsearch();
                }
            } else {
                c.phase = 0;
                if (b == 0xfc) {
                    B::midiout(0xfc);
                    append(0xfc);
                    setirq();
                }
                tr_nextsearch();
            }
        } else if (c.phase & MPUPH_PARAM) {
            c.phase &= ~MPUPH_PARAM;
            setcmdgroupe(c.cmd, b);
            tr_nextsearch();
        } else {
            c.phase = 0;
        }
    }

    // ---- ports -----------------------------------------------------------------

    static void o0(UINT8 b) {
        // The data port. Without a connected device the write has no effect, not even a busy time.
        B::ensureports();
        if (!B::connected()) {
            return;
        }
        auto& s = m();
        if (s.mode == MPU_MODE_UART) {
            const UINT n = B::uartout(b);
            // A result of 0 from the board means no busy time; otherwise it is the number of byte
            // times to wait.
            if (n) {
                setbusy(n * s.xferclock);
            }
            return;
        }
        if (s.mode == MPU_MODE_NATIVE) {
            return;
        }
        // The order decides who owns the byte: data for the guest's own command comes first, then
        // a track's request, then the conductor's. A command can thus be completed while a track
        // is waiting.
        if (s.cmd.phase) {
            if (s.cmd.phase & MPUPH_PARAM) {
                s.cmd.phase &= ~MPUPH_PARAM;
                setcmdgroupe(s.cmd.cmd, b);
            } else if (s.cmd.phase & (MPUPH_SHORTMSG | MPUPH_SYSMSG)) {
                sendmpumsg(s.cmd, b);
            } else {
                s.cmd.phase = 0;
            }
        } else if (s.recvevent & 0x07) {
            trackdata(b);
        } else if (s.cond.phase) {
            conductordata(b);
        }
        setbusy(s.xferclock);
    }

    static void o2(UINT8 b) {
        B::ensureports();
        if (!B::connected()) {
            return;
        }
        auto& s = m();
        if (s.mode == MPU_MODE_UART) {
            // UART mode accepts no command but FFh, which returns to intelligent mode and queues
            // FEh without raising an interrupt.
            if (b == 0xff) {
                s.mode = MPU_MODE_INTELLIGENT;
                append(0xfe);
            }
        } else {
            s.cmd.cmd = b;
            UINT8 r = mpucmds[b](b);
            // The acknowledge is queued before the reply, so the guest reads FEh first and the
            // value second.
            append(0xfe);
            setirq();
            if (r & MPUPH_REPLY) {
                append(reply);
                r &= ~MPUPH_REPLY;
            }
            // Replaces any earlier phase: a new command drops the parameter or message that the
            // last one was still waiting for.
            s.cmd.phase = r;
        }
        setbusy(pccore.realclock / 10000);
    }

    static UINT8 i0() {
        B::ensureports();
        if (!B::connected()) {
            return 0xff;
        }
        auto& s = m();
        // Queued bytes go out before a pending request, so an acknowledge is not overtaken by a
        // track request.
        if (s.r.cnt > 0) {
            s.data = s.r.buf[s.r.pos & 127];
            s.r.cnt--;
            s.r.pos = (s.r.pos + 1) & 127;
            // More to read raises the interrupt again; the line is dropped only when both the
            // queue and the request are empty.
            if (s.r.cnt || s.intreq) {
                pic_setirq(s.irqnum);
            } else {
                pic_resetirq(s.irqnum);
            }
        } else if (s.intreq) {
            s.data = s.intreq;
            s.intreq = 0;
            pic_resetirq(s.irqnum);
        }
        // With nothing waiting, the last byte read is returned again, as data keeps it.
        return s.data;
    }

    // Status: bit 6 busy, bit 7 clear while a byte can be read.
    static UINT8 status() {
        const auto& s = m();
        UINT8 ret = s.status;
        if (s.r.cnt == 0 && s.intreq == 0) {
            ret |= 0x80;
        }
        return ret;
    }

    // The MIDI input: queued while there is room.
    template <class READ>
    static void poll(READ&& readbyte) {
        auto& s = m();
        UINT8 b;
        // Room is tested before the read, so a full queue leaves the byte with the input instead
        // of losing it.
        while (s.r.cnt < 128 && readbyte(&b)) {
            // Only the first byte into an empty queue raises the interrupt; i0 raises it again for
            // those that follow.
            if (s.r.cnt == 0) {
                setirq();
            }
            append(b);
        }
    }
};
