// Communication ports: the host end of the serial, printer and MIDI devices.
#pragma once

#include "common/vq7types.h"

enum {
    COMCREATE_SERIAL = 0,
    COMCREATE_PC9861K1 = 1,
    COMCREATE_PC9861K2 = 2,
    COMCREATE_PRINTER = 3,
    COMCREATE_MPU98II = 4,
    COMCREATE_SMPU98_A = 5,
    COMCREATE_SMPU98_B = 6,
    COMCREATE_NULL = 0xffff
};

enum {
    COMCONNECT_OFF = 0,
    COMCONNECT_SERIAL = 1,
    COMCONNECT_MIDI = 2,
    COMCONNECT_PARALLEL = 3
};

enum {
    COMPORT_NONE = 0,
    COMPORT_COM1 = 1,
    COMPORT_COM2 = 2,
    COMPORT_COM3 = 3,
    COMPORT_COM4 = 4,
    COMPORT_MIDI = 5
};

enum {
    COMMSG_MIDIRESET = 0,
    COMMSG_SETFLAG = 1,
    COMMSG_GETFLAG = 2,
    COMMSG_SETRSFLAG = 3,
    COMMSG_CHANGESPEED = 4,
    COMMSG_CHANGEMODE = 5,
    COMMSG_SETCOMMAND = 6,
    COMMSG_PURGE = 7,
    COMMSG_GETERROR = 8,
    COMMSG_CLRERROR = 9,
    COMMSG_USER = 0x80,
    COMMSG_MIMPIDEFFILE = COMMSG_USER,
    COMMSG_MIMPIDEFEN = 0x81
};

// Signatures of the state blocks: four characters, the first in the lowest byte.
constexpr UINT32 COMSIG(char a, char b, char c, char d)
{
    return (UINT32)(UINT8)a | ((UINT32)(UINT8)b << 8) | ((UINT32)(UINT8)c << 16) |
           ((UINT32)(UINT8)d << 24);
}
constexpr UINT32 COMSIG_COM1 = COMSIG('C', 'O', 'M', '1');
constexpr UINT32 COMSIG_COM2 = COMSIG('C', 'O', 'M', '2');
constexpr UINT32 COMSIG_COM3 = COMSIG('C', 'O', 'M', '3');
constexpr UINT32 COMSIG_COM4 = COMSIG('C', 'O', 'M', '4');
constexpr UINT32 COMSIG_MIDI = COMSIG('M', 'I', 'D', 'I');

// Modem lines reported by getstat, each set while inactive.
enum {
    COMSTAT_DSR = 0x01,
    COMSTAT_CD = 0x20,
    COMSTAT_CTS = 0x40,
    COMSTAT_RI = 0x80
};

// Head of a state block (a file format: 16 bytes, little-endian).
struct _COMFLAG {
    UINT32 size;        // bytes of the whole block
    UINT32 sig;
    UINT32 ver;
    UINT32 param;
};
typedef struct _COMFLAG *COMFLAG;
static_assert(sizeof(_COMFLAG) == 16);

struct _COMMNG;
typedef struct _COMMNG *COMMNG;

struct _COMMNG {
    UINT connect;
    UINT (*read)(COMMNG self, UINT8 *data);
    UINT (*write)(COMMNG self, UINT8 data);
    UINT (*writeretry)(COMMNG self);
    void (*beginblocktranster)(COMMNG self);
    void (*endblocktranster)(COMMNG self);
    UINT (*lastwritesuccess)(COMMNG self);
    UINT8 (*getstat)(COMMNG self);
    intptr_t (*msg)(COMMNG self, UINT msg, intptr_t param);
    void (*release)(COMMNG self);
    UINT8 lastdata;
    UINT8 lastdatafail;
    UINT lastdatatime;
};
typedef struct _COMMNG _commng;

// The null device's operations; back ends take them for the slots they do not
// implement.
inline UINT commng_ncread(COMMNG self, UINT8 *data)
{
    (void)self;
    (void)data;
    return 0;
}
inline UINT commng_ncwrite(COMMNG self, UINT8 data)
{
    (void)self;
    (void)data;
    return 0;
}
inline UINT commng_ncready(COMMNG self)
{
    (void)self;
    return 1;
}
inline void commng_ncnone(COMMNG self)
{
    (void)self;
}
inline UINT8 commng_ncgetstat(COMMNG self)
{
    (void)self;
    return 0xf0;
}
inline intptr_t commng_ncmsg(COMMNG self, UINT msg, intptr_t param)
{
    (void)self;
    (void)msg;
    (void)param;
    return 0;
}

void commng_initialize(void);
// Never null unless onReset is set and the port would open a host device.
COMMNG commng_create(UINT device, BOOL onReset);
void commng_destroy(COMMNG hdl);
