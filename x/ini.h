// Configuration file: sections of key = value lines bound to record fields
// through item tables.
#pragma once

#include "common/vq7types.h"

enum {
    INITYPE_STR = 0,
    INITYPE_BOOL = 1,
    INITYPE_BITMAP = 2,
    INITYPE_ARGU32 = 3,
    INITYPE_ARGS16 = 4,
    INITYPE_ARGH8 = 5,
    INITYPE_SINT8 = 6,
    INITYPE_SINT16 = 7,
    INITYPE_SINT32 = 8,
    INITYPE_UINT8 = 9,
    INITYPE_UINT16 = 10,
    INITYPE_UINT32 = 11,
    INITYPE_HEX8 = 12,
    INITYPE_HEX16 = 13,
    INITYPE_HEX32 = 14,
    INITYPE_BYTE3 = 15,
    INITYPE_KB = 16,
    INITYPE_USER = 17,
    INITYPE_SNDDRV = 18,
    INITYPE_INTERP = 19,
    INITYPE_MASK = 0xff,

    INIFLAG_RO = 0x0100,    // written back only when it was read from the file
    INIFLAG_MAX = 0x0200,   // arg is the upper limit
    INIFLAG_AND = 0x0400,   // arg is the mask
    INIFLAG_PATH = 0x0800   // a host file: made absolute as it is read
};

struct INITBL {
    char item[32];
    UINT16 itemtype;
    void *value;
    UINT32 arg;     // string size, bit number, element count, limit or mask
};

// Applies the section title of the file at path to the rows of tbl. Limits
// and masks are applied as each value is read; a value that does not fit
// its row is refused with a message. The number of values refused.
UINT ini_read(const char *path, const char *title, const INITBL *tbl, UINT count);

// Writes one section: a new file when create is set, else appended to the
// end of the file. SUCCESS, or FAILURE when the file could not be written.
int ini_write(const char *path, const char *title, const INITBL *tbl, UINT count, BOOL create);

// ---- main section -------------------------------------------------------------
extern const char ini_title[];
extern const INITBL iniitem[];
extern const UINT iniitem_count;
extern BOOL iniread_flag[];     // one per row of iniitem: set from the file

// Keeps the defaults, then reads the main section of modulefile.
void initload(void);
// Writes the configuration file anew: into a temporary file beside it that
// replaces the old file once complete. SUCCESS, or FAILURE (the old file
// is left as it was).
int initsave(void);
void initgetfile(char *path, UINT size);
