// Flat interface of the alternative FM generator (opaque chip handles).
// The generator itself is not built yet: OPNA_Construct gives no chip, so the
// built-in generators play; every function accepts a null handle.
#pragma once

#include "common/vq7types.h"

void* OPNA_Construct();
void OPNA_Destruct(void* opna);
bool OPNA_Init(void* opna, UINT c, UINT r, bool ipflag, const char* path);
bool OPNA_LoadRhythmSample(void* opna, const char* path);
void OPNA_SetVolumeFM(void* opna, int db);
void OPNA_SetVolumePSG(void* opna, int db);
void OPNA_SetVolumeADPCM(void* opna, int db);
void OPNA_SetVolumeRhythmTotal(void* opna, int db);
void OPNA_Reset(void* opna);
void OPNA_SetReg(void* opna, UINT addr, UINT data);
void OPNA_Mix(void* opna, SINT32* buffer, UINT nsamples);
void OPNA_DataSave(void* opna, void* record);
void OPNA_DataLoad(void* opna, void* record);
