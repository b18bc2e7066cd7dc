// Little-endian writer and reader of the generator's fixed-layout save records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace FM {

// Writes and reads save records byte by byte through a moving pointer, so the layout does not
// depend on the host's byte order. Neither side checks a length: the caller's buffer must hold the
// whole record, and loads must follow the order of the saves.
struct RecWriter {
    uint8_t* p;
    void u8(uint32_t v) { *p++ = (uint8_t)v; }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; i++) {
            *p++ = (uint8_t)(v >> (i * 8));
        }
    }
    void i32(int32_t v) { u32((uint32_t)v); }
    void pad(size_t n) {
        std::memset(p, 0, n);
        p += n;
    }
    void bytes(const void* src, size_t n) {
        std::memcpy(p, src, n);
        p += n;
    }
};

struct RecReader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of
            // int.
            v |= (uint32_t)*p++ << (i * 8);
        }
        return v;
    }
    int32_t i32() { return (int32_t)u32(); }
    void skip(size_t n) { p += n; }
    void bytes(void* dst, size_t n) {
        std::memcpy(dst, p, n);
        p += n;
    }
};

} // namespace FM
