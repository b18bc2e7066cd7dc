// Exact-length file access for disk image readers. Positions
// are 64-bit so that large images are never wrapped.
#pragma once

#include <memory>

#include "common/byteorder.h"
#include "common/vq7types.h"
#include "x/fileaccess.h"

// An open image file that closes itself.
struct imgio_closer {
    void operator()(FILE *fh) const {
        file_close(fh);
    }
};
typedef std::unique_ptr<FILE, imgio_closer> IMGFILE;

// method is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1.
SINT64 imgio_seek(FILEH fh, SINT64 pos, int method);
// The file's length in bytes, or -1.
SINT64 imgio_size(FILEH fh);
// SUCCESS only when all bytes were moved at that position.
BOOL imgio_readat(FILEH fh, SINT64 pos, void *buf, UINT size);
BOOL imgio_writeat(FILEH fh, SINT64 pos, const void *buf, UINT size);
// Opens the regular file for reading, reads all bytes at pos and closes.
BOOL imgio_loadat(const char *path, SINT64 pos, void *buf, UINT size);
// Opens the regular file for writing, writes all bytes at pos and closes.
BOOL imgio_storeat(const char *path, SINT64 pos, const void *buf, UINT size);
