// Voices: start from an instrument layer, gains, envelope, tremolo and the
// choice of resampler and mixer.
#include <algorithm>
#include <cstring>

#include "sound/morvelle/midictrl.h"

namespace {

// Turns a key press into a playing voice and keeps its gains current. voice_on picks the layer,
// clears the record, sets pan and pitch and starts the envelope; envelope_update then advances
// envelope and tremolo. Base gains from voice_volupdate pass through voice_envcalc to become the
// gains in envleft and envright. The resampler and mixer are picked from tables by phase, flags
// and envelope state, so a change to these has to be followed by voice_setresamp or voice_setmix.
constexpr float MAX_STEP = 16777216.0f;   // 4096 samples per output sample

// Enters envelope phase k or the next one whose target differs from the level.
bool envelope_next(VOICE v) {
    const INSTLAYER l = v->sample;
    int k = v->envphase;
    while (k < 6 && l->envpostbl[k] == v->envvol) {
        k++;
    }
    if (k >= 6) {
        v->phase = VOICE_FREE;
        return true;
    }
    // Phases 3 to 5 wait for the key to be released. envphase stays at k, and voice_off changes
    // the phase flags before it restarts at 3, so this test no longer holds the voice.
    if ((l->mode & MODE_ENVELOPE) && k > 2 && (v->phase & (VOICE_ON | VOICE_SUSTAIN))) {
        v->envstep = 0;   // the sustain point
        v->envphase = k;
        return false;
    }
    v->envterm = l->envpostbl[k];
    v->envstep = v->envterm > v->envvol ? l->envratetbl[k] : -l->envratetbl[k];
    // Already names the following phase, so envelope_update can call straight in again on arrival.
    v->envphase = k + 1;
    return false;
}

void tremolo_step(VOICE v) {
    VOICETRE& t = v->tremolo;
    int depth = v->sample->tremolo_depth << 8;
    if (t.sweepstep) {
        // The sweep fades the depth in, with 65536 as full: a step of 16384 gives 1/4, 1/2, 3/4,
        // then the whole depth. Clearing sweepstep ends the scaling.
        t.sweepcount = std::min(t.sweepcount + t.sweepstep, 65536);
        if (t.sweepcount >= 65536) {
            t.sweepstep = 0;
        }
        depth = (int)((int64_t)depth * t.sweepcount >> 16);
    }
    t.count = (int)((UINT)t.count + (UINT)t.step);   // wraps
    const int i = t.count >> 5;
    // Nine bits of i make one cycle. Bit 7 reads the quarter sine backwards and bit 8 negates it,
    // so i = 0x80 reads entry 127 and i = 0xff reads entry 0.
    int a = miditbl.envsin12q[(i & 0x80) ? 127 - (i & 0x7f) : (i & 0x7f)];
    if (i & 0x100) {
        a = -a;
    }
    // 4096 is unity. A layer depth of 128 gives 32768 x 4095 >> 18 = 511 at the positive peak,
    // hence 3585, and 4608 at the negative one.
    t.volume = 4096 - ((depth * a) >> 18);
}

int limitgain(int64_t g) {
    // 131056 >> 4 is exactly 8191, so larger gains stop there.
    return g > 131055 ? 8191 : (int)(g >> 4);
}

} // namespace

void voice_volupdate(VOICE v) {
    const CHANNEL ch = v->channel;
    // The product is taken in 64 bits before the shift so that a loud layer cannot overflow it.
    const int vol = (int)(((int64_t)v->sample->volume * ((v->velocity * ch->level) >> 7)) >> 5);
    switch (v->flag & VOICE_MIXMASK) {
    case VOICE_MIXLEFT:
    case VOICE_MIXRIGHT:
        // Both one-sided modes keep their single gain in volleft; volright is not written.
        v->volleft = vol;
        break;
    case VOICE_MIXCENTRE:
        // 155 is revacurve[64], so the centre follows the same curve as the general case.
        v->volleft = (vol * 155) >> 8;
        break;
    default:
        // The XOR mirrors the position: panpot 100 reads entry 27 for the left, 61/256, and entry
        // 100 for the right, 228/256.
        v->volleft = (vol * revacurve[v->panpot ^ 127]) >> 8;
        v->volright = (vol * revacurve[v->panpot]) >> 8;
        break;
    }
    voice_envcalc(v);
}

// The gains after tremolo and envelope.
void voice_envcalc(VOICE v) {
    int64_t l = v->volleft;
    int64_t r = v->volright;
    if (v->sample->tremolo_depth) {
        l = l * v->tremolo.volume >> 12;
        r = r * v->tremolo.volume >> 12;
    }
    if (v->sample->mode & MODE_ENVELOPE) {
        // The bits from 17 up are the curve index. Level 0 still passes 256/4096 of the gain.
        const int e = miditbl.voltbl12[std::clamp(v->envvol >> 17, 0, 127)];
        l = l * e >> 12;
        r = r * e >> 12;
    }
    v->envleft = limitgain(l);
    v->envright = limitgain(r);
}

void voice_setresamp(VOICE v) {
    const INSTLAYER l = v->sample;
    int idx = l->vibrate_rate ? 3 : 0;
    // Without an envelope, the loop is dropped once the key is neither on nor sustained, so this
    // must run again after such a phase change.
    if ((l->mode & MODE_LOOPING) && ((l->mode & MODE_ENVELOPE) || (v->phase & (VOICE_ON | VOICE_SUSTAIN)))) {
        idx += (l->mode & MODE_PINGPONG) ? 2 : 1;
    }
    v->resamp = resproc[idx];
}

