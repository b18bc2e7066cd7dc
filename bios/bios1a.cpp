/*
 * Answers the printer calls and, in IA-32 builds, the PCI BIOS and PCI plug-and-play calls.
 * Arguments and results travel in the emulated CPU registers, and PCI data comes from the shared
 * pcidev state. The real-mode PCI entries go through with_pushed_dx, which fetches the caller's DX
 * from the stack, runs the dispatcher and then puts DX and the carry flag back where the caller
 * will see them. The dispatcher bios0x1a_pci_part also takes a 32-bit flag, which changes how the
 * routing buffer is addressed.
 */
#include "bios/bios1a.h"

#include "cpucore.h"
#include "io/iocore.h"
#if defined(VQ7_IA32)
#include "io/pci/pcidev.h"
#endif

namespace {

// Printer: data port 40h, status port 42h (bit 2 ready), mode port 46h.
inline UINT8 printer_ready(void)
{
    return (iocore_inp8(0x42) >> 2) & 1;
}

#if defined(VQ7_IA32)

enum : UINT8 {
    PCI_SUCCESSFUL = 0x00,
    PCI_FUNC_NOT_SUPPORTED = 0x81,
    PCI_DEVICE_NOT_FOUND = 0x86,
    PCI_BAD_REGISTER_NUMBER = 0x87,
    PCI_SET_FAILED = 0x88,
    PCI_BUFFER_TOO_SMALL = 0x89
};

// The first character lands in the lowest byte, as in guest memory: "PCI " becomes 0x20494350.
constexpr UINT32 fourcc(char a, char b, char c, char d)
{
    return (UINT32)(UINT8)a | ((UINT32)(UINT8)b << 8) | ((UINT32)(UINT8)c << 16) | ((UINT32)(UINT8)d << 24);
}

void setcarry(BOOL on)
{
    if (on) {
        CPU_FLAG |= C_FLAG;
    } else {
        CPU_FLAG &= ~C_FLAG;
    }
}

// Sets AH and carry together so they cannot disagree: carry is clear only for PCI_SUCCESSFUL. AL
// is left alone.
void pci_status(UINT8 code)
{
    CPU_AH = code;
    setcarry(code != PCI_SUCCESSFUL);
}

// Slot BL >> 3 on bus BH, or -1 when it is absent.
int addressed_slot(void)
{
    // The low three bits of BL, the function number, play no part in the choice: 0x38 and 0x3A
    // both mean slot 7.
    const UINT d = CPU_BL >> 3;
    if (CPU_BH != 0 || !pcidev.devices[d].enable) {
        return -1;
    }
    return (int)d;
}

void cfgread(UINT size)
{
    // Size 4 has its own case because shifting a 32-bit value by 32 is undefined. An absent device
    // reads as all ones with a success status, as on a real bus; a register above 0xFF also gives
    // all ones, but with an error.
    const UINT32 ones = (size == 4) ? 0xffffffff : ((1u << (size * 8)) - 1);
    UINT32 v = ones;
    UINT8 status = PCI_SUCCESSFUL;
    const int d = addressed_slot();
    if (CPU_DI > 0xff) {
        status = PCI_BAD_REGISTER_NUMBER;
    } else if (d >= 0) {
        const UINT8 *cfg = pcidev.devices[d].cfgreg8;
        v = 0;
        for (UINT i = 0; i < size; i++) {
            // Builds the value low byte first. The mask keeps a read at the end inside the
            // 256-byte space: a word at 0xFF takes its high byte from register 0.
            v |= (UINT32)cfg[(CPU_DI + i) & 0xff] << (i * 8);
        }
    }
    if (size == 1) {
        CPU_CL = (UINT8)v;
    } else if (size == 2) {
        CPU_CX = (UINT16)v;
    } else {
        CPU_ECX = v;
    }
    pci_status(status);
}

// Through the same path as the data window, so the write mask and the
// device's callback apply.
void cfgwrite(UINT size)
{
    const int d = addressed_slot();
    if (CPU_DI > 0xff) {
        pci_status(PCI_BAD_REGISTER_NUMBER);
        return;
    }
    if (d < 0) {
        pci_status(PCI_DEVICE_NOT_FOUND);
        return;
    }
    // Configuration address with the enable bit on top. The bus field stays zero because
    // addressed_slot refuses other buses: BL 0x38 and DI 0x10 give 0x80003810.
    const UINT32 caddr = 0x80000000 | ((UINT32)CPU_BL << 8) | CPU_DI;
    const UINT32 v = (size == 1) ? CPU_CL : (size == 2) ? CPU_CX : CPU_ECX;
    pcidev_cfgwrite(caddr, size, v);
    pci_status(PCI_SUCCESSFUL);
}

void find_device(void)
{
    for (UINT d = 0; d < PCI_DEVICES; d++) {
        const _PCIDEVICE &dev = pcidev.devices[d];
        if (dev.enable && dev.header.deviceID == CPU_CX && dev.header.vendorID == CPU_DX) {
            CPU_BH = 0;
            // Slot number in the upper five bits, the form addressed_slot expects back: slot 7
            // returns 0x38.
            CPU_BL = (UINT8)(d << 3);
            pci_status(PCI_SUCCESSFUL);
            return;
        }
    }
    pci_status(PCI_DEVICE_NOT_FOUND);
}

void find_class(void)
{
    const UINT32 want = CPU_ECX & 0xffffff;
    // SI counts the matches to skip, so SI 1 returns the second enabled device of the class.
    // Running out of matches ends in PCI_DEVICE_NOT_FOUND.
    UINT index = CPU_SI;
    for (UINT d = 0; d < PCI_DEVICES; d++) {
        const _PCIDEVICE &dev = pcidev.devices[d];
        const UINT32 cls = dev.header.classcode[0] | (dev.header.classcode[1] << 8) |
                           ((UINT32)dev.header.classcode[2] << 16);
        if (dev.enable && cls == want) {
            if (index == 0) {
                CPU_BH = 0;
                CPU_BL = (UINT8)(d << 3);
                pci_status(PCI_SUCCESSFUL);
                return;
            }
            index--;
        }
    }
    pci_status(PCI_DEVICE_NOT_FOUND);
}

// The route buffer: size word, then the offset and segment of the data area.
void routing_options(int is32bit)
{
    // Must come before datacount and the table are used below.
    pcidev_updateBIOS32data();
    const UINT need = pcidev.biosdata.datacount * (UINT)sizeof(_PCIPNP_IRQTBL_ENTRY);
    UINT8 buf[6];
    const UINT32 at = is32bit ? CPU_ES_BASE + CPU_EDI : 0;
    if (is32bit) {
        meml_reads(at, buf, sizeof(buf));
    } else {
        memr_reads(CPU_ES, CPU_DI, buf, sizeof(buf));
    }
    const UINT given = buf[0] | (buf[1] << 8);
    const UINT off = buf[2] | (buf[3] << 8);
    const UINT seg = buf[4] | (buf[5] << 8);
    // The needed size is written back even when the buffer is too small, so the caller can learn
    // it and retry. The offered size shares that word and therefore has to be read first.
    const UINT8 size[2] = {(UINT8)need, (UINT8)(need >> 8)};
    if (is32bit) {
        meml_writes(at, size, 2);
    } else {
        memr_writes(CPU_ES, CPU_DI, size, 2);
    }
    if (given < need) {
        pci_status(PCI_BUFFER_TOO_SMALL);
        return;
    }
    if (is32bit) {
        meml_writes(((UINT32)seg << 4) + off, pcidev.biosdata.data, need);
    } else {
        memr_writes(seg, off, pcidev.biosdata.data, need);
    }
    CPU_BX = pcidev.allirqbitmap;
    pci_status(PCI_SUCCESSFUL);
}

// INT 1Ah pushed its flags above the trap's return address, DX and DS.
void copycarry_to_int1a_flags(void)
{
    // From SP up: return address, DX, DS, IP, CS, flags, one word each, which puts the flags at
    // 10. IRET reloads them from there, so a carry set only in CPU_FLAG would be lost.
    const UINT off = (UINT16)(CPU_SP + 10);
    UINT16 flags = memr_read16(CPU_SS, off);
    flags = (UINT16)((flags & ~C_FLAG) | (CPU_FLAG & C_FLAG));
    memr_write16(CPU_SS, off, flags);
}

// Runs fn with DX from the word the stub pushed, and leaves the result there
// for the stub's POP DX.
void with_pushed_dx(void (*fn)(void))
{
    // Only the low word is swapped. When fn returns a signature in EDX, its upper half stays in
    // the register and its lower half goes through the stack, so the stub's POP DX completes the
    // value.
    const UINT16 saved = CPU_DX;
    const UINT off = (UINT16)(CPU_SP + 2);
    CPU_DX = memr_read16(CPU_SS, off);
    fn();
    memr_write16(CPU_SS, off, CPU_DX);
    CPU_DX = saved;
    copycarry_to_int1a_flags();
}

void pci16(void)
{
    // Gives the dispatcher the argument-free form with_pushed_dx takes, with real-mode addressing.
    bios0x1a_pci_part(0);
}

void pcipnp16(void)
{
    switch (CPU_AL & 0x7f) {
        case 0x00:
            CPU_AX = 0x0000;
            setcarry(FALSE);
            CPU_BX = 0x0208;
            CPU_CX = 0x0002;
            CPU_EDX = fourcc('A', 'C', 'F', 'G');
            CPU_SI = 0x001f;
            pcidev_updateBIOS32data();
            break;
        case 0x06:
            if (CPU_BX == 0) {
                routing_options(0);
                break;
            }
            pci_status(PCI_FUNC_NOT_SUPPORTED);
            break;
        default:
            pci_status(PCI_FUNC_NOT_SUPPORTED);
            break;
    }
}

#endif

}  // namespace

