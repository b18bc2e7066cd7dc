// Flat functions over FM::OPNA for the plain modules.
#include <new>

#include "sound/altfm/opna.h"
#include "sound/altfm/opna_flat.h"

namespace {
// Forwards flat calls to FM::OPNA after casting the opaque handle back to the object. No state is
// kept here, and the cast checks neither null nor type, so calls other than destruction need a
// live handle.
FM::OPNA* chip(void* opna) {
    return static_cast<FM::OPNA*>(opna);
}
} // namespace

// Null when memory runs out; no exception leaves the allocation.
void* OPNA_Construct() {
    return new (std::nothrow) FM::OPNA();
}

void OPNA_Destruct(void* opna) {
    delete chip(opna);
}

// A false result can come from a failed memory allocation or a zero output rate; missing drum
// files do not cause it.
bool OPNA_Init(void* opna, UINT c, UINT r, bool ipflag, const char* path) {
    return chip(opna)->Init(c, r, ipflag, path);
}

bool OPNA_LoadRhythmSample(void* opna, const char* path) {
    return chip(opna)->LoadRhythmSample(path);
}

bool OPNA_SetRate(void* opna, UINT c, UINT r, bool ipflag) {
    return chip(opna)->SetRate(c, r, ipflag);
}

void OPNA_SetVolumeFM(void* opna, int db) {
    chip(opna)->SetVolumeFM(db);
}

void OPNA_SetVolumePSG(void* opna, int db) {
    chip(opna)->SetVolumePSG(db);
}

void OPNA_SetVolumeADPCM(void* opna, int db) {
    chip(opna)->SetVolumeADPCM(db);
}

void OPNA_SetVolumeRhythmTotal(void* opna, int db) {
    chip(opna)->SetVolumeRhythmTotal(db);
}

void OPNA_SetVolumeRhythm(void* opna, int index, int db) {
    chip(opna)->SetVolumeRhythm(index, db);
}

void OPNA_SetLPFCutoff(void*, UINT) {}

void OPNA_Reset(void* opna) {
    chip(opna)->Reset();
}

void OPNA_SetReg(void* opna, UINT addr, UINT data) {
    chip(opna)->SetReg(addr, data);
}

UINT OPNA_GetReg(void* opna, UINT addr) {
    return chip(opna)->GetReg(addr);
}

UINT OPNA_ReadStatus(void* opna) {
    return chip(opna)->ReadStatus();
}

UINT OPNA_ReadStatusEx(void* opna) {
    return chip(opna)->ReadStatusEx();
}

// The count becomes an int, and a value that turns negative makes Mix return without output.
void OPNA_Mix(void* opna, SINT32* buffer, UINT nsamples) {
    chip(opna)->Mix(buffer, (int)nsamples);
}

bool OPNA_Count(void* opna, SINT32 us) {
    return chip(opna)->Count(us);
}

SINT32 OPNA_GetNextEvent(void* opna) {
    return chip(opna)->GetNextEvent();
}

// The memory stays with the chip, so the pointer must not be freed or used after OPNA_Destruct.
UINT8* OPNA_GetADPCMBuffer(void* opna) {
    return chip(opna)->GetADPCMBuffer();
}

// Channel numbers wrap at 6 and operator numbers at 4, so c = 7 reads channel 1.
int OPNA_dbgGetOpOut(void* opna, int c, int s) {
    return chip(opna)->dbgGetCh(c)->op[s & 3].dbgopout();
}

int OPNA_dbgGetPGOut(void* opna, int c, int s) {
    return chip(opna)->dbgGetCh(c)->op[s & 3].dbgpgout();
}

// Points at a channel inside the chip, valid only as long as the handle.
void* OPNA_dbgGetCh(void* opna, int c) {
    return chip(opna)->dbgGetCh(c);
}

void OPNA_DataSave(void* opna, void* record) {
    chip(opna)->DataSave(record);
}

// The record must come from OPNA_DataSave and be complete, as no length is passed.
void OPNA_DataLoad(void* opna, const void* record) {
    chip(opna)->DataLoad(record);
}
