// Whole-program mode of cpustep for processor test ROMs (IA-32 core).
#pragma once

// True when the options ask for the ROM mode (--rom).
bool cpustep_rom_requested(int argc, char **argv);

// cpustep --core ia32 --rom FILE [--max N] [--log-port PORT]...
// N counts steps: instructions, and the elements of repeated string
// instructions one by one. Exit codes: 0 halted with interrupts off, 3 instruction limit reached,
// 1 fatal processor error, 2 usage or file error.
int cpustep_rom_main(int argc, char **argv);
