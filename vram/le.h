// Little-endian loads and stores on byte arrays of emulated state.
#pragma once

#include "common/vq7types.h"

// Moves 16- and 32-bit values byte by byte, lowest byte first, so host byte order and pointer
// alignment do not matter: 0x34, 0x12 loads as 0x1234.
inline UINT16 le16_load(const UINT8 *p) {
    return (UINT16)(p[0] | (p[1] << 8));
}

inline UINT32 le32_load(const UINT8 *p) {
    return (UINT32)p[0] | ((UINT32)p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24);
}

inline void le16_store(UINT8 *p, UINT16 v) {
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
}

inline void le32_store(UINT8 *p, UINT32 v) {
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
    p[2] = (UINT8)(v >> 16);
    p[3] = (UINT8)(v >> 24);
}
