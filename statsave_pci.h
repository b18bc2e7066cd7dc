// The PCI configuration record in the state file's layout (IA-32 program).
#pragma once

#include "common/vq7types.h"

constexpr UINT STATPCI_SIZE = 0x147b0;

void statpci_pack(UINT8 *img);
bool statpci_check(const UINT8 *img);
void statpci_unpack(const UINT8 *img);
