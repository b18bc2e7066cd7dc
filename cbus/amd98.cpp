// AMD-98: PSG 1 and 2 on their own address/data ports, PSG 3 reached through
// PSG 2's port B (strobes) with PSG 1's port B as its data bus; a timer on
// interval-timer channel 4 that counts at 1996800 Hz and interrupts on IRQ 13.
#include "cbus/amd98.h"

#include <cstring>

#include "cbus/amd98drum.h"
#include "cbus/musicgen.h"
#include "generic/keydisp.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "io/pit.h"
#include "keystat.h"
#include "pccore.h"
#include "sound/s98.h"
#include "sound/sound.h"

// Emulates the sound board through I/O ports that latch a register number and then move data to or
// from the selected PSG. Writes to PSG 2's register 15 pass through psg3bus, which turns them into
// PSG 3 writes or drum triggers. g_amd98 holds the saved chip state and amd98r the drum tracks,
// which are rebuilt rather than saved. amd98_initialize sets the output rate before amd98_bind
// builds the drums and attaches streams and ports.
amd98_t g_amd98;

namespace {

constexpr UINT AMD98_IRQ = 13;

struct AMD98DRUM {
    PMIXHDR hdr;
    PMIXTRK trk[AMD98_DRUMS];   // must follow hdr: the mixer's layout
    UINT rate;
};

AMD98DRUM amd98r;
UINT8 rapids;

PITCH timerch() { return &pit.ch[4]; }

void setamd98event(UINT32 count, NEVENTPOSITION absolute) {
    musicgen_setevent(count, 8, 1, amd98int, absolute);
}

void psgwrite(UINT n, UINT reg, UINT8 dat, UINT s98dev) {
    S98_put(s98dev, reg, dat);
    psggen_setreg(&g_amd98.psg[n], reg, dat);
    keydisp_psg(reinterpret_cast<const UINT8 *>(&g_amd98.psg[n].reg), reg);
}

// Register 14 is answered from the joystick, not from the chip, and numbers above 15 read as 0xff.
UINT8 psgread(UINT n, UINT reg, int joy) {
    if (reg < 14) {
        return psggen_getreg(&g_amd98.psg[n], reg);
    }
    if (reg == 14) {
        return amd98_getjoy(joy);
    }
    if (reg == 15) {
        return psggen_getreg(&g_amd98.psg[n], 15);
    }
    return 0xff;
}

void drumtrigger(UINT8 bits) {
    const UINT t = bits & 0x0f;
    if (t == 0) {
        return;
    }
    // Sound is synced before the tracks change, so that output due before this write does not
    // already contain the new hit. A drum still playing restarts from its first sample.
    sound_sync();
    for (UINT i = 0; i < AMD98_DRUMS; i++) {
        PMIXTRK& trk = amd98r.trk[i];
        if ((t & (1u << i)) && trk.data.sample) {
            trk.pcm = trk.data.sample;
            trk.remain = trk.data.samples;
            amd98r.hdr.playing |= 1u << i;
        }
    }
}

// PSG 2's port B drives PSG 3: bit 0 falling strobes, bits 7/6/1 select.
void psg3bus(UINT8 dat) {
    // The old port B value decides the selection, so it must be fetched before the last line
    // stores dat.
    const UINT8 old = psggen_getreg(&g_amd98.psg[1], 15);
    const UINT8 bus = psggen_getreg(&g_amd98.psg[0], 15);
    if ((old & 1) && !(dat & 1)) {
        // Going from 0x43 to 0x42 latches PSG 1's port B as the register number; going from 0x41
        // to 0x40 writes that port's value to the latched register.
        if ((old & 0xc2) == 0x42) {
            g_amd98.s.psg3reg = bus;
        } else if ((old & 0xc2) == 0x40) {
            const UINT reg = g_amd98.s.psg3reg;
            if (reg < 14) {
                psgwrite(2, reg, bus, 4);
            } else if (reg == 15) {
                drumtrigger(bus);
            }
        }
    }
    psggen_setreg(&g_amd98.psg[1], 15, dat);
}

void amd_od8(UINT, UINT8 dat) { g_amd98.s.psg1reg = dat; }
void amd_od9(UINT, UINT8 dat) { g_amd98.s.psg2reg = dat; }

void amd_oda(UINT, UINT8 dat) {
    const UINT reg = g_amd98.s.psg1reg;
    if (reg < 16) {
        psgwrite(0, reg, dat, 0);
    }
}

void amd_odb(UINT, UINT8 dat) {
    const UINT reg = g_amd98.s.psg2reg;
    if (reg < 14) {
        psgwrite(1, reg, dat, 2);
    } else if (reg == 15) {
        psg3bus(dat);
    }
}

void amd_odc(UINT, UINT8 dat) {
    PITCH p = timerch();
    // The event is scheduled only when pit_setcount returns zero; any other result leaves the
    // timer event untouched.
    if (!pit_setcount(p, dat)) {
        setamd98event(p->value, NEVENT_ABSOLUTE);
    }
}

void amd_ode(UINT, UINT8 dat) { pit_setflag(timerch(), dat); }

UINT8 amd_ida(UINT) { return psgread(0, g_amd98.s.psg1reg, 1); }
UINT8 amd_idb(UINT) { return psgread(1, g_amd98.s.psg2reg, 2); }

struct PORTW {
    UINT port;
    IOOUT fn;
};
constexpr PORTW amd_out[] = {{0xd8, amd_od8}, {0xd9, amd_od9}, {0xda, amd_oda},
                             {0xdb, amd_odb}, {0xdc, amd_odc}, {0xde, amd_ode}};

} // namespace

