// Builds Gravis Ultrasound patch files and a configuration folder for the
// synthesizer tests.
#pragma once

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/vq7types.h"
#include "x/fileaccess.h"

struct PatchWave {
    UINT8 mode = 0x05;            // 16-bit, looping
    UINT32 samprate = 22050;
    UINT32 freqroot = 441000;
    UINT32 freqlow = 0;
    UINT32 freqhigh = 20000000;
    UINT8 env[6] = {0x3f, 0x3f, 0x3f, 0x3f, 0x3f, 0x3f};
    UINT8 envpos[6] = {255, 255, 255, 255, 0, 0};
    UINT8 balance = 7;
    std::vector<SINT16> samples;  // loop over all of them
    UINT32 datasize = 0xffffffff; // the byte count stored; by default the real one
};

struct PatchHead {
    const char* sig = "GF1PATCH110";
    const char* id = "ID#000002";
    UINT8 instruments = 1;
    UINT8 layers = 1;
};

inline void putle(std::vector<UINT8>& v, size_t at, UINT32 x, int bytes) {
    for (int i = 0; i < bytes; i++) {
        v[at + i] = (UINT8)(x >> (8 * i));
    }
}

inline std::vector<UINT8> makepatch(const std::vector<PatchWave>& waves, const PatchHead& head = {}) {
    std::vector<UINT8> f(239, 0);
    std::memcpy(f.data(), head.sig, std::strlen(head.sig) + 1);
    std::memcpy(f.data() + 12, head.id, std::strlen(head.id) + 1);
    f[82] = head.instruments;
    f[151] = head.layers;
    f[198] = (UINT8)waves.size();
    for (const auto& w : waves) {
        std::vector<UINT8> r(96, 0);
        const UINT32 bytes = (UINT32)w.samples.size() * ((w.mode & 1) ? 2 : 1);
        putle(r, 8, w.datasize == 0xffffffff ? bytes : w.datasize, 4);
        putle(r, 12, 0, 4);
        putle(r, 16, bytes, 4);
        putle(r, 20, w.samprate, 2);
        putle(r, 22, w.freqlow, 4);
        putle(r, 26, w.freqhigh, 4);
        putle(r, 30, w.freqroot, 4);
        r[36] = w.balance;
        std::memcpy(&r[37], w.env, 6);
        std::memcpy(&r[43], w.envpos, 6);
        r[55] = w.mode;
        f.insert(f.end(), r.begin(), r.end());
        for (SINT16 s : w.samples) {
            if (w.mode & 1) {
                f.push_back((UINT8)s);
                f.push_back((UINT8)(s >> 8));
            } else {
                f.push_back((UINT8)(s >> 8));
            }
        }
    }
    return f;
}

// A sine of `period` samples repeated `cycles` times, full scale.
inline std::vector<SINT16> sine(int period, int cycles, double amp = 32767.0) {
    std::vector<SINT16> s;
    for (int i = 0; i < period * cycles; i++) {
        s.push_back((SINT16)std::lround(amp * std::sin(2 * M_PI * i / period)));
    }
    return s;
}

// A folder that is the front end's configuration folder for one test.
struct SynthFolder {
    std::filesystem::path dir;
    explicit SynthFolder(const char* name) {
        // one per process: CTest runs the tests of a fixture side by side
        dir = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file_setcd((dir.string() + "/x").c_str());
    }
    ~SynthFolder() { std::filesystem::remove_all(dir); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    void write(const std::string& name, const std::vector<UINT8>& data) const {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    }
};
