// MPU-PC98II MIDI interface (MPU-401 programming model).
#pragma once

#include <cstddef>

#include "cbus/mpu401.h"
#include "common/vq7types.h"
#include "nevent.h"
#include "x/commng.h"

struct VQ7CFG;

// Saved whole as a state section: layout is file format.
struct _MPU98II {
    UINT8 enable;
    UINT8 reserved1;
    UINT16 port;
    UINT8 irqnum;
    UINT8 data;
    UINT8 reserved2[2];
    MPU401_FIELDS;
};
static_assert(sizeof(_MPU98II) == 1316);
static_assert(offsetof(_MPU98II, r) == 44 && offsetof(_MPU98II, cmd) == 180);
static_assert(offsetof(_MPU98II, tr) == 704 && offsetof(_MPU98II, cond) == 792);

extern _MPU98II mpu98;
extern COMMNG cm_mpu98;

void mpu98ii_construct(void);
void mpu98ii_destruct(void);
void mpu98ii_reset(const VQ7CFG *cfg);
void mpu98ii_bind(void);
void mpu98ii_callback(void);
void mpu98ii_changeclock(void);
void mpu98ii_midipanic(void);
// Whether a record from a state file holds usable indexes and counts.
bool mpu98ii_validstate(const _MPU98II &rec);
void mpu98ii_o0(UINT port, UINT8 dat);
UINT8 mpu98ii_i0(UINT port);
void mpu98ii_o2(UINT port, UINT8 dat);
UINT8 mpu98ii_i2(UINT port);

// Event callbacks (busy time, sequencer tick).
void midiwaitout(NEVENTITEM item);
void midiint(NEVENTITEM item);
