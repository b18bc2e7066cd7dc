// Register text of the processor for diagnostics.
#pragma once

// Registers, flags, descriptor tables and control registers (a static buffer).
const char *cpu_reg2str();
