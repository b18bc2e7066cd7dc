// INT 1Ah: cassette, printer and, in the IA-32 program, the PCI BIOS (also
// reached through BIOS32 in protected mode and through INT 1Fh AH = CCh).
#pragma once

#include "common/vq7types.h"

void bios0x1a_cmt(void);
void bios0x1a_prt(void);
#if defined(VQ7_IA32)
// The PCI BIOS function in AL; is32bit takes the route buffer at ES:EDI.
// Status in AH and carry in the processor flags.
void bios0x1a_pci_part(int is32bit);
// AH = B1h and AH = B4h through the stub's INT 1Ah handler.
void bios0x1a_pci(void);
void bios0x1a_pcipnp(void);
#endif
