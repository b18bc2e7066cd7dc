// Flat interface of the alternative FM generator's YM2608 (opaque chip
// handles). Every function needs a handle from OPNA_Construct; OPNA_Destruct
// also accepts null.
#pragma once

#include "common/vq7types.h"

// Gives callers the YM2608 object through opaque handles. The usual order is construct, OPNA_Init,
// then register writes, time counting and mixing, with OPNA_Destruct last.
void* OPNA_Construct();
void OPNA_Destruct(void* opna);
bool OPNA_Init(void* opna, UINT c, UINT r, bool ipflag, const char* path);
bool OPNA_LoadRhythmSample(void* opna, const char* path);
bool OPNA_SetRate(void* opna, UINT c, UINT r, bool ipflag);
void OPNA_SetVolumeFM(void* opna, int db);
void OPNA_SetVolumePSG(void* opna, int db);
void OPNA_SetVolumeADPCM(void* opna, int db);
void OPNA_SetVolumeRhythmTotal(void* opna, int db);
void OPNA_SetVolumeRhythm(void* opna, int index, int db);
void OPNA_SetLPFCutoff(void* opna, UINT freq);
void OPNA_Reset(void* opna);
void OPNA_SetReg(void* opna, UINT addr, UINT data);
UINT OPNA_GetReg(void* opna, UINT addr);
UINT OPNA_ReadStatus(void* opna);
UINT OPNA_ReadStatusEx(void* opna);
// The buffer needs two entries per sample frame, left before right.
void OPNA_Mix(void* opna, SINT32* buffer, UINT nsamples);
bool OPNA_Count(void* opna, SINT32 us);
SINT32 OPNA_GetNextEvent(void* opna);
// Null before OPNA_Init has allocated the memory.
UINT8* OPNA_GetADPCMBuffer(void* opna);
int OPNA_dbgGetOpOut(void* opna, int c, int s);
int OPNA_dbgGetPGOut(void* opna, int c, int s);
void* OPNA_dbgGetCh(void* opna, int c);
// The record includes the whole ADPCM memory, so the caller's buffer has to hold OPNADATA_SIZE
// bytes.
void OPNA_DataSave(void* opna, void* record);
void OPNA_DataLoad(void* opna, const void* record);
