// The section table of the save-state file and the checks of the raw
// records whose fields index or count something.
#pragma once

#include "statsave.h"

// A staged raw record (the row's size, zero-extended as the loader reads
// it); false when a field is out of range.
typedef bool (*STATRAWCHECK)(const UINT8 *rec);

// A record whose file image is not its memory image (a host address in
// it): the image is arg2 bytes, made and taken apart by these.
typedef void (*STATRAWPACK)(UINT8 *img);
typedef void (*STATRAWUNPACK)(const UINT8 *img);

struct STATROW {
    SFENTRY e;              // arg1 null: the module is not in this build
    STATRAWCHECK check;     // null: nothing to check
    STATRAWPACK pack;       // null: the record is its own image
    STATRAWUNPACK unpack;
};

extern const STATROW statsave_rows[];
extern const UINT statsave_rowcount;

// Row by the first 10 bytes of a section name, from row `from` on; null
// when there is none.
const STATROW *statsave_findrow(const char *index, UINT from);
