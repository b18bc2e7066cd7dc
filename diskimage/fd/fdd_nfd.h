// NFD images (revisions r0 and r1): sectors with their saved controller status.
#pragma once

#include "common/vq7types.h"
#include "diskimage/fd/fdd_xdf.h"

constexpr UINT NFD_TRKMAX = 163;
constexpr UINT NFD_SECMAX = 26;
constexpr UINT NFD_TRKMAX1 = 164;
constexpr UINT NFD_SECMAX1 = 255;
constexpr UINT NFD_HEADERSIZE = 68112;
constexpr UINT NFD_HEADERSIZE1 = 960;

// One 16-byte r0 slot; a C of 0xff marks it unused, and open_r0 then gives it no data.
struct NFD_SECT_ID {
    UINT8 C, H, R, N;
    UINT8 flMFM;
    UINT8 flDDAM;
    UINT8 byStatus;
    UINT8 byST0, byST1, byST2;
    UINT8 byPDA;
    UINT8 Reserve1[5];
};
static_assert(sizeof(NFD_SECT_ID) == 16);

struct NFD_FILE_HEAD {
    char szFileID[15];
    UINT8 Reserve1;
    char szComment[256];
    // Kept as little-endian bytes, so loadle32 is needed to get the number.
    UINT8 dwHeadSize[4];
    UINT8 flProtect;
    UINT8 byHead;
    UINT8 Reserve2[10];
    NFD_SECT_ID si[NFD_TRKMAX][NFD_SECMAX];
    UINT8 Reserve3[16];
};
// 288 bytes before the table, 163 * 26 * 16 = 67808 for the slots and 16 at the end make 68112.
static_assert(sizeof(NFD_FILE_HEAD) == NFD_HEADERSIZE);

struct NFD_FILE_HEAD1 {
    char szFileID[15];
    UINT8 Reserv1;
    char szComment[256];
    UINT8 dwHeadSize[4];
    UINT8 flProtect;
    UINT8 byHead;
    UINT8 Reserv2[10];
    UINT8 dwTrackHead[NFD_TRKMAX1][4];
    UINT8 dwAddInfo[4];
    UINT8 Reserv3[12];
};
static_assert(sizeof(NFD_FILE_HEAD1) == NFD_HEADERSIZE1);

struct NFD_TRACK_ID1 {
    UINT8 wSector[2];
    UINT8 wDiag[2];
    UINT8 Reserv1[12];
};

struct NFD_SECT_ID1 {
    UINT8 C, H, R, N;
    UINT8 flMFM;
    UINT8 flDDAM;
    UINT8 byStatus;
    UINT8 bySTS0, bySTS1, bySTS2;
    // Number of copies beyond the first, so 2 means three copies in the file.
    UINT8 byRetry;
    UINT8 byPDA;
    UINT8 Reserv1[4];
};
static_assert(sizeof(NFD_SECT_ID1) == 16);

struct NFD_DIAG_ID1 {
    UINT8 Cmd;
    UINT8 C, H, R, N;
    UINT8 byStatus;
    UINT8 bySTS0, bySTS1, bySTS2;
    UINT8 byRetry;
    // Length of one copy in bytes, used as stored and not worked out from N.
    UINT8 dwDataLen[4];
    UINT8 byPDA;
    UINT8 Reserv1[1];
};
static_assert(sizeof(NFD_DIAG_ID1) == 16);

struct _NFDINFO {
    _XDFINFO xdf;
    // File offsets, 0 where there is no sector. The second index is the table slot in r0 and R - 1
    // in r1.
    UINT32 ptr[NFD_TRKMAX1][NFD_SECMAX1];
    UINT32 tptr[NFD_TRKMAX1];
    // Filled for r1 only: bytes of sector data, retries included, after which the track's
    // diagnostic data starts.
    UINT32 trksize[NFD_TRKMAX1];
    union {
        NFD_FILE_HEAD r0;
        NFD_FILE_HEAD1 r1;
    } head;
};

extern UINT8 rcnt;

BOOL fdd_set_nfd(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);

BOOL fdd_seeksector_nfd(FDDFILE fdd);
BOOL fdd_read_nfd(FDDFILE fdd);
BOOL fdd_write_nfd(FDDFILE fdd);
BOOL fdd_readid_nfd(FDDFILE fdd);
BOOL fdd_formatinit_nfd(FDDFILE fdd);

BOOL fdd_seeksector_nfd1(FDDFILE fdd);
BOOL fdd_read_nfd1(FDDFILE fdd);
BOOL fdd_write_nfd1(FDDFILE fdd);
BOOL fdd_readid_nfd1(FDDFILE fdd);
