// The twelve hard-disk and CD-ROM units (IDE 00h-03h, SCSI 20h-27h): device
// type, mounted image and the handlers its format installs. Controllers, the
// disk BIOS and the front end reach images only through this table.
#pragma once

#include <cstdint>

#include "common/vq7types.h"
#include "nevent.h"

typedef SINT64 FILEPOS;     // byte or sector position; 64-bit so large images never wrap
typedef SINT64 FILELEN;

enum {
    SXSIDEV_NC = 0,
    SXSIDEV_HDD = 1,
    SXSIDEV_CDROM = 2,
    SXSIDEV_MO = 3,
    SXSIDEV_SCANNER = 4
};

enum {
    SXSIFLAG_READY = 0x01,
    SXSIFLAG_FILEOPENED = 0x02
};

enum {
    SXSIDRV_UNITMASK = 0x0F,
    SXSIDRV_SCSI = 0x20
};

enum {
    SXSIMEDIA_SASITYPE = 7,     // rows of the SASI geometry table
    SXSIMEDIA_INVALID = 15,
    SXSIMEDIA_DATA = 0x10,
    SXSIMEDIA_AUDIO = 0x20
};

enum {
    CD_ECC_NOERROR = 0,
    CD_ECC_RECOVERED = 1,
    CD_ECC_ERROR = 2,
    CD_ECC_BITMASK = 3
};

// Sector-I/O results (disk BIOS status bytes).
enum : UINT8 {
    SXSIRES_OK = 0x00,
    SXSIRES_RANGE = 0x40,
    SXSIRES_NOTREADY = 0x60,
    SXSIRES_WRITEFAULT = 0x70,
    SXSIRES_READFAULT = 0xD0
};

struct _sxsidev;
typedef struct _sxsidev _SXSIDEV;
typedef _SXSIDEV *SXSIDEV;

struct _sxsidev {
    UINT8 drv;
    UINT8 devtype;
    UINT8 flag;
    BOOL (*reopen)(SXSIDEV sxsi);
    UINT8 (*read)(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size);
    UINT8 (*write)(SXSIDEV sxsi, FILEPOS pos, const UINT8 *buf, UINT size);
    UINT8 (*format)(SXSIDEV sxsi, FILEPOS pos);
    void (*close)(SXSIDEV sxsi);
    void (*destroy)(SXSIDEV sxsi);
    int (*state_save)(SXSIDEV sxsi, const char *path);
    int (*state_load)(SXSIDEV sxsi, const char *path);
    intptr_t hdl;
    FILELEN totals;
    UINT16 cylinders;
    UINT16 size;
    UINT8 sectors;
    UINT8 surfaces;
    UINT8 mediatype;
    UINT32 headersize;
    UINT8 cdflag_ecc;
    char fname[MAX_PATH];
};

extern _SXSIDEV sxsi_dev[12];
extern UINT8 sxsi_unittbl[4];
extern int sxsi_workaround_bootwait;

void sxsi_initialize(void);
SXSIDEV sxsi_getptr(UINT8 drv);
const char *sxsi_getfilename(UINT8 drv);
UINT8 sxsi_getdevtype(UINT8 drv);
BOOL sxsi_setdevtype(UINT8 drv, UINT8 dev);
BOOL sxsi_devopen(UINT8 drv, const char *fname);
void sxsi_devclose(UINT8 drv);
BOOL sxsi_prepare(SXSIDEV sxsi);
// Opens a CD image on a CD unit at once (machine reset), without a parked change.
BOOL sxsi_cdbind(UINT8 drv, const char *fname);
void sxsi_setnomedia(SXSIDEV sxsi);

UINT8 sxsi_read(UINT8 drv, FILEPOS pos, UINT8 *buf, UINT size);
UINT8 sxsi_write(UINT8 drv, FILEPOS pos, const UINT8 *buf, UINT size);
UINT8 sxsi_format(UINT8 drv, FILEPOS pos);

BOOL sxsi_isconnect(SXSIDEV sxsi);
BOOL sxsi_iside(void);
BOOL sxsi_isscsi(void);
BOOL sxsi_issasi(void);

void sxsi_allflash(void);
void sxsi_alltrash(void);

int sxsi_state_save(const char *ext);
int sxsi_state_load(const char *ext);

// Callback of NEVENT_CDWAIT: mounts the parked CD.
void cdchange_timeoutproc(NEVENTITEM item);
// TRUE while a CD change for this unit is parked (the tray shows empty).
BOOL sxsi_cdchange_parked(UINT8 drv);

// Host time of day in ms, truncated to 32 bits.
UINT32 GetTickCount(void);
