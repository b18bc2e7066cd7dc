// The constant images that make up the built-in BIOS area.
#pragma once

#include "common/vq7types.h"

// Assembled at build time.
extern "C" const UINT8 biosfd80_data[];
extern "C" const UINT32 biosfd80_size;
extern "C" const UINT8 nosyscode_data[];
extern "C" const UINT32 nosyscode_size;
extern "C" const UINT8 itfrom_data[];
extern "C" const UINT32 itfrom_size;

constexpr UINT32 BIOSFD80_SIZE = 948;
constexpr UINT32 NOSYSCODE_SIZE = 147;
constexpr UINT32 ITFROM_SIZE = 9264;

struct BIOSIOPAIR {
    UINT8 port;
    UINT8 value;
};

extern const char neccheck[38];
extern const UINT8 keytable[8][96];
extern const UINT8 fdfmt2hd[32];
extern const UINT8 fdfmt2dd[32];
extern const UINT8 fdfmt144[32];
extern const BIOSIOPAIR iodata[27];
extern const UINT8 msw_default[8];