void voice_setmix(VOICE v) {
    int idx = v->flag & VOICE_MIXMASK;
    if (v->phase & VOICE_REL) {
        idx += 8;
    } else if (((v->sample->mode & MODE_ENVELOPE) && v->envstep) || v->sample->tremolo_depth) {
        idx += 4;
    }
    v->mix = mixproc[idx];
}

void voice_setfreq(VOICE v, float factor) {
    if (v->flag & VOICE_FIXPITCH) {
        return;
    }
    v->freqnow = v->freq * factor;
    const float step = std::clamp(v->freqnow * 4096.0f, 0.0f, MAX_STEP);
    // sampstep has 12 fraction bits: a ratio of 1.5 becomes 6144. Its sign is the playing
    // direction and survives a pitch change.
    v->sampstep = v->sampstep < 0 ? -(int)step : (int)step;
}

// One envelope and tremolo step; true when the voice ended.
bool envelope_update(VOICE v) {
    if ((v->sample->mode & MODE_ENVELOPE) && v->envstep) {
        v->envvol += v->envstep;
        if ((v->envstep > 0 && v->envvol >= v->envterm) || (v->envstep < 0 && v->envvol <= v->envterm)) {
            // Landing exactly on the target matters, because envelope_next skips finished phases
            // by testing for equality.
            v->envvol = v->envterm;
            if (envelope_next(v)) {
                return true;
            }
            if (!v->envstep) {
                // The envelope has stopped at the sustain point, so a mixer for steady gains may
                // now do.
                voice_setmix(v);
            }
        }
    }
    if (v->sample->tremolo_depth) {
        tremolo_step(v);
    }
    voice_envcalc(v);
    return false;
}

void voice_off(VOICE v) {
    // Set first: envelope_next would otherwise stop at the sustain point again, and
    // voice_setresamp could keep the loop.
    v->phase = VOICE_OFF;
    if (v->sample->mode & MODE_ENVELOPE) {
        v->envphase = 3;
        envelope_next(v);
    }
    voice_setresamp(v);
    voice_setmix(v);
}

void voice_cut(VOICE v) {
    v->phase = VOICE_REL;
    voice_setmix(v);
}

void voice_on(MIDIHDL hdl, CHANNEL ch, VOICE v, int key, int vel) {
    INSTRUMENT inst;
    int frequency;
    INSTLAYER layer;
    if (ch->flag & CHANNEL_RHYTHM) {
        inst = ch->rhythm ? ch->rhythm[key] : nullptr;
        if (!inst) {
            // Keys absent from the channel's rhythm set fall back to bank 0. If that is empty too,
            // the voice is left as it was.
            inst = hdl->bank0[1][key];
        }
        if (!inst) {
            return;
        }
        frequency = inst->freq ? inst->freq : ver_freq_table[key];
        layer = inst_layer(inst);
    } else {
        inst = ch->inst;
        if (!inst) {
            return;
        }
        frequency = inst->freq ? inst->freq : ver_freq_table[key];
        layer = inst_layer(inst);
        if (inst->layers > 1) {
            INSTLAYER found = nullptr;
            for (int i = 0; i < inst->layers; i++) {
                if (layer[i].freqlow <= frequency && frequency <= layer[i].freqhigh) {
                    found = &layer[i];
                    break;
                }
            }
            if (!found) {
                int64_t best = INT64_MAX;
                for (int i = 0; i < inst->layers; i++) {
                    // With no matching range the nearest root wins; on a tie the strict comparison
                    // keeps the earlier layer.
                    const int64_t d = std::abs((int64_t)layer[i].freqroot - frequency);
                    if (d < best) {
                        best = d;
                        found = &layer[i];
                    }
                }
            }
            layer = found;
        }
    }
    std::memset(v, 0, sizeof(*v));
    v->phase = VOICE_ON;
    v->note = (UINT8)key;
    v->velocity = (UINT8)vel;
    v->channel = ch;
    v->frequency = frequency;
    v->sample = layer;
    v->tremolo.step = layer->tremolo_step;
    v->tremolo.sweepstep = layer->tremolo_sweep;
    // Unity from the start, because voice_envcalc runs below before the first tremolo step.
    v->tremolo.volume = 4096;
    v->vibrate.sweepstep = layer->vibrate_sweep;
    v->vibrate.rate = layer->vibrate_rate;

    const int pan = (ch->flag & CHANNEL_RHYTHM) ? layer->panpot : ch->panpot;
    if (pan == 64) {
        v->flag = VOICE_MIXCENTRE;
    } else if (pan < 3) {
        v->flag = VOICE_MIXLEFT;
    } else if (pan >= 126) {
        v->flag = VOICE_MIXRIGHT;
    } else {
        v->flag = VOICE_MIXNORMAL;
        v->panpot = pan;
    }
    if (layer->samprate) {
        // Source samples per output sample: a 22050 Hz layer with root 220000, played at 440000
        // into 44100 Hz, gives 0.5 x 2 = 1.0.
        v->freq = (float)layer->samprate / hdl->samprate * frequency / layer->freqroot;
        v->sampstep = 1;
        voice_setfreq(v, ch->pitchbend != 8192 ? ch->pitchfactor : 1.0f);
    } else {
        // Makes voice_setfreq return early, so pitch bends leave this voice alone.
        v->flag |= VOICE_FIXPITCH;
    }
    voice_setresamp(v);
    voice_volupdate(v);
    if (layer->mode & MODE_ENVELOPE) {
        v->envvol = 0;
        v->envphase = 0;
        if (envelope_next(v)) {
            return;
        }
    } else {
        v->envstep = 0;
    }
    // Comes after envelope_next because the choice depends on envstep.
    voice_setmix(v);
    voice_envcalc(v);
}
