// 86-PCM: rates, clocks, the threshold interrupt event and its status.
#include <algorithm>

#include "io/pic.h"
#include "nevent.h"
#include "pccore.h"
#include "sound/pcm86_local.h"
#include "sound/sound.h"

// Keeps the clock and threshold side of the PCM FIFO: it derives step sizes from the source rate
// and schedules the event that raises the interrupt once the fill level has dropped to fifosize.
// pcm86gen_initialize must store the output rate before pcm86_setpcmrate can set the resampling
// steps. pcm86_cb, pcm86gen_intrq and the playback module all work on the one record g_pcm86.
PCM86CFG pcm86cfg;

const UINT8 pcm86bits[8] = {1, 1, 1, 2, 0, 0, 0, 1};
// About 14.5 ms at each rate: 640 frames at 44100 Hz, 60 at about 4134 Hz.
const SINT32 pcm86rescue[8] = {640, 480, 320, 240, 160, 120, 80, 60};

namespace {

// base-clock ticks x 128 per source sample: 1996800 Hz and 2457600 Hz machines
constexpr UINT clk20_128[8] = {5796, 7728, 11592, 15456, 23183, 30911, 46461, 61821};
// Rounded up: 2457600 * 128 / 44100 = 7133.2 is stored as 7134.
constexpr UINT clk25_128[8] = {7134, 9511, 14267, 19022, 28533, 38044, 57183, 76088};

void raiseirq(PCM86 pcm86) {
    pcm86->reqirq = 0;
    pcm86->irqflag = 1;
    if (pcm86->irq != 0xff) {
        pic_setirq(pcm86->irq);
    }
}

} // namespace

void pcm86gen_initialize(UINT rate) {
    pcm86cfg.rate = rate;
}

void pcm86gen_setvol(UINT vol) {
    pcm86cfg.vol = vol;
    pcm86gen_update();
}

void pcm86gen_update() {
    PCM86 pcm86 = &g_pcm86;
    // the record may come from a state file: hold it to what the ports keep
    pcm86->vol5 &= 15;
    // Must come before the realbuf limit below, which uses the rescue value set here.
    pcm86_setstep(pcm86);
    pcm86->fifosize = std::clamp(pcm86->fifosize, 0, 0x8000);
    pcm86->realbuf = std::clamp(pcm86->realbuf, 0, pcm86->rescue + 0x7fff);
    pcm86->virbuf = std::clamp(pcm86->virbuf, -0x8000, 0x8000);
    pcm86->divremain = std::clamp(pcm86->divremain, -1024, 1024);
    pcm86->readpos &= PCM86_BUFMSK;
    pcm86->wrtpos &= PCM86_BUFMSK;
    pcm86->volume = (SINT32)(pcm86cfg.vol * (UINT)pcm86->vol5);
    pcm86_setpcmrate(pcm86->fifo);
}

void pcm86_reset() {
    g_pcm86 = _PCM86{};
    // Format 3, 16-bit stereo; the step and rescue values below are what pcm86_setstep gives for
    // it (640 << 2 = 2560).
    g_pcm86.dactrl = 0x32;
    g_pcm86.fifosize = 0x80;
    g_pcm86.stepbit = 2;
    g_pcm86.stepmask = 3;
    g_pcm86.rescue = 2560;
    g_pcm86.irq = 0xff;
    pcm86_setpcmrate(0);
}

void pcm86_setpcmrate(UINT8 val) {
    PCM86 pcm86 = &g_pcm86;
    const UINT rateval = pcm86rate8[val & 7];
    pcm86->rateval = rateval;
    pcm86->stepclock = ((UINT64)pccore.baseclock * 64 / rateval) * ((UINT64)pccore.multiple * 8);
    if (pcm86cfg.rate) {
        // Source frames per output sample in 1024ths; div2 is the inverse. 44100 Hz into 22050 Hz
        // gives 2048 and 512.
        pcm86->div = (SINT32)(rateval * 128 / pcm86cfg.rate);
        pcm86->div2 = (SINT32)(((UINT64)pcm86cfg.rate * 8192) / rateval);
    }
}

void pcm86_changeclock(UINT oldmultiple) {
    PCM86 pcm86 = &g_pcm86;
    if (pcm86->rateval == 0 || oldmultiple == 0) {
        return;
    }
    pcm86->stepclock = ((UINT64)pccore.baseclock * 64 / pcm86->rateval) * ((UINT64)pccore.multiple * 8);
    const UINT32 now = sound_getclock();
    const UINT64 past = pcm86_elapsed64(pcm86, now);
    // Rescales the elapsed time so the fraction of a frame already passed is kept: 6400 at
    // multiple 4 becomes 12800 at 8. pccore.multiple must already hold the new value.
    pcm86->lastclock = (UINT64)now * 64 - past * pccore.multiple / oldmultiple;
}

void pcm86_setnextintr() {
    PCM86 pcm86 = &g_pcm86;
    if (!(pcm86->fifo & 0x80) || pcm86->virbuf <= pcm86->fifosize) {
        return;
    }
    // Rounds up to whole frames: 6 bytes over the threshold in 4-byte frames is (6 + 3) >> 2 = 2.
    const UINT64 frames = (UINT64)(pcm86->virbuf - pcm86->fifosize + (SINT32)pcm86->stepmask) >> (pcm86->stepbit & 7);
    const UINT* clk = (pccore.cpumode & CPUMODE_8MHZ) ? clk20_128 : clk25_128;
    UINT64 delay = (UINT64)pccore.multiple * ((frames * clk[pcm86->fifo & 7]) >> 7);
    // the scheduler takes 31 bits; very high multiples would pass them
    if (delay > 0x7fffffff) {
        delay = 0x7fffffff;
    }
    nevent_set(NEVENT_86PCM, (SINT32)delay, pcm86_cb, NEVENT_ABSOLUTE);
}

void pcm86_cb(NEVENTITEM item) {
    (void)item;
    PCM86 pcm86 = &g_pcm86;
    if (pcm86->reqirq) {
        sound_sync();
        // The level may still be above the threshold when the event fires; then it is scheduled
        // again instead of raising the interrupt.
        if (pcm86->virbuf > pcm86->fifosize) {
            pcm86_setnextintr();
        } else {
            raiseirq(pcm86);
        }
    }
    pcm86gen_clearundercounter();
}

BOOL pcm86gen_intrq() {
    PCM86 pcm86 = &g_pcm86;
    if (!(pcm86->fifo & 0x20)) {
        return FALSE;
    }
    if (pcm86->irqflag) {
        return TRUE;
    }
    if (nevent_iswork(NEVENT_86PCM)) {
        return FALSE;
    }
    sound_sync();
    if (pcm86->irqflag) {
        return FALSE;
    }
    if (pcm86->virbuf > pcm86->fifosize) {
        return FALSE;
    }
    // Sets the flag alone; reqirq and the interrupt line are not touched.
    pcm86->irqflag = 1;
    return TRUE;
}

void pcm86gen_raiseirq() {
    raiseirq(&g_pcm86);
}
