// Integer types and results shared by every module of the emulator.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int8_t SINT8;
typedef int16_t SINT16;
typedef int32_t SINT32;
typedef int64_t SINT64;
typedef uint32_t UINT;   // a counter or a size
typedef uint8_t BOOL;    // one byte: zero is false

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

enum { SUCCESS = 0, FAILURE = 1 };

// A 32-bit register with its byte, word and doubleword views (little-endian host).
union REG32 {
    UINT32 d;
    UINT16 w;
    struct {
        UINT8 l;
        UINT8 h;
    } b;
};
static_assert(sizeof(REG32) == 4);

// A 16-bit value with its two byte views (little-endian host).
union PAIR16 {
    UINT16 w;
    struct {
        UINT8 l;
        UINT8 h;
    } b;
};
static_assert(sizeof(PAIR16) == 2);

// Paths are byte strings with '/' separators in fixed buffers of this size.
constexpr size_t MAX_PATH = 4096;

#define NELEMENTS(a) (sizeof(a) / sizeof((a)[0]))
