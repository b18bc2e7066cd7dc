// Operations through which the machine drives the IA-32 processor.
#pragma once

#include "common/vq7types.h"

void cpu386_initialize();
void ia32_init();
void ia32reset();
void ia32shut();
void ia32_initreg();
void ia32a20enable(BOOL enable);

// Runs the current slice; returns when remainclock is no longer positive or
// after a fatal error.
void ia32();
void ia32_step();

void ia32_interrupt(int vect, int soft);

[[noreturn]] void ia32_panic(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ia32_warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ia32_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

void ia32_bioscall();
void ia32_setextsize(UINT32 size);
// Exchanges the extended-memory block (of extblock_alloc with size; null
// with size 0 for none) with the processor's own.
void ia32_swapext(UINT8 *&block, UINT32 &size);
void ia32_setemm(UINT frame, UINT32 addr);
