// Hard-disk image formats: THD, NHD, HDI, SLH, Virtual PC fixed disks on the
// IDE side; VHD1, HDS and HDN on the SCSI side.
#pragma once

#include "common/vq7types.h"
#include "fdd/sxsi.h"
#include "x/fileaccess.h"

struct SASIHDD {
    UINT8 sectors;
    UINT8 surfaces;
    UINT16 cylinders;
};
extern const SASIHDD sasihdd[SXSIMEDIA_SASITYPE];

constexpr char NHD_SIG[] = "T98HDDIMAGE.R0";
constexpr char SLH_SIG[] = "HDIM";
constexpr char VHD_SIG[] = "VHD1.";
constexpr char VPCVHD_COOKIE[] = "conectix";

enum {
    VPCVHD_DISK_NONE = 0,
    VPCVHD_DISK_FIXED = 2,
    VPCVHD_DISK_DYNAMIC = 3,
    VPCVHD_DISK_DIFFERENCING = 4
};

// Headers as stored; little-endian except the Virtual PC footer (big-endian).
struct NHDHDR {
    char sig[16];
    char comment[256];
    UINT8 headersize[4];
    UINT8 cylinders[4];
    UINT8 surfaces[2];
    UINT8 sectors[2];
    UINT8 sectorsize[2];
    UINT8 reserved[226];
};
static_assert(sizeof(NHDHDR) == 512);

struct HDIHDR {
    UINT8 dummy[4];
    UINT8 hddtype[4];
    UINT8 headersize[4];
    UINT8 hddsize[4];
    UINT8 sectorsize[4];
    UINT8 sectors[4];
    UINT8 surfaces[4];
    UINT8 cylinders[4];
};
static_assert(sizeof(HDIHDR) == 32);

struct SLHHDR {
    char sig[4];
    UINT8 drvsize[8];
    UINT8 sectorsize[4];
    UINT8 cylinders[4];
    UINT8 surfaces[4];
    UINT8 sectors[4];
    UINT8 serialnum[20];
    UINT8 revision[8];
    UINT8 model[40];
};
static_assert(sizeof(SLHHDR) == 96);

struct VHDHDR {
    char sig[3];
    char ver[4];
    char delimita;
    char comment[128];
    UINT8 padding1[4];
    UINT8 mbsize[2];
    UINT8 sectorsize[2];
    UINT8 sectors;
    UINT8 surfaces;
    UINT8 cylinders[2];
    UINT8 totals[4];
    UINT8 padding2[68];
};
static_assert(sizeof(VHDHDR) == 220);

struct VPCVHDFOOTER {
    char Cookie[8];
    UINT8 Features[4];
    UINT8 FileFormatVersion[4];
    UINT8 DataOffset[8];
    UINT8 TimeStamp[4];
    char CreatorApplication[4];
    UINT8 CreatorVersion[4];
    UINT8 CreatorHostOS[4];
    UINT8 OriginalSize[8];
    UINT8 CurrentSize[8];
    UINT8 Cylinder[2];
    UINT8 Heads;
    UINT8 SectorsPerCylinder;
    UINT8 DiskType[4];
    UINT8 CheckSum[4];
    UINT8 UniqueID[16];
    UINT8 SavedState;
    UINT8 ReservedUpto512[427];
};
static_assert(sizeof(VPCVHDFOOTER) == 512);

// why (may be null) tells a path that names no regular file (FILEREG_NOTFILE).
BOOL sxsihdd_open(SXSIDEV sxsi, const char *fname, int *why = nullptr);
// SUCCESS when the units can serve the geometry (SCSI units take 256-1024-byte sectors).
BOOL sxsihdd_checkgeom(UINT32 cylinders, UINT32 surfaces, UINT32 sectors, UINT32 size, BOOL scsi);
// The matching row of the SASI geometry table, else SXSIMEDIA_INVALID.
UINT8 sxsihdd_mediatype(UINT32 sectors, UINT32 surfaces, UINT32 cylinders, UINT32 size);
BOOL sxsihdd_vpcvhd_mount(SXSIDEV sxsi, FILEH fh);
UINT32 vpc_calc_checksum(const UINT8 *buf, UINT size);
