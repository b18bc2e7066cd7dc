// PCI configuration space: the host bridge (device 0), the C-bus bridge
// (device 6) and the graphics bridge (device 7) on bus 0, configuration
// mechanism #1, the PCI BIOS ROM image, the routing table and BIOS32.
#include "io/pci/pcidev.h"

#include <cstring>

#include "cpucore.h"
#include "pccore.h"
#include "io/iocore.h"
#include "x/fileaccess.h"

_PCIDEV pcidev;

namespace {

constexpr UINT32 BIOS32_ENTRY = 0xFFFE0;
constexpr UINT16 PCI_IRQMAP = 0x1068;  // IRQ 3, 5, 6, 12

// A run of configuration bytes that setregs loads from offset upwards; only the first count values
// are used.
struct REGBYTES {
    UINT8 offset;
    UINT8 count;
    UINT8 value[20];
};

inline UINT caddr_device(UINT32 caddr)
{
    return (caddr >> 11) & 0x1f;
}

inline UINT caddr_bus(UINT32 caddr)
{
    return (caddr >> 16) & 0xff;
}

template <size_t N>
void setregs(_PCIDEVICE &dev, const REGBYTES (&regs)[N])
{
    for (const REGBYTES &r : regs) {
        for (UINT i = 0; i < r.count; i++) {
            dev.cfgreg8[(r.offset + i) & 0xff] = r.value[i];
        }
    }
}

// Makes the registers first to last, both included, read-only to the guest: pcidev_cfgwrite keeps
// each bit whose mask bit is 1. setregs and the header fields bypass the mask, so they can be
// filled before or after it.
void setmask(_PCIDEVICE &dev, UINT first, UINT last)
{
    for (UINT r = first; r <= last; r++) {
        dev.cfgreg8rom[r] = 0xff;
    }
}

// The class code is stored low byte first, so 060000h becomes 00h, 00h, 06h.
void setclass(_PCIDEVICE &dev, UINT32 classcode)
{
    dev.header.classcode[0] = (UINT8)classcode;
    dev.header.classcode[1] = (UINT8)(classcode >> 8);
    dev.header.classcode[2] = (UINT8)(classcode >> 16);
}

// The three built-in devices take every configuration write as it is.
void cfgreg_plain(UINT32 devNumber, UINT8 funcNumber, UINT8 cfgregOffset, UINT8 sizeinbytes, UINT32 value)
{
    (void)devNumber;
    (void)funcNumber;
    (void)cfgregOffset;
    (void)sizeinbytes;
    (void)value;
}

constexpr PCIREGWCB pcidev_pcmc_cfgreg_w = cfgreg_plain;
constexpr PCIREGWCB pcidev_cbusbridge_cfgreg_w = cfgreg_plain;
constexpr PCIREGWCB pcidev_98graphbridge_cfgreg_w = cfgreg_plain;

struct IDENTITY {
    UINT16 vendor;
    UINT16 device;
    UINT16 command;
    UINT16 status;
    UINT8 revision;
    UINT32 classcode;
};

// A built-in device of slot d: no routing entry, the header's identity.
_PCIDEVICE &builtin(UINT d, PCIREGWCB cb, const IDENTITY &id)
{
    _PCIDEVICE &dev = pcidev.devices[d];
    // This also clears the write masks, so setmask and setregs must come after builtin.
    std::memset(&dev, 0, sizeof(dev));
    dev.enable = 1;
    // Keeps the device out of the interrupt entries that pcidev_updateRoutingTable makes for
    // enabled devices.
    dev.skipirqtbl = 1;
    dev.regwfn = cb;
    dev.header.vendorID = id.vendor;
    dev.header.deviceID = id.device;
    dev.header.command = id.command;
    dev.header.status = id.status;
    dev.header.revisionID = id.revision;
    setclass(dev, id.classcode);
    return dev;
}

// pci_pcmc picks the identity the guest sees: 1 and 2 replace the default IDs, and other values
// keep them. The masks protect the IDs, status, revision, class, base addresses and expansion ROM
// address, while the command register at 04h stays writable.
void pcmc_reset(const VQ7CFG *cfg)
{
    IDENTITY id = {0x8086, 0x04A3, 0x0006, 0x0200, 0x02, 0x060000};
    if (cfg->pci_pcmc == 1) {
        id.device = 0x1237;
    } else if (cfg->pci_pcmc == 2) {
        id.vendor = 0x1004;
        id.device = 0x0007;
    }
    _PCIDEVICE &dev = builtin(pcidev_pcmc_deviceid, pcidev_pcmc_cfgreg_w, id);
    static const REGBYTES regs[] = {
        {0x40, 2, {0x00, 0x01}},
        {0x50, 4, {0x00, 0x01, 0x01, 0x00}},
        {0x57, 1, {0x01}},
        {0x60, 6, {0x10, 0x20, 0x20, 0x20, 0x20, 0x20}},
    };
    setregs(dev, regs);
    setmask(dev, 0x00, 0x03);
    setmask(dev, 0x06, 0x0b);
    setmask(dev, 0x10, 0x27);
    setmask(dev, 0x30, 0x33);
}

// ram_d0 bits 10-11 from bits 4-5 of the byte, bits 12-15 from its bit 7.
void set_ram_d0(UINT8 b)
{
    // Bits 0 to 9 keep their old value. With those at 0, a byte of 90h gives 0400h from bit 4 and
    // F000h from bit 7, together F400h.
    UINT16 v = (UINT16)(CPU_RAM_D0 & 0x03ff);
    v |= (UINT16)((b & 0x30) << 6);
    if (b & 0x80) {
        v |= 0xf000;
    }
    CPU_RAM_D0 = v;
}

UINT8 checksum16(const UINT8 *p)
{
    UINT8 sum = 0;
    for (UINT i = 0; i < 16; i++) {
        sum += p[i];
    }
    return sum;
}

}  // namespace

