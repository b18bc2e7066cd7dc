// The container's open file record, shared by the section primitives and
// the container itself.
#pragma once

#include "statsave.h"
#include "x/fileaccess.h"

enum {
    SFFILEH_WRITE = 0x0001,
    SFFILEH_BLOCK = 0x0002,
    SFFILEH_ERROR = 0x0004
};

struct SFFILEH {
    TagStatFlagHandle sfh;  // first: an STFLAGH points here
    UINT stat;
    FILEH fh;
    UINT secpos;            // file offset of the current section's header
    VQ7FHDR f;
};

extern char m_strStateFilename[MAX_PATH];
