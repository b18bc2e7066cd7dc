// A state file checked before anything of the machine changes, and the
// section kinds that write, check and load it.
#pragma once

#include <vector>

#include "mem/extblock.h"
#include "nevent.h"
#include "pccore.h"
#include "statsave_file.h"
#include "statsave_table.h"

struct STATSECTION {
    const STATROW *row;     // null: a name this program does not know
    VQ7FENT hdr;
    const UINT8 *data;      // hdr.size bytes held; null for what is not read to be checked
    UINT64 offset;          // of the data in the file
};

// An extended-memory block as the processor takes it (null with size 0 for
// none), freed with its holder.
struct EXTBLOCK {
    UINT8 *p = nullptr;
    UINT32 size = 0;

    EXTBLOCK() = default;
    EXTBLOCK(const EXTBLOCK &) = delete;
    EXTBLOCK &operator=(const EXTBLOCK &) = delete;
    ~EXTBLOCK() { extblock_free(p, size); }
};

struct STATEVENT {
    NEVENTID id;
    SINT32 clock;
    UINT32 flag;
    NEVENTCB proc;
};

struct STATSTAGE {
    std::vector<UINT8> held;            // the data of the sections the checks read
    std::vector<STATSECTION> sections;  // PCCORE first, TERMINATE last
    PCCORE core;                        // the machine record the file holds
    bool events;                        // an event section was staged
    std::vector<STATEVENT> ready;       // in list order
    std::vector<STATEVENT> wait;
    bool dropped[NEVENT_MAXEVENTS];     // listed with a callback not known here
    bool trusted;                       // the machine's own image: no path refused,
                                        // its extended memory handed back in ext
    EXTBLOCK ext;                       // what the load puts in; after it, the block it took out
    bool loading;                       // staged to be loaded, not only checked
    char *msg;                          // findings, one per line (may be null)
    UINT msgsize;
};

struct STATKIND {
    // writes the row's section (nothing written: no section)
    int (*save)(SFFILEH *sf, const STATROW *row);
    // checks a stored section: 0, result flags, or -1
    int (*check)(STATSTAGE &st, const STATSECTION &sec);
    // moves a checked section into the machine
    int (*load)(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf);
};

// By kind (STATFLAG_BIN to STATFLAG_SXSI).
extern const STATKIND statsave_kinds[STATFLAG_SXSI + 1];

void statsave_note(STATSTAGE &st, const char *text);

// The event lists of a loaded state, put back after the devices have bound.
void statsave_restoreevents(const STATSTAGE &st);