// ---- configuration access ---------------------------------------------------------------

UINT32 pcidev_cfgread(UINT32 caddr, UINT size)
{
    const UINT d = caddr_device(caddr);
    // An absent device reads as all ones in the width of the access: FFh, FFFFh or FFFFFFFFh. Four
    // bytes are handled apart because shifting a 32-bit value by 32 is undefined.
    if ((!pcidev.enable && d != 0) || caddr_bus(caddr) != 0 || !pcidev.devices[d].enable) {
        return (size >= 4) ? 0xffffffff : ((1u << (size * 8)) - 1);
    }
    const UINT8 *cfg = pcidev.devices[d].cfgreg8;
    UINT32 v = 0;
    for (UINT i = 0; i < size; i++) {
        // Bytes are joined lowest register first, and the offset wraps from FFh to 00h instead of
        // running past the 256-byte space.
        v |= (UINT32)cfg[(caddr + i) & 0xff] << (i * 8);
    }
    return v;
}

// Writes count only with the enable bit, bit 31, set in the address. The bytes are merged into the
// registers first and the device callback runs afterwards, so it finds the new contents in place;
// the value it is passed is the raw one, before masking.
void pcidev_cfgwrite(UINT32 caddr, UINT size, UINT32 value)
{
    if (!(caddr & 0x80000000)) {
        return;
    }
    const UINT d = caddr_device(caddr);
    if (!pcidev.enable && d != 0) {
        return;
    }
    const UINT r = caddr & 0xff;
    _PCIDEVICE &dev = pcidev.devices[d];
    if (caddr_bus(caddr) == 0 && dev.enable) {
        for (UINT i = 0; i < size; i++) {
            const UINT at = (r + i) & 0xff;
            const UINT8 mask = dev.cfgreg8rom[at];
            const UINT8 b = (UINT8)(value >> (i * 8));
            // Mask bits of 1 keep the old bit: old 12h, mask F0h and written 34h give 14h.
            dev.cfgreg8[at] = (UINT8)((b & ~mask) | (dev.cfgreg8[at] & mask));
        }
        if (dev.regwfn != nullptr) {
            dev.regwfn(d, (UINT8)((caddr >> 8) & 7), (UINT8)r, (UINT8)size, value);
        }
    }
    // A doubleword write of 90000000h at 64h passes on 90h, while a byte write passes on the byte
    // itself.
    if (d == 0 && r == 0x64) {
        // the byte that reaches ram_d0 is the top byte of the access
        set_ram_d0((UINT8)(value >> ((size - 1) * 8)));
    }
}

// ---- ports ------------------------------------------------------------------------------

void pci_o0cf8(UINT port, UINT8 dat)
{
    (void)port;
    // Bit 0 is dropped and reads back as 0. Byte accesses at CF8h to CFBh use four registers of
    // their own; the doubleword configuration address is reg32_caddr, which pcidev_w32 sets.
    pcidev.reg_cse = dat & 0xfe;
}

