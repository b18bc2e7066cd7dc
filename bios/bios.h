// Native BIOS: builds the ROM area at every reset and serves the trap points
// of the stub (a NOP executed at F8000h-FFFFFh calls biosfunc).
#pragma once

#include "common/vq7types.h"

// Trap addresses of the stub (linear).
enum : UINT32 {
    BIOS_TRAP_INIT = 0xFD880,
    BIOS_TRAP_REINIT = 0xFD884,
    BIOS_TRAP_INT09 = 0xFD888,
    BIOS_TRAP_INT0C = 0xFD88C,
    BIOS_TRAP_INT10 = 0xFD88E,
    BIOS_TRAP_INT12 = 0xFD890,
    BIOS_TRAP_INT13 = 0xFD894,
    BIOS_TRAP_INT18 = 0xFD898,
    BIOS_TRAP_REPLAY18 = 0xFD89A,
    BIOS_TRAP_INT19 = 0xFD89C,
    BIOS_TRAP_CMT = 0xFD8A0,
    BIOS_TRAP_INT1A = 0xFD8A4,
    BIOS_TRAP_INT1B = 0xFD8A8,
    BIOS_TRAP_REPLAY1B = 0xFD8AA,
    BIOS_TRAP_INT1C = 0xFD8AC,
    BIOS_TRAP_REPLAY1C = 0xFD8AE,
    BIOS_TRAP_INT1F = 0xFD8B0,
    BIOS_TRAP_DISKWAIT = 0xFD8B4,
    BIOS_TRAP_BOOT = 0xFFFE8,
    BIOS_TRAP_BOOTLOAD = 0xFFFEC,
    BIOS_TRAP_LIO = 0xF9950,       // + 4n for LIO command n (0-16)
    BIOS_TRAP_GDCSLAVE = 0xF9994,
    BIOS_TRAP_ITFCOUNT = 0xF9724   // the firmware's memory-count trap (ITF bank)
};

void bios_initialize(void);

// Real and virtual-8086 mode trap: adrs is the linear address of the NOP.
// Returns 1 for a served address (0 for addresses without a service).
UINT biosfunc(UINT32 adrs);
#if defined(VQ7_IA32)
// Protected-mode trap: adrs is EIP after the NOP. Always 0.
UINT bios32func(UINT32 adrs);
#endif

void bios_reinitbyswitch(void);
void bios_memclear(void);

// The high-resolution timer count at 0:04F1h from the host's time of day.
void bios_sethrtimer(void);
// The FM timer set-up of the sound board (ports 188h/18Ah, register 27h);
// cs4231wavestar also programs the CS4231 FM ports for the WaveStar board.
void bios_fmtimer_setup(BOOL cs4231wavestar);
