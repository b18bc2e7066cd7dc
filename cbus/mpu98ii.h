// MPU-PC98II MIDI interface.
#pragma once

#include "common/vq7types.h"
#include "x/commng.h"

struct VQ7CFG;

struct _MPU98II {
    UINT8 enable;
    UINT8 irqnum;
};

extern _MPU98II mpu98;
extern COMMNG cm_mpu98;

void mpu98ii_construct(void);
void mpu98ii_destruct(void);
void mpu98ii_reset(const VQ7CFG *cfg);
void mpu98ii_bind(void);
void mpu98ii_callback(void);
void mpu98ii_changeclock(void);
void mpu98ii_midipanic(void);
void mpu98ii_o0(UINT port, UINT8 dat);
UINT8 mpu98ii_i0(UINT port);
void mpu98ii_o2(UINT port, UINT8 dat);
UINT8 mpu98ii_i2(UINT port);
