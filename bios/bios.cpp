/*
 * Builds the guest's ROM area in mem and serves the trap addresses that guest code runs into. At
 * reset, bios_initialize takes a ROM file or the built-in image, lays the stub, tables and entry
 * jumps over it, prepares the ITF bank and its copies, and balances the checksum last. From then
 * on biosfunc maps a trap address to its service, which works on the guest registers and on the
 * work area in low memory. The init and reinit traps clear memory first, then write the vectors,
 * then derive the work area from the switches; another order would wipe what was just written.
 */
#include "bios/bios.h"

#include <cstdio>
#include <cstring>

#include "bios/bios09.h"
#include "bios/bios18.h"
#include "bios/bios19.h"
#include "bios/bios1a.h"
#include "bios/bios1b.h"
#include "bios/bios1c.h"
#include "bios/bios1f.h"
#include "bios/biosioemu.h"
#include "bios/biosmem.h"
#include "bios/biosrom.h"
#include "bios/sxsibios.h"
#include "cpucore.h"
#include "fdd/sxsi.h"
#include "io/crtc.h"
#include "io/fdc.h"
#include "io/gdc.h"
#include "io/iocore.h"
#if defined(VQ7_IA32)
#include "io/pci/pcidev.h"
#endif
#include "lio/lio.h"
#include "nevent.h"
#include "pccore.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"
#include "vram/vram.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"
#include "x/fileaccess.h"
#include "x/timemng.h"

