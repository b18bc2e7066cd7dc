/*
 * Moves exact byte counts at absolute file positions, either on an open handle or by opening a
 * path for one transfer, and turns any short or misplaced transfer into FAILURE.
 */
#include "diskimage/imgio.h"

#include <cstdio>

SINT64 imgio_seek(FILEH fh, SINT64 pos, int method) {
    if (fh == nullptr) {
        return -1;
    }
    return file_seek64(fh, pos, method);
}

// Measures by seeking to the end, then restores the caller's position; failing to restore it
// counts as an error.
SINT64 imgio_size(FILEH fh) {
    if (fh == nullptr) {
        return -1;
    }
    SINT64 cur = file_seek64(fh, 0, SEEK_CUR);
    SINT64 end = file_seek64(fh, 0, SEEK_END);
    if (cur < 0 || end < 0 || file_seek64(fh, cur, SEEK_SET) != cur) {
        return -1;
    }
    return end;
}

BOOL imgio_readat(FILEH fh, SINT64 pos, void *buf, UINT size) {
    if (pos < 0 || imgio_seek(fh, pos, SEEK_SET) != pos) {
        return FAILURE;
    }
    // After a short read the buffer may be partly overwritten.
    return (file_read(fh, buf, size) == size) ? SUCCESS : FAILURE;
}

BOOL imgio_writeat(FILEH fh, SINT64 pos, const void *buf, UINT size) {
    if (pos < 0 || imgio_seek(fh, pos, SEEK_SET) != pos) {
        return FAILURE;
    }
    if (file_write(fh, buf, size) != size) {
        return FAILURE;
    }
    // Flushing makes a buffered write error show up here.
    return (fflush(fh) == 0) ? SUCCESS : FAILURE;
}

BOOL imgio_loadat(const char *path, SINT64 pos, void *buf, UINT size) {
    IMGFILE fh(file_open_regular(path, FILEREG_READ));
    if (!fh) {
        return FAILURE;
    }
    return imgio_readat(fh.get(), pos, buf, size);
}

BOOL imgio_storeat(const char *path, SINT64 pos, const void *buf, UINT size) {
    FILEH fh = file_open_regular(path, FILEREG_WRITE);
    if (fh == nullptr) {
        return FAILURE;
    }
    BOOL r = imgio_writeat(fh, pos, buf, size);
    // Closing can still fail, so its result counts too.
    if (file_close(fh) != 0) {
        r = FAILURE;
    }
    return r;
}
