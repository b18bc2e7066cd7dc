// Host access for the host drive, confined to the configured root: each
// component of a relative path is opened from its parent folder without
// following links; empty, "." and ".." components are refused.
#pragma once

#include <sys/stat.h>

#include "common/vq7types.h"
#include "x/fileaccess.h"

// The longest file DOS can address; a longer host file is shown with this
// size, read-only, and never opened for writing.
constexpr UINT32 HDFS_MAXSIZE = 0xFFFFFFFF;

// Opens the configured root, an absolute folder that is not a link, for the
// requests that follow; a changed setting later opens the new one. "." and
// ".." in the setting are taken by name, before the link check.
BOOL hdfs_mount(void);
// Why the last open of the root failed, for a message after its path.
const char *hdfs_mounterror(void);
void hdfs_unmount(void);
// SUCCESS when the open file is no longer than DOS can address.
BOOL hdfs_fits(FILEH fh);
// The relative path names a host entry whose every component is a proper name.
BOOL hdfs_validpath(const char *relpath);
// Entry information without following a link; FAILURE for a link.
BOOL hdfs_stat(const char *relpath, FLINFO *fli);
// Opens an existing regular file for reading, or reading and writing
// (refused with errno EFBIG for a file longer than HDFS_MAXSIZE).
FILEH hdfs_open(const char *relpath, BOOL write);
// Creates or truncates a regular file for reading and writing (refused as
// hdfs_open is).
FILEH hdfs_create(const char *relpath);
BOOL hdfs_mkdir(const char *relpath);
BOOL hdfs_rmdir(const char *relpath);
BOOL hdfs_unlink(const char *relpath);
BOOL hdfs_rename(const char *from, const char *to);

// Lists a folder: calls back with each entry's name and information; links
// and special files are left out.
typedef void (*HDFSLISTCB)(void *arg, const char *name, const FLINFO *fli);
BOOL hdfs_list(const char *relpath, HDFSLISTCB cb, void *arg);
