// Processor state files for diagnosis (IA-32 program): a short register text
// with flag mnemonics, register and segment dumps, and memory dumps.
#pragma once

#include "common/vq7types.h"

#if defined(VQ7_IA32)
#include "cpu386/ia32/ia32.h"

// The flag mnemonics of a 16-bit flags value, OF down to CF (static buffer).
const char *debugsub_flags(UINT16 flags);
// General registers, DS ES SS CS, EIP and the flags (static buffer).
const char *debugsub_regs();
// Writes i386reg.NNN, i386_cs.NNN, i386_ds.NNN, i386_es.NNN and i386_ss.NNN in
// the configuration folder, NNN counting the calls.
void debugsub_status();
// Writes up to size bytes of a segment from offset to a file in the
// configuration folder; nothing when the offset is at or past the limit.
void debugwriteseg(const char *fname, const descriptor_t *sd, UINT32 offset, UINT32 size);
// memory.bin: the first 110000h bytes of memory (and with "all" the extended
// memory beyond its first 64 KB).
void debugsub_memorydump();
void debugsub_memorydumpall();
#endif
