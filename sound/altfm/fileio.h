// Small file class of the alternative FM generator over the file-access layer.
#pragma once

#include <cstdint>

#include "common/vq7types.h"
#include "x/fileaccess.h"

class FileIO {
public:
    // Bits that can be combined. open is set by Open itself and is what the other methods test
    // before they touch pfile.
    enum Flags { open = 1, readonly = 2, create = 4 };
    enum SeekMethod { begin = 0, current = 1, end = 2 };
    enum Error { success = 0, file_not_found = 1, sharing_violation = 2, unknown = -1 };

    FileIO() = default;
    // A constructor has no result, so the caller finds out through GetFlags whether open is set.
    explicit FileIO(const char* filename, unsigned int flg = 0) { Open(filename, flg); }
    virtual ~FileIO() { Close(); }
    // The object owns its handle; a copy would close the same handle a second time.
    FileIO(const FileIO&) = delete;
    FileIO& operator=(const FileIO&) = delete;

    bool Open(const char* filename, unsigned int flg = 0);
    bool CreateNew(const char* filename) { return Open(filename, create); }
    bool Reopen(unsigned int flg = 0);
    void Close();
    Error GetError() const { return error; }

    int32_t Read(void* dest, int32_t len);
    int32_t Write(const void* src, int32_t len);
    bool Seek(int32_t fpos, SeekMethod method);
    int32_t Tellp();
    bool SetEndOfFile();
    unsigned int GetFlags() const { return flags; }

private:
    FILEH pfile = nullptr;
    unsigned int flags = 0;
    uint32_t lorigin = 0;
    Error error = success;
    char path[MAX_PATH] = {};
};