void amd98int(NEVENTITEM item) {
    // In this counter mode the timer repeats, and the relative position counts the next period
    // from the due time instead of from now. In other modes it fires once.
    if ((item->flag & NEVENT_SETEVENT) && (timerch()->ctrl & 0x0c) == 0x04) {
        setamd98event(timerch()->value, NEVENT_RELATIVE);
    }
    pic_setirq(AMD98_IRQ);
}

UINT8 amd98_getjoy(int num) {
    // The mask flips on every call, so with rapid fire on, bits 4 to 7 read as released on every
    // second call.
    rapids ^= 0xf0;
    UINT8 r = 0xff;
    if (vq7cfg.KEY_MODE == num) {
        r = keystat_getjoy();
    }
    if (vq7cfg.BTN_RAPID) {
        r |= rapids;
    }
    // Inputs are active low. Bits 6 and 7 are folded into buttons 4 and 5: r = 0xbf gives 0xaf, so
    // bit 4 reads as pressed.
    UINT8 a = (UINT8)(((r >> 2) | ~0x30) & r);
    if (vq7cfg.BTN_MODE) {
        // Swaps bits 4 and 5 and keeps the rest.
        a = (UINT8)(((a >> 1) & 0x10) | ((a << 1) & 0x20) | (a & 0xcf));
    }
    return a;
}

void amd98_initialize(UINT rate) {
    // The samples must be freed before the memset wipes their pointers. Clearing hdr.enable also
    // makes the next bind build the drums at the new rate.
    amd98drum_free(amd98r.trk);
    std::memset(&amd98r, 0, sizeof(amd98r));
    amd98r.rate = rate;
}

void amd98_deinitialize(void) {
    amd98r.hdr.enable = 0;
    amd98r.hdr.playing = 0;
    amd98drum_free(amd98r.trk);
}

void amd98_reset(void) {
    std::memset(&g_amd98, 0, sizeof(g_amd98));
    for (auto& psg : g_amd98.psg) {
        psggen_reset(&psg);
    }
}

void amd98_bind(void) {
    if (amd98r.hdr.enable == 0) {
        amd98r.hdr.enable = 0x0f;
        amd98drum_build(amd98r.trk, amd98r.rate);
        for (auto& trk : amd98r.trk) {
            trk.flag = PMIXFLAG_L | PMIXFLAG_R;
            trk.volume = 4096;
        }
    }
    for (auto& psg : g_amd98.psg) {
        keydisp_bindpsg(reinterpret_cast<const UINT8 *>(&psg.reg), 3993600);
        psggen_setpan(&psg, 0, 1);
        psggen_setpan(&psg, 1, 0);
        psggen_setpan(&psg, 2, 2);
        // A state load brings back register contents alone, so each chip is restored from them
        // before its stream is registered.
        psggen_restore(&psg);
        sound_streamregist(&psg, psggen_getpcm);
    }
    sound_streamregist(&amd98r, pcmmix_getpcm);
    for (const auto& w : amd_out) {
        iocore_attachout(w.port, w.fn);
    }
    iocore_attachinp(0xda, amd_ida);
    iocore_attachinp(0xdb, amd_idb);
}

void amd98_unbind(void) {
    for (const auto& w : amd_out) {
        iocore_detachout(w.port);
    }
    iocore_detachinp(0xda);
    iocore_detachinp(0xdb);
}

// The order and sizes here are the saved format, and amd98_sfload must read them back in the same
// sequence.
int amd98_sfsave(STFLAGH sfh) {
    int ret = statflag_write(sfh, &g_amd98.s, sizeof(g_amd98.s));
    for (const auto& psg : g_amd98.psg) {
        ret |= statflag_write(sfh, &psg.reg, sizeof(psg.reg));
    }
    return ret;
}

int amd98_sfload(STFLAGH sfh) {
    int ret = statflag_read(sfh, &g_amd98.s, sizeof(g_amd98.s));
    for (auto& psg : g_amd98.psg) {
        ret |= statflag_read(sfh, &psg.reg, sizeof(psg.reg));
    }
    return ret;
}
