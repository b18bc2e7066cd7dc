// Built-in IDE interface: two channels of two drives behind a bank register,
// the ATA task file at 640h-64Eh/74Ch-74Eh, IRQ 9, the IDE BIOS ROM and the
// CD-DA player of the CD-ROM drive on channel 1. The records are stored raw
// in save states: field order and widths are file format.
#pragma once

#include <cstddef>

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

enum {
    IDETYPE_NONE = 0,
    IDETYPE_HDD = 1,
    IDETYPE_CDROM = 2
};

enum {
    IDESTAT_BSY = 0x80,
    IDESTAT_DRDY = 0x40,
    IDESTAT_DWF = 0x20,
    IDESTAT_DSC = 0x10,
    IDESTAT_DRQ = 0x08,
    IDESTAT_CORR = 0x04,
    IDESTAT_INDX = 0x02,
    IDESTAT_ERR = 0x01
};

enum {
    IDEERR_BBK = 0x80,
    IDEERR_UNC = 0x40,
    IDEERR_MCNG = 0x20,
    IDEERR_IDNF = 0x10,
    IDEERR_MCRQ = 0x08,
    IDEERR_ABRT = 0x04,
    IDEERR_TR0 = 0x02,
    IDEERR_AMNF = 0x01
};

enum {
    IDECTRL_NIEN = 0x02,
    IDECTRL_SRST = 0x04
};

// ATAPI interrupt reason in the sector-count register.
enum {
    IDEINTR_CD = 0x01,
    IDEINTR_IO = 0x02,
    IDEINTR_REL = 0x04
};

enum {
    IDEDIR_NONE = 0,
    IDEDIR_OUT = 1,     // host writes
    IDEDIR_IN = 2       // host reads
};

enum {
    IDETC_TRANSFEREND = 0,
    IDETC_ATAPIREAD = 1
};

enum {
    IDETC_NOBIOS = 0,
    IDETC_BIOS = 1
};

// CD-DA audio status (READ SUB-CHANNEL).
enum {
    IDEDA_PLAYING = 0x11,
    IDEDA_PAUSED = 0x12,
    IDEDA_COMPLETED = 0x13,
    IDEDA_ERROR = 0x14,
    IDEDA_NOSTATUS = 0x15
};

constexpr UINT IDEIO_BUFSIZE = 4096;
constexpr UINT IDEIO_DASAMPLES = 588;   // stereo samples in one raw sector
constexpr UINT IDEIO_DASECSIZE = 2352;

struct _IDEDRV {
    UINT8 sxsidrv;
    UINT8 wp;
    UINT8 dr;
    UINT8 hd;
    UINT8 sc;
    UINT8 sn;
    UINT16 cy;
    UINT8 cmd;
    UINT8 status;
    UINT8 error;
    UINT8 ctrl;
    UINT8 device;
    UINT8 surfaces;
    UINT8 sectors;
    UINT8 bufdir;
    UINT8 buftc;
    UINT8 mulcnt;
    UINT8 multhr;
    UINT8 mulmode;
    UINT8 media;
    UINT8 sk;
    UINT16 asc;
    UINT32 sector;
    UINT32 nsectors;
    UINT16 secsize;
    UINT16 dmy;
    UINT bufpos;
    UINT bufsize;
    UINT8 buf[IDEIO_BUFSIZE];
    UINT daflag;
    UINT32 dacurpos;
    UINT32 dalength;
    UINT dabufrem;
    UINT8 dabuf[IDEIO_DASECSIZE];
    UINT8 davolume;
    UINT8 damsfbcd;
    UINT8 lba48mode;
    UINT8 lba48[8];
    UINT8 padding1;
    UINT16 lba48sc;
    UINT8 padding2[2];
};
typedef _IDEDRV *IDEDRV;

struct _IDEDEV {
    _IDEDRV drv[2];
    UINT drivesel;
};
typedef _IDEDEV *IDEDEV;

struct IDEIO {
    UINT8 bank[2];
    UINT8 daplaying;
    UINT8 padding;
    UINT8 bios;
    char biosname[16];
    UINT8 padding2[3];
    UINT32 rwait;
    UINT32 wwait;
    UINT32 mwait;
    _IDEDEV dev[2];
};

static_assert(offsetof(_IDEDRV, buf) == 44);
static_assert(offsetof(_IDEDRV, daflag) == 4140);
static_assert(offsetof(_IDEDRV, dabuf) == 4156);
static_assert(offsetof(_IDEDRV, davolume) == 6508);
static_assert(offsetof(_IDEDRV, lba48) == 6511);
static_assert(offsetof(_IDEDRV, lba48sc) == 6520);
static_assert(sizeof(_IDEDRV) == 6524);
static_assert(offsetof(_IDEDEV, drivesel) == 13048);
static_assert(sizeof(_IDEDEV) == 13052);
static_assert(offsetof(IDEIO, rwait) == 24);
static_assert(offsetof(IDEIO, dev) == 36);
static_assert(sizeof(IDEIO) == 26140);

extern IDEIO ideio;

void ideio_initialize(void);
void ideio_deinitialize(void);
void ideio_reset(const VQ7CFG *cfg);
void ideio_bind(void);
void ideio_bindCDDA(void);
void ideio_basereset(void);
// The medium of a CD unit was removed (action 0) or inserted (action 1).
void ideio_notify(UINT8 sxsidrv, UINT action);
void ideio_mediachange(UINT8 sxsidrv);

void ideio_w16(UINT port, UINT16 value);
UINT16 ideio_r16(UINT port);

// Used by the ATAPI layer.
void ideio_intr(IDEDRV drv);            // raises IRQ 9 unless nIEN
UINT ideio_channel(IDEDRV drv);         // 0 or 1
UINT ideio_unitbit(IDEDRV drv);         // the drive's bit in daplaying
void ideio_atapisig(IDEDRV drv);        // the ATAPI signature in the task file

// Delayed completions (NEVENT_SASIIO).
void ideioint(NEVENTITEM item);
void ideioint2(NEVENTITEM item);
