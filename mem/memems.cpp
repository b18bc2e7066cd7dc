// EMS windows: every byte goes through the window of its own address, so a
// word or doubleword crossing a 16 KB boundary is split.
#include "mem/memems.h"

#include "cpucore.h"

namespace {

inline UINT8 *ems_byte(UINT32 address)
{
    return CPU_EMS[(address & 0xffff) >> 14] + (address & 0x3fff);
}

}  // namespace

UINT8 memems_rd8(UINT32 address)
{
    return *ems_byte(address);
}

void memems_wr8(UINT32 address, UINT8 value)
{
    *ems_byte(address) = value;
}

UINT16 memems_rd16(UINT32 address)
{
    return (UINT16)(memems_rd8(address) | (memems_rd8(address + 1) << 8));
}

void memems_wr16(UINT32 address, UINT16 value)
{
    memems_wr8(address, (UINT8)value);
    memems_wr8(address + 1, (UINT8)(value >> 8));
}

#if !defined(VQ7_I286)
UINT32 memems_rd32(UINT32 address)
{
    return (UINT32)memems_rd16(address) | ((UINT32)memems_rd16(address + 2) << 16);
}

void memems_wr32(UINT32 address, UINT32 value)
{
    memems_wr16(address, (UINT16)value);
    memems_wr16(address + 2, (UINT16)(value >> 16));
}
#endif
