// Interval timer: channel 0 system timer, 1 beeper, 2 RS-232C baud clock;
// channels 3 and 4 serve the music generator and AMD-98 boards.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

enum {
    PIT_CTRL_BCD = 0x01,
    PIT_CTRL_MODE = 0x0e,
    PIT_CTRL_RL = 0x30,
    PIT_CTRL_SC = 0xc0,
    PIT_STAT_CMD = 0x40     // null count: control word written, no count yet
};

enum {
    PIT_RL_L = 0x10,
    PIT_RL_H = 0x20,
    PIT_RL_ALL = 0x30
};

enum {
    PIT_FLAG_R = 0x01,      // next read returns the high byte
    PIT_FLAG_W = 0x02,      // next write is the high byte
    PIT_FLAG_L = 0x04,      // a latched word is half read
    PIT_FLAG_S = 0x08,      // status latched
    PIT_FLAG_C = 0x10,      // count latched
    PIT_FLAG_I = 0x20       // expiry armed to act
};

enum {
    PIT_MAXCH = 5
};

struct _PITCH {
    UINT8 ctrl;
    UINT8 ch;
    UINT8 flag;
    UINT8 stat;
    UINT16 value;       // 0 means 65536
    UINT16 latch;
};
typedef struct _PITCH *PITCH;

struct _PIT {
    _PITCH ch[PIT_MAXCH];
};
typedef struct _PIT *PIT;
static_assert(sizeof(_PIT) == 40);  // saved raw

extern _PIT pit;

// Channel 1 writes are logged with their time into beep_data/beep_time
// (sound/beep.h) for the beeper; these say how the next byte is logged.
extern int beep_mode_bit;
extern int beep_mode_bit_c;

void itimer_reset(const VQ7CFG *cfg);
void itimer_bind(void);

void systimer(NEVENTITEM item);
void beeponeshot(NEVENTITEM item);
void rs232ctimer(NEVENTITEM item);

// Generic channel access for the boards.
void pit_setflag(PITCH pitch, UINT8 value);
BOOL pit_setcount(PITCH pitch, UINT8 value);
UINT8 pit_getstat(PITCH pitch);
void pit_setrs232cspeed(UINT16 value);

void pit_o71(UINT port, UINT8 dat);
void pit_o73(UINT port, UINT8 dat);
void pit_o75(UINT port, UINT8 dat);
void pit_o77(UINT port, UINT8 dat);
UINT8 pit_i71(UINT port);
