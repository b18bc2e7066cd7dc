// The machine section of a configuration file, read into vq7cfg.
#include "cfgfile.h"

#include <cstring>
#include <strings.h>

#include "pccore.h"
#include "common/profile.h"
#include "common/qolstr.h"

namespace {

// Reads one section of a configuration file into the global vq7cfg. The profile reader calls
// readcb for the entries it finds; readcb drops those of other sections, looks the key up in the
// cfgitems table without regard to case, and apply converts the text by the entry's type and
// stores it through the entry's pointer. Nothing is reset first, so a setting the file does not
// name keeps the value it had before the call.
enum CFGTYPE {
    CFG_STR,
    CFG_BOOL,
    CFG_BITMAP,
    CFG_ARGH8,
    CFG_ARGU32,
    CFG_SINT16,
    CFG_UINT8,
    CFG_UINT16,
    CFG_UINT32,
    CFG_HEX8,
    CFG_HEX16,
    CFG_HEX32
};

// Ties a key to a field of vq7cfg. The pointer is untyped and apply casts it by type alone, so the
// type must match the real width of the field; the compiler cannot check this, and a wrong one
// would overwrite the neighbours or fill only part of the field.
struct CFGITEM {
    const char *key;
    CFGTYPE type;
    void *value;
    // The plain number and bool types do not look at it, and their entries hold 0.
    size_t arg;     // string size, bit number or element count
};

// A new setting needs only a line here, as long as its type is one that apply handles. Fields
// whose width depends on the build need an entry per build, as ExMemory has: 8 bits for VQ7_I286
// and 16 bits otherwise.
const CFGITEM cfgitems[] = {
    {"uPD72020", CFG_BOOL, &vq7cfg.uPD72020, 0},
    {"DispSync", CFG_BOOL, &vq7cfg.DISPSYNC, 0},
    {"Real_Pal", CFG_BOOL, &vq7cfg.RASTER, 0},
    {"RPal_tim", CFG_UINT8, &vq7cfg.realpal, 0},
    {"LCD_MODE", CFG_UINT8, &vq7cfg.LCD_MODE, 0},
    {"skipline", CFG_BOOL, &vq7cfg.skipline, 0},
    {"skplight", CFG_SINT16, &vq7cfg.skiplight, 0},
    {"GRCG_EGC", CFG_UINT8, &vq7cfg.grcg, 0},
    {"color16b", CFG_BOOL, &vq7cfg.color16, 0},
    {"BG_COLOR", CFG_HEX32, &vq7cfg.BG_COLOR, 0},
    {"FG_COLOR", CFG_HEX32, &vq7cfg.FG_COLOR, 0},
    {"VRAMwait", CFG_ARGH8, &vq7cfg.wait, 6},
    {"vf1_enable", CFG_BOOL, &vq7cfg.vf1_enable, 0},
    {"vf1_pcount", CFG_UINT8, &vq7cfg.vf1_pcount, 0},
    {"vf1_pno", CFG_UINT8, &vq7cfg.vf1_pno, 0},
    {"btnRAPID", CFG_BOOL, &vq7cfg.BTN_RAPID, 0},
    {"btn_MODE", CFG_BOOL, &vq7cfg.BTN_MODE, 0},
    {"MS_RAPID", CFG_BOOL, &vq7cfg.MOUSERAPID, 0},
    {"keyrepeat_enable", CFG_BOOL, &vq7cfg.keyrepeat_enable, 0},
    {"keyrepeat_delay", CFG_UINT16, &vq7cfg.keyrepeat_delay, 0},
    {"keyrepeat_interval", CFG_UINT16, &vq7cfg.keyrepeat_interval, 0},
    {"DIPswtch", CFG_ARGH8, &vq7cfg.dipsw, 3},
    {"calendar", CFG_BOOL, &vq7cfg.calendar, 0},
    {"TIMERFIX", CFG_BOOL, &vq7cfg.timerfix, 0},
    {"CONSTTSC", CFG_BOOL, &vq7cfg.consttsc, 0},
    {"pc_model", CFG_STR, &vq7cfg.model, sizeof(vq7cfg.model)},
    {"clk_base", CFG_UINT32, &vq7cfg.baseclock, 0},
    {"clk_mult", CFG_UINT32, &vq7cfg.multiple, 0},
    {"MEMswtch", CFG_ARGH8, &vq7cfg.memsw, 8},
    {"ITF_WORK", CFG_BOOL, &vq7cfg.ITF_WORK, 0},
#if defined(VQ7_I286)
    {"ExMemory", CFG_UINT8, &vq7cfg.EXTMEM, 0},
#else
    {"ExMemory", CFG_UINT16, &vq7cfg.EXTMEM, 0},
#endif
    {"USERAM_D", CFG_BOOL, &vq7cfg.useram_d, 0},
    {"memckspd", CFG_UINT8, &vq7cfg.memcheckspeed, 0},
    {"MEMCHKMX", CFG_UINT8, &vq7cfg.memchkmx, 0},
    {"SBEEPLEN", CFG_UINT8, &vq7cfg.sbeeplen, 0},
    {"SBEEPLEN", CFG_BOOL, &vq7cfg.sbeepadj, 0},
    {"WINNTFIX", CFG_BOOL, &vq7cfg.winntfix, 0},
    {"SYSIOMSK", CFG_HEX16, &vq7cfg.sysiomsk, 0},
    {"USEMOVCS", CFG_BOOL, &vq7cfg.allowMOVCS, 0},
    {"cpu_fami", CFG_UINT32, &vq7cfg.cpu_family, 0},
    {"cpu_mode", CFG_UINT32, &vq7cfg.cpu_model, 0},
    {"cpu_step", CFG_UINT32, &vq7cfg.cpu_stepping, 0},
    {"cpu_feat", CFG_HEX32, &vq7cfg.cpu_feature, 0},
    {"cpu_f_ex", CFG_HEX32, &vq7cfg.cpu_feature_ex, 0},
    {"cpu_vend", CFG_STR, &vq7cfg.cpu_vendor_o, sizeof(vq7cfg.cpu_vendor_o)},
    {"cpu_bran", CFG_STR, &vq7cfg.cpu_brandstring_o, sizeof(vq7cfg.cpu_brandstring_o)},
    {"cpu_brid", CFG_HEX32, &vq7cfg.cpu_brandid, 0},
    {"cpu_fecx", CFG_HEX32, &vq7cfg.cpu_feature_ecx, 0},
    {"cpu_fxcx", CFG_HEX32, &vq7cfg.cpu_feature_ex_ecx, 0},
    {"cpu_eflg", CFG_HEX32, &vq7cfg.cpu_eflags_mask, 0},
    {"FPU_TYPE", CFG_UINT8, &vq7cfg.fpu_type, 0},
    {"SampleHz", CFG_UINT32, &vq7cfg.samplingrate, 0},
    {"Latencys", CFG_UINT16, &vq7cfg.delayms, 0},
    {"SNDboard", CFG_HEX8, &vq7cfg.SOUND_SW, 0},
    {"xspeaker", CFG_BOOL, &vq7cfg.snd_x, 0},
    {"opt26BRD", CFG_HEX8, &vq7cfg.snd26opt, 0},
    {"opt86BRD", CFG_HEX8, &vq7cfg.snd86opt, 0},
    {"optSPBRD", CFG_HEX8, &vq7cfg.spbopt, 0},
    {"optSPBVR", CFG_HEX8, &vq7cfg.spb_vrc, 0},
    {"optSPBVL", CFG_UINT8, &vq7cfg.spb_vrl, 0},
    {"optSPB_X", CFG_BOOL, &vq7cfg.spb_x, 0},
    {"opt118io", CFG_HEX16, &vq7cfg.snd118io, 0},
    {"opt118id", CFG_HEX8, &vq7cfg.snd118id, 0},
    {"opt118dm", CFG_UINT8, &vq7cfg.snd118dma, 0},
    {"opt118if", CFG_UINT8, &vq7cfg.snd118irqf, 0},
    {"opt118ip", CFG_UINT8, &vq7cfg.snd118irqp, 0},
    {"opt118im", CFG_UINT8, &vq7cfg.snd118irqm, 0},
    {"opt118ro", CFG_UINT8, &vq7cfg.snd118rom, 0},
    {"optwssid", CFG_HEX8, &vq7cfg.sndwssid, 0},
    {"optwssdm", CFG_UINT8, &vq7cfg.sndwssdma, 0},
    {"optwssip", CFG_UINT8, &vq7cfg.sndwssirq, 0},
    {"optsb16p", CFG_HEX8, &vq7cfg.sndsb16io, 0},
    {"optsb16d", CFG_UINT8, &vq7cfg.sndsb16dma, 0},
    {"optsb16i", CFG_UINT8, &vq7cfg.sndsb16irq, 0},
    {"optsb16A", CFG_BOOL, &vq7cfg.sndsb16at, 0},
    {"BEEP_vol", CFG_UINT8, &vq7cfg.BEEP_VOL, 0},
    {"SND14vol", CFG_ARGH8, &vq7cfg.vol14, 6},
    {"volume_F", CFG_UINT8, &vq7cfg.vol_fm, 0},
    {"volume_S", CFG_UINT8, &vq7cfg.vol_ssg, 0},
    {"volume_A", CFG_UINT8, &vq7cfg.vol_adpcm, 0},
    {"volume_P", CFG_UINT8, &vq7cfg.vol_pcm, 0},
    {"volume_R", CFG_UINT8, &vq7cfg.vol_rhythm, 0},
    {"DAVOLUME", CFG_UINT8, &vq7cfg.davolume, 0},
    {"USEALTFM", CFG_BOOL, &vq7cfg.usealtfm, 0},
#if !defined(VQ7_I286)
    {"GAMEPORT", CFG_BOOL, &vq7cfg.gameport, 0},
#endif
    {"USEMPU98", CFG_BOOL, &vq7cfg.mpuenable, 0},
    {"optMPU98", CFG_HEX8, &vq7cfg.mpuopt, 0},
    {"optMPUAT", CFG_BOOL, &vq7cfg.mpu_at, 0},
    {"USE_SMPU", CFG_BOOL, &vq7cfg.smpuenable, 0},
    {"opt_SMPU", CFG_HEX8, &vq7cfg.smpuopt, 0},
    {"SMPUMUTB", CFG_BOOL, &vq7cfg.smpumuteB, 0},
    {"pc9861_e", CFG_BOOL, &vq7cfg.pc9861enable, 0},
    {"pc9861_s", CFG_ARGH8, &vq7cfg.pc9861sw, 3},
    {"pc9861_j", CFG_ARGH8, &vq7cfg.pc9861jmp, 6},
    {"USE144FD", CFG_BOOL, &vq7cfg.usefd144, 0},
    {"Seek_Snd", CFG_BOOL, &vq7cfg.MOTOR, 0},
    {"Seek_Vol", CFG_UINT8, &vq7cfg.MOTORVOL, 0},
    {"IDE_BIOS", CFG_BOOL, &vq7cfg.idebios, 0},
    {"AIDEBIOS", CFG_BOOL, &vq7cfg.autoidebios, 0},
    {"IDEBADDR", CFG_HEX8, &vq7cfg.idebaddr, 0},
    {"IDERWAIT", CFG_UINT32, &vq7cfg.iderwait, 0},
    {"IDEWWAIT", CFG_UINT32, &vq7cfg.idewwait, 0},
    {"IDEMWAIT", CFG_UINT32, &vq7cfg.idemwait, 0},
    {"fontfile", CFG_STR, &vq7cfg.fontfile, sizeof(vq7cfg.fontfile)},
    {"biospath", CFG_STR, &vq7cfg.biospath, sizeof(vq7cfg.biospath)},
    {"hdrv_acc", CFG_UINT8, &vq7cfg.hdrvacc, 0},
    {"use_hdrv", CFG_BOOL, &vq7cfg.hdrvenable, 0},
    {"hdrvroot", CFG_STR, &vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot)},
    {"VQ7NETTAP", CFG_STR, &vq7cfg.vq7nettap, sizeof(vq7cfg.vq7nettap)},
    {"VQ7NETPMM", CFG_BOOL, &vq7cfg.vq7netpmm, 0},
    {"USELGY98", CFG_BOOL, &vq7cfg.uselgy98, 0},
    {"LGY98_IO", CFG_UINT16, &vq7cfg.lgy98io, 0},
    {"LGY98IRQ", CFG_UINT8, &vq7cfg.lgy98irq, 0},
    {"LGY98MAC", CFG_ARGH8, &vq7cfg.lgy98mac, 6},
    {"WAB_ANSW", CFG_UINT8, &vq7cfg.wabasw, 0},
    {"USE_CLGD", CFG_BOOL, &vq7cfg.usegd5430, 0},
    {"CLGDTYPE", CFG_UINT16, &vq7cfg.gd5430type, 0},
    {"CLGDFCUR", CFG_BOOL, &vq7cfg.gd5430fakecur, 0},
    {"GDMELOFS", CFG_UINT8, &vq7cfg.gd5430melofs, 0},
    {"GANBBSEX", CFG_BOOL, &vq7cfg.ga98nb_bigscrn_ex, 0},
    {"vf1_p0_fc", CFG_UINT8, &vq7cfg.vf1_profile[0][0], 0},
    {"vf1_p0_fno", CFG_UINT8, &vq7cfg.vf1_profile[0][1], 0},
    {"vf1_p1_fc", CFG_UINT8, &vq7cfg.vf1_profile[1][0], 0},
    {"vf1_p1_fno", CFG_UINT8, &vq7cfg.vf1_profile[1][1], 0},
    {"vf1_p2_fc", CFG_UINT8, &vq7cfg.vf1_profile[2][0], 0},
    {"vf1_p2_fno", CFG_UINT8, &vq7cfg.vf1_profile[2][1], 0},
    {"vf1_p0_p0", CFG_ARGU32, vq7cfg.vf1_param[0][0], 8},
    {"vf1_p0_p1", CFG_ARGU32, vq7cfg.vf1_param[0][1], 8},
    {"vf1_p0_p2", CFG_ARGU32, vq7cfg.vf1_param[0][2], 8},
    {"vf1_p1_p0", CFG_ARGU32, vq7cfg.vf1_param[1][0], 8},
    {"vf1_p1_p1", CFG_ARGU32, vq7cfg.vf1_param[1][1], 8},
    {"vf1_p1_p2", CFG_ARGU32, vq7cfg.vf1_param[1][2], 8},
    {"vf1_p2_p0", CFG_ARGU32, vq7cfg.vf1_param[2][0], 8},
    {"vf1_p2_p1", CFG_ARGU32, vq7cfg.vf1_param[2][1], 8},
    {"vf1_p2_p2", CFG_ARGU32, vq7cfg.vf1_param[2][2], 8},
    {"FDDRIVE1", CFG_BITMAP, &vq7cfg.fddequip, 0},
    {"FDDRIVE2", CFG_BITMAP, &vq7cfg.fddequip, 1},
    {"FDDRIVE3", CFG_BITMAP, &vq7cfg.fddequip, 2},
    {"FDDRIVE4", CFG_BITMAP, &vq7cfg.fddequip, 3},
    {"HDD1FILE", CFG_STR, vq7cfg.sasihdd[0], sizeof(vq7cfg.sasihdd[0])},
    {"HDD2FILE", CFG_STR, vq7cfg.sasihdd[1], sizeof(vq7cfg.sasihdd[1])},
    {"HDD3FILE", CFG_STR, vq7cfg.sasihdd[2], sizeof(vq7cfg.sasihdd[2])},
    {"HDD4FILE", CFG_STR, vq7cfg.sasihdd[3], sizeof(vq7cfg.sasihdd[3])},
    {"IDE1TYPE", CFG_UINT8, &vq7cfg.idetype[0], 0},
    {"IDE2TYPE", CFG_UINT8, &vq7cfg.idetype[1], 0},
    {"IDE3TYPE", CFG_UINT8, &vq7cfg.idetype[2], 0},
    {"IDE4TYPE", CFG_UINT8, &vq7cfg.idetype[3], 0},
};