// Touches no port: the answer depends on AH alone.
void bios0x1a_cmt(void)
{
    CPU_AH = (CPU_AH == 0x04) ? 0x02 : 0x00;
}

void bios0x1a_prt(void)
{
    const UINT8 ah = CPU_AH;
    // Tested before the mask below, since 0x30 & 0x0f is 0 and would run the printer set-up
    // instead.
    if (ah == 0x30) {
        if (CPU_CX == 0) {
            CPU_AH = 0x02;
            return;
        }
        while (CPU_CX != 0) {
            CPU_AL = memr_read8(CPU_ES, CPU_BX);
            // BX and CX move only after a byte is sent, so on a busy printer they describe what is
            // left. With CX 5 and a stop after two bytes, BX is 2 further, CX is 3 and AH is 2.
            if (!printer_ready()) {
                CPU_AH = 0x02;
                return;
            }
            iocore_out8(0x40, CPU_AL);
            CPU_BX++;
            CPU_CX--;
        }
        CPU_AH = 0x00;
        return;
    }
    switch (ah & 0x0f) {
        case 0x00:
            iocore_out8(0x37, 0x0d);
            iocore_out8(0x46, 0x82);
            iocore_out8(0x46, 0x0f);
            iocore_out8(0x37, 0x0c);
            CPU_AH = printer_ready();
            break;
        case 0x01:
            if (printer_ready()) {
                // AH 1 means the byte in AL was sent, AH 2 that the printer was not ready and
                // nothing went out.
                CPU_AH = 0x01;
                iocore_out8(0x40, CPU_AL);
            } else {
                CPU_AH = 0x02;
            }
            break;
        case 0x02:
            CPU_AH = printer_ready();
            break;
        default:
            CPU_AH = 0x00;
            break;
    }
}

