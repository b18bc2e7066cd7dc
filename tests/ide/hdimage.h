// Hard-disk images for the controller and disk-BIOS tests: sector s holds s
// in its first word and (s * 7 + i) AND FFh at byte i >= 2, so every sector
// read can be told from every other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hdimage {

using Bytes = std::vector<uint8_t>;

inline uint8_t fill(size_t sector, size_t i) {
    return uint8_t(sector * 7 + i);
}

inline Bytes sector(size_t s, size_t size) {
    Bytes d(size);
    for (size_t i = 0; i < size; i++) d[i] = fill(s, i);
    d[0] = uint8_t(s);
    if (size > 1) d[1] = uint8_t(s >> 8);
    return d;
}

// count sectors; the first boot.size() bytes are the boot program.
inline Bytes data(size_t count, size_t size, const Bytes &boot = {}) {
    Bytes b;
    b.reserve(count * size);
    for (size_t s = 0; s < count; s++) {
        Bytes d = sector(s, size);
        b.insert(b.end(), d.begin(), d.end());
    }
    for (size_t i = 0; i < boot.size() && i < b.size(); i++) b[i] = boot[i];
    return b;
}

inline void put32(Bytes &b, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; i++) b[pos + i] = uint8_t(v >> (8 * i));
}

inline void put16(Bytes &b, size_t pos, uint32_t v) {
    b[pos] = uint8_t(v);
    b[pos + 1] = uint8_t(v >> 8);
}

// HDI: 32-byte header fields in a 4096-byte header.
inline Bytes hdi(unsigned cyl, unsigned heads, unsigned secs, unsigned size, const Bytes &boot = {}) {
    Bytes b(4096);
    put32(b, 8, 4096);
    put32(b, 12, cyl * heads * secs * size);
    put32(b, 16, size);
    put32(b, 20, secs);
    put32(b, 24, heads);
    put32(b, 28, cyl);
    Bytes d = data(size_t(cyl) * heads * secs, size, boot);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

// The 512-byte NHD header alone.
inline Bytes nhdheader(unsigned cyl, unsigned heads, unsigned secs, unsigned size) {
    Bytes b(512);
    const char sig[] = "T98HDDIMAGE.R0";
    for (size_t i = 0; i < sizeof(sig); i++) b[i] = uint8_t(sig[i]);
    put32(b, 272, 512);
    put32(b, 276, cyl);
    put16(b, 280, heads);
    put16(b, 282, secs);
    put16(b, 284, size);
    return b;
}

inline Bytes nhd(unsigned cyl, unsigned heads, unsigned secs, unsigned size, const Bytes &boot = {}) {
    Bytes b = nhdheader(cyl, heads, secs, size);
    Bytes d = data(size_t(cyl) * heads * secs, size, boot);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

inline Bytes readfile(const std::string &path) {
    Bytes b;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) b.insert(b.end(), buf, buf + n);
    fclose(f);
    return b;
}

}  // namespace hdimage
