// The PCI configuration record as the state file lays it out: every
// device's write callback is a 4-byte field that holds nothing, whatever
// the width of a host address.
#if !defined(VQ7_I286)
#include "statsave_pci.h"

#include <cstring>

#include "io/pci/pcidev.h"

namespace {

// The first 12 bytes are the fixed head: five single bytes at 0 to 4, a gap up to 8, then
// reg32_caddr at 8.
constexpr size_t DEVICES = 12;
// One device takes 12 + 256 + 256 = 524 bytes: a 12-byte head, cfgreg8 at 12 and cfgreg8rom at
// 268. Device 1 therefore starts at 12 + 524 = 536.
constexpr size_t DEVSIZE = 524;
constexpr size_t MEMBANK = DEVICES + PCI_DEVICES * DEVSIZE;    // 16780
constexpr size_t BIOSROM = MEMBANK + 2;
constexpr size_t BIOSROMTMP = BIOSROM + sizeof(pcidev.biosrom);
constexpr size_t BIOSNAME = BIOSROMTMP + sizeof(pcidev.biosromtmp);
constexpr size_t USEBIOS32 = BIOSNAME + sizeof(pcidev.biosname);
// usebios32 is one byte at 82334, so one byte of padding follows before this 4-byte field. The
// three offsets here are written out because they don't follow from the sizes before them.
constexpr size_t SVCDIR = 82336;
constexpr size_t ENTRY = 82340;
constexpr size_t BIOSDATA = 82344;
constexpr size_t ALLIRQ = BIOSDATA + 2 + sizeof(pcidev.biosdata.data);   // 82858
constexpr size_t UNKREG = ALLIRQ + 2;
constexpr size_t BANK1 = UNKREG + sizeof(pcidev.unkreg);                  // 83884
// Several offsets come from the sizes of arrays in pcidev. Should one of those arrays change,
// these checks stop the build before the file layout moves without notice.
static_assert(BIOSNAME == 82318 && USEBIOS32 == 82334 && ALLIRQ == 82858 && BANK1 == 83884);
static_assert(BANK1 + 4 == STATPCI_SIZE);

template <typename T>
void put(UINT8 *img, size_t at, const T &v)
{
    // The number of bytes comes from the type of the field, so a field must keep the width that
    // the offsets leave for it. Copying bytes also works where the offset isn't aligned for the
    // type.
    std::memcpy(img + at, &v, sizeof(v));
}

template <typename T>
void get(const UINT8 *img, size_t at, T &v)
{
    std::memcpy(&v, img + at, sizeof(v));
}

}  // namespace

void statpci_pack(UINT8 *img)
{
    // Clears the padding and the callback fields, which no line below writes, so that equal
    // machine states give equal bytes.
    std::memset(img, 0, STATPCI_SIZE);
    img[0] = pcidev.enable;
    img[1] = pcidev.reg_cse;
    img[2] = pcidev.reg_trc;
    img[3] = pcidev.reg_fwd;
    img[4] = pcidev.reg_cms;
    put(img, 8, pcidev.reg32_caddr);
    for (size_t d = 0; d < PCI_DEVICES; d++) {
        const _PCIDEVICE &dev = pcidev.devices[d];
        UINT8 *p = img + DEVICES + d * DEVSIZE;
        p[0] = dev.enable;
        p[8] = dev.slot;
        p[9] = dev.skipirqtbl;
        std::memcpy(p + 12, dev.cfgreg8, 256);
        std::memcpy(p + 268, dev.cfgreg8rom, 256);
    }
    img[MEMBANK] = pcidev.membankd0;
    img[MEMBANK + 1] = pcidev.membankd8;
    put(img, BIOSROM, pcidev.biosrom);
    put(img, BIOSROMTMP, pcidev.biosromtmp);
    put(img, BIOSNAME, pcidev.biosname);
    img[USEBIOS32] = pcidev.usebios32;
    put(img, SVCDIR, pcidev.bios32svcdir);
    put(img, ENTRY, pcidev.bios32entrypoint);
    put(img, BIOSDATA, pcidev.biosdata.datacount);
    put(img, BIOSDATA + 2, pcidev.biosdata.data);
    put(img, ALLIRQ, pcidev.allirqbitmap);
    put(img, UNKREG, pcidev.unkreg);
    img[BANK1] = pcidev.unkreg_bank1;
    img[BANK1 + 1] = pcidev.unkreg_bank2;
}

bool statpci_check(const UINT8 *img)
{
    UINT16 count;
    get(img, BIOSDATA, count);
    // A count equal to PCI_DEVICES still passes. This is the one field tested, and it is read at
    // 82344, where statpci_pack puts it.
    return count <= PCI_DEVICES;
}

void statpci_unpack(const UINT8 *img)
{
    // This wipes the write callbacks as well, so pcidev_restore has to stay the last step, after
    // the fields it may look at are back.
    std::memset(&pcidev, 0, sizeof(pcidev));
    pcidev.enable = img[0];
    pcidev.reg_cse = img[1];
    pcidev.reg_trc = img[2];
    pcidev.reg_fwd = img[3];
    pcidev.reg_cms = img[4];
    get(img, 8, pcidev.reg32_caddr);
    for (size_t d = 0; d < PCI_DEVICES; d++) {
        _PCIDEVICE &dev = pcidev.devices[d];
        const UINT8 *p = img + DEVICES + d * DEVSIZE;
        dev.enable = p[0];
        dev.slot = p[8];
        dev.skipirqtbl = p[9];
        std::memcpy(dev.cfgreg8, p + 12, 256);
        std::memcpy(dev.cfgreg8rom, p + 268, 256);
    }
    pcidev.membankd0 = img[MEMBANK];
    pcidev.membankd8 = img[MEMBANK + 1];
    get(img, BIOSROM, pcidev.biosrom);
    get(img, BIOSROMTMP, pcidev.biosromtmp);
    get(img, BIOSNAME, pcidev.biosname);
    pcidev.usebios32 = img[USEBIOS32];
    get(img, SVCDIR, pcidev.bios32svcdir);
    get(img, ENTRY, pcidev.bios32entrypoint);
    get(img, BIOSDATA, pcidev.biosdata.datacount);
    get(img, BIOSDATA + 2, pcidev.biosdata.data);
    get(img, ALLIRQ, pcidev.allirqbitmap);
    get(img, UNKREG, pcidev.unkreg);
    pcidev.unkreg_bank1 = img[BANK1];
    pcidev.unkreg_bank2 = img[BANK1 + 1];
    // the write callbacks are the running program's
    pcidev_restore();
}
#endif
