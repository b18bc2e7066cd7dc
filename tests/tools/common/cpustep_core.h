// Adapter between the single-step sample runner and one processor core.
//
// A case starts in real mode at CS:IP with segment bases = selector x 16; the
// whole address range is plain zeroed RAM with A20 open, port reads return FFh,
// port writes are ignored and no interrupt arrives.
#pragma once

#include "common/vq7types.h"

struct CpuStepRegs {
    UINT16 ax, bx, cx, dx, cs, ss, ds, es, sp, bp, si, di, ip, flags;
};

enum class CpuStepResult {
    OK,       // the instruction ran (or the processor halted)
    TIMEOUT,  // --until-hlt: no HLT within the instruction budget
    FATAL,    // the core reached its fatal-error exit
};

struct CpuStepCore {
    const char *name;
    // Once per program run.
    void (*init)();
    // Fresh processor in real mode, all memory zero.
    void (*reset)();
    void (*setregs)(const CpuStepRegs &regs);
    void (*getregs)(CpuStepRegs &regs);
    void (*write8)(UINT32 address, UINT8 value);
    UINT8 (*read8)(UINT32 address);
    // Runs one instruction, or with until_hlt until HLT (IP then one past it).
    CpuStepResult (*run)(bool until_hlt);
};

// The runner's main: parses the options, picks the core named by --core
// among cores[0..ncores-1] (the first one when --core is absent), runs every
// file and prints the results; returns the process exit code (0 when every
// case passed, 1 on failures, 2 on usage or file errors).
int cpustep_main(int argc, char **argv, const CpuStepCore *cores, int ncores);
