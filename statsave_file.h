// The container's open file record, shared by the section primitives and
// the container itself.
#pragma once

#include <vector>

#include "statsave.h"
#include "x/fileaccess.h"

enum {
    SFFILEH_WRITE = 0x0001,
    SFFILEH_BLOCK = 0x0002,
    SFFILEH_ERROR = 0x0004
};

// Sections go to and come from a host stream (fh), or from memory: a save
// streams into its temporary file, the image a load keeps to fall back on
// is built in out, and a load reads the sections it checks into memory
// before it changes the machine. Writing with neither fh nor out only
// counts: the positions move as if the bytes went out, which sizes out
// before it is filled.
struct SFFILEH {
    TagStatFlagHandle sfh;  // first: an STFLAGH points here
    UINT stat;
    FILEH fh;
    UINT secpos;            // file offset of the current section's header
    VQ7FHDR f;
    std::vector<UINT8> *out;
    const UINT8 *in;        // the current section's data when reading memory
};

extern char m_strStateFilename[MAX_PATH];

// Appends bytes at the write position (false when they did not go out).
bool statflag_put(SFFILEH *sf, const void *buf, UINT size);

// Ends the open section: pads and finishes its header when writing.
int statflag_closesection(SFFILEH *sf);
