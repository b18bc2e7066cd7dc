// The device list: one G.I.M.I.C and one C86BOX at most, in that order.
#include "x/ext/usbchip/realchipbase.h"

#include "x/ext/usbchip/c86box.h"
#include "x/ext/usbchip/gimic.h"

namespace usbchip {

CRealChipBase CRealChipBase::sm_instance;

int CreateInstance(IID riid, void** ppInstance) {
    if (ppInstance == nullptr) {
        return USBCHIP_ERR_INVALID_PARAM;
    }
    if (riid != IID_IRealChipBase) {
        return USBCHIP_ERR_UNSUPPORTED;
    }
    CRealChipBase* base = CRealChipBase::GetInstance();
    base->AddRef();
    *ppInstance = static_cast<IRealChipBase*>(base);
    return USBCHIP_ERR_NONE;
}

CRealChipBase* CRealChipBase::GetInstance() {
    return &sm_instance;
}

// Runs at program exit for the static instance and deletes devices still in the list.
CRealChipBase::~CRealChipBase() {
    deinitialize();
}

size_t CRealChipBase::AddRef() {
    return ++m_nRef;
}

// Stops at zero instead of wrapping, and deletes nothing because the object is static.
size_t CRealChipBase::Release() {
    return m_nRef ? --m_nRef : 0;
}

// A device that fails to start is shut down and deleted at once, so the list holds working
// devices. Finding none is still a success; the caller sees it as a chip count of 0.
int CRealChipBase::initialize() {
    CDevice* kinds[] = {new CGimic(0), new CC86Box(0)};
    for (CDevice* dev : kinds) {
        if (dev->initialize() == USBCHIP_ERR_NONE) {
            m_devices.push_back(dev);
        } else {
            dev->deinitialize();
            delete dev;
        }
    }
    return USBCHIP_ERR_NONE;
}

// Deletes the devices whatever their reference counts are, so callers must give up their chip
// pointers first.
int CRealChipBase::deinitialize() {
    for (CDevice* dev : m_devices) {
        dev->deinitialize();
        delete dev;
    }
    m_devices.clear();
    return USBCHIP_ERR_NONE;
}

int CRealChipBase::getNumberOfChip() {
    int n = 0;
    for (CDevice* dev : m_devices) {
        n += dev->getNumberOfChip();
    }
    return n;
}

int CRealChipBase::getChipInterface(size_t nIndex, IID riid, void** ppInterface) {
    if (ppInterface == nullptr) {
        return USBCHIP_ERR_INVALID_PARAM;
    }
    for (CDevice* dev : m_devices) {
        const size_t n = (size_t)dev->getNumberOfChip();
        if (nIndex < n) {
            return dev->getChipInterface(nIndex, riid, ppInterface);
        }
        // Turns the list-wide index into one local to the next device: with 1 chip on the first
        // and 3 on the second, index 2 becomes 1, the second device's middle chip.
        nIndex -= n;
    }
    return USBCHIP_ERR_NODEVICE;
}

}  // namespace usbchip