namespace {

constexpr UINT32 BIOSROM_SIZE = 0x18000;  // E8000h-FFFFFh
constexpr UINT32 ITFBANK = 0x1F8000;      // the ITF bank, seen at F8000h

// Memory switch n (1-8) in the text attribute memory.
inline UINT8 memsw(UINT n)
{
    // The switches lie four bytes apart and n counts from 1, so memsw(5) reads A3FF2h. An n of 0
    // would read below the table.
    return mem[0xA3FE2 + 4 * (n - 1)];
}

// Makes the even- and odd-byte sums of [start, end) zero through the byte
// pair at adjust.
void checksum(UINT32 start, UINT32 end, UINT32 adjust)
{
    // The sums are bytes and wrap at 256 on purpose. The start must be even and adjust must be an
    // even address inside the range, or the correction would land in the wrong sum.
    UINT8 even = 0;
    UINT8 odd = 0;
    for (UINT32 a = start; a < end; a += 2) {
        even += mem[a];
        odd += mem[a + 1];
    }
    // The sum already contains the old byte at adjust, so subtracting the whole sum from it leaves
    // zero. With a sum of 34h and an old byte of 10h the new byte is DCh, which lowers the total
    // by 34h.
    mem[adjust] -= even;
    mem[adjust + 1] -= odd;
}

// Reads the image straight to its place at E8000h. A missing file returns FALSE without a message,
// and a wrong size is rejected before mem is touched. The handle is closed on each path that
// opened it.
BOOL loadbiosrom(void)
{
    char path[MAX_PATH];
    getbiospath(path, "bios.rom", sizeof(path));
    FILEH fh = file_open_rb(path);
    if (!fh) {
        return FALSE;
    }
    BOOL ok = FALSE;
    if (file_getsize(fh) != BIOSROM_SIZE) {
        std::fprintf(stderr, "%s: not %u bytes, the built-in BIOS is used\n", path, (UINT)BIOSROM_SIZE);
    } else if (file_read(fh, mem + 0xE8000, BIOSROM_SIZE) == BIOSROM_SIZE) {
        ok = TRUE;
    } else {
        std::fprintf(stderr, "%s: read error, the built-in BIOS is used\n", path);
    }
    file_close(fh);
    return ok;
}

// Hides a Plug and Play header from the guest.
void hidepnp(void)
{
    // Looks at paragraph starts and stops at the first match. Swapping the first and third letters
    // breaks the signature but keeps the checksum, because both bytes lie at even addresses and
    // their sum does not change.
    for (UINT32 a = 0xF0000; a < 0x100000; a += 16) {
        if (std::memcmp(mem + a, "$PnP", 4) == 0) {
            mem[a] = 'n';
            mem[a + 2] = '$';
            break;
        }
    }
}

void builtinrom(void)
{
    std::memcpy(mem + 0xE8000, nosyscode_data, NOSYSCODE_SIZE);
    if (!(pccore.model & PCMODEL_EPSON)) {
        std::memcpy(mem + 0xE8DD8, neccheck, 37);
        std::memcpy(mem + 0xF538E, itfrom_data + 0x1CE3, 39);
    }
    // Must follow the patches above, which are part of the sum. The half from F8000h up is
    // balanced separately at the end of bios_initialize.
    checksum(0xE8000, 0xF8000, 0xF31F0);
}

// The ITF bank with the patches of the configuration.
void itfbank(void)
{
    UINT8 *itf = mem + ITFBANK;
    std::memset(itf, 0, ITFROM_SIZE + 1);
    std::memcpy(itf, itfrom_data, ITFROM_SIZE);
    // At speed 1 the firmware counts by itself. Above that a NOP at offset 1724h makes the address
    // trap, and the speed is kept in the bank as a multiple of 128, from which itfcounter gets it
    // back: 4 is stored as 512, and 512 >> 7 is 4. The word holds speeds up to 511.
    if (vq7cfg.memcheckspeed > 1) {
        itf[0x1724] = 0x90;  // the counter trap F9724h
        bios_wr16(ITFBANK + 0x16FE, (UINT16)(vq7cfg.memcheckspeed * 128));
    }
    vq7cfg.memchkmx = 0;
#if defined(VQ7_IA32)
    if (vq7cfg.EXTMEM > 255) {
        // the clamp becomes cmp ax,0F92h, and the wait after it goes
        std::memmove(itf + 0x17AA, itf + 0x17A9, 8);
        itf[0x17B2] = 0x06;
        itf[0x17B3] = 0x90;
        itf[0x17B4] = 0x90;
        itf[0x17A9] = 0x92;
        itf[0x17AE] = 0x92;
        itf[0x17AA] = 0x0F;
        itf[0x17AF] = 0x0F;
        itf[0x17A7] = 0x81;
    }
#endif
    if (vq7cfg.sbeeplen || vq7cfg.sbeepadj) {
        // Without a configured length the firmware's own value is the base. The adjustment scales
        // it by the clock multiple in tenths: 40 at a multiple of 25 becomes 100. The clamp keeps
        // the result in the single byte it is stored in; 300 would otherwise be cut to 44.
        UINT len = vq7cfg.sbeeplen ? vq7cfg.sbeeplen : itf[0x15B1];
        if (vq7cfg.sbeepadj) {
            len = (UINT)((UINT64)len * vq7cfg.multiple / 10);
            len = (len < 1) ? 1 : (len > 255) ? 255 : len;
        }
        itf[0x15B1] = (UINT8)len;
    }
    UINT8 entry = 0x00;
    if (pccore.model & PCMODEL_EPSON) {
        entry = 0x04;
    } else if ((pccore.model & PCMODELMASK) == PCMODEL_VM) {
        entry = 0x08;
    }
    // A far jump to F800:entry at offset 7FF0h of the bank, which the CPU sees at FFFF0h, its
    // reset address, while the bank is mapped.
    const UINT8 reset[5] = {0xEA, entry, 0x00, 0x00, 0xF8};
    std::memcpy(mem + 0x1FFFF0, reset, sizeof(reset));
}

// Copies 32 offsets from the stub's table at FD840h and pairs each with segment FD80h. INT 18h,
// for example, takes its offset from FD870h and stores it at 0:0060h, with the segment at 0:0062h.
void setvectors(void)
{
    for (UINT i = 0; i < 0x20; i++) {
        bios_wr16(i * 4, bios_rd16(0xFD840 + i * 2));
        bios_wr16(i * 4 + 2, 0xFD80);
    }
    // Replaces the entry the loop has just written: vector 1Eh points to E800:0000, the start of
    // the ROM area.
    bios_wr16(0x1E * 4, 0x0000);
    bios_wr16(0x1E * 4 + 2, 0xE800);
}

void setcarry(BOOL carry)
{
    if (carry) {
        CPU_FLAG |= C_FLAG;
    } else {
        CPU_FLAG &= ~C_FLAG;
    }
}

// The devices are reset and programmed from the port table before memory is cleared and filled.
// The carry flag is the answer to the guest code after the trap: clear means that a jump to the
// ITF bank is waiting at 0:04F8h, set means that the default memory switches were written.
void trap_init(void)
{
    crtc_biosreset();
    gdc_biosreset();
    for (const BIOSIOPAIR &p : iodata) {
        iocore_out8(p.port, p.value);
    }
    bios_memclear();
    setvectors();
    bios0x09_init();
    bios_reinitbyswitch();
    bios0x18_0c();
    if (vq7cfg.ITF_WORK) {
        // OUT DX,AL; JMP FAR FFFF:0000 switches to the ITF bank and starts it
        static const UINT8 itfjump[6] = {0xEE, 0xEA, 0x00, 0x00, 0xFF, 0xFF};
        // AL and DX are the operands of the OUT in the code placed at 04F8h, so they are set after
        // the calls above, some of which may use AX themselves.
        CPU_AL = 0x10;
        CPU_DX = 0x043D;
        std::memcpy(mem + 0x04F8, itfjump, sizeof(itfjump));
        setcarry(FALSE);
    } else {
        for (UINT i = 0; i < 8; i++) {
            mem[0xA3FE2 + 4 * i] = msw_default[i];
        }
        setcarry(TRUE);
    }
}

void trap_reinit(void)
{
    bios_memclear();
    setvectors();
    bios0x09_init();
    bios_reinitbyswitch();
    // Repeated so that the vectors are those of the table whatever the steps in between wrote
    // there.
    setvectors();
    // Bits 2 and 3 of the second switch byte become bits 1 and 0 of the text mode. A value of 0Ch
    // gives 04h + 02h + 01h = 07h.
    bios0x18_0a((UINT8)(0x04 + ((pccore.dipsw[1] >> 1) & 0x02) + ((pccore.dipsw[1] >> 3) & 0x01)));
    if ((pccore.model & 0x3E) && (pccore.sound & 0x7E)) {
        bios_fmtimer_setup(FALSE);
    }
}

// The firmware's memory-count decrement: S units per pass.
UINT itfcounter(void)
{
    // A step of 0 would leave the count unchanged and the firmware's loop without an end, hence
    // the minimum of 1.
    UINT step = bios_rd16(ITFBANK + 0x16FE) >> 7;
    if (step < 1) {
        step = 1;
    }
    UINT16 count = memr_read16(CPU_SS, (UINT16)(CPU_BP + 6));
    // Stops at zero instead of wrapping: 3 left with a step of 4 gives 0, not FFFFh. The Z flag is
    // then set as a real decrement would set it, for the branch that follows.
    if (count < step) {
        count = 0;
    } else {
        count = (UINT16)(count - step);
    }
    if (count == 0) {
        CPU_FLAG |= Z_FLAG;
    } else {
        CPU_FLAG &= ~Z_FLAG;
    }
    memr_write16(CPU_SS, (UINT16)(CPU_BP + 6), count);
    // Skips the two bytes after the trap, whose work has been done here.
    CPU_IP += 2;
    return 0;
}

#if defined(VQ7_IA32)
// The BIOS32 service directory: one the ROM has, else the first empty
// paragraph of FFA00h-FFDFFh.
void bios32directory(void)
{
    pcidev.bios32svcdir = 0;
    // The signature alone is not enough: the 16 bytes must also add up to zero, so a chance "_32_"
    // in code or data is passed over. If no directory is found and no paragraph is free, the
    // address stays 0 and bios32func matches nothing.
    for (UINT32 a = 0xF0000; a <= 0x100000 - 16; a += 4) {
        if (std::memcmp(mem + a, "_32_", 4) == 0) {
            UINT8 sum = 0;
            for (UINT i = 0; i < 16; i++) {
                sum += mem[a + i];
            }
            if (sum == 0) {
                pcidev.bios32svcdir = a;
                break;
            }
        }
    }
    if (pcidev.bios32svcdir == 0) {
        static const UINT8 zero[16] = {};
        for (UINT32 a = 0xFFA00; a < 0xFFE00; a += 16) {
            if (std::memcmp(mem + a, zero, 16) == 0) {
                pcidev.bios32svcdir = a;
                break;
            }
        }
    }
    if (pcidev.bios32svcdir != 0) {
        pcidev_updateBIOS32data();
    }
}

void modexhook(void)
{
    if (CPU_AH == 0x00) {
        // Mode 13h opens the window at A0000h and sets bit 1 of the external relay state; other
        // modes close the window. The relay state passed on combines the internal and external
        // bits.
        if (CPU_AL == 0x13) {
            vq7wab.relaystateext |= 2;
            vq7clvga.modex = 1;
            vq7clvga.VRAMWindowAddr3 = 0xA0000;
        } else {
            vq7clvga.modex = 0;
            vq7clvga.VRAMWindowAddr3 = 0;
        }
        vq7wab_setRelayState((UINT8)(vq7wab.relaystateint | vq7wab.relaystateext));
    } else if (CPU_AH == 0x1A) {
        // Answers the display query with code 08h, a VGA with colour display, while the mode or a
        // relay is active. Otherwise the registers stay as they were, which tells the caller that
        // the function is not supported.
        if ((vq7clvga.modex || vq7wab.relaystateint || vq7wab.relaystateext) && CPU_AL == 0x00) {
            CPU_BX = 0x0008;
            CPU_AL = 0x1A;
        }
    }
}
#endif

// A service whose port writes may be replayed by the stub.
void replay(void (*service)(void))
{
    biosioemu.count = 0;
    const UINT16 ip = CPU_IP;
    if (service) {
        service();
    }
    if (CPU_IP != ip) {
        biosioemu.count = 0;
    } else if (biosioemu.enable) {
        biosioemu_begin();
    }
}

// INT 1Bh and the disk wait run with interrupts on.
void enableinterrupts(void)
{
    CPU_FLAG |= I_FLAG;
    CPU_TRAP = (CPU_FLAG & T_FLAG) ? 1 : 0;
}

}  // namespace

