// Beeper: tone and counter-sample playback into the stream.
#include "pccore.h"
#include "sound/beep.h"

namespace {

// Adds the beeper to a stereo stream in one of two ways. In tone mode the event log is walked
// sample by sample, with the square wave heard while the level is on and edges inside a sample
// turned into an average level. In counter mode logged timer counts are stretched over the
// requested block. Both add to what the stream already holds and scale by the beeper volume and
// the master volume in percent.
void addboth(SINT32*& pcm, SINT32 v) {
    pcm[0] += v;
    pcm[1] += v;
    pcm += 2;
}

void tonemode(SINT32* pcm, UINT count) {
    BEEP bp = &g_beep;
    const SINT32 v = (SINT32)beepcfg.vol;
    const SINT32 m = vq7cfg.vol_master;
    const UINT events = (bp->events < (UINT)BEEPEVENT_MAX) ? bp->events : (UINT)BEEPEVENT_MAX;
    UINT i = 0;
    SINT32 level = bp->lastenable;
    // Distance to the next event in 1/65536 sample, measured from the current output position.
    UINT32 d = events ? bp->event[0].clock : 0;

    while (count) {
        if (i >= events || d >= 0x10000) {
            UINT n = count;
            if (i < events && (d >> 16) < n) {
                n = d >> 16;
            }
            if (i < events) {
                // n is at most d >> 16 here, so the subtraction cannot wrap.
                d -= n << 16;
            }
            count -= n;
            if (!level) {
                pcm += n * 2;
                continue;
            }
            const UINT16 f = bp->hz;
            UINT16 h = bp->cnt;
            while (n--) {
                SINT32 s = 0;
                for (UINT k = 0; k < 4; k++) {
                    // Bit 15 of the phase is the square wave; four readings per sample soften its
                    // edges. With volume 2 and master 100, all four high give 2048 and two high
                    // give 0.
                    s += ((UINT16)(h + f * k) & 0x8000) ? 1 : 0;
                }
                h = (UINT16)(h + f * 4);
                addboth(pcm, (v * (2 * s - 4) * 256) * m / 100);
            }
            bp->cnt = h;
        } else {
            // one or more events inside this sample: play the on-time as a level
            UINT32 pos = 0;
            UINT32 ontime = 0;
            while (i < events && d < 0x10000) {
                if (level) {
                    ontime += d - pos;
                }
                pos = d;
                level = bp->event[i].enable;
                i++;
                if (i < events) {
                    d += bp->event[i].clock;
                }
            }
            if (level) {
                ontime += 0x10000 - pos;
            }
            // A full sample of on-time at volume 2 gives 2048, the same peak as the tone; half a
            // sample gives 1024.
            addboth(pcm, ((v * (SINT32)ontime) >> 6) * m / 100);
            bp->cnt = 0;
            if (i < events) {
                // The loop above ended with d at 0x10000 or more if events remain, so this leaves
                // the distance from the next sample.
                d -= 0x10000;
            }
            count--;
        }
    }
    bp->lastenable = level;
    bp->events = 0;
}

void countermode(SINT32* pcm, UINT count) {
    BEEP bp = &g_beep;
    if (bp->events == 0) {
        return;
    }
    const SINT32 v = (SINT32)beepcfg.vol;
    const SINT32 m = vq7cfg.vol_master;
    constexpr UINT mask = BEEP_DATA_MAX - 1;
    UINT curr = bp->beep_data_curr_loc & mask;
    const UINT load = bp->beep_data_load_loc & mask;
    UINT32 t = beep_time[curr];
    const UINT32 newest = beep_time[(load - 1) & mask];
    // Spreads the logged time span evenly over the block.
    const SINT32 step = (SINT32)(newest - t) / (SINT32)count;
    while (count--) {
        // Moves past each entry not later than t, so curr - 1 is the value in force. The signed
        // difference keeps the comparison right when the clock wraps.
        while ((SINT32)(t - beep_time[curr]) >= 0 && curr != load) {
            curr = (curr + 1) & mask;
        }
        const SINT32 value = beep_data[(curr - 1) & mask];
        // Count 112 is the zero line: 48 * 112 = 5376.
        addboth(pcm, (m * (v * (48 * value - 5376))) / 100);
        t += (UINT32)step;
    }
    bp->beep_data_curr_loc = curr;
}

} // namespace

void beep_getpcm(void* hdl, SINT32* pcm, UINT count) {
    // The count test also protects countermode, which divides by count.
    if (beepcfg.vol == 0 || count == 0) {
        return;
    }
    switch (static_cast<BEEP>(hdl)->mode) {
    case 0:
        countermode(pcm, count);
        break;
    case 1:
        tonemode(pcm, count);
        break;
    default:
        break;
    }
}
