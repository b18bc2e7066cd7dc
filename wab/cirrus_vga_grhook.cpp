// Graphics-controller writes that the register file does not store itself.
#include "wab/cirrus_vga_state.h"

bool cirrus_hook_write_gr(CirrusVGAState *s, UINT index, UINT8 value)
{
    switch (index) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x07:
    case 0x08:
        return true;
    case 0x05:
        s->gr[index] = value & 0x7f;
        break;
    case 0x06:
        s->gr[index] = value & 0x0f;
        break;
    case 0x09:
    case 0x0a:
    case 0x0b:
        s->gr[index] = value;
        break;
    default:
        break;
    }
    return false;
}