void bios_sethrtimer(void)
{
    _SYSTIME t = {};
    timemng_gettime(&t);
    // The count runs at 32 per second: 01:00:00.500 gives 115200 + 16 = 115216. A full day is
    // 2A3000h, below the 400000h added next, so the two do not overlap.
    const UINT32 count = 32 * (3600 * t.hour + 60 * t.minute + t.second) + (32 * t.milli) / 1000;
    bios_wr32(0x04F1, count + 0x400000);
}

void bios_fmtimer_setup(BOOL cs4231wavestar)
{
    const SOUNDID id = g_nSoundID;
    BOOL fast = FALSE;
    BOOL opl = FALSE;
    switch (id) {
    case SOUNDID_MATE_X_PCM:
    case SOUNDID_PC_9801_86_WSS_SB16:
    case SOUNDID_PC_9801_86_WSS:
        fast = TRUE;
        break;
    case SOUNDID_WAVESTAR:
        fast = TRUE;
        // This board has the second set of FM ports programmed when the caller asks for it.
        opl = cs4231wavestar;
        break;
    case SOUNDID_PC_9801_118:
    case SOUNDID_PC_9801_118_SB16:
    case SOUNDID_PC_9801_86_118_SB16:
    case SOUNDID_PC_9801_86_118:
        // For these boards both settings depend on the FM and PCM interrupts being the same line.
        fast = opl = (vq7cfg.snd118irqf == vq7cfg.snd118irqp);
        break;
    default:
        break;
    }
    iocore_out8(0x188, 0x27);
    iocore_out8(0x18A, fast ? 0x30 : 0x3F);
    if (opl) {
        iocore_out8(cs4231.port[4], 0x27);
        iocore_out8(cs4231.port[4] + 2, 0x30);
    }
}

