// Delta-T ADPCM unit of the OPL-family chips: sample memory, CPU feed, and the
// 4-bit decoder with linear interpolation between decoded values.
#pragma once

#include "common/vq7types.h"

struct YM_DELTAT;
typedef void (*YM_DELTAT_STATUS)(void* chip, UINT8 bits);

struct YM_DELTAT {
    UINT8* memory;
    UINT32 memory_size;
    UINT32 start;     // byte addresses
    UINT32 end;       // last byte
    UINT32 limit;     // last byte before the address wraps to 0
    UINT32 now_addr;  // nibble address
    UINT8 now_data;
    UINT8 CPU_data;
    double freqbase;  // chip clock / 72 / output rate
    UINT32 delta;
    UINT32 step;      // 16.16 nibbles per sample
    UINT32 now_step;
    SINT32 acc;
    SINT32 prev_acc;
    SINT32 adpcmd;    // step size, 127-24576
    SINT32 adpcml;    // last scaled output
    SINT32 volume;
    SINT32 output_range;
    SINT32* output_pointer;   // output slots
    UINT8 pan;                // slot index into output_pointer
    UINT8 portstate;          // control 1
    UINT8 control2;
    UINT8 portshift;
    UINT8 DRAMportshift;
    UINT8 memread;            // dummy reads left before memory reads return data
    UINT8 emulation_mode;
    YM_DELTAT_STATUS status_set_handler;
    YM_DELTAT_STATUS status_reset_handler;
    void* status_change_which_chip;
    UINT8 status_change_EOS_bit;
    UINT8 status_change_BRDY_bit;
    UINT8 reg[16];
};

void YM_DELTAT_ADPCM_Write(YM_DELTAT* d, int r, int v);
UINT8 YM_DELTAT_ADPCM_Read(YM_DELTAT* d);
void YM_DELTAT_ADPCM_Reset(YM_DELTAT* d, int pan, int emulation_mode);
// One output sample while the unit plays; adds into its output slot.
void YM_DELTAT_ADPCM_CALC(YM_DELTAT* d);
// Re-applies registers 1-15 from a register image.
void YM_DELTAT_postload(YM_DELTAT* d, const UINT8* regs);