void pci_o0cf9(UINT port, UINT8 dat)
{
    (void)port;
    pcidev.reg_trc = dat;
}

void pci_o0cfa(UINT port, UINT8 dat)
{
    (void)port;
    pcidev.reg_fwd = dat;
}

void pci_o0cfb(UINT port, UINT8 dat)
{
    (void)port;
    pcidev.reg_cms = dat;
}

UINT8 pci_i0cf8(UINT port)
{
    (void)port;
    return pcidev.reg_cse;
}

UINT8 pci_i0cf9(UINT port)
{
    (void)port;
    return pcidev.reg_trc;
}

UINT8 pci_i0cfa(UINT port)
{
    (void)port;
    return pcidev.reg_fwd;
}

UINT8 pci_i0cfb(UINT port)
{
    (void)port;
    return pcidev.reg_cms;
}

// The low two port bits select the byte within the addressed doubleword: with 80003800h (device 7)
// in reg32_caddr, port CFEh reaches register 02h.
void pcidev_w8_0xcfc(UINT port, UINT8 value)
{
    pcidev_cfgwrite(pcidev.reg32_caddr + (port & 3), 1, value);
}

UINT8 pcidev_r8_0xcfc(UINT port)
{
    return (UINT8)pcidev_cfgread(pcidev.reg32_caddr + (port & 3), 1);
}

void pcidev_w16_0xcfc(UINT port, UINT16 value)
{
    pcidev_cfgwrite(pcidev.reg32_caddr + (port & 3), 2, value);
}

UINT16 pcidev_r16_0xcfc(UINT port)
{
    return (UINT16)pcidev_cfgread(pcidev.reg32_caddr + (port & 3), 2);
}

// Ports CF8h to CFBh set the configuration address, and any other port writes the data it points
// to. The address must therefore be written before the data access that uses it.
void pcidev_w32(UINT port, UINT32 value)
{
    if ((port & 0xfffc) == 0x0cf8) {
        pcidev.reg32_caddr = value;
    } else {
        pcidev_cfgwrite(pcidev.reg32_caddr, 4, value);
    }
}

UINT32 pcidev_r32(UINT port)
{
    if ((port & 0xfffc) == 0x0cf8) {
        return pcidev.reg32_caddr;
    }
    return pcidev_cfgread(pcidev.reg32_caddr, 4);
}

// ---- devices ----------------------------------------------------------------------------

void pcidev_cbusbridge_bind(void)
{
    // The device is built anew on each bind, so registers the guest changed return to the values
    // below. The four bytes at 60h are 3, 5, 6 and 12, the same IRQ numbers whose bits make up
    // PCI_IRQMAP.
    _PCIDEVICE &dev = builtin(pcidev_cbusbridge_deviceid, pcidev_cbusbridge_cfgreg_w,
                              {0x1033, 0x0001, 0x010F, 0x0200, 0x01, 0x068000});
    static const REGBYTES regs[] = {
        {0x40, 19, {0x10, 0x00, 0xEF, 0x00, 0xFA, 0xFF, 0xFB, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
                    0x00, 0x00, 0x00, 0x01, 0x02}},
        {0x59, 3, {0x09, 0x0A, 0x0B}},
        {0x5D, 1, {0x0D}},
        {0x60, 4, {0x03, 0x05, 0x06, 0x0C}},
    };
    setregs(dev, regs);
    // The header and registers 40h to 43h are read-only; those from 44h up take guest writes.
    setmask(dev, 0x00, 0x43);
}

void pcidev_98graphbridge_bind(void)
{
    _PCIDEVICE &dev = builtin(pcidev_98graphbridge_deviceid, pcidev_98graphbridge_cfgreg_w,
                              {0x1033, 0x0009, 0x0003, 0x0280, 0x01, 0x038000});
    setmask(dev, 0x00, 0x43);
}

// ---- BIOS data --------------------------------------------------------------------------

