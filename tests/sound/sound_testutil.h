// Helpers for the sound generator tests: rendering and frequency measurement.
#pragma once

#include <cmath>
#include <vector>

#include "common/vq7types.h"

using SOUNDFN = void (*)(void*, SINT32*, UINT);

// Renders `frames` stereo frames from one source into a zeroed buffer.
inline std::vector<SINT32> render(SOUNDFN fn, void* hdl, UINT frames) {
    std::vector<SINT32> pcm(frames * 2, 0);
    fn(hdl, pcm.data(), frames);
    return pcm;
}

inline std::vector<double> channel(const std::vector<SINT32>& pcm, int ch) {
    std::vector<double> v;
    for (size_t i = ch; i < pcm.size(); i += 2) {
        v.push_back(pcm[i]);
    }
    return v;
}

// Frequency from the rising zero crossings (linearly interpolated), skipping
// the first `skip` samples.
inline double zerocrossfreq(const std::vector<double>& s, double rate, size_t skip = 0) {
    double first = -1;
    double last = -1;
    int cycles = -1;
    for (size_t i = skip + 1; i < s.size(); i++) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = (i - 1) + (-s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0) {
                first = t;
            }
            last = t;
            cycles++;
        }
    }
    if (cycles <= 0) {
        return 0;
    }
    return cycles * rate / (last - first);
}

inline double peak(const std::vector<double>& s, size_t skip = 0) {
    double p = 0;
    for (size_t i = skip; i < s.size(); i++) {
        p = std::fmax(p, std::fabs(s[i]));
    }
    return p;
}
