// Real-chip manager without back ends: every request finds no chip.
#include "x/ext/externalchipmanager.h"

CExternalChipManager CExternalChipManager::sm_instance;

CExternalChipManager* CExternalChipManager::GetInstance() {
    return &sm_instance;
}

IExternalChip* CExternalChipManager::GetInterface(IExternalChip::ChipType nChipType, UINT nClock) {
    (void)nChipType;
    (void)nClock;
    return nullptr;
}

void CExternalChipManager::Release(IExternalChip* pChip) {
    (void)pChip;
}
