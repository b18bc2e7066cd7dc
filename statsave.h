// Save states: the container's section records and the section primitives
// through which every subsystem writes and reads its own sections.
#pragma once

#include "common/vq7types.h"

// Section header in the file (16 bytes).
struct VQ7FENT {
    char index[10];
    UINT16 ver;
    UINT32 size;
};
static_assert(sizeof(VQ7FENT) == 16);

// File header (48 bytes).
struct VQ7FHDR {
    char name[16];
    char vername[28];
    UINT32 ver;
};
static_assert(sizeof(VQ7FHDR) == 48);

// The open section, the first member of the container's file record.
struct TagStatFlagHandle {
    VQ7FENT hdr;
    UINT pos;       // position within the section's data
    char *err;      // the checker's message buffer, or null
    SINT32 errlen;
};
typedef struct TagStatFlagHandle *STFLAGH;

enum {
    STATFLAG_BIN = 0,
    STATFLAG_TERM = 1,
    STATFLAG_COM = 2,
    STATFLAG_DMA = 3,
    STATFLAG_EGC = 4,
    STATFLAG_EPSON = 5,
    STATFLAG_EVT = 6,
    STATFLAG_EXT = 7,
    STATFLAG_FDD = 8,
    STATFLAG_FM = 9,
    STATFLAG_GIJ = 10,
    STATFLAG_HDRV = 11,
    STATFLAG_MEM = 12,
    STATFLAG_BMS = 13,
    STATFLAG_SXSI = 14,
    STATFLAG_MASK = 0x3fff,
    STATFLAG_BWD_COMPATIBLE = 0x4000,
    STATFLAG_FWD_COMPATIBLE = 0x8000
};

// Results of checking and loading; flags combine by OR, -1 absorbs them.
enum {
    STATFLAG_SUCCESS = 0,
    STATFLAG_DISKCHG = 0x0001,
    STATFLAG_VERCHG = 0x0002,
    STATFLAG_WARNING = 0x0080,
    STATFLAG_FAILURE = -1
};

// Row of the section table.
struct TagStatFlagEntry {
    char index[12];
    UINT16 ver;
    UINT16 type;
    void *arg1;
    UINT arg2;
};
typedef struct TagStatFlagEntry SFENTRY;

// A file path as a section stores it (4112 bytes), with the file's date and time.
struct STATPATH {
    char path[MAX_PATH];
    UINT32 ftype;
    SINT32 readonly;
    UINT16 year;
    UINT8 month;
    UINT8 day;
    UINT8 hour;
    UINT8 minute;
    UINT8 second;
    UINT8 zero;
};
static_assert(sizeof(STATPATH) == 4112);

// Requests, carried out between two frames by the front end's main loop.
extern UINT8 g_u8ControlState;     // 0 none, 1 save, 2 load
int statsave_save(const char *filename);
int statsave_load(const char *filename);

// The requested save or load, run by the main loop between two frames:
// 0, result flags, or -1. A save replaces the file only when it is whole;
// a load that fails leaves the machine as it was.
int statsave_save_d(void);
int statsave_load_d(void);

// Removes what a save of filename that did not finish left beside it; a
// save still under way keeps its own.
void statsave_cleanup(const char *filename);

// Megabytes of extended memory a state may ask for in this program: what
// the configuration can give it. A state must also hold that memory.
UINT statsave_maxextmem(void);

// Called as a frame starts: carries out what a load left for it.
void statsave_redraw(void);

// Whether a file fits this program and which images it names have changed;
// buf (size bytes, may be null) receives one line per finding.
int statsave_check(const char *filename, char *buf, UINT size);
// Room for the findings of every image a state names, each line with a path.
constexpr UINT STATSAVE_FINDINGS = 8 * (MAX_PATH + 64);

// Hard-disk overlay states beside a state file (0, or -1 when a unit fails).
int statsave_save_hdd(const char *ext);
int statsave_load_hdd(const char *ext);

// Section primitives (0 or -1).
int statflag_write(STFLAGH sfh, const void *buf, UINT size);
int statflag_read(STFLAGH sfh, void *buf, UINT size);
void statflag_seterr(STFLAGH sfh, const char *text);
int statflag_writepath(STFLAGH sfh, const char *path, UINT ftype, int readonly);
int statflag_checkpath(STFLAGH sfh, const char *devname);

// What has become of the image a stored path names.
enum {
    STATPATH_SAME,      // the file, its date and time unchanged
    STATPATH_NOTFOUND,  // it cannot be opened
    STATPATH_UPDATED,   // its date or time differs
    STATPATH_NOTFILE    // a folder, device, FIFO or socket: never an image
};
// The state of sp's image; line (size bytes, may be null) receives the
// finding for devname ("%s: not found", "%s: updated", or that the path
// names no image file), empty when the image is unchanged.
int statflag_pathstate(const STATPATH *sp, const char *devname, char *line, UINT size);
