// INI-style profiles: [section] lines and key=value lines. Section and key
// names are matched without regard to ASCII case; the whole file is held in
// memory and written back on closing when it changed.
#pragma once

#include "common/vq7types.h"

enum {
    PFILEH_READONLY = 0x01,
    PFILEH_MODIFY = 0x02
};

typedef struct tagProfileHandle *PFILEH;

// Called for every key line; a non-zero result stops the enumeration.
typedef UINT (*PROFILEENUMPROC)(void *arg, const char *section, const char *key, const char *value);

// The enumeration reads lines of fewer bytes than this (a key and a quoted
// value of MAX_PATH bytes fit); a longer line is skipped with a message.
constexpr UINT PROFILE_LINEMAX = 2 * MAX_PATH + 64;

UINT profile_enum(const char *filename, void *arg, PROFILEENUMPROC proc);

PFILEH profile_open(const char *filename, UINT flags);
void profile_close(PFILEH hdl);
UINT profile_getsectionnames(char *buffer, UINT size, PFILEH hdl);
UINT profile_read(const char *section, const char *key, const char *def, char *buffer, UINT size,
                  PFILEH hdl);
int profile_readint(const char *section, const char *key, int def, PFILEH hdl);
UINT profile_write(const char *section, const char *key, const char *string, PFILEH hdl);
UINT profile_writeint(const char *section, const char *key, int number, PFILEH hdl);

// Item tables: typed variables read from or written to one section.
enum {
    PFTYPE_STR = 0,
    PFTYPE_BOOL,
    PFTYPE_BITMAP,
    PFTYPE_BIN,
    PFTYPE_SINT8,
    PFTYPE_SINT16,
    PFTYPE_SINT32,
    PFTYPE_UINT8,
    PFTYPE_UINT16,
    PFTYPE_UINT32,
    PFTYPE_HEX8,
    PFTYPE_HEX16,
    PFTYPE_HEX32,
    PFTYPE_USER,
    PFTYPE_MASK = 0xff,

    PFFLAG_RO = 0x0100,     // never written by profile_iniwrite
    PFFLAG_MAX = 0x0200,
    PFFLAG_AND = 0x0400
};

typedef struct tagProfileItem {
    char item[32];
    UINT itemtype;
    void *value;
    UINT arg;       // buffer size, bit number or byte count by kind
} PFTBL;

// USER rows: the reader gets the value text; the writer fills buffer (size
// bytes) and returns the text to write, or null to skip the row.
typedef void (*PFREAD)(const PFTBL *item, const char *string);
typedef const char *(*PFWRITE)(const PFTBL *item, char *buffer, UINT size);

void profile_iniread(const char *path, const char *section, const PFTBL *tbl, UINT count,
                     PFREAD cb);
void profile_iniwrite(const char *path, const char *section, const PFTBL *tbl, UINT count,
                      PFWRITE cb);
