// Beeper: configuration, timer and system-port hooks, and the on/off event log.
#include "cpucore.h"
#include "io/pit.h"
#include "io/sysport.h"
#include "pccore.h"
#include "sound/beep.h"
#include "sound/sound.h"

// Turns timer and system-port changes into a log of on/off events that the sound renderer replays
// with sub-sample timing. The output is on only while both low and buz are set, and only changes
// of that combination are logged. Each event stores its distance from the one before, so clock
// must be moved along with every event and reset whenever the log is emptied.
BEEPCFG beepcfg;
_BEEP g_beep;

namespace {

void setevent(SINT32 level) {
    BEEP bp = &g_beep;
    if (bp->events < BEEPEVENT_SYNC) {
        bp->enable = level;
    } else {
        // From half full on, a sync is requested before each event to let the log drain. enable
        // changes after it, since beep_eventreset copies enable as the level of the time already
        // past. If the log is still full, the level is kept but the event dropped.
        sound_sync();
        bp->enable = level;
        if (bp->events >= BEEPEVENT_MAX) {
            return;
        }
    }
    const UINT32 now = CPU_CLOCKCOUNT;
    BPEVENT* e = bp->event + bp->events;
    bp->events++;
    e->clock = beepcfg.samplebase * (now - bp->clock);
    e->enable = level;
    bp->clock = now;
}

void recordevent() {
    const SINT32 level = g_beep.low & g_beep.buz;
    if (level != g_beep.enable) {
        setevent(level);
    }
}

} // namespace

void beep_initialize(UINT rate) {
    beepcfg.rate = rate;
    beepcfg.vol = 2;
}

void beep_deinitialize() {}

void beep_setvol(UINT vol) {
    beepcfg.vol = vol & 3;
}

void beep_changeclock() {
    const UINT64 clk = pccore_realclock64() / 25;
    beepcfg.samplebase = clk ? (UINT)(((UINT64)(beepcfg.rate / 25) << 16) / clk) : 0;
}

void beep_reset() {
    beep_changeclock();
    g_beep = _BEEP{};
    g_beep.mode = 1;
}

void beep_hzset(UINT16 cnt) {
    sound_sync();
    g_beep.hz = 0;
    if (cnt >= 128 && beepcfg.rate) {
        // Phase step per quarter sample, hence 16384 rather than 65536. With a base clock of
        // 2000000, cnt 1000 and rate 48000 it is 682.
        const double x = (double)pccore.baseclock * 16384.0 / beepcfg.rate / cnt;
        if (x < 32768.0) {
            g_beep.hz = (UINT16)x;
        }
    }
}

void beep_modeset() {
    const UINT8 newmode = (pit.ch[1].ctrl >> 2) & 3;
    if (newmode == g_beep.mode) {
        return;
    }
    // Sound up to now must be rendered in the old mode before the log is cleared.
    sound_sync();
    g_beep.mode = newmode;
    beep_eventinit();
}

void beep_eventinit() {
    g_beep.low = 0;
    g_beep.enable = 0;
    g_beep.lastenable = 0;
    g_beep.events = 0;
    g_beep.clock = soundcfg.lastclock;
}

void beep_eventreset() {
    g_beep.lastenable = g_beep.enable;
    g_beep.clock = soundcfg.lastclock;
    g_beep.events = 0;
}

void beep_lheventset(int low) {
    if (g_beep.low != low) {
        g_beep.low = low;
        recordevent();
    }
}

void beep_oneventset() {
    const SINT32 buz = (sysport.c & 0x08) ? 0 : 1;
    if (g_beep.buz != buz) {
        g_beep.buz = buz;
        recordevent();
    }
}
