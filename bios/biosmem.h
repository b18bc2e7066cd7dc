// Little-endian access to the BIOS area and the work area in low memory,
// which the BIOS reaches directly in the memory array.
#pragma once

#include "cpucore.h"

inline UINT8 bios_rd8(UINT32 address)
{
    return mem[address];
}

inline UINT16 bios_rd16(UINT32 address)
{
    return (UINT16)(mem[address] | (mem[address + 1] << 8));
}

inline void bios_wr8(UINT32 address, UINT8 value)
{
    mem[address] = value;
}

inline void bios_wr16(UINT32 address, UINT16 value)
{
    mem[address] = (UINT8)value;
    mem[address + 1] = (UINT8)(value >> 8);
}

inline void bios_wr32(UINT32 address, UINT32 value)
{
    bios_wr16(address, (UINT16)value);
    bios_wr16(address + 2, (UINT16)(value >> 16));
}
