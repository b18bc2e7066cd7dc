// Window caption and speed measurement.
#pragma once

#include "common/vq7types.h"

// Gives the caption parts as combinable bits, and the calls that measure speed and rebuild those
// parts.
enum {
    SYS_UPDATECAPTION_FDD = 0x01,
    SYS_UPDATECAPTION_CLK = 0x02,
    SYS_UPDATECAPTION_MISC = 0x04,
    SYS_UPDATECAPTION_ALL = 0xff
};

void sysmng_workclockreset(void);
BOOL sysmng_workclockrenewal(void);
void sysmng_updatecaption(UINT8 flag);
