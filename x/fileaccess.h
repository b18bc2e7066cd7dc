// Host file access for every subsystem: stdio streams behind FILEH, DOS-style
// attributes and dates, directory listings and byte-string path helpers.
// The _c functions work on names inside the folder remembered by file_setcd.
// Path helpers take a byte A1h-FCh and the byte after it as one character.
#pragma once

#include <cstdio>

#include "common/vq7types.h"

typedef FILE *FILEH;

enum {
    FILEATTR_READONLY = 0x01,
    FILEATTR_HIDDEN = 0x02,
    FILEATTR_SYSTEM = 0x04,
    FILEATTR_VOLUME = 0x08,
    FILEATTR_DIRECTORY = 0x10,
    FILEATTR_ARCHIVE = 0x20
};

enum {
    FLICAPS_SIZE = 0x01,
    FLICAPS_ATTR = 0x02,
    FLICAPS_DATE = 0x04,
    FLICAPS_TIME = 0x08
};

typedef struct {
    UINT16 year;
    UINT8 month;
    UINT8 day;
} DOSDATE;

typedef struct {
    UINT8 hour;
    UINT8 minute;
    UINT8 second;
} DOSTIME;

typedef struct {
    UINT caps;
    UINT32 size;
    UINT32 attr;
    DOSDATE date;
    DOSTIME time;
    char path[MAX_PATH];
} FLINFO;

typedef struct _flisth *FLISTH;

void dosio_init(void);
void dosio_term(void);

FILEH file_open(const char *path);
FILEH file_open_rb(const char *path);
FILEH file_create(const char *path);

// How file_open_regular opens: read only; read and write unless the file is
// read-only (then read only); read and write or not at all.
enum {
    FILEREG_READ,
    FILEREG_UPDATE,
    FILEREG_WRITE
};
// Why file_open_regular gave no handle.
enum {
    FILEREG_MISSING,    // it cannot be opened (or may not be written)
    FILEREG_NOTFILE     // a folder, FIFO, device or socket
};
// Opens an existing regular file once, never blocking and never taking a
// terminal; the handle is checked after the open, so nothing swapped in
// meanwhile is used, and a device is not opened at all. why may be null.
FILEH file_open_regular(const char *path, int mode, int *why = nullptr);
// True when the file's mode forbids writing (no write permission for its
// owner); this holds for root too, whatever the host would allow it.
bool file_isreadonly(FILEH handle);
// True when the stream was opened for writing.
bool file_iswritable(FILEH handle);
SINT32 file_seek(FILEH handle, SINT32 pointer, int method);    // SEEK_SET, SEEK_CUR, SEEK_END
// Images above 2 GB: the position after the move, or -1 when it failed.
SINT64 file_seek64(FILEH handle, SINT64 pointer, int method);
// 0 when the size cannot be determined.
SINT64 file_getsize64(FILEH handle);
UINT file_read(FILEH handle, void *data, UINT length);
UINT file_write(FILEH handle, const void *data, UINT length);
// Non-zero when anything written to the stream did not reach the file.
SINT16 file_close(FILEH handle);
UINT file_getsize(FILEH handle);
SINT16 file_getdatetime(FILEH handle, DOSDATE *dosdate, DOSTIME *dostime);
SINT16 file_attr(const char *path);
SINT16 file_delete(const char *path);
SINT16 file_dircreate(const char *path);
SINT16 file_rename(const char *existpath, const char *newpath);
SINT16 file_dirdelete(const char *path);

FLISTH file_list1st(const char *dir, FLINFO *fli);
UINT file_listnext(FLISTH hdl, FLINFO *fli);
void file_listclose(FLISTH hdl);

void file_setcd(const char *exepath);
char *file_getcd(const char *name);
FILEH file_open_c(const char *name);
FILEH file_open_rb_c(const char *name);
FILEH file_create_c(const char *name);
SINT16 file_delete_c(const char *name);
SINT16 file_attr_c(const char *name);

int file_cmpname(const char *path, const char *path2);
const char *file_getname(const char *path);
inline char *file_getname(char *path) {
    return const_cast<char *>(file_getname(static_cast<const char *>(path)));
}
void file_cutname(char *path);
const char *file_getext(const char *path);
inline char *file_getext(char *path) {
    return const_cast<char *>(file_getext(static_cast<const char *>(path)));
}
void file_cutext(char *path);
void file_cutseparator(char *path);
void file_setseparator(char *path, int maxlen);
void file_cpyname(char *dst, const char *src, int maxlen);
void file_catname(char *path, const char *name, int maxlen);
// dst = src made absolute against the working folder, links left as named
// (dst may be src; an empty path stays empty). FAILURE, dst unchanged, when
// the working folder is unknown or the result needs maxlen bytes or more.
BOOL file_abspath(char *dst, const char *src, int maxlen);