#if defined(VQ7_I286)
// The section name differs by build, so one file can hold settings for both and each build picks
// up only its own.
const char cfgtitle[] = "Vornhallowmarzel";
#else
const char cfgtitle[] = "Vornhallowmarzel_IA32";
#endif

// Only the word true counts, in upper or lower case; 1, yes and on all read as false.
bool istrue(const char *v)
{
    return strcasecmp(v, "true") == 0;
}

// Reads up to count hex bytes parted by spaces. When the text ends early the remaining elements
// keep their old values, so "48 e1" for six elements changes just the first two.
void read_argh8(UINT8 *dst, size_t count, const char *p)
{
    for (size_t i = 0; i < count; i++) {
        while (*p == ' ') {
            p++;
        }
        if (*p == '\0') {
            return;
        }
        UINT v = 0;
        bool digit = false;
        for (; *p != '\0' && *p != ' '; p++) {
            int d = -1;
            if (*p >= '0' && *p <= '9') {
                d = *p - '0';
            } else if (*p >= 'a' && *p <= 'f') {
                d = *p - 'a' + 10;
            } else if (*p >= 'A' && *p <= 'F') {
                d = *p - 'A' + 10;
            }
            // Characters that are not hex digits are passed over inside a word, so "0x1f" still
            // reads as 1f: the x is skipped and the leading 0 adds nothing.
            if (d >= 0) {
                // The mask keeps the last two digits of a longer word: "123" goes through 01 and
                // 12 to 23.
                v = ((v << 4) | (UINT)d) & 0xff;
                digit = true;
            }
        }
        // A word without a single hex digit ends the whole list; this element and the ones after
        // it stay as they were.
        if (!digit) {
            return;
        }
        dst[i] = (UINT8)v;
    }
}

