// Builds small RIFF WAVE images in memory for the decoder and mixer tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "common/vq7types.h"

// Builds a wave image in a byte vector from a spec whose defaults describe mono 16-bit PCM at
// 44100 Hz. makewave copies the header fields without checking that they agree, so a test can
// change one alone, such as channels without block. pcm16 supplies the data bytes from samples.
struct WaveSpec {
    UINT16 format = 1;
    UINT16 channels = 1;
    UINT32 rate = 44100;
    UINT16 block = 2;
    UINT16 bits = 16;
    std::vector<UINT8> fmtext;        // bytes after the 16-byte format block
    std::vector<UINT8> data;
    std::vector<UINT8> extrachunk;    // a chunk before "data", if not empty
    const char* type = "WAVE";
};

inline void put16(std::vector<UINT8>& v, UINT x) {
    v.push_back((UINT8)x);
    v.push_back((UINT8)(x >> 8));
}

inline void put32(std::vector<UINT8>& v, UINT32 x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}

// The tag needs at least four characters; a terminator is not copied.
inline void puttag(std::vector<UINT8>& v, const char* tag) {
    v.insert(v.end(), tag, tag + 4);
}

inline std::vector<UINT8> makewave(const WaveSpec& w) {
    std::vector<UINT8> f;
    puttag(f, "RIFF");
    // Placeholder for the RIFF size, patched once the full length is known.
    put32(f, 0);
    puttag(f, w.type);
    puttag(f, "fmt ");
    put32(f, 16 + (UINT32)w.fmtext.size());
    put16(f, w.format);
    put16(f, w.channels);
    put32(f, w.rate);
    put32(f, w.rate * w.block);
    put16(f, w.block);
    put16(f, w.bits);
    f.insert(f.end(), w.fmtext.begin(), w.fmtext.end());
    if (!w.extrachunk.empty()) {
        puttag(f, "LIST");
        put32(f, (UINT32)w.extrachunk.size());
        f.insert(f.end(), w.extrachunk.begin(), w.extrachunk.end());
    }
    puttag(f, "data");
    put32(f, (UINT32)w.data.size());
    f.insert(f.end(), w.data.begin(), w.data.end());
    // The size leaves out the tag and the size field itself: 600 data bytes with defaults make 644
    // in total and 636 here.
    const UINT32 riff = (UINT32)f.size() - 8;
    std::memcpy(f.data() + 4, &riff, 4);
    return f;
}

inline std::vector<UINT8> pcm16(const std::vector<SINT16>& s) {
    std::vector<UINT8> v;
    for (SINT16 x : s) {
        put16(v, (UINT16)x);
    }
    return v;
}
