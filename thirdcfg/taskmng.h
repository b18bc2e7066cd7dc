// The running flag and the SDL event pump.
#pragma once

#include "common/vq7types.h"

extern UINT32 task_avail;

void taskmng_initialize(void);
void taskmng_exit(void);
void sighandler(int signo);
void taskmng_rol(void);
int taskmng_sleep(UINT32 tick);
