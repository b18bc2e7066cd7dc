// D88 images: tracks of sectors, each with its own ID, density and status.
#pragma once

#include "common/vq7types.h"
#include "x/fileaccess.h"

struct _FDDFILE;
typedef struct _FDDFILE *FDDFILE;
struct _FDDFUNC;
typedef struct _FDDFUNC *FDDFUNC;

constexpr UINT D88_HEADERSIZE = 688;
constexpr UINT D88_TRACKMAX = 164;
constexpr UINT D88_TRKBUFSIZE = 0x6000;

// File header; multi-byte values little-endian.
struct _D88HEAD {
    UINT8 fd_name[17];
    UINT8 reserved1[9];
    UINT8 protect;      // bit 4: write-protected
    UINT8 fd_type;      // high nibble major (0 2D, 1 2DD, 2 2HD), low nibble minor
    UINT8 fd_size[4];
    UINT8 trackp[D88_TRACKMAX][4];
};
static_assert(sizeof(_D88HEAD) == D88_HEADERSIZE);

// 16-byte header in front of each sector's data.
struct _D88SEC {
    UINT8 c, h, r, n;
    UINT8 sectors[2];
    UINT8 mfm_flg;      // 00h MFM, 40h FM
    UINT8 del_flg;
    UINT8 stat;         // floppy BIOS status returned when read
    UINT8 reserved2[4];
    UINT8 rpm_flg;      // 2HD with minor type: 0 = 360 rpm, 1 = 300 rpm
    UINT8 size[2];      // bytes of data that follow
};
static_assert(sizeof(_D88SEC) == 16);

struct _D88INFO {
    UINT32 fdtype_major;
    UINT32 fdtype_minor;
    UINT32 fd_size;
    UINT32 ptr[D88_TRACKMAX];
    _D88HEAD head;
};

// One track of one drive, shared by the four drives.
struct _D88TRK {
    FDDFILE fdd;        // null: empty
    UINT32 track;
    UINT32 type;        // fdc.ctrlfd when read
    SINT32 fptr;
    UINT32 size;
    BOOL write;         // modified, to be written back
    UINT8 buf[D88_TRKBUFSIZE];
};

extern _D88TRK d88trk;

BOOL fdd_set_d88(FDDFILE fdd, FDDFUNC fdd_fn, FILEH fh, const char *fname, int ro);

BOOL fdd_eject_d88(FDDFILE fdd);
BOOL fdd_diskaccess_d88(FDDFILE fdd);
BOOL fdd_seek_d88(FDDFILE fdd);
BOOL fdd_seeksector_d88(FDDFILE fdd);
BOOL fdd_read_d88(FDDFILE fdd);
BOOL fdd_write_d88(FDDFILE fdd);
BOOL fdd_readid_d88(FDDFILE fdd);
BOOL fdd_formatinit_d88(FDDFILE fdd);
BOOL fdd_formating_d88(FDDFILE fdd, const UINT8 *ID);
BOOL fdd_isformating_d88(FDDFILE fdd);
