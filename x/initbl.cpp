// The main configuration section: the host record and the item table.
#include "fdd/sxsihdd_nvl.h"
#include "io/bmsio.h"
#include "pccore.h"
#include "x/ini.h"
#include "x/oscfg.h"

namespace {

// Holds the data behind the main configuration section: the host settings with their built-in
// defaults, some path buffers, and the table that ties file keys to the variables they fill. The
// macros build table rows from a key, a type with flags, an address and one argument, so that
// reading and writing can share the same description. Row position matters, because iniread_flag
// keeps its entry for a row at the same index.
constexpr COMCFG midiport = {0, 5, 0, 0x3e, 19200, "", "", "", ""};
// Differs from midiport in the first two members only, 1 and 0 here against 0 and 5 there. Values
// are given by position, so both lists must keep the member order of COMCFG.
constexpr COMCFG serialport = {1, 0, 0, 0x3e, 19200, "", "", "", ""};

}  // namespace

// Members are initialised by position, so one added to or moved in VQ7OSCFG needs its value at the
// same place here, or the values after it land in the wrong members. The port settings are copies:
// changing one MIDI or serial entry later leaves the others as they were.
VQ7OSCFG vq7oscfg = {
#if defined(VQ7_I286)
    "Vornhallowmarsh zel",
#else
    "Vornhallowmarsh zel + IA32",
#endif
    0, 0,                       // paddingx, paddingy
    0, 0, 0,                    // NOWAIT, DRAW_SKIP, DISPCLK
    0, 0, 0,                    // KEYBOARD, F12KEY, MOUSE_SW
    0, 0,                       // JOYPAD1, JOYPAD2
    {0x01, 0x02, 0x05, 0x06},
    {{0x00, 0x01}, {0x00, 0x01}},
    {{0x00, 0x01, 0xff, 0xff}, {0x00, 0x01, 0xff, 0xff}},
    {"", ""},
    midiport, midiport, midiport,
    {serialport, serialport, serialport},
    0, 0, 0, 0, 0, 0, 0, 0, 0,  // confirm .. I286SAVE
    1,                          // xrollkey
    1,                          // snddrv
    {"", ""}, {"", ""}, {"", ""},
    0,                          // MIDIWAIT
    0, 0, 0, 0, 0,              // mouse_move_ratio .. readonly
};
// Starts zeroed, not as a copy of the initialiser above, so it must be filled before defaults are
// taken from it.
VQ7OSCFG vq7oscfg_default;

// The folder buffers start as empty strings. They must stay arrays, because the STR rows use their
// sizeof as the string size, and a pointer would yield the size of an address.
char fddfolder[MAX_PATH];
char hddfolder[MAX_PATH];
char bmpfilefolder[MAX_PATH];
UINT32 ignore_fullscreen_mode;

#if defined(VQ7_I286)
const char ini_title[] = "Vornhallowmarzel";
#else
// Differs from the title of the other build, so with one shared file each build looks up its own
// section and not the other's settings.
const char ini_title[] = "Vornhallowmarzel_IA32";
#endif

// The bank-memory port key holds port and mask as one 32-bit value.
static_assert(offsetof(_BMSIOCFG, portmask) == offsetof(_BMSIOCFG, port) + 2);

