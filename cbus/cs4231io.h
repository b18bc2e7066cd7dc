// CS4231 codec ports and the board-wide port table of the -118 family.
#pragma once

#include "common/vq7types.h"

void cs4231io_reset();
void cs4231io_bind();
void cs4231io_unbind();

// Reached from the I/O dispatcher's default handlers while cs4231.enable is set:
// the eight codec ports at port-table slot 0 and the pair at slot 5.
void cs4231io0_w8(UINT port, UINT8 value);
UINT8 cs4231io0_r8(UINT port);
void cs4231io5_w8(UINT port, UINT8 value);
UINT8 cs4231io5_r8(UINT port);

// Wave Star codec mode: A460h-A46Eh serve codec offsets 1 + (port - A460h) / 2.
void cs4231io0_w8_wavestar(UINT port, UINT8 value);
UINT8 cs4231io0_r8_wavestar(UINT port);
