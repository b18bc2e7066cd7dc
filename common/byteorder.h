// Little- and big-endian values in byte buffers (file headers, image records).
#pragma once

#include "common/vq7types.h"

// Reads and writes 16- and 32-bit integers byte by byte, so neither the host's byte order nor the
// alignment of the pointer matters.
inline UINT16 loadle16(const UINT8 *p) {
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}
inline UINT32 loadle32(const UINT8 *p) {
    // Bytes are widened before the shift; as int, a top byte of 0x80 or more would reach the sign
    // bit.
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
           (static_cast<UINT32>(p[2]) << 16) | (static_cast<UINT32>(p[3]) << 24);
}
inline UINT16 loadbe16(const UINT8 *p) {
    return static_cast<UINT16>((p[0] << 8) | p[1]);
}
inline UINT32 loadbe32(const UINT8 *p) {
    return (static_cast<UINT32>(p[0]) << 24) | (static_cast<UINT32>(p[1]) << 16) |
           (static_cast<UINT32>(p[2]) << 8) | static_cast<UINT32>(p[3]);
}
// Only the low 16 bits are kept: 0x12345 is stored as 0x45 0x23.
inline void storele16(UINT8 *p, UINT32 v) {
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
}
inline void storele32(UINT8 *p, UINT32 v) {
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
    p[2] = static_cast<UINT8>(v >> 16);
    p[3] = static_cast<UINT8>(v >> 24);
}