// Clears main memory, extended memory if there is some, and the video planes in both banks, the
// second bank 100000h above the first. Nothing from E8000h to FFFFFh is touched, so the ROM built
// by bios_initialize survives, and so do the memory switches in the text attribute area.
void bios_memclear(void)
{
    std::memset(mem, 0, 0xA0000);
    std::memset(mem + 0x100000, 0, 0x10000);
    if (CPU_EXTMEM) {
        std::memset(CPU_EXTMEM, 0, CPU_EXTMEMSIZE);
    }
    bios0x18_16(0x20, 0xE1);
    std::memset(mem + 0xA8000, 0, 0x18000);
    std::memset(mem + 0xE0000, 0, 0x8000);
    std::memset(mem + 0x1A8000, 0, 0x18000);
    std::memset(mem + 0x1E0000, 0, 0x8000);
#if defined(VQ7_IA32)
    std::memset(vramex, 0, sizeof(vramex));
#endif
}

// Fills the BIOS work area from the DIP switches, memory switches and attached devices. It ORs
// into several bytes and leaves others alone, so it counts on bios_memclear having run before.
void bios_reinitbyswitch(void)
{
    const UINT8 *dipsw = pccore.dipsw;

#if defined(VQ7_IA32)
    mem[0x0480] = (dipsw[2] & 0x80) ? 0x00 : 0x03;
#else
    mem[0x0480] = (dipsw[2] & 0x80) ? 0x00 : 0x01;
#endif
    mem[0x0500] = 0x01;

    UINT8 flags = 0x08;
    if (!(dipsw[0] & 0x01)) {
        flags += 0x40;
    }
    if (gdc.display & (1 << GDCDISP_ANALOG)) {
        flags += 0x04;
    }
    if (!(dipsw[0] & 0x80)) {
        flags += 0x01;
    }
    if (grcg.chip) {
        flags += 0x02;
    }
    mem[0x054C] = flags;
    mem[0x054D] = (UINT8)(((grcg.chip >= 3) ? 0x58 : 0x18) + ((dipsw[1] & 0x80) ? 0 : 0x20));
    mem[0x053B] = 0x0F;
    mem[0x0501] = (UINT8)(((pccore.cpumode & CPUMODE_8MHZ) ? 0xA0 : 0x20) + (memsw(3) & 0x07) +
                          ((dipsw[2] & 0x80) ? 0x40 : 0));
    // Capped at 14, which gives 112 (70h). Larger sizes continue in the word at 0594h, counted
    // from 15: an extmem of 16 stores 1 there.
    mem[0x0401] = (UINT8)(((pccore.extmem < 14) ? pccore.extmem : 14) * 8);
    if (pccore.extmem > 14) {
        bios_wr16(0x0594, (UINT16)(pccore.extmem - 15));
    }
    bios_wr16(0x05CC, 0x1AD7);  // FD80:1AD7, the 2DD offsets
    bios_wr16(0x05CE, 0xFD80);
    bios_wr16(0x05F8, 0x1AAF);  // FD80:1AAF, the 2HD offsets
    bios_wr16(0x05FA, 0xFD80);
    if ((memsw(5) >> 4) == 2) {
        fddbios_equip(0, TRUE);
        mem[0x0500] &= ~0x02;
    } else {
        fddbios_equip(3, TRUE);
        mem[0x0500] |= 0x02;
    }
    mem[0x0597] |= 0x84;
    mem[0x0493] = 0xFF;
    mem[0x05CA] = 0xFF;
#if defined(VQ7_IA32)
    mem[0x045C] = 0x40;
#endif
    // One-to-one mapping to start with; the IDE branch below replaces it when hard disks have to
    // be moved together.
    for (UINT i = 0; i < 4; i++) {
        sxsi_unittbl[i] = (UINT8)i;
    }
    const BOOL ide = (pccore.hddif & PCHDD_IDE) != 0;
#if defined(VQ7_IA32)
    if (!ide) {
        mem[0xF8E90] &= 0xF0;
        mem[0x05BA] &= 0xF0;
    } else {
        UINT8 type[4];
        for (UINT i = 0; i < 4; i++) {
            type[i] = sxsi_getdevtype((UINT8)i);
        }
        // True when unit 2 is the one device of type 2.
        const BOOL compatible = type[0] != 2 && type[1] != 2 && type[3] != 2 && type[2] == 2;
        UINT8 anymask = 0;
        UINT8 hdmask = 0;
        UINT n = 0;
        // Gathers the units of type 1 at the front of the table. Types {1, 0, 2, 1} give the units
        // 0 and 3, then the last unit of another type as filler: {0, 3, 2, 2}. The masks are 0Dh
        // for devices present and 09h for type 1. This layout counts as compatible, so 05BAh gets
        // 09h while F8E90h gets 0Dh. With four units of type 1 the filler is not used.
        for (UINT i = 0; i < 4; i++) {
            if (type[i]) {
                anymask |= (UINT8)(1 << i);
            }
            if (type[i] == 1) {
                hdmask |= (UINT8)(1 << i);
                sxsi_unittbl[n++] = (UINT8)i;
            }
        }
        UINT8 fill = 0;
        for (UINT i = 0; i < 4; i++) {
            if (type[i] != 1) {
                fill = (UINT8)i;
            }
        }
        while (n < 4) {
            sxsi_unittbl[n++] = fill;
        }
        mem[0xF8E90] = (UINT8)((mem[0xF8E90] & 0xF0) | anymask);
        mem[0x05BB] = hdmask;
        mem[0x05BA] = (UINT8)((mem[0x05BA] & 0xF0) | (compatible ? hdmask : anymask));
        if (vq7cfg.winntfix && type[1] == 0 && type[3] == 0) {
            mem[0x0457] = (UINT8)(((type[2] == 1) ? 0x42 : 0x07) | ((type[0] == 1) ? 0x90 : 0x38));
            mem[0x05B0] = 0xFF;
        }
    }
    if (vq7cfg.modelnum) {
        mem[0xF8EBF] = vq7cfg.modelnum;
    }
#endif
    mem[0x045B] |= 0x80;
#if defined(VQ7_IA32)
    mem[0xF8E91] = (UINT8)((mem[0xF8E91] & 0x5F) + 0x10);
    mem[0xF8E84] |= 0x2C;
#else
    mem[0xF8E91] = (UINT8)((mem[0xF8E91] & 0x7F) + 0x10);
#endif
    mem[0xF8E82] |= 0x04;
#if defined(VQ7_IA32)
    mem[0x05B8] = 0x00;
#endif
    bios_sethrtimer();
#if defined(VQ7_IA32)
    mem[0x0481] |= 0x40;
#endif
    if (fdc.support144) {
        mem[0x05AE] |= fdc.equip;
    }
    if (ide) {
        mem[0x0480] |= 0x80;
        // boot code finds its disks by the equipment bits, before any INT 1Bh
        CPU_AX = 0x8300;
        sasibios_operate();
    }
}

