// Flat interface of the alternative FM generator's YM2151 (opaque handles).
#pragma once

#include "common/vq7types.h"

// Lets callers drive the YM2151 object without seeing its class. OPM_Construct yields the handle
// the other functions take, and OPM_Destruct ends its life; OPM_Init and OPM_SetRate report
// failure through their bool result.
void* OPM_Construct();
void OPM_Destruct(void* opm);
bool OPM_Init(void* opm, UINT c, UINT r, bool ipflag);
bool OPM_SetRate(void* opm, UINT c, UINT r, bool ipflag);
void OPM_Reset(void* opm);
bool OPM_Count(void* opm, SINT32 us);
SINT32 OPM_GetNextEvent(void* opm);
void OPM_SetReg(void* opm, UINT addr, UINT data);
UINT OPM_ReadStatus(void* opm);
void OPM_Mix(void* opm, SINT32* buffer, UINT nsamples);
void OPM_SetVolume(void* opm, int db);
void OPM_SetChannelMask(void* opm, UINT mask);
void OPM_DataSave(void* opm, void* record);
void OPM_DataLoad(void* opm, const void* record);
