/*
 * Lets guest software control the emulator through two I/O ports. Each byte written to 7EFh enters
 * a 16-character ring, and the first table entry whose key matches the ring's tail runs at once,
 * with no terminator needed. Handlers here take their parameter from outval, which earlier writes
 * to 7EDh fill, so the parameter has to be written before the last character of the command name.
 * Their replies go through vq7sysp_outstr, and the guest then reads the text back one byte at a
 * time.
 */
#include "io/vq7sysp.h"

#include <cstdio>
#include <cstring>

#include "bios/bios.h"
#include "bios/sxsibios.h"
#include "cbus/ideio.h"
#include "cbus/mpu98ii.h"
#include "cbus/smpu98.h"
#include "common/qolstr.h"
#include "generic/hostdrv.h"
#include "cpucore.h"
#include "io/gdc.h"
#include "io/iocore.h"
#if defined(VQ7_IA32)
#include "io/pci/pcidev.h"
#endif
#include "io/keyboard.h"
#include "io/mouseif.h"
#include "pccore.h"
#include "sound/beep.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"
#include "sound/pcm86.h"
#include "sound/sound.h"
#include "sound/soundrom.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"
#include "x/taskmng.h"

_VQ7SYSP vq7sysp;

namespace {

typedef void (*SYSPFN)(const char *arg1, UINT arg2);

struct SYSPCMD {
    const char *key;
    SYSPFN func;
    const char *arg1;
    UINT arg2;
};

void outval_reply(UINT value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    vq7sysp_outstr(text);
}

void cmd_reply(const char *arg1, UINT arg2)
{
    vq7sysp_outstr(arg1);
}

void cmd_poweroff(const char *arg1, UINT arg2)
{
    taskmng_exit();
}

void cmd_cpu(const char *arg1, UINT arg2)
{
#if defined(VQ7_IA32)
    vq7sysp_outstr("PENTIUM");
#else
    vq7sysp_outstr((CPU_TYPE & 1) ? "V30" : "80286");
#endif
}

void cmd_clock(const char *arg1, UINT arg2)
{
    char text[16];
    // Adding 500000 rounds to the nearest MHz: 19660800 Hz gives "20MHz", not 19.
    std::snprintf(text, sizeof(text), "%uMHz", (UINT)((pccore_realclock64() + 500000) / 1000000));
    vq7sysp_outstr(text);
}

void cmd_multiple(const char *arg1, UINT arg2)
{
    outval_reply(pccore.multiple);
}

void cmd_hardwarereset(const char *arg1, UINT arg2)
{
    pcstat.hardwarereset = 1;
}

void cmd_changeclockmul(const char *arg1, UINT arg2)
{
    // A zero top byte means no multiplier was given; the clock then stays as it is and the command
    // only reports the current maximum.
    if (vq7sysp.outval > 0x00FFFFFF) {
        const UINT newmul = vq7sysp.outval >> 24;
        const UINT oldmul = pccore.multiple;
        pccore.realclock = newmul * pccore.baseclock;
        // Puts the previous maximum where the new one was, so repeating the command without a new
        // parameter switches back. With a maximum of 4 and outval 08000000h, outval becomes
        // 04080000h. This has to precede the assignment to maxmultiple.
        vq7sysp.outval = (pccore.maxmultiple << 24) + (vq7sysp.outval >> 8);
        pccore.maxmultiple = newmul;
        pccore.multiple = newmul;
        // pccore already holds the new multiplier here, so the old one has to be passed in.
        pcm86_changeclock(oldmul);
        sound_changeclock();
        beep_changeclock();
        mpu98ii_changeclock();
        smpu98_changeclock();
        keyboard_changeclock();
        mouseif_changeclock();
        gdc_updateclock();
    }
    outval_reply(pccore.maxmultiple);
}

void cmd_getconfig(const char *arg1, UINT arg2)
{
    // The top byte, the last one written to 7EDh, selects the setting to report.
    switch (vq7sysp.outval >> 24) {
    case 1:
        outval_reply(vq7clvga.gd54xxtype & 0xFFFF);
        break;
    case 2:
        outval_reply((UINT)g_nSoundID);
        break;
    case 4:
        break;
    case 7:
        // The wait is stored as the guest's value times 256, so the shift undoes the scaling done
        // in cmd_changeconfig.
        outval_reply((ideio.rwait >> 8) & 0xFF);
        break;
    case 8:
        outval_reply((ideio.wwait >> 8) & 0xFF);
        break;
    default:
        outval_reply(0);
        break;
    }
}

void change_accelerator(UINT type)
{
    pc98_cirrus_vga_unbind();
    // Type 0 selects the default type. The type changes between unbind and bind, so each of them
    // runs with the type it belongs to.
    vq7clvga.gd54xxtype = type ? type : vq7clvga.defgd54xxtype;
    pc98_cirrus_vga_bind();
    vq7clvga.VRAMWindowAddr2 = 0;
    vq7clvga.VRAMWindowAddr3 = 0;
    pc98_cirrus_vga_initVRAMWindowAddr();
    vq7clvga.mmioenable = 0;
    vq7wab.paletteChanged = 1;
    pc98_cirrus_vga_resetresolution();
}

BOOL is118(SOUNDID id)
{
    return id == SOUNDID_PC_9801_118_SB16 || id == SOUNDID_PC_9801_118;
}

void change_soundboard(SOUNDID id)
{
    if (id == g_nSoundID) {
        return;
    }
    sound_reset();
    fmboard_unbind();
    // Tests the board being removed, so it comes before fmboard_reset is given the new id.
    if (is118(g_nSoundID)) {
        iocore_detachout(cs4231.port[10]);
        iocore_detachinp(cs4231.port[10]);
        iocore_detachout(cs4231.port[10] + 1);
        iocore_detachinp(cs4231.port[10] + 1);
    }
    soundrom_reset();
    fmboard_reset(&vq7cfg, id);
    fmboard_bind();
    bios_fmtimer_setup(TRUE);
    if (is118(id) || id == SOUNDID_PC_9801_86_118_SB16 || id == SOUNDID_PC_9801_86_118) {
        iocore_attachout(cs4231.port[10], mpu98ii_o0);
        iocore_attachinp(cs4231.port[10], mpu98ii_i0);
        iocore_attachout(cs4231.port[10] + 1, mpu98ii_o2);
        iocore_attachinp(cs4231.port[10] + 1, mpu98ii_i2);
        if (vq7cfg.snd118irqm == 10) {
            mpu98.irqnum = 10;
        }
    }
    ideio_bindCDDA();
}

#if defined(VQ7_IA32)
void change_pci(UINT v)
{
    if (!v) {
        pcidev.enable = 0;
        return;
    }
    if (pcidev.enable) {
        return;
    }
    // usepci is forced on just for the reset and bind, then put back so that the user's
    // configuration is unchanged.
    const UINT8 usepci = vq7cfg.usepci;
    vq7cfg.usepci = 1;
    pcidev_reset(&vq7cfg);
    pcidev_bind();
    vq7cfg.usepci = usepci;
    change_accelerator(vq7clvga.gd54xxtype);
}
#endif

void cmd_changeconfig(const char *arg1, UINT arg2)
{
    const UINT32 outval = vq7sysp.outval;
    // Writing 05h and then 07h to 7EDh leaves 0705h in the upper half of outval: item 7 with v =
    // 5, a read wait of 1280.
    const UINT v = (outval >> 16) & 0xFF;
    if (outval < 0x01000000 || outval > 0x08FFFFFF) {
        outval_reply(v);
        return;
    }
    switch (outval >> 24) {
    case 1: {
        // Item 1 takes a 16-bit value, low byte first: writes of 34h, 12h, 01h give type 1234h.
        const UINT type = (outval >> 8) & 0xFFFF;
        change_accelerator(type);
        outval_reply(type);
        break;
    }
    case 2:
        change_soundboard((SOUNDID)v);
        outval_reply(v);
        break;
    case 3:
        if (v == 1) {
            bios_sethrtimer();
        }
        outval_reply(v);
        break;
    case 4:
#if defined(VQ7_IA32)
        change_pci(v);
#endif
        break;
    case 6:
        if (v == 1) {
            soundrom_reset();
        }
        outval_reply(v);
        break;
    case 7:
        ideio.rwait = v * 256;
        outval_reply(v);
        break;
    case 8:
        ideio.wwait = v * 256;
        outval_reply(v);
        break;
    default:
        outval_reply(v);
        break;
    }
}

// Matching runs after every character, so a key contained in a longer name fires on the way.
// Typing "changeclockmul" first runs "clock", which only sets a reply that the full command then
// replaces. A new key must not trigger a side effect inside another name.
const SYSPCMD vq7spcmd[] = {
    {"VQ7", cmd_reply, "VQ7", 0},
    {"ver", cmd_reply, "C", 0},
    {"poweroff", cmd_poweroff, nullptr, 0},
    {"credit", cmd_reply, "", 0},
    {"cpu", cmd_cpu, nullptr, 0},
    {"clock", cmd_clock, nullptr, 0},
    {"multiple", cmd_multiple, nullptr, 0},
    {"hardwarereset", cmd_hardwarereset, nullptr, 0},
    {"sasibios", vq7sysp_sasi, nullptr, 0},
    {"scsibios", vq7sysp_scsi, nullptr, 0},
    {"scsi_dev", vq7sysp_scsidev, nullptr, 0},
    {"check_hostdrv", cmd_reply, "0.74", 0},
    {"open_hostdrv", hostdrv_mount, nullptr, 0},
    {"close_hostdrv", hostdrv_unmount, nullptr, 0},
    {"intr_hostdrv", hostdrv_intr, nullptr, 0},
    {"changeclockmul", cmd_changeclockmul, nullptr, 0},
    {"getconfig", cmd_getconfig, nullptr, 0},
    {"changeconfig", cmd_changeconfig, nullptr, 0},
};
static_assert(NELEMENTS(vq7spcmd) == 18);

// The key is the tail of the text written so far.
BOOL keymatch(const char *key)
{
    const int len = (int)std::strlen(key);
    if (len == 0 || len > 16) {
        return FALSE;
    }
    for (int k = 0; k < len; k++) {
        // Compares backwards from the character just stored. The mask wraps the index: with strpos
        // 0 and k = 1, -1 & 15 is 15.
        if (vq7sysp.substr[(vq7sysp.strpos - k) & 15] != key[len - 1 - k]) {
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

void vq7sysp_outstr(const char *text)
{
    qolutf8_ncpy(vq7sysp.outstr, text, sizeof(vq7sysp.outstr));
    vq7sysp.outpos = 0;
}

void vq7sysp_o7ed(UINT port, UINT8 dat)
{
    // Bytes shift in from the top, so four writes, low byte first, replace the whole value.
    vq7sysp.outval = ((UINT32)dat << 24) + (vq7sysp.outval >> 8);
}

UINT8 vq7sysp_i7ed(UINT port)
{
    const UINT8 ret = (UINT8)vq7sysp.inpval;
    // Rotates instead of shifting, so four reads return all bytes, low first, and leave the value
    // as it was.
    vq7sysp.inpval = (vq7sysp.inpval >> 8) | (vq7sysp.inpval << 24);
    return ret;
}

void vq7sysp_o7ef(UINT port, UINT8 dat)
{
    vq7sysp.strpos &= 15;
    vq7sysp.substr[vq7sysp.strpos] = (char)dat;
    for (const SYSPCMD &cmd : vq7spcmd) {
        if (keymatch(cmd.key)) {
            if (cmd.func) {
                cmd.func(cmd.arg1, cmd.arg2);
            }
            break;
        }
    }
    // Advances only after the search, because keymatch expects strpos to point at the newest
    // character.
    vq7sysp.strpos = (vq7sysp.strpos + 1) & 15;
}

UINT8 vq7sysp_i7ef(UINT port)
{
    vq7sysp.outpos &= 15;
    const UINT8 ret = (UINT8)vq7sysp.outstr[vq7sysp.outpos];
    // The position stops at the terminator, so further reads return 0 until a new reply rewinds
    // it.
    if (ret) {
        vq7sysp.outpos = (vq7sysp.outpos + 1) & 15;
    }
    return ret;
}

void vq7sysp_reset(const VQ7CFG *cfg)
{
    std::memset(&vq7sysp, 0, sizeof(vq7sysp));
}

void vq7sysp_bind(void)
{
    iocore_attachout(0x07ED, vq7sysp_o7ed);
    iocore_attachinp(0x07ED, vq7sysp_i7ed);
    iocore_attachout(0x07EF, vq7sysp_o7ef);
    iocore_attachinp(0x07EF, vq7sysp_i7ef);
}
