// Debug snapshots: a save state, a screenshot, both configuration records
// and the identity of every mounted image, numbered, in the configuration
// folder's "debugss".
#pragma once

#include "common/vq7types.h"
#include "diskimage/fddfile.h"
#include "pccore.h"
#include "x/oscfg.h"

#pragma pack(push, 1)
struct VQ7_DebugSnapshot_t {
    char strProgramType[32];
    char strVersion[256];
    char strStatePath[MAX_PATH];
    char strBMPPath[MAX_PATH];
    UINT32 uFDMount;
    UINT32 auFDType[4];
    char astrFDImagePath[4][MAX_PATH];
    UINT32 auFDRO[4];
    UINT8 auFDNum[4];
    UINT8 auFDProtect[4];
    fdinfo auFDInfo[4];
    UINT8 au8FDHash[4][20];
    UINT32 uHDCDMount;
    UINT32 auHDCDType[12];
    char astrHDCDImagePath[12][MAX_PATH];
    UINT8 au8CDHash[12][20];
    VQ7CFG vq7cfg;
    VQ7OSCFG vq7oscfg;
};
#pragma pack(pop)

extern VQ7_DebugSnapshot_t tDebugSnapshot;

// 0, or the code of the message printed.
int debugsnapshot_save(int num);
int debugsnapshot_load(int num);

// SHA-1 of a file, read in pieces of 1 MB: 0, or the failing step's code.
UINT calc_sha1(UINT8 *result, const char *path);

// A digest made piece by piece; each step frees the context when it fails.
void *calc_sha1_begin(void);
int calc_sha1_add(void *ctx, const void *data, size_t length);
int calc_sha1_end(void *ctx, UINT8 *result);
void calc_sha1_destruct(void *ctx);
