// PC-9801-14: the key strobe protocol of port 08Ch, the channel mask and the
// board's timer channel, which counts at 1/8 of the 1996800 Hz base clock in
// both clock families and interrupts on IRQ 12.
#include "cbus/board14.h"

#include <cstring>

#include "cbus/cbuscore.h"
#include "cbus/musicgen.h"
#include "io/pic.h"
#include "io/pit.h"
#include "pccore.h"
#include "sound/sound.h"
#include "sound/soundrom.h"
#include "sound/tms3631.h"

// Turns port writes into key codes, a channel mask and a timer count. Keys and mask go to the tone
// generator and are also kept in g_musicgen, from which board14_allkeymake can set the generator
// up again. The timer uses pit.ch[3] and an event whose handler, musicgenint, raises the interrupt
// and re-arms itself in the periodic modes.
MUSICGEN g_musicgen;

namespace {

_TMS3631 s_tms3631;

constexpr UINT MUSICGEN_IRQ = 12;

PITCH timerch() { return &pit.ch[3]; }

// one eighth of the base clock
void setmusicgenevent(UINT32 count, NEVENTPOSITION absolute) {
    musicgen_setevent(count, 4, 8, musicgenint, absolute);
}

void musicgen_o088(UINT, UINT8 dat) { g_musicgen.porta = dat; }
void musicgen_o08a(UINT, UINT8 dat) { g_musicgen.portb = dat; }

void musicgen_o08c(UINT, UINT8 dat) {
    MUSICGEN& m = g_musicgen;
    const UINT8 old = m.portc;
    // A rising bit 7 selects channel 0 and arms sync; the next write with bit 7 set is that
    // channel's key, and a later fall of bit 6 arms the next channel. Writing 0x00, 0x80, 0xc5,
    // 0x85, 0xc7 stores 0xc5 for channel 0 and 0xc7 for channel 1. After channel 7 the count wraps
    // to 0.
    if (dat & 0x80) {
        if (!(old & 0x80)) {
            m.sync = 1;
            m.ch = 0;
        } else if (m.sync) {
            m.sync = 0;
            sound_sync();
            m.key[m.ch & 7] = dat;
            tms3631_setkey(&s_tms3631, (UINT8)m.ch, dat);
        } else if (!(dat & 0x40) && (old & 0x40)) {
            m.sync = 1;
            m.ch = (m.ch + 1) & 7;
        }
    }
    // Stored even when bit 7 is low, because the next write finds its edges against this value.
    m.portc = dat;
}

UINT8 musicgen_i088(UINT) { return g_musicgen.porta; }
UINT8 musicgen_i08a(UINT) { return g_musicgen.portb; }
UINT8 musicgen_i08c(UINT) { return g_musicgen.portc; }
UINT8 musicgen_i08e(UINT) { return 0x08; }

void musicgen_o188(UINT, UINT8 dat) {
    sound_sync();
    g_musicgen.mask = dat;
    tms3631_setenable(&s_tms3631, dat);
}

void musicgen_o18c(UINT, UINT8 dat) {
    PITCH p = timerch();
    // A nonzero result from pit_setcount leaves the event as it is; the countdown starts only on
    // zero.
    if (!pit_setcount(p, dat)) {
        setmusicgenevent(p->value, NEVENT_ABSOLUTE);
    }
}

void musicgen_o18e(UINT, UINT8 dat) { pit_setflag(timerch(), dat); }

UINT8 musicgen_i188(UINT) { return g_musicgen.mask; }
UINT8 musicgen_i18c(UINT) { return pit_getstat(timerch()); }
UINT8 musicgen_i18e(UINT) { return 0x80; }

constexpr IOOUT musicgen_o0[4] = {musicgen_o088, musicgen_o08a, musicgen_o08c, nullptr};
constexpr IOINP musicgen_i0[4] = {musicgen_i088, musicgen_i08a, musicgen_i08c, musicgen_i08e};
constexpr IOOUT musicgen_o1[4] = {musicgen_o188, musicgen_o188, musicgen_o18c, musicgen_o18e};
constexpr IOINP musicgen_i1[4] = {musicgen_i188, musicgen_i188, musicgen_i18c, musicgen_i18e};

} // namespace

void musicgenint(NEVENTITEM item) {
    // Control bits 2-3 equal to 0x04 mean counter modes 2 and 3, which repeat; in other modes the
    // interrupt comes once per loaded count.
    if ((item->flag & NEVENT_SETEVENT) && (timerch()->ctrl & 0x0c) == 0x04) {
        setmusicgenevent(timerch()->value, NEVENT_RELATIVE);
    }
    pic_setirq(MUSICGEN_IRQ);
}

UINT16 board14_pitcount(void) {
    SINT32 r = nevent_getremain(NEVENT_MUSICGEN);
    if (r < 0) {
        return 0;
    }
    r = (r / (SINT32)pccore.multiple) >> 3;
    if (!(pccore.cpumode & CPUMODE_8MHZ)) {
        // 13/16 is 1996800 / 2457600, converting from the faster base clock. With multiple 4, a
        // remainder of 65536 gives 2048 after the shift and 1664 here.
        r = (r * 13) >> 4;
    }
    return (UINT16)r;
}

void board14_reset(const VQ7CFG* pConfig, BOOL enable) {
    (void)pConfig;
    std::memset(&g_musicgen, 0, sizeof(g_musicgen));
    tms3631_reset(&s_tms3631);
    if (enable) {
        soundrom_load(0xcc000, "14");
    }
}

void board14_bind(void) {
    sound_streamregist(&s_tms3631, tms3631_getpcm);
    cbuscore_attachsndex(0x088, musicgen_o0, musicgen_i0);
    cbuscore_attachsndex(0x188, musicgen_o1, musicgen_i1);
}

void board14_unbind(void) {
    cbuscore_detachsndex(0x088);
    cbuscore_detachsndex(0x188);
}

void board14_allkeymake(void) {
    MUSICGEN& m = g_musicgen;
    // musicgen_o08c indexes by this value and keeps it within 0-7 itself, but a loaded state may
    // hold anything.
    if (m.ch < 0 || m.ch > 7) {
        m.ch = 0;
    }
    m.sync = (m.sync != 0) ? 1 : 0;
    for (UINT ch = 0; ch < 8; ch++) {
        tms3631_setkey(&s_tms3631, (UINT8)ch, m.key[ch]);
    }
    // the mask too, so that a loaded state sounds before the guest writes it again
    tms3631_setenable(&s_tms3631, m.mask);
}
