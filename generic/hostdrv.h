// The host drive: a host folder shared with a DOS guest as a network
// redirector drive. The guest's driver forwards each redirector request
// through the command port ("open_hostdrv", "close_hostdrv", "intr_hostdrv").
#pragma once

#include "common/vq7types.h"
#include "generic/hostdrvs.h"
#include "statsave.h"

// Saved as the first 12 bytes of the "HOSTDRV" section.
struct HOSTDRVSTAT {
    UINT8 is_mount;
    UINT8 drive_no;      // 0 = A:
    UINT8 dosver_major;
    UINT8 dosver_minor;
    UINT16 sda_off;
    UINT16 sda_seg;
    UINT32 flistpos;     // next entry of the search list
};
static_assert(sizeof(HOSTDRVSTAT) == 12);

struct HOSTDRV {
    HOSTDRVSTAT stat;
    HDRVHANDLES fhdl;
    HDRVLIST flist;
};

extern HOSTDRV hostdrv;

void hostdrv_initialize(void);
void hostdrv_deinitialize(void);
void hostdrv_reset(void);
void hostdrv_mount(const char *arg1, UINT arg2);
void hostdrv_unmount(const char *arg1, UINT arg2);
void hostdrv_intr(const char *arg1, UINT arg2);
int hostdrv_sfsave(STFLAGH sfh);
int hostdrv_sfload(STFLAGH sfh);
