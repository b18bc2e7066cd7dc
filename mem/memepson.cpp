/*
 * Reads come from one of two banks chosen by CPU_ITFBANK, D-area writes are filtered by a per-page
 * bit mask, and the remaining writes land in mem at a fixed offset.
 */
#include "mem/memepson.h"

#include "common/byteorder.h"

namespace {

inline UINT32 f800(UINT32 address)
{
    // With the bank on, a read at F8000h comes from mem at 1F8000h.
    return CPU_ITFBANK ? address + 0x100000 : address;
}

inline BOOL d000ram(UINT32 address)
{
    // One bit covers a 4 KB page: D3000h tests bit 3.
    return (CPU_RAM_D0 >> ((address >> 12) & 0x0F)) & 1;
}

}  // namespace

UINT8 memf800_rd8(UINT32 address)
{
    return mem[f800(address)];
}

UINT16 memf800_rd16(UINT32 address)
{
    return loadle16(mem + f800(address));
}

UINT32 memf800_rd32(UINT32 address)
{
    return loadle32(mem + f800(address));
}

void memd000_wr8(UINT32 address, UINT8 value)
{
    if (d000ram(address)) {
        mem[address] = value;
    }
}

void memd000_wr16(UINT32 address, UINT16 value)
{
    // byte by byte: a word at the last byte of a page straddles two pages
    memd000_wr8(address, (UINT8)value);
    // The second byte is tested against its own page.
    memd000_wr8(address + 1, (UINT8)(value >> 8));
}

void memd000_wr32(UINT32 address, UINT32 value)
{
    memd000_wr16(address, (UINT16)value);
    memd000_wr16(address + 2, (UINT16)(value >> 16));
}

void memepson_wr8(UINT32 address, UINT8 value)
{
    mem[address + 0xE0000] = value;
}

void memepson_wr16(UINT32 address, UINT16 value)
{
    storele16(mem + address + 0xE0000, value);
}

void memepson_wr32(UINT32 address, UINT32 value)
{
    storele32(mem + address + 0xE0000, value);
}
