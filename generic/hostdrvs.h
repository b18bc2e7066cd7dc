// Host side of the host drive: DOS 8.3 names against host names, DOS paths
// against host entries under the shared root, folder listings for searches
// and the slots of open host files.
//
// Host paths kept here are relative to the root ("" is the root itself,
// components joined by "/"); every host access goes through hostdrvs_fs so
// that nothing outside the root can be reached.
#pragma once

#include <vector>

#include "common/vq7types.h"
#include "x/fileaccess.h"

struct tagHostDrvFile {
    char fcbname[11];
    UINT8 pad1;
    UINT32 caps;
    UINT32 size;
    UINT32 attr;
    DOSDATE date;
    DOSTIME time;
    UINT8 pad2;
};
typedef tagHostDrvFile HDRVFILE;
static_assert(sizeof(HDRVFILE) == 32);

struct tagHostDrvPath {
    HDRVFILE file;
    char szPath[MAX_PATH];
};
typedef tagHostDrvPath HDRVPATH;
static_assert(sizeof(HDRVPATH) == 4128);

struct tagHostDrvList {
    HDRVFILE file;
    char szFilename[MAX_PATH];
};
typedef tagHostDrvList *HDRVLST;
static_assert(sizeof(tagHostDrvList) == 4128);

enum {
    HDFMODE_READ = 1,
    HDFMODE_WRITE = 2,
    HDFMODE_DELETE = 4
};

struct tagHostDrvHandle {
    FILEH hdl;
    UINT mode;
    char path[MAX_PATH];
};
typedef tagHostDrvHandle *HDRVHANDLE;

typedef std::vector<tagHostDrvList> HDRVLIST;
typedef std::vector<tagHostDrvHandle> HDRVHANDLES;

// Open files a guest may hold at once; the slot number is a 16-bit word in
// the guest's file table.
constexpr UINT HOSTDRV_MAXHANDLES = 256;

void RealName2Fcb(char *fcbname, const char *realname);
UINT hostdrvs_getrealdir(HDRVPATH *hdp, char *fcbname, const char *dospath);
UINT hostdrvs_getrealpath(HDRVPATH *hdp, const char *dospath);
UINT hostdrvs_appendname(HDRVPATH *hdp, const char *fcbname);
// mask: 11 characters with "?" matching any, or null for all.
BOOL hostdrvs_getpathlist(HDRVLIST *list, const HDRVPATH *hdp, const char *mask, UINT attr);
// Index of a free slot (reused or appended), or -1.
int hostdrvs_fhdlsea(HDRVHANDLES *list);
void hostdrvs_fhdlallclose(HDRVHANDLES *list);
