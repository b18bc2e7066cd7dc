// YM2608 rhythm unit: the six drum samples and the mapping of the rhythm
// registers onto mixer tracks.
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "pccore.h"
#include "sound/rhythm.h"
#include "sound/sound.h"

// Plays drum samples through the PCM mixer. rhythm_bind loads missing samples into the shared
// rhythmcfg, copies their pointers into a unit's tracks and registers the unit as a stream;
// rhythm_setreg then starts, stops, pans and scales those tracks. Units do not own the samples, so
// they must no longer be mixed once rhythm_deinitialize has freed them.
RHYTHMCFG rhythmcfg;

static_assert(offsetof(_RHYTHM, trk) == sizeof(PMIXHDR), "the mixer expects the tracks behind the header");

namespace {

constexpr const char* rhythmfile[RHYTHM_DRUMS] = {
    "2608_bd.wav", "2608_sd.wav", "2608_top.wav", "2608_hh.wav", "2608_tom.wav", "2608_rim.wav"};

// Filled slots are kept, so later binds share the samples; a file that fails to load leaves its
// slot empty and is tried again at the next bind.
void rhythm_load() {
    for (UINT i = 0; i < RHYTHM_DRUMS; i++) {
        if (rhythmcfg.pcm[i].sample) {
            continue;
        }
        char path[MAX_PATH];
        getbiospath(path, rhythmfile[i], sizeof(path));
        PMIXDAT dat{};
        if (pcmmix_regfile(&dat, path, rhythmcfg.rate) == SUCCESS) {
            rhythmcfg.pcm[i] = dat;
        }
    }
}

void trackvolume(RHYTHM rhy, UINT i) {
    // Both terms are attenuations, 63 + 31 = 94 at most, inside the 96 entries. With rhythmcfg.vol
    // 128, index 0 gives 4096, unit gain, and index 40 gives 512.
    const UINT idx = (rhy->vol & 0x3f) + (rhy->trkvol[i] & 0x1f);
    rhy->trk[i].volume = (SINT32)((rhythmcfg.vol * rhythmcfg.voltbl[idx]) >> 10);
}

} // namespace

void rhythm_initialize(UINT rate) {
    rhythmcfg = RHYTHMCFG{};
    rhythmcfg.rate = rate;
    for (int i = 0; i < 96; i++) {
        rhythmcfg.voltbl[i] = (UINT)(32768.0 * std::pow(2.0, -3.0 * i / 40.0));
    }
}

void rhythm_deinitialize() {
    for (auto& p : rhythmcfg.pcm) {
        std::free(p.sample);
        p.sample = nullptr;
        p.samples = 0;
    }
}

UINT rhythm_getcaps() {
    UINT caps = 0;
    for (UINT i = 0; i < RHYTHM_DRUMS; i++) {
        if (rhythmcfg.pcm[i].sample) {
            caps |= 1 << i;
        }
    }
    return caps;
}

// Tracks keep their old gain until rhythm_update or a volume register write.
void rhythm_setvol(UINT vol) {
    rhythmcfg.vol = vol;
}

void rhythm_reset(RHYTHM rhy) {
    *rhy = _RHYTHM{};
}

void rhythm_bind(RHYTHM rhy) {
    rhythm_load();
    rhy->hdr.enable = 0x3f;
    for (UINT i = 0; i < RHYTHM_DRUMS; i++) {
        rhy->trk[i].data = rhythmcfg.pcm[i];
    }
    rhythm_update(rhy);
    // Duplicates are not filtered out, so binding twice without a sound reset would mix the unit
    // twice.
    sound_streamregist(rhy, pcmmix_getpcm);
}

void rhythm_update(RHYTHM rhy) {
    for (UINT i = 0; i < RHYTHM_DRUMS; i++) {
        trackvolume(rhy, i);
    }
}

void rhythm_setreg(RHYTHM rhy, UINT reg, UINT8 value) {
    if (reg == 0x10) {
        sound_sync();
        for (UINT i = 0; i < RHYTHM_DRUMS; i++) {
            const UINT32 bit = 1U << i;
            if (!(value & bit)) {
                continue;
            }
            // 0x01 restarts drum 0 from its first sample, 0x81 stops it.
            if (value & 0x80) {
                rhy->hdr.playing &= ~bit;
            } else if (rhy->trk[i].data.sample) {
                rhy->trk[i].pcm = rhy->trk[i].data.sample;
                rhy->trk[i].remain = rhy->trk[i].data.samples;
                rhy->hdr.playing |= bit;
            }
        }
    } else if (reg == 0x11) {
        sound_sync();
        // Stored inverted: 0x3f, the loudest, becomes attenuation 0.
        rhy->vol = (UINT)(~value & 0x3f);
        rhythm_update(rhy);
    } else if (reg >= 0x18 && reg < 0x18 + RHYTHM_DRUMS) {
        sound_sync();
        const UINT i = reg - 0x18;
        // PMIXFLAG_LOOP is left out, so a drum plays once and the mixer then clears its bit.
        rhy->trk[i].flag = ((value & 0x80) ? PMIXFLAG_L : 0) | ((value & 0x40) ? PMIXFLAG_R : 0);
        rhy->trkvol[i] = (UINT8)(~value & 0x1f);
        trackvolume(rhy, i);
    }
}
