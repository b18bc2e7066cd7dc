// File class of the alternative FM generator: open, read, write and seek
// through the file-access layer.
#include <cstdio>

#include "common/qolstr.h"
#include "sound/altfm/fileio.h"

bool FileIO::Open(const char* filename, unsigned int flg) {
    // An object that already holds a file gives it up first, even if the new open then fails.
    Close();
    qolutf8_ncpy(path, filename, sizeof(path));
    // With both flags set, readonly wins over create.
    if (flg & readonly) {
        pfile = file_open_rb(path);
    } else if (flg & create) {
        pfile = file_create(path);
    } else {
        pfile = file_open(path);
    }
    // Only the readonly request and the open state are kept; create is not remembered.
    flags = (flg & readonly) | (pfile ? open : 0);
    if (!pfile) {
        error = file_not_found;
    }
    lorigin = 0;
    return pfile != nullptr;
}

bool FileIO::Reopen(unsigned int flg) {
    if (!(flags & open)) {
        return false;
    }
    if ((flags & readonly) && (flg & create)) {
        return false;
    }
    char name[MAX_PATH];
    // Open writes into path, so the name is copied out first to keep source and destination apart.
    qolutf8_ncpy(name, path, sizeof(name));
    // A file opened read-only stays read-only, whatever the new flags say.
    return Open(name, flg | (flags & readonly));
}

void FileIO::Close() {
    if (flags & open) {
        file_close(pfile);
        pfile = nullptr;
    }
    flags = 0;
}

int32_t FileIO::Read(void* dest, int32_t size) {
    if (!(flags & open) || size <= 0) {
        return -1;
    }
    const UINT n = file_read(pfile, dest, (UINT)size);
    // A count of zero is reported as -1, so the end of the file and a failed read look alike to
    // the caller.
    return n ? (int32_t)n : -1;
}

int32_t FileIO::Write(const void* src, int32_t size) {
    if (!(flags & open) || (flags & readonly) || size <= 0) {
        return -1;
    }
    const UINT n = file_write(pfile, src, (UINT)size);
    return n ? (int32_t)n : -1;
}

bool FileIO::Seek(int32_t pos, SeekMethod method) {
    if (!(flags & open)) {
        return false;
    }
    int m;
    switch (method) {
    case begin:
        m = SEEK_SET;
        break;
    case current:
        m = SEEK_CUR;
        break;
    case end:
        m = SEEK_END;
        break;
    default:
        return false;
    }
    return file_seek(pfile, pos, m) >= 0;
}

int32_t FileIO::Tellp() {
    if (!(flags & open)) {
        return 0;
    }
    // Moving by zero from the current position leaves it unchanged and yields its value.
    return file_seek(pfile, 0, SEEK_CUR);
}

bool FileIO::SetEndOfFile() {
    if (!(flags & open)) {
        return false;
    }
    return Seek(0, end);
}
