// Byte order and exact-length file access for disk image readers. Positions
// are 64-bit so that large images are never wrapped.
#pragma once

#include "common/vq7types.h"
#include "x/fileaccess.h"

inline UINT16 imgio_le16(const UINT8 *p) {
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}
inline UINT32 imgio_le32(const UINT8 *p) {
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
           (static_cast<UINT32>(p[2]) << 16) | (static_cast<UINT32>(p[3]) << 24);
}
inline UINT16 imgio_be16(const UINT8 *p) {
    return static_cast<UINT16>((p[0] << 8) | p[1]);
}
inline UINT32 imgio_be32(const UINT8 *p) {
    return (static_cast<UINT32>(p[0]) << 24) | (static_cast<UINT32>(p[1]) << 16) |
           (static_cast<UINT32>(p[2]) << 8) | static_cast<UINT32>(p[3]);
}
inline void imgio_setle16(UINT8 *p, UINT32 v) {
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
}
inline void imgio_setle32(UINT8 *p, UINT32 v) {
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
    p[2] = static_cast<UINT8>(v >> 16);
    p[3] = static_cast<UINT8>(v >> 24);
}

// method is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1.
SINT64 imgio_seek(FILEH fh, SINT64 pos, int method);
// The file's length in bytes, or -1.
SINT64 imgio_size(FILEH fh);
// SUCCESS only when all bytes were moved at that position.
BOOL imgio_readat(FILEH fh, SINT64 pos, void *buf, UINT size);
BOOL imgio_writeat(FILEH fh, SINT64 pos, const void *buf, UINT size);
// Length of the named file, or -1.
SINT64 imgio_filesize(const char *path);
// Opens, reads all bytes at pos and closes.
BOOL imgio_loadat(const char *path, SINT64 pos, void *buf, UINT size);
// Opens for writing, writes all bytes at pos and closes.
BOOL imgio_storeat(const char *path, SINT64 pos, const void *buf, UINT size);