// Reads up to count numbers parted by commas, with spaces allowed before each. As in read_argh8,
// elements past the end of the text are left alone.
void read_argu32(UINT32 *dst, size_t count, const char *p)
{
    for (size_t i = 0; i < count; i++) {
        while (*p == ' ') {
            p++;
        }
        if (*p == '\0') {
            return;
        }
        // The conversion is handed the rest of the list, not a cut-out word, and does not move p;
        // the loop below does that.
        dst[i] = (UINT32)qolstr_solveINT(p);
        // Whatever follows the number is skipped up to the comma. An empty field still uses up an
        // element: in "5,,7" the 7 lands in dst[2].
        while (*p != '\0' && *p != ',') {
            p++;
        }
        if (*p == ',') {
            p++;
        }
    }
}

// Converts one value and writes it at the width the type names. No range is checked here, so a
// number too large for its field loses its upper bits.
void apply(const CFGITEM &it, const char *v)
{
    switch (it.type) {
        case CFG_STR:
            // The limit is the sizeof of the target array, taken in the table, so resizing a field
            // there needs no change here.
            qolutf8_ncpy(static_cast<char *>(it.value), v, (UINT)it.arg);
            break;
        case CFG_BOOL:
            *static_cast<UINT8 *>(it.value) = istrue(v) ? 1 : 0;
            break;
        // Several keys share one bit field, so only the key's own bit may change. FDDRIVE3 has arg
        // 2: byte 0, mask 0x04, and the bits of the other drives stay.
        case CFG_BITMAP: {
            UINT8 *b = static_cast<UINT8 *>(it.value) + it.arg / 8;
            const UINT8 bit = (UINT8)(1 << (it.arg % 8));
            *b = istrue(v) ? (UINT8)(*b | bit) : (UINT8)(*b & ~bit);
            break;
        }
        case CFG_ARGH8:
            read_argh8(static_cast<UINT8 *>(it.value), it.arg, v);
            break;
        case CFG_ARGU32:
            read_argu32(static_cast<UINT32 *>(it.value), it.arg, v);
            break;
        // Signed and unsigned fields share one store because only the 16-bit pattern matters: ffff
        // written to a signed field reads back as -1.
        case CFG_SINT16:
        case CFG_UINT16:
            *static_cast<UINT16 *>(it.value) = (UINT16)qolstr_solveINT(v);
            break;
        // Narrowed to the low byte, so 300 would be stored as 44.
        case CFG_UINT8:
            *static_cast<UINT8 *>(it.value) = (UINT8)qolstr_solveINT(v);
            break;
        case CFG_UINT32:
            *static_cast<UINT32 *>(it.value) = (UINT32)qolstr_solveINT(v);
            break;
        // The hex types differ from the plain ones only in the converter, so a value such as 88
        // means 0x88 here and not 88 decimal.
        case CFG_HEX8:
            *static_cast<UINT8 *>(it.value) = (UINT8)qolstr_solveHEX(v);
            break;
        case CFG_HEX16:
            *static_cast<UINT16 *>(it.value) = (UINT16)qolstr_solveHEX(v);
            break;
        case CFG_HEX32:
            *static_cast<UINT32 *>(it.value) = (UINT32)qolstr_solveHEX(v);
            break;
    }
}

// Called by profile_enum for an entry of the file. An entry from another section or with an
// unknown key is passed over without a message, and 0 is returned on every path.
UINT readcb(void *arg, const char *section, const char *key, const char *value)
{
    (void)arg;
    if (strcasecmp(section, cfgtitle) != 0) {
        return 0;
    }
    // The search goes on after a match, so every table line with this key receives the value, each
    // converted by its own type.
    for (const CFGITEM &it : cfgitems) {
        if (strcasecmp(it.key, key) == 0) {
            apply(it, value);
        }
    }
    return 0;
}

}  // namespace

// True means that the file could be opened, not that it held the section or any known key. Since
// missing settings are left alone, the caller has to put defaults into vq7cfg before this call;
// defaults set afterwards would wipe out what was read.
bool cfgfile_read(const char *path)
{
    // Opened only to find out whether it can be read: the result of profile_enum below is not
    // looked at, so this test alone decides between true and false.
    FILE *fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        return false;
    }
    std::fclose(fp);
    // No context is passed, as readcb stores straight into the global vq7cfg and ignores its arg.
    profile_enum(path, nullptr, readcb);
    return true;
}