void bios_initialize(void)
{
    std::memset(&biosioemu, 0, sizeof(biosioemu));
    biosioemu.enable = vq7cfg.biosioemu;

    BOOL biosrom = FALSE;
    // The file is tried first, and a failure falls through to the built-in image. The LIO set-up
    // belongs to the built-in image alone.
    if (vq7cfg.usebios && loadbiosrom()) {
        biosrom = TRUE;
        pccore.rom |= PCROM_BIOS;
        hidepnp();
    }
    if (!biosrom) {
        builtinrom();
        lio_initialize();
    }

#if defined(VQ7_IA32)
    static const UINT8 sysinfo[6] = {0x98, 0x21, 0x1F, 0x20, 0x2C, 0xB0};
    std::memcpy(mem + 0xF8E80, sysinfo, sizeof(sysinfo));
    mem[0xF8E91] = 0x00;
#endif
    // Laid over either image, so the traps and tables sit at the same addresses with a loaded ROM
    // too.
    std::memcpy(mem + 0xFD800, biosfd80_data, BIOSFD80_SIZE);

    // Four offsets per table, relative to segment FD80h. 1AB7h means FD800h + 1AB7h = FF2B7h,
    // where the 2HD table is copied below; 1ADFh and 1980h lead to FF2DFh and FF180h in the same
    // way. Moving a table means changing its offset here.
    for (UINT i = 0; i < 4; i++) {
        bios_wr16(0xFF2AF + i * 2, 0x1AB7);
        bios_wr16(0xFF2D7 + i * 2, 0x1ADF);
        bios_wr16(0xFFB61 + i * 2, 0x1980);
    }
    std::memcpy(mem + 0xFF2B7, fdfmt2hd, sizeof(fdfmt2hd));
    std::memcpy(mem + 0xFF2DF, fdfmt2dd, sizeof(fdfmt2dd));
    std::memcpy(mem + 0xFF180, fdfmt144, sizeof(fdfmt144));
    static const UINT8 resetvector[5] = {0xEA, 0x00, 0x00, 0x80, 0xFD};
    std::memcpy(mem + 0xFFFF0, resetvector, sizeof(resetvector));
    // NOP and RETF. The NOPs are the two boot traps, and the return is what runs when biosfunc
    // leaves CS and IP alone.
    static const UINT8 trap_retf[2] = {0x90, 0xCB};
    std::memcpy(mem + 0xFFFE8, trap_retf, 2);
    std::memcpy(mem + 0xFFFEC, trap_retf, 2);
    std::memcpy(mem + 0xFE600, keytable, sizeof(keytable));

    itfbank();
    // These copies are taken after the patches they should contain. The second one ends at
    // 1F7FFFh, right below the ITF bank.
    std::memcpy(mem + 0x1C0000, mem + ITFBANK, 0x8000);
    std::memcpy(mem + 0x1E8000, mem + 0xE8000, 0x10000);

    if (biosioemu.enable) {
        for (UINT32 trap : {BIOS_TRAP_INT18, BIOS_TRAP_INT1B, BIOS_TRAP_INT1C}) {
            // After the service trap the stub runs OUT, then the NOP at trap + 2, which is the
            // replay address of that interrupt, and returns with IRET once the replay lets it go
            // on.
            mem[trap + 1] = 0xEE;  // OUT DX,AL
            mem[trap + 2] = 0x90;  // the replay trap
            mem[trap + 3] = 0xCF;  // IRET
        }
    }
#if defined(VQ7_IA32)
    if (vq7cfg.usemodex) {
        // Puts a trap and an IRET at FD88Eh and points the table entry of INT 10h to FD80:008E. It
        // follows the copy of the stub, which would overwrite it, and setvectors later takes the
        // entry into the vector table.
        mem[0xFD88E] = 0x90;
        mem[0xFD88F] = 0xCF;
        bios_wr16(0xFD840 + 0x10 * 2, 0x008E);
    }
#endif
    // last, so that the patched stub is part of the sum
    checksum(0xF8000, 0x100000, 0xFFFFE);
#if defined(VQ7_IA32)
    bios32directory();
#endif
}

