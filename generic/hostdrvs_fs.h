// Host access for the host drive, confined to the configured root: each
// component of a relative path is opened from its parent folder without
// following links; empty, "." and ".." components are refused.
#pragma once

#include <sys/stat.h>

#include "common/vq7types.h"
#include "x/fileaccess.h"

// Opens the configured root, an absolute folder that is not a link, for the
// requests that follow; a changed setting later opens the new one.
BOOL hdfs_mount(void);
void hdfs_unmount(void);
// The relative path names a host entry whose every component is a proper name.
BOOL hdfs_validpath(const char *relpath);
// Entry information without following a link; FAILURE for a link.
BOOL hdfs_stat(const char *relpath, FLINFO *fli);
// Opens an existing regular file for reading, or reading and writing.
FILEH hdfs_open(const char *relpath, BOOL write);
// Creates or truncates a regular file for reading and writing.
FILEH hdfs_create(const char *relpath);
BOOL hdfs_mkdir(const char *relpath);
BOOL hdfs_rmdir(const char *relpath);
BOOL hdfs_unlink(const char *relpath);
BOOL hdfs_rename(const char *from, const char *to);

// Lists a folder: calls back with each entry's name and information; links
// and special files are left out.
typedef void (*HDFSLISTCB)(void *arg, const char *name, const FLINFO *fli);
BOOL hdfs_list(const char *relpath, HDFSLISTCB cb, void *arg);