// The cast to void * hides the field's type from the compiler, so the row type must match the
// field's width, or neighbouring bytes get read or overwritten. Type and flags share the 16-bit
// itemtype, with the type in the low byte: a string (0) with INIFLAG_PATH and INIFLAG_RO is 0x0800
// + 0x0100 = 0x0900.
#define INIROW(key, type, field, arg) {key, (UINT16)(type), (void *)(field), (UINT32)(arg)}
// The field must be a real array for sizeof to give its capacity. Where a different limit is
// wanted, the table uses INIROW directly, as cpu_vend does with 15.
#define STR(key, field) INIROW(key, INITYPE_STR, field, sizeof(field))
// Saving does not add such a key to a file that lacked it, but keeps it where the file had it.
#define STRRO(key, field) INIROW(key, INITYPE_STR | INIFLAG_RO, field, sizeof(field))
#define IMAGE(key, field) INIROW(key, INITYPE_STR | INIFLAG_PATH, field, sizeof(field))
#define IMAGERO(key, field) INIROW(key, INITYPE_STR | INIFLAG_PATH | INIFLAG_RO, field, sizeof(field))
#define BOOLROW(key, field) INIROW(key, INITYPE_BOOL, &(field), 0)
#define BOOLRO(key, field) INIROW(key, INITYPE_BOOL | INIFLAG_RO, &(field), 0)
#define NUM(key, type, field) INIROW(key, type, &(field), 0)
#define NUMRO(key, type, field) INIROW(key, (type) | INIFLAG_RO, &(field), 0)
// The parentheses let type carry flags of its own: paddingx passes INITYPE_SINT32 | INIFLAG_RO,
// which gives 0x0008 + 0x0100 + 0x0200 = 0x0308, with 32 as the limit. A row has a single arg, so
// it cannot hold both a limit and a mask.
#define NUMMAX(key, type, field, max) INIROW(key, (type) | INIFLAG_MAX, &(field), max)
// Bits outside the mask are dropped: with mask 3, a BEEP_vol of 6 (binary 110) becomes 2 (binary
// 010).
#define NUMAND(key, type, field, mask) INIROW(key, (type) | INIFLAG_AND, &(field), mask)
// count is written by hand and not checked against the array, so it must not exceed the number of
// elements.
#define BYTES(key, field, count) INIROW(key, INITYPE_ARGH8, field, count)
#define ARGS(key, field, count) INIROW(key, INITYPE_ARGU32, field, count)
// n is the number in the key and i the array index, one lower: COMROWS(1, 0) makes "com1port",
// "com1dir" and so on for com[0]. n must be a plain number, since #n pastes the argument's text
// into the key. One use adds seven rows.
#define COMROWS(n, i) \
    NUMMAX("com" #n "port", INITYPE_UINT8, vq7oscfg.com[i].port, 5), \
    BOOLROW("com" #n "dir", vq7oscfg.com[i].direct), \
    NUM("com" #n "para", INITYPE_UINT8, vq7oscfg.com[i].param), \
    NUM("com" #n "_bps", INITYPE_UINT32, vq7oscfg.com[i].speed), \
    STR("com" #n "mmap", vq7oscfg.com[i].mout), \
    STR("com" #n "mmdl", vq7oscfg.com[i].mdl), \
    STR("com" #n "mdef", vq7oscfg.com[i].def)
// p must be a string literal, since the key comes from joining adjacent literals: "mpu98" "map"
// becomes "mpu98map". One use adds four rows.
#define MIDIROWS(p, cfg) \
    STR(p "map", cfg.mout), STR(p "min", cfg.min), STR(p "mdl", cfg.mdl), STR(p "def", cfg.def)
// Adds five rows for profile n: two single bytes, then three groups of eight 32-bit values. Here n
// is both key number and index, so VFROWS(1) binds "vf1_p1_p2" to vf1_param[1][2].
#define VFROWS(n) \
    NUM("vf1_p" #n "_fc", INITYPE_UINT8, vq7cfg.vf1_profile[n][0]), \
    NUM("vf1_p" #n "_fno", INITYPE_UINT8, vq7cfg.vf1_profile[n][1]), \
    ARGS("vf1_p" #n "_p0", vq7cfg.vf1_param[n][0], 8), \
    ARGS("vf1_p" #n "_p1", vq7cfg.vf1_param[n][1], 8), \
    ARGS("vf1_p" #n "_p2", vq7cfg.vf1_param[n][2], 8)

// ExMemory has a type per build, which must match the width of its field there. The four FDDRIVE
// rows share one field, with arg choosing the bit: FDDRIVE3 has arg 2 and so stands for the value
// 4. A key has room for 31 characters and the terminator; the longest here, keyrepeat_interval,
// takes 18.
const INITBL iniitem[] = {
    STRRO("vq7title", vq7oscfg.titles),
    NUMMAX("paddingx", INITYPE_SINT32 | INIFLAG_RO, vq7oscfg.paddingx, 32),
    NUMMAX("paddingy", INITYPE_SINT32 | INIFLAG_RO, vq7oscfg.paddingy, 32),

    STR("FDfolder", fddfolder),
    STR("HDfolder", hddfolder),
    STR("bmap_Dir", bmpfilefolder),

    STR("fontfile", vq7cfg.fontfile),
    STRRO("biospath", vq7cfg.biospath),
    BOOLROW("use_hdrv", vq7cfg.hdrvenable),
    STR("hdrvroot", vq7cfg.hdrvroot),
    NUM("hdrv_acc", INITYPE_UINT8, vq7cfg.hdrvacc),

    STR("pc_model", vq7cfg.model),
    NUM("clk_base", INITYPE_UINT32, vq7cfg.baseclock),
    NUM("clk_mult", INITYPE_UINT32, vq7cfg.multiple),
    BYTES("DIPswtch", vq7cfg.dipsw, 3),
    BYTES("MEMswtch", vq7cfg.memsw, 8),
#if defined(VQ7_I286)
    NUM("ExMemory", INITYPE_UINT8, vq7cfg.EXTMEM),
#else
    NUM("ExMemory", INITYPE_UINT16, vq7cfg.EXTMEM),
#endif
    BOOLRO("ITF_WORK", vq7cfg.ITF_WORK),

    STR("NVL_PATH", nvl_libpath),
    IMAGE("HDD1FILE", vq7cfg.sasihdd[0]),
    IMAGE("HDD2FILE", vq7cfg.sasihdd[1]),
    IMAGERO("HDD3FILE", vq7cfg.sasihdd[2]),
    IMAGERO("HDD4FILE", vq7cfg.sasihdd[3]),
    NUMRO("IDE1TYPE", INITYPE_UINT8, vq7cfg.idetype[0]),
    NUMRO("IDE2TYPE", INITYPE_UINT8, vq7cfg.idetype[1]),
    NUMRO("IDE3TYPE", INITYPE_UINT8, vq7cfg.idetype[2]),
    NUMRO("IDE4TYPE", INITYPE_UINT8, vq7cfg.idetype[3]),
    BOOLRO("IDE_BIOS", vq7cfg.idebios),
    BOOLRO("AIDEBIOS", vq7cfg.autoidebios),
    NUM("IDERWAIT", INITYPE_UINT32, vq7cfg.iderwait),
    NUM("IDEWWAIT", INITYPE_UINT32, vq7cfg.idewwait),
    NUM("IDEMWAIT", INITYPE_UINT32, vq7cfg.idemwait),

    NUM("SampleHz", INITYPE_UINT32, vq7cfg.samplingrate),
    NUM("Latencys", INITYPE_UINT16, vq7cfg.delayms),
    NUM("SNDboard", INITYPE_HEX8, vq7cfg.SOUND_SW),
    NUMAND("BEEP_vol", INITYPE_UINT8, vq7cfg.BEEP_VOL, 3),
    BOOLRO("xspeaker", vq7cfg.snd_x),
    BYTES("SND14vol", vq7cfg.vol14, 6),
    NUM("opt26BRD", INITYPE_HEX8, vq7cfg.snd26opt),
    NUM("opt86BRD", INITYPE_HEX8, vq7cfg.snd86opt),
    NUM("optSPBRD", INITYPE_HEX8, vq7cfg.spbopt),
    NUM("optSPBVR", INITYPE_HEX8, vq7cfg.spb_vrc),
    NUMMAX("optSPBVL", INITYPE_UINT8, vq7cfg.spb_vrl, 24),
    BOOLROW("optSPB_X", vq7cfg.spb_x),

    BOOLROW("USEMPU98", vq7cfg.mpuenable),
    NUM("optMPU98", INITYPE_HEX8, vq7cfg.mpuopt),
    BOOLROW("optMPUAT", vq7cfg.mpu_at),
    BOOLROW("USE_SMPU", vq7cfg.smpuenable),
    NUM("opt_SMPU", INITYPE_HEX8, vq7cfg.smpuopt),
    BOOLROW("SMPUMUTB", vq7cfg.smpumuteB),

    NUM("opt118io", INITYPE_HEX16, vq7cfg.snd118io),
    NUM("opt118id", INITYPE_HEX8, vq7cfg.snd118id),
    NUM("opt118dm", INITYPE_UINT8, vq7cfg.snd118dma),
    NUM("opt118if", INITYPE_UINT8, vq7cfg.snd118irqf),
    NUM("opt118ip", INITYPE_UINT8, vq7cfg.snd118irqp),
    NUM("opt118im", INITYPE_UINT8, vq7cfg.snd118irqm),
    NUM("opt118ro", INITYPE_UINT8, vq7cfg.snd118rom),
    NUM("optwssid", INITYPE_HEX8, vq7cfg.sndwssid),
    NUM("optwssdm", INITYPE_UINT8, vq7cfg.sndwssdma),
    NUM("optwssip", INITYPE_UINT8, vq7cfg.sndwssirq),
    NUM("optsb16p", INITYPE_HEX8, vq7cfg.sndsb16io),
    NUM("optsb16d", INITYPE_UINT8, vq7cfg.sndsb16dma),
    NUM("optsb16i", INITYPE_UINT8, vq7cfg.sndsb16irq),
    BOOLROW("optsb16A", vq7cfg.sndsb16at),

    NUMMAX("volume_F", INITYPE_UINT8, vq7cfg.vol_fm, 128),
    NUMMAX("volume_S", INITYPE_UINT8, vq7cfg.vol_ssg, 128),
    NUMMAX("volume_A", INITYPE_UINT8, vq7cfg.vol_adpcm, 128),
    NUMMAX("volume_P", INITYPE_UINT8, vq7cfg.vol_pcm, 128),
    NUMMAX("volume_R", INITYPE_UINT8, vq7cfg.vol_rhythm, 128),
    NUMMAX("DAVOLUME", INITYPE_UINT8, vq7cfg.davolume, 128),
    BOOLROW("USEALTFM", vq7cfg.usealtfm),
    BOOLROW("Seek_Snd", vq7cfg.MOTOR),
    NUMMAX("Seek_Vol", INITYPE_UINT8, vq7cfg.MOTORVOL, 100),

    BOOLROW("btnRAPID", vq7cfg.BTN_RAPID),
    BOOLROW("btn_MODE", vq7cfg.BTN_MODE),
    BOOLROW("Mouse_sw", vq7oscfg.MOUSE_SW),
    BOOLROW("MS_RAPID", vq7cfg.MOUSERAPID),

    BYTES("VRAMwait", vq7cfg.wait, 6),
    NUMAND("DspClock", INITYPE_UINT8, vq7oscfg.DISPCLK, 3),
    BOOLROW("DispSync", vq7cfg.DISPSYNC),
    BOOLROW("Real_Pal", vq7cfg.RASTER),
    NUMMAX("RPal_tim", INITYPE_UINT8, vq7cfg.realpal, 64),
    BOOLROW("s_NOWAIT", vq7oscfg.NOWAIT),
    NUM("SkpFrame", INITYPE_UINT8, vq7oscfg.DRAW_SKIP),
    BOOLROW("uPD72020", vq7cfg.uPD72020),
    NUMAND("GRCG_EGC", INITYPE_UINT8, vq7cfg.grcg, 3),
    BOOLROW("color16b", vq7cfg.color16),
    BOOLROW("skipline", vq7cfg.skipline),
    NUM("skplight", INITYPE_SINT16, vq7cfg.skiplight),
    NUMAND("LCD_MODE", INITYPE_UINT8, vq7cfg.LCD_MODE, 3),
    NUMAND("BG_COLOR", INITYPE_HEX32 | INIFLAG_RO, vq7cfg.BG_COLOR, 0xffffff),
    NUMAND("FG_COLOR", INITYPE_HEX32 | INIFLAG_RO, vq7cfg.FG_COLOR, 0xffffff),

    BOOLROW("pc9861_e", vq7cfg.pc9861enable),
    BYTES("pc9861_s", vq7cfg.pc9861sw, 3),
    BYTES("pc9861_j", vq7cfg.pc9861jmp, 6),
    BOOLROW("calendar", vq7cfg.calendar),
    BOOLROW("USE144FD", vq7cfg.usefd144),
    INIROW("FDDRIVE1", INITYPE_BITMAP | INIFLAG_RO, &vq7cfg.fddequip, 0),
    INIROW("FDDRIVE2", INITYPE_BITMAP | INIFLAG_RO, &vq7cfg.fddequip, 1),
    INIROW("FDDRIVE3", INITYPE_BITMAP | INIFLAG_RO, &vq7cfg.fddequip, 2),
    INIROW("FDDRIVE4", INITYPE_BITMAP | INIFLAG_RO, &vq7cfg.fddequip, 3),

    BOOLROW("Use_BMS_", bmsiocfg.enabled),
    // declared with a mask of 0, which would clear every port: left unmasked
    NUMRO("BMS_Port", INITYPE_HEX32, bmsiocfg.port),
    NUMMAX("BMS_Size", INITYPE_UINT8, bmsiocfg.numbanks, 256),

    STR("VQ7NETTAP", vq7cfg.vq7nettap),
    BOOLROW("VQ7NETPMM", vq7cfg.vq7netpmm),
    BOOLROW("USELGY98", vq7cfg.uselgy98),
    NUM("LGY98_IO", INITYPE_UINT16, vq7cfg.lgy98io),
    NUM("LGY98IRQ", INITYPE_UINT8, vq7cfg.lgy98irq),
    BYTES("LGY98MAC", vq7cfg.lgy98mac, 6),

    NUM("WAB_ANSW", INITYPE_UINT8, vq7cfg.wabasw),
    BOOLROW("USE_CLGD", vq7cfg.usegd5430),
    NUM("CLGDTYPE", INITYPE_UINT16, vq7cfg.gd5430type),
    BOOLROW("CLGDFCUR", vq7cfg.gd5430fakecur),
    NUM("GDMELOFS", INITYPE_UINT8, vq7cfg.gd5430melofs),
    BOOLROW("GANBBSEX", vq7cfg.ga98nb_bigscrn_ex),

    BOOLROW("TIMERFIX", vq7cfg.timerfix),
    BOOLROW("WINNTFIX", vq7cfg.winntfix),
    NUM("SYSIOMSK", INITYPE_HEX16, vq7cfg.sysiomsk),
    NUM("MEMCHKMX", INITYPE_UINT8, vq7cfg.memchkmx),
    NUM("SBEEPLEN", INITYPE_UINT8, vq7cfg.sbeeplen),
    // under a key of its own: sharing "SBEEPLEN" would overwrite the length
    BOOLROW("SBEEPADJ", vq7cfg.sbeepadj),

    INIROW("cpu_vend", INITYPE_STR, vq7cfg.cpu_vendor_o, 15),
    NUM("cpu_fami", INITYPE_UINT32, vq7cfg.cpu_family),
    NUM("cpu_mode", INITYPE_UINT32, vq7cfg.cpu_model),
    NUM("cpu_step", INITYPE_UINT32, vq7cfg.cpu_stepping),
    NUM("cpu_feat", INITYPE_HEX32, vq7cfg.cpu_feature),
    NUM("cpu_f_ex", INITYPE_HEX32, vq7cfg.cpu_feature_ex),
    INIROW("cpu_bran", INITYPE_STR | INIFLAG_RO, vq7cfg.cpu_brandstring_o, 63),
    NUM("cpu_brid", INITYPE_HEX32, vq7cfg.cpu_brandid),
    NUM("cpu_fecx", INITYPE_HEX32, vq7cfg.cpu_feature_ecx),
    NUM("cpu_fxcx", INITYPE_HEX32, vq7cfg.cpu_feature_ex_ecx),
    NUM("cpu_eflg", INITYPE_HEX32, vq7cfg.cpu_eflags_mask),
    NUM("FPU_TYPE", INITYPE_UINT8, vq7cfg.fpu_type),
    NUM("memckspd", INITYPE_UINT8, vq7cfg.memcheckspeed),
    BOOLROW("USERAM_D", vq7cfg.useram_d),
    BOOLROW("CONSTTSC", vq7cfg.consttsc),
    NUMRO("IDEBADDR", INITYPE_HEX8, vq7cfg.idebaddr),
#if !defined(VQ7_I286)
    BOOLROW("GAMEPORT", vq7cfg.gameport),
#endif
    BOOLRO("USEMOVCS", vq7cfg.allowMOVCS),

    NUM("keyboard", INITYPE_KB, vq7oscfg.KEYBOARD),
    NUM("F12_COPY", INITYPE_UINT8, vq7oscfg.F12KEY),
    BOOLROW("Joystick", vq7oscfg.JOYPAD1),
    BYTES("Joy1_btn", vq7oscfg.JOY1BTN, 4),
    STR("Joy1_dev", vq7oscfg.JOYDEV[0]),
    BYTES("Joy1amap", vq7oscfg.JOYAXISMAP[0], 2),
    BYTES("Joy1bmap", vq7oscfg.JOYBTNMAP[0], 4),
    BOOLROW("confirm_", vq7oscfg.confirm),

    MIDIROWS("mpu98", vq7oscfg.mpu),
    MIDIROWS("smpuA", vq7oscfg.smpuA),
    MIDIROWS("smpuB", vq7oscfg.smpuB),
    COMROWS(1, 0),
    COMROWS(2, 1),
    COMROWS(3, 2),

    BOOLROW("e_resume", vq7oscfg.resume),
    BOOLRO("STATSAVE", vq7oscfg.statsave),
    BOOLROW("toolwind", vq7oscfg.toolwin),
    BOOLROW("keydispl", vq7oscfg.keydisp),
    BOOLROW("soft_kbd", vq7oscfg.softkbd),
    BOOLROW("jast_snd", vq7oscfg.jastsnd),
    BOOLROW("xrollkey", vq7oscfg.xrollkey),

    NUM("sounddrv", INITYPE_SNDDRV, vq7oscfg.snddrv),
    STR("MIDIOUTd", vq7oscfg.MIDIDEV[0]),
    STR("MIDIIN_d", vq7oscfg.MIDIDEV[1]),
    STR("MIDIOUAd", vq7oscfg.MIDIDEVA[0]),
    STR("MIDIINAd", vq7oscfg.MIDIDEVA[1]),
    STR("MIDIOUBd", vq7oscfg.MIDIDEVB[0]),
    STR("MIDIINBd", vq7oscfg.MIDIDEVB[1]),
    NUM("MIDIWAIT", INITYPE_UINT32, vq7oscfg.MIDIWAIT),

    NUM("dinterp_", INITYPE_INTERP, vq7oscfg.drawinterp),
    NUM("fullscrn", INITYPE_UINT32, ignore_fullscreen_mode),
    NUM("F11_KEY_", INITYPE_UINT8, vq7oscfg.F11KEY),
    BOOLRO("READONLY", vq7oscfg.readonly),
    BOOLRO("I286SAVE", vq7oscfg.I286SAVE),

    BOOLROW("vf1_enable", vq7cfg.vf1_enable),
    NUM("vf1_pcount", INITYPE_UINT8, vq7cfg.vf1_pcount),
    NUM("vf1_pno", INITYPE_UINT8, vq7cfg.vf1_pno),
    VFROWS(0),
    VFROWS(1),
    VFROWS(2),

    BOOLROW("keyrepeat_enable", vq7cfg.keyrepeat_enable),
    NUM("keyrepeat_delay", INITYPE_UINT16, vq7cfg.keyrepeat_delay),
    NUM("keyrepeat_interval", INITYPE_UINT16, vq7cfg.keyrepeat_interval),
};

const UINT iniitem_count = NELEMENTS(iniitem);
// Static storage starts it all FALSE, so no row counts as read yet. Entry k belongs to iniitem[k],
// and it tells a save which INIFLAG_RO rows to write.
BOOL iniread_flag[NELEMENTS(iniitem)];

#if defined(VQ7_I286)
// One row fewer than the other build, which adds GAMEPORT; ExMemory is one row in both. Adding a
// row for both builds means raising both numbers.
static_assert(NELEMENTS(iniitem) == 221);
#else
static_assert(NELEMENTS(iniitem) == 222);
#endif
