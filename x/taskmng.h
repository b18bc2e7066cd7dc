// Running flag of the program and the responsive short wait.
#pragma once

#include <csignal>

#include "common/vq7types.h"

extern volatile sig_atomic_t vq7running;

void taskmng_initialize(void);
void taskmng_exit(void);
BOOL taskmng_sleep(UINT32 ms);
