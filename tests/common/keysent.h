// The key bytes the keyboard controller holds for the machine.
#pragma once

#include <vector>

#include "io/keyboard.h"

// The bytes handed to the controller since the last call; they are taken.
inline std::vector<UINT8> keysent(void)
{
    std::vector<UINT8> bytes;
    for (UINT i = 0; i < keybrd.buffers; i++) {
        bytes.push_back(keybrd.buf[(keybrd.bufpos + i) % KEYBRD_BUFFERS]);
    }
    keybrd.buffers = 0;
    keybrd.bufpos = 0;
    return bytes;
}
