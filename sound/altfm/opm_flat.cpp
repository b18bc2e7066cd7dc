// Flat functions over FM::OPM.
#include <new>

#include "sound/altfm/opm.h"
#include "sound/altfm/opm_flat.h"

namespace {
// Passes flat calls on to FM::OPM by casting the opaque handle back to the object, which holds the
// state. The cast tests neither null nor type, so calls need a live handle from OPM_Construct.
FM::OPM* chip(void* opm) {
    return static_cast<FM::OPM*>(opm);
}
} // namespace

// Returns null when memory runs out instead of throwing; Init is a separate call.
void* OPM_Construct() {
    return new (std::nothrow) FM::OPM();
}

// Deleting null does nothing.
void OPM_Destruct(void* opm) {
    delete chip(opm);
}

bool OPM_Init(void* opm, UINT c, UINT r, bool ipflag) {
    return chip(opm)->Init(c, r, ipflag);
}

bool OPM_SetRate(void* opm, UINT c, UINT r, bool ipflag) {
    return chip(opm)->SetRate(c, r, ipflag);
}

void OPM_Reset(void* opm) {
    chip(opm)->Reset();
}

bool OPM_Count(void* opm, SINT32 us) {
    return chip(opm)->Count(us);
}

SINT32 OPM_GetNextEvent(void* opm) {
    return chip(opm)->GetNextEvent();
}

void OPM_SetReg(void* opm, UINT addr, UINT data) {
    chip(opm)->SetReg(addr, data);
}

UINT OPM_ReadStatus(void* opm) {
    return chip(opm)->ReadStatus();
}

// The unsigned count turns into an int for Mix.
void OPM_Mix(void* opm, SINT32* buffer, UINT nsamples) {
    chip(opm)->Mix(buffer, (int)nsamples);
}

void OPM_SetVolume(void* opm, int db) {
    chip(opm)->SetVolume(db);
}

void OPM_SetChannelMask(void* opm, UINT mask) {
    chip(opm)->SetChannelMask(mask);
}

void OPM_DataSave(void* opm, void* record) {
    chip(opm)->DataSave(record);
}

void OPM_DataLoad(void* opm, const void* record) {
    chip(opm)->DataLoad(record);
}