void pcidev_updateBIOS32data(void)
{
    // the directory must lie inside the ROM area below 1 MB
    if (pcidev.bios32svcdir == 0 || pcidev.bios32svcdir > 0x100000 - 16) {
        return;
    }
    UINT8 *dir = mem + pcidev.bios32svcdir;
    // Cleared before the test below, so a directory written earlier disappears when the service is
    // off or has no entry point.
    std::memset(dir, 0, 16);
    if (pcidev.bios32entrypoint == 0 || !pcidev.usebios32) {
        return;
    }
    std::memcpy(dir, "_32_", 4);
    const UINT32 e = pcidev.bios32entrypoint;
    dir[4] = (UINT8)e;
    dir[5] = (UINT8)(e >> 8);
    dir[6] = (UINT8)(e >> 16);
    dir[7] = (UINT8)(e >> 24);
    dir[8] = 0x00;  // revision
    dir[9] = 0x01;  // length in paragraphs
    // The checksum makes the 16 bytes add up to 0 modulo 256, and is computed while its own byte
    // is still 0. For entry point FFFE0h the other bytes sum to 312h, so the byte is 100h - 12h =
    // EEh.
    dir[10] = (UINT8)(0 - checksum16(dir));
}

// Builds the table from the current devices, so it must run again after a device is added or its
// interrupt line changes. Entries are packed: n moves on only when one is filled. The result is
// TRUE only if an enabled device without skipirqtbl was found; the entries for empty slots do not
// count.
BOOL pcidev_updateRoutingTable(void)
{
    std::memset(&pcidev.biosdata, 0, sizeof(pcidev.biosdata));
    pcidev.allirqbitmap = 0;
    BOOL devices = FALSE;
    UINT n = 0;
    for (UINT d = 1; d < PCI_DEVICES; d++) {
        const _PCIDEVICE &dev = pcidev.devices[d];
        _PCIPNP_IRQTBL_ENTRY &e = pcidev.biosdata.data[n];
        if (dev.enable && !dev.skipirqtbl) {
            e.busnumber = 0;
            e.devicenumber = (UINT8)(d << 3);
            e.irqmap4intA = e.irqmap4intB = e.irqmap4intC = e.irqmap4intD = PCI_IRQMAP;
            e.slot = dev.slot;
            // Only the link of the pin the device uses is filled; the others stay 0 from the
            // memset. Pin 0, a device without an interrupt, leaves all four at 0.
            switch (dev.header.interruptpin) {
                case 1:
                    e.link4intA = dev.header.interruptline;
                    break;
                case 2:
                    e.link4intB = dev.header.interruptline;
                    break;
                case 3:
                    e.link4intC = dev.header.interruptline;
                    break;
                case 4:
                    e.link4intD = dev.header.interruptline;
                    break;
                default:
                    break;
            }
            devices = TRUE;
            n++;
        } else if (d >= 12 && d <= 15) {
            e.busnumber = 0;
            e.devicenumber = (UINT8)(d << 3);
            e.link4intA = (UINT8)(((d + 0) & 3) + 1);
            e.link4intB = (UINT8)(((d + 1) & 3) + 1);
            e.link4intC = (UINT8)(((d + 2) & 3) + 1);
            e.link4intD = (UINT8)(((d + 3) & 3) + 1);
            e.irqmap4intA = e.irqmap4intB = e.irqmap4intC = e.irqmap4intD = PCI_IRQMAP;
            e.slot = (UINT8)(d - 11);
            n++;
        }
    }
    pcidev.biosdata.datacount = (UINT16)n;
    if (devices) {
        pcidev.allirqbitmap = PCI_IRQMAP;
    }
    return devices;
}

// ---- reset and bind ---------------------------------------------------------------------

void pcidev_basereset(void)
{
    // The names are tried in order and the first file that opens ends the search, even if it is
    // too short.
    static const char *const names[] = {"pci.rom", "bank0.bin"};
    pcidev.biosname[0] = '\0';
    for (const char *name : names) {
        char path[MAX_PATH];
        getbiospath(path, name, sizeof(path));
        FILEH fh = file_open_rb(path);
        if (fh == nullptr) {
            continue;
        }
        const UINT got = file_read(fh, pcidev.biosrom, sizeof(pcidev.biosrom));
        file_close(fh);
        // biosname is set only for a full-size image, so an empty name means that none was read
        // completely.
        if (got == sizeof(pcidev.biosrom)) {
            std::strcpy(pcidev.biosname, name);
        }
        break;
    }
    pcidev.reg_cse = 0;
    pcidev.reg_trc = 0;
    pcidev.reg_fwd = 0;
    pcidev.reg_cms = 0x80;
}