#if defined(VQ7_IA32)

void bios0x1a_pci_part(int is32bit)
{
    // Bit 7 is ignored, so 0x02 and 0x82 select the same function.
    switch (CPU_AL & 0x7f) {
        case 0x01:
            CPU_AX = 0x0001;
            CPU_EDX = fourcc('P', 'C', 'I', ' ');
            CPU_BX = 0x0200;
            CPU_CL = 0x00;
            setcarry(FALSE);
            pcidev_updateBIOS32data();
            break;
        case 0x02:
            find_device();
            break;
        case 0x03:
            find_class();
            break;
        case 0x06:
            pci_status(PCI_FUNC_NOT_SUPPORTED);
            break;
        case 0x08:
            cfgread(1);
            break;
        case 0x09:
            cfgread(2);
            break;
        case 0x0a:
            cfgread(4);
            break;
        case 0x0b:
            cfgwrite(1);
            break;
        case 0x0c:
            cfgwrite(2);
            break;
        case 0x0d:
            cfgwrite(4);
            break;
        case 0x0e:
            if (CPU_BX == 0) {
                routing_options(is32bit);
            } else {
                pci_status(PCI_FUNC_NOT_SUPPORTED);
            }
            break;
        case 0x0f:
            // Routing cannot be changed here, so the request is refused without looking at its
            // arguments.
            pci_status(PCI_SET_FAILED);
            break;
        default:
            // The signature's low byte is '$', 0x24, which matches no case above, so a directory
            // call does arrive here. The whole of EAX is compared to tell it from an unknown
            // function.
            if (CPU_EAX == fourcc('$', 'P', 'C', 'I')) {
                // BIOS32 service directory: the PCI BIOS lies at the directory's entry
                CPU_AX = 0x0000;
                // Splits the entry point into a 4 KB aligned base and an offset: 0xF5A30 would
                // give EBX 0xF5000 and EDX 0xA30.
                CPU_EBX = pcidev.bios32entrypoint & 0x000ff000;
                CPU_ECX = 1;
                CPU_EDX = pcidev.bios32entrypoint & 0x00000fff;
                setcarry(FALSE);
            } else {
                pci_status(PCI_FUNC_NOT_SUPPORTED);
            }
            break;
    }
}

void bios0x1a_pci(void)
{
    // With PCI disabled, the registers and the stacked flags stay as the caller left them.
    if (pcidev.enable) {
        with_pushed_dx(pci16);
    }
}

void bios0x1a_pcipnp(void)
{
    if (pcidev.enable) {
        with_pushed_dx(pcipnp16);
    }
}

#endif
