// Text-file encoding found by its byte-order mark, and byte swapping.
#pragma once

#include "common/vq7types.h"

enum {
    TEXTCNV_READ = 0x01,
    TEXTCNV_WRITE = 0x02
};

enum {
    TEXTCNV_DEFAULT = 0,
    TEXTCNV_SJIS,
    TEXTCNV_EUC,
    TEXTCNV_UTF8,
    TEXTCNV_UCS2
};

typedef UINT (*TCTOOEM)(char *lpOutput, UINT cchOutput, const UINT16 *lpInput, UINT cchInput);
typedef UINT (*TCFROMOEM)(UINT16 *lpOutput, UINT cchOutput, const char *lpInput, UINT cchInput);

typedef struct {
    UINT8 caps;
    UINT8 xendian;      // 1: units byte-swapped relative to the host
    UINT8 width;        // bytes per unit
    UINT8 hdrsize;      // byte-order mark length
    TCTOOEM tooem;      // UCS-2 to UTF-8, or null
    TCFROMOEM fromoem;  // UTF-8 to UCS-2, or null
} TCINF;

UINT textcnv_getinfo(TCINF *inf, const UINT8 *hdr, UINT hdrsize);
void textcnv_swapendian16(void *lpString, UINT cchString);
void textcnv_swapendian32(void *lpString, UINT cchString);