// Everything is cleared first, so pcidev_basereset must follow to load the ROM image and registers
// again. Only device 0 is set up here, and only with PCI enabled; the two bridges follow in
// pcidev_bind.
void pcidev_reset(const VQ7CFG *cfg)
{
    std::memset(&pcidev, 0, sizeof(pcidev));
    pcidev.enable = cfg->usepci;
    pcidev.usebios32 = cfg->pci_bios32;
    pcidev.membankd8 = 0xfe;
    pcidev_basereset();
    for (_PCIDEVICE &dev : pcidev.devices) {
        // Unused slots are filled with ones, the value an absent device reads as. enable, regwfn
        // and slot are then put right, since FFh bytes would mark the slot as present and leave a
        // callback pointer that cannot be called.
        std::memset(&dev, 0xff, sizeof(dev));
        dev.enable = 0;
        dev.regwfn = nullptr;
        dev.slot = 0;
    }
    if (pcidev.enable) {
        pcmc_reset(cfg);
    }
    pcidev.bios32entrypoint = 0;
}

// The ports are attached even with PCI disabled, but no devices or BIOS data are then set up.
// Otherwise the bridges come first, and the BIOS32 directory is written after the entry point is
// chosen because it stores that address.
void pcidev_bind(void)
{
    static const IOOUT outs[4] = {pci_o0cf8, pci_o0cf9, pci_o0cfa, pci_o0cfb};
    static const IOINP inps[4] = {pci_i0cf8, pci_i0cf9, pci_i0cfa, pci_i0cfb};
    for (UINT i = 0; i < 4; i++) {
        iocore_attachout(0x0cf8 + i, outs[i]);
        iocore_attachinp(0x0cf8 + i, inps[i]);
        iocore_attachout(0x0cfc + i, pcidev_w8_0xcfc);
        iocore_attachinp(0x0cfc + i, pcidev_r8_0xcfc);
    }
    std::memset(pcidev.unkreg, 0, sizeof(pcidev.unkreg));
    pcidev.unkreg_bank1 = 0;
    pcidev.unkreg_bank2 = 0;
    if (!pcidev.enable) {
        return;
    }
    // Device 0 keeps the registers pcidev_reset gave it, so only its callback is set again.
    pcidev.devices[pcidev_pcmc_deviceid].regwfn = pcidev_pcmc_cfgreg_w;
    pcidev_cbusbridge_bind();
    pcidev_98graphbridge_bind();
    if (pcidev.usebios32 && pcidev.bios32entrypoint == 0) {
        // The stub is placed only where both bytes are 0, so code already there is not
        // overwritten. In that case the entry point stays 0 and pcidev_updateBIOS32data leaves the
        // directory blank.
        if (mem[BIOS32_ENTRY] == 0 && mem[BIOS32_ENTRY + 1] == 0) {
            mem[BIOS32_ENTRY] = 0x90;      // the trap
            mem[BIOS32_ENTRY + 1] = 0xCB;  // RETF
            pcidev.bios32entrypoint = BIOS32_ENTRY;
        }
    }
    pcidev_updateBIOS32data();
    pcidev_updateRoutingTable();
}

void pcidev_restore(void)
{
    // Values from a loaded state are brought back into range before use: the count to the table
    // size, the name to a terminated string, and a directory or entry point outside its allowed
    // place to 0, which turns it off.
    if (pcidev.biosdata.datacount > PCI_DEVICES) {
        pcidev.biosdata.datacount = PCI_DEVICES;
    }
    pcidev.biosname[sizeof(pcidev.biosname) - 1] = '\0';
    if (pcidev.bios32svcdir > 0x100000 - 16) {
        pcidev.bios32svcdir = 0;
    }
    if (pcidev.bios32entrypoint != BIOS32_ENTRY) {
        pcidev.bios32entrypoint = 0;
    }
    // callbacks are the running program's, never the file's
    static const PCIREGWCB own[PCI_DEVICES] = {
        pcidev_pcmc_cfgreg_w, nullptr, nullptr, nullptr, nullptr, nullptr, pcidev_cbusbridge_cfgreg_w,
        pcidev_98graphbridge_cfgreg_w};
    for (UINT d = 0; d < PCI_DEVICES; d++) {
        _PCIDEVICE &dev = pcidev.devices[d];
        dev.enable = dev.enable ? 1 : 0;
        // Slots without an entry in own get no callback, and pcidev_cfgwrite then just stores the
        // bytes.
        dev.regwfn = dev.enable ? own[d] : nullptr;
    }
}
