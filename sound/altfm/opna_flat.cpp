// Alternative FM generator, not built yet: no chip can be constructed.
#include "sound/altfm/opna_flat.h"

void* OPNA_Construct() { return nullptr; }
void OPNA_Destruct(void*) {}
bool OPNA_Init(void*, UINT, UINT, bool, const char*) { return false; }
bool OPNA_LoadRhythmSample(void*, const char*) { return false; }
void OPNA_SetVolumeFM(void*, int) {}
void OPNA_SetVolumePSG(void*, int) {}
void OPNA_SetVolumeADPCM(void*, int) {}
void OPNA_SetVolumeRhythmTotal(void*, int) {}
void OPNA_Reset(void*) {}
void OPNA_SetReg(void*, UINT, UINT) {}
void OPNA_Mix(void*, SINT32*, UINT) {}
void OPNA_DataSave(void*, void*) {}
void OPNA_DataLoad(void*, void*) {}
