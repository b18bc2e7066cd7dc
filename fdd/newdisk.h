// Blank floppy and hard-disk image files for the new-disk dialogs. Nothing is
// mounted. Every function returns SUCCESS or FAILURE; a failed creation
// leaves no file behind.
#pragma once

#include "common/vq7types.h"
#include "x/fileaccess.h"

// First sector of a blank hard disk: shows a two-line message and halts.
constexpr UINT HDDDISKBOOT_SIZE = 166;
extern const UINT8 hdddiskboot[HDDDISKBOOT_SIZE];

// The data area of totalsize bytes from the position of a new, empty file:
// the first block (with the boot program unless blank), then zeros, of which
// only the last block is written. progress (0-100) and cancel may be null; a
// non-zero cancel word ends the writer with failure.
BOOL writehddiplex2(FILEH fh, UINT sectorsize, UINT64 totalsize, BOOL blank, UINT *progress,
                    const volatile int *cancel);

BOOL newdisk_fdd(const char *fname, UINT8 type, const char *label);
BOOL newdisk_123mb_fdd(const char *fname);
BOOL newdisk_144mb_fdd(const char *fname);

BOOL newdisk_thd(const char *fname, UINT hddsize);
BOOL newdisk_nhd(const char *fname, UINT hddsize);
BOOL newdisk_hdi(const char *fname, UINT hddtype);
BOOL newdisk_vhd(const char *fname, UINT hddsize);
BOOL newdisk_hdn(const char *fname, UINT hddsize);

BOOL newdisk_nhd_ex_CHS(const char *fname, UINT32 C, UINT16 H, UINT16 S, UINT16 ssize, BOOL blank,
                        UINT *progress, const volatile int *cancel);
BOOL newdisk_nhd_ex(const char *fname, UINT hddsize, BOOL blank, UINT *progress,
                    const volatile int *cancel);
BOOL newdisk_hdi_ex_CHS(const char *fname, UINT32 C, UINT16 H, UINT16 S, UINT16 ssize, BOOL blank,
                        UINT *progress, const volatile int *cancel);
BOOL newdisk_hdi_ex(const char *fname, UINT hddsize, BOOL blank, UINT *progress,
                    const volatile int *cancel);
BOOL newdisk_vpcvhd_ex_CHS(const char *fname, UINT32 C, UINT16 H, UINT16 S, UINT16 ssize,
                           BOOL dynamic, BOOL blank, UINT *progress, const volatile int *cancel);
BOOL newdisk_vpcvhd_ex(const char *fname, UINT hddsize, BOOL dynamic, BOOL blank, UINT *progress,
                       const volatile int *cancel);
BOOL newdisk_vpcvhd(const char *fname, UINT hddsize);
