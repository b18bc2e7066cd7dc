// The usbchip object model: reference-counted interfaces of the USB sound
// devices and their chips.
#pragma once

#include <cstddef>

#include "common/vq7types.h"

namespace usbchip {

// Four values repeat a related kind's number with 0x10000 added, for example CHIP_YM2608NOADPCM
// (0x10001) and CHIP_OPNA (1). Compare whole values, because cutting one to 16 bits would merge
// the two kinds.
enum ChipType {
    CHIP_UNKNOWN = 0,
    CHIP_OPNA = 1,
    CHIP_OPM = 2,
    CHIP_OPN3L = 3,
    CHIP_OPL3 = 4,
    CHIP_OPLL = 5,
    CHIP_SN76489 = 6,
    CHIP_AY38910 = 7,
    CHIP_YM2203 = 8,
    CHIP_YM2612 = 9,
    CHIP_YM3526 = 10,
    CHIP_YM3812 = 11,
    CHIP_YMF271 = 12,
    CHIP_YMF278B = 13,
    CHIP_YMZ280B = 14,
    CHIP_YMF297 = 15,
    CHIP_YM2610B = 16,
    CHIP_Y8950 = 0x20,
    CHIP_YM3438 = 0x21,
    CHIP_YM2608NOADPCM = 0x10001,
    CHIP_SN76496 = 0x10006,
    CHIP_YM2149 = 0x10007,
    CHIP_Y8950ADPCM = 0x10020
};

// Names the interface wanted from a call that answers through void**. The caller must cast the
// result to exactly that interface, as no type check follows.
enum IID {
    IID_IRealChipBase = 0,
    IID_IRealChip = 1,
    IID_IRealChip2 = 2,
    IID_IRealChip3 = 3,
    IID_IGimic = 4,
    IID_IGimic2 = 5,
    IID_IC86Usb = 6
};

// Zero is success and the failures are negative, so test against USBCHIP_ERR_NONE and not for
// truth.
enum UsbChipErr {
    USBCHIP_ERR_NONE = 0,
    USBCHIP_ERR_UNKNOWN = -1,
    USBCHIP_ERR_INVALID_PARAM = -2,
    USBCHIP_ERR_UNSUPPORTED = -3,
    USBCHIP_ERR_NODEVICE = -1000,
    USBCHIP_ERR_NOT_IMPLEMENTED = -9999
};

// The 32-byte information record of a device or module.
struct Devinfo {
    // May fill all 16 bytes without a terminator; copy it into a longer zeroed buffer before using
    // string functions.
    char Devname[16];
    char Rev;
    char Serial[15];
};
// Every member is made of char, so there is no padding: 16 + 1 + 15 = 32.
static_assert(sizeof(Devinfo) == 32);

// The destructors in this hierarchy are protected and not virtual, so code outside cannot delete
// an object through an interface pointer. The device behind it decides its lifetime.
class IRealUnknown {
public:
    virtual size_t AddRef() = 0;
    virtual size_t Release() = 0;

protected:
    ~IRealUnknown() = default;
};

class IRealChipBase : public IRealUnknown {
public:
    virtual int initialize() = 0;
    virtual int deinitialize() = 0;
    virtual int getNumberOfChip() = 0;
    virtual int getChipInterface(size_t nIndex, IID riid, void **ppInterface) = 0;

protected:
    ~IRealChipBase() = default;
};

// IRealChip, IRealChip2 and IRealChip3 form a single chain, so an IRealChip3 pointer can be passed
// where an IRealChip is wanted.
class IRealChip : public IRealUnknown {
public:
    virtual int reset() = 0;
    virtual void out(UINT nAddr, UINT8 cData) = 0;
    virtual UINT8 in(UINT nAddr) = 0;

protected:
    ~IRealChip() = default;
};

class IRealChip2 : public IRealChip {
public:
    virtual int getChipStatus(UINT nAddr, UINT8 *pStatus) = 0;
    virtual void directOut(UINT nAddr, UINT8 cData) = 0;

protected:
    ~IRealChip2() = default;
};

class IRealChip3 : public IRealChip2 {
public:
    virtual int getChipType(ChipType *pType) = 0;

protected:
    ~IRealChip3() = default;
};

// Shares just IRealUnknown with the chip interfaces and cannot be reached by casting an IRealChip.
// Ask getChipInterface() for it with the same chip index.
class IGimic : public IRealUnknown {
public:
    virtual int getFWVer(UINT *pMajor, UINT *pMinor, UINT *pRev, UINT *pBuild) = 0;
    virtual int getMBInfo(Devinfo *pInfo) = 0;
    virtual int getModuleInfo(Devinfo *pInfo) = 0;
    virtual int setSSGVolume(UINT8 cVolume) = 0;
    virtual int getSSGVolume(UINT8 *pVolume) = 0;
    virtual int setPLLClock(UINT nClock) = 0;
    virtual int getPLLClock(UINT *pClock) = 0;

protected:
    ~IGimic() = default;
};

class IGimic2 : public IGimic {
public:
    virtual int getModuleType(ChipType *pType) = 0;

protected:
    ~IGimic2() = default;
};

// The device list as an IRealChipBase: IID_IRealChipBase only.
int CreateInstance(IID riid, void **ppInstance);

}  // namespace usbchip