UINT biosfunc(UINT32 adrs)
{
    // With the ITF bank mapped the same addresses hold different code, so a NOP there is no BIOS
    // call, apart from the memory counter.
    if (CPU_ITFBANK) {
        if (adrs == BIOS_TRAP_ITFCOUNT) {
            return itfcounter();
        }
        return 0;
    }
    switch (adrs) {
    case BIOS_TRAP_INIT:
        trap_init();
        return 1;
    case BIOS_TRAP_REINIT:
        trap_reinit();
        return 1;
    case BIOS_TRAP_INT09:
        CPU_REMAINCLOCK -= 500;
        bios0x09();
        return 1;
    case BIOS_TRAP_INT0C:
        CPU_REMAINCLOCK -= 500;
        bios0x0c();
        return 1;
#if defined(VQ7_IA32)
    case BIOS_TRAP_INT10:
        if (!vq7cfg.usemodex) {
            return 0;
        }
        CPU_REMAINCLOCK -= 500;
        modexhook();
        return 1;
#endif
    case BIOS_TRAP_INT12:
        CPU_REMAINCLOCK -= 500;
        bios0x12();
        return 1;
    case BIOS_TRAP_INT13:
        CPU_REMAINCLOCK -= 500;
        bios0x13();
        return 1;
    case BIOS_TRAP_INT18:
        CPU_REMAINCLOCK -= 200;
        replay(bios0x18);
        return 1;
    case BIOS_TRAP_INT19:
        CPU_REMAINCLOCK -= 200;
        bios0x19();
        return 1;
    case BIOS_TRAP_CMT:
        CPU_REMAINCLOCK -= 200;
        bios0x1a_cmt();
        return 0;
    case BIOS_TRAP_INT1A:
        CPU_REMAINCLOCK -= 200;
#if defined(VQ7_IA32)
        if (CPU_AH == 0xB1) {
            bios0x1a_pci();
            return 1;
        }
        if (CPU_AH == 0xB4) {
            bios0x1a_pcipnp();
            return 1;
        }
#endif
        bios0x1a_prt();
        return 1;
    case BIOS_TRAP_INT1B:
        CPU_REMAINCLOCK -= 200;
        // Set before the service runs, because a disk request can wait for an interrupt.
        enableinterrupts();
        replay(bios0x1b);
        return 1;
    case BIOS_TRAP_INT1C:
        CPU_REMAINCLOCK -= 200;
        replay(bios0x1c);
        return 1;
    case BIOS_TRAP_INT1F:
        CPU_REMAINCLOCK -= 200;
        bios0x1f();
        return 1;
    case BIOS_TRAP_REPLAY18:
    case BIOS_TRAP_REPLAY1B:
    case BIOS_TRAP_REPLAY1C:
        biosioemu_proc();
        return 1;
    case BIOS_TRAP_DISKWAIT:
        enableinterrupts();
        return bios0x1b_wait();
    case BIOS_TRAP_BOOT: {
        CPU_REMAINCLOCK -= 2000;
        sxsi_workaround_bootwait = 150;
        const UINT16 seg = bootstrapload();
        // Segment 0 means that nothing was loaded; the RETF behind the trap then returns to the
        // caller.
        if (!seg) {
            return 0;
        }
        CPU_CS = seg;
        // CS is set without a segment load, so its base has to follow by hand: 1FC0h gives 1FC00h.
        CPU_CS_BASE = (UINT32)seg << 4;
        CPU_IP = 0;
        CPU_FLAG |= I_FLAG;
        CPU_TRAP = (CPU_FLAG & T_FLAG) ? 1 : 0;
        return 1;
    }
    case BIOS_TRAP_BOOTLOAD:
        CPU_REMAINCLOCK -= 2000;
        bootstrapload();
        return 0;
    case BIOS_TRAP_GDCSLAVE:
        // While the slave is still drawing, IP goes back to the NOP and the rest of the time slice
        // is given up, so the event can end before the trap runs again.
        if (nevent_iswork(NEVENT_GDCSLAVE)) {
            CPU_IP -= 1;
            CPU_REMAINCLOCK = -1;
            return 1;
        }
        return 0;
    default:
        // The entries are four bytes apart and must be hit exactly: F9958h is command 2. The range
        // up to the slave trap holds 17 commands, 0 to 16.
        if (adrs >= BIOS_TRAP_LIO && adrs < BIOS_TRAP_GDCSLAVE && !((adrs - BIOS_TRAP_LIO) & 3)) {
            CPU_REMAINCLOCK -= 500;
            bios_lio((UINT8)((adrs - BIOS_TRAP_LIO) >> 2));
            return 1;
        }
        return 0;
    }
}

#if defined(VQ7_IA32)
UINT bios32func(UINT32 adrs)
{
    // adrs is the offset after the NOP: the trap is the byte before it
    if (pcidev.bios32entrypoint != 0 && CPU_CS_BASE + adrs - 1 == pcidev.bios32entrypoint) {
        CPU_REMAINCLOCK -= 200;
        bios0x1a_pci_part(1);
    }
    return 0;
}
#endif
