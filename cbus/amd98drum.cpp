// The AMD-98's four drum sounds, synthesised once per output rate.
#include "cbus/amd98drum.h"

#include <cmath>
#include <new>

namespace {

// Time unit of the envelopes: 11025 / 64 units per second.
constexpr double UNITRATE = 172.265625;
constexpr double TWOPI_44100 = 277088.47204661975;

struct DRUMDEF {
    bool falling;
    double param;   // period in samples at 44100 Hz, or frequency in Hz
    double volume;
    double envbase;
};

constexpr DRUMDEF drums[AMD98_DRUMS] = {
    {false, 889.0476190476, 24000, 0.9446717478},
    {true, 172.9411764706, 6400, 0},
    {true, 213.0, 9600, 0},
    {false, 255.44, 12000, 0.8538230481},
};

// One pass over the sound: returns its length and, with out, the samples.
UINT synth(const DRUMDEF& d, UINT rate, SINT16* out) {
    const double u = UNITRATE / rate;
    const double w = d.falling ? (2 * M_PI * d.param / rate) : (TWOPI_44100 / (rate * d.param));
    double phase = 0;
    double prevsin = 0;
    for (UINT n = 0; n < rate; n++) {
        const double t = n * u;
        double env;
        double s;
        if (d.falling) {
            phase += w * std::pow(0.996, t);
            env = d.volume * std::pow(0.8665145391, t);
            s = std::sin(phase);
        } else {
            env = d.volume * std::pow(d.envbase, t);
            s = std::sin(n * w);
        }
        if (env < 128 && prevsin < 0 && s >= 0) {
            return n;
        }
        prevsin = s;
        if (out) {
            out[n] = (SINT16)(env * s);
        }
    }
    return rate;
}

} // namespace

void amd98drum_build(PMIXTRK* trk, UINT rate) {
    for (UINT i = 0; i < AMD98_DRUMS; i++) {
        PMIXDAT& dat = trk[i].data;
        dat.sample = nullptr;
        dat.samples = 0;
        const UINT len = synth(drums[i], rate, nullptr);
        if (len == 0) {
            continue;
        }
        SINT16* buf = new (std::nothrow) SINT16[len];
        if (buf == nullptr) {
            continue;
        }
        synth(drums[i], rate, buf);
        dat.sample = buf;
        dat.samples = len;
    }
}

void amd98drum_free(PMIXTRK* trk) {
    for (UINT i = 0; i < AMD98_DRUMS; i++) {
        delete[] trk[i].data.sample;
        trk[i].data.sample = nullptr;
        trk[i].data.samples = 0;
    }
}
