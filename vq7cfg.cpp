// The machine configuration record: defaults, layout and the processor
// identity presets of the settings dialog.
#include <cstddef>
#include <cstring>

#include "pccore.h"

// The debug snapshot stores the record raw: pin the layout.
#if !defined(VQ7_I286)
static_assert(offsetof(VQ7CFG, DISPSYNC) == 1);
// Adding, removing or resizing a field moves those behind it, and the build then stops here
// instead of a stored snapshot being read at the wrong places.
static_assert(offsetof(VQ7CFG, skiplight) == 6);
static_assert(offsetof(VQ7CFG, dipsw) == 12);
static_assert(offsetof(VQ7CFG, wait) == 18);
static_assert(offsetof(VQ7CFG, model) == 29);
static_assert(offsetof(VQ7CFG, baseclock) == 40);
static_assert(offsetof(VQ7CFG, memsw) == 49);
static_assert(offsetof(VQ7CFG, EXTMEM) == 58);
static_assert(offsetof(VQ7CFG, BG_COLOR) == 64);
static_assert(offsetof(VQ7CFG, samplingrate) == 72);
static_assert(offsetof(VQ7CFG, snd118io) == 90);
static_assert(offsetof(VQ7CFG, vol14) == 106);
static_assert(offsetof(VQ7CFG, pc9861jmp) == 129);
static_assert(offsetof(VQ7CFG, usealtfm) == 135);
static_assert(offsetof(VQ7CFG, fddfile) == 143);
static_assert(offsetof(VQ7CFG, sasihdd) == 16527);
static_assert(offsetof(VQ7CFG, idetype) == 32911);
static_assert(offsetof(VQ7CFG, idecd) == 32915);
static_assert(offsetof(VQ7CFG, iderwait) == 49304);
static_assert(offsetof(VQ7CFG, scsihdd) == 49320);
static_assert(offsetof(VQ7CFG, fontfile) == 65704);
static_assert(offsetof(VQ7CFG, biospath) == 69800);
static_assert(offsetof(VQ7CFG, hdrvroot) == 73896);
static_assert(offsetof(VQ7CFG, vq7nettap) == 77992);
static_assert(offsetof(VQ7CFG, lgy98io) == 82090);
static_assert(offsetof(VQ7CFG, lgy98mac) == 82093);
static_assert(offsetof(VQ7CFG, gd5430type) == 82102);
static_assert(offsetof(VQ7CFG, usemodex) == 82107);
static_assert(offsetof(VQ7CFG, usepci) == 82113);
static_assert(offsetof(VQ7CFG, sysiomsk) == 82120);
static_assert(offsetof(VQ7CFG, cpu_vendor) == 82126);
static_assert(offsetof(VQ7CFG, cpu_family) == 82144);
static_assert(offsetof(VQ7CFG, cpu_brandstring) == 82164);
// The 64 bytes between cpu_brandstring and this field bound a brand text with its NUL, which
// matters for the preset copies.
static_assert(offsetof(VQ7CFG, cpu_vendor_o) == 82228);
static_assert(offsetof(VQ7CFG, cpu_brandstring_o) == 82244);
static_assert(offsetof(VQ7CFG, cpu_brandid) == 82308);
static_assert(offsetof(VQ7CFG, cpu_eflags_mask) == 82320);
static_assert(offsetof(VQ7CFG, fpu_type) == 82324);
static_assert(offsetof(VQ7CFG, gameport) == 82330);
static_assert(offsetof(VQ7CFG, debugss) == 82334);
static_assert(offsetof(VQ7CFG, vf1_enable) == 82335);
static_assert(offsetof(VQ7CFG, vf1_profile) == 82339);
static_assert(offsetof(VQ7CFG, vf1_param) == 82348);
static_assert(offsetof(VQ7CFG, keyrepeat_enable) == 82636);
static_assert(offsetof(VQ7CFG, keyrepeat_interval) == 82640);
// Catches a field added at the end, which moves no offset.
static_assert(sizeof(VQ7CFG) == 82644);
#else
// This build's record is 8 bytes shorter, so the raw records of the two builds do not fit each
// other; EXTMEM takes one byte here, with grcg right behind it.
static_assert(offsetof(VQ7CFG, EXTMEM) == 58);
static_assert(offsetof(VQ7CFG, grcg) == 59);
static_assert(sizeof(VQ7CFG) == 82636);
#endif

namespace {

// Cuts the text to size - 1 bytes and zeroes what is left. strncpy writes no NUL when the source
// fills the space, hence the explicit one; size must be at least 1, or size - 1 wraps.
void setstr(char *dst, size_t size, const char *src)
{
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
}

VQ7CFG makedefault(void)
{
    VQ7CFG c;
    // Fields not set below rely on this to be 0, which leaves the disk image and font paths empty.
    std::memset(&c, 0, sizeof(c));
    c.DISPSYNC = 1;
    c.realpal = 32;
    c.skiplight = 64;
    c.dipsw[0] = 0x3e;
    c.dipsw[1] = 0xe3;
    c.dipsw[2] = 0x7b;
    static const UINT8 wait[6] = {1, 1, 6, 1, 8, 1};
    // The length comes from the source, so the array in the record must hold at least that many
    // bytes.
    std::memcpy(c.wait, wait, sizeof(wait));
    c.davolume = 128;
    c.timerfix = 1;
    c.consttsc = 1;
    c.idebaddr = 0xd8;
    setstr(c.model, sizeof(c.model), "VX");
    c.baseclock = 2457600;
    c.multiple = 20;
    c.usebios = 1;
    static const UINT8 memsw[8] = {0x48, 0x05, 0x04, 0x08, 0x01, 0x00, 0x00, 0x6e};
    std::memcpy(c.memsw, memsw, sizeof(memsw));
    c.ITF_WORK = 1;
    c.EXTMEM = 13;
    c.grcg = 2;
    c.color16 = 1;
    c.BG_COLOR = 0x000000;
    c.FG_COLOR = 0xffffff;
    c.samplingrate = 44100;
    c.delayms = 150;
    c.SOUND_SW = 0x04;
    c.snd26opt = 0xd1;
    c.snd86opt = 0x7f;
    c.spbopt = 0xd1;
    c.spb_x = 1;
    c.snd118io = 0x188;
    c.snd118id = 0x80;
    c.snd118dma = 3;
    c.snd118irqf = 12;
    c.snd118irqp = 12;
    c.snd118irqm = 0xff;
    c.sndwssid = 0x70;
    c.sndwssdma = 1;
    c.sndwssirq = 3;
    c.sndsb16io = 0xd2;
    c.sndsb16dma = 3;
    c.sndsb16irq = 5;
    c.BEEP_VOL = 3;
    static const UINT8 vol14[6] = {0x0c, 0x0c, 0x08, 0x06, 0x03, 0x0c};
    std::memcpy(c.vol14, vol14, sizeof(vol14));
    c.vol_master = 100;
    c.vol_fm = 64;
    c.vol_ssg = 64;
    c.vol_adpcm = 64;
    c.vol_pcm = 64;
    c.vol_rhythm = 64;
    c.vol_midi = 128;
    c.usealtfm = 1;
    c.mpuenable = 1;
    c.mpuopt = 0x82;
    c.smpuopt = 0x82;
    static const UINT8 pc9861sw[3] = {0x17, 0x04, 0x17};
    std::memcpy(c.pc9861sw, pc9861sw, sizeof(pc9861sw));
    static const UINT8 pc9861jmp[6] = {0x0c, 0x0c, 0x02, 0x10, 0x3f, 0x3f};
    std::memcpy(c.pc9861jmp, pc9861jmp, sizeof(pc9861jmp));
    c.fddequip = 0x03;
    c.MOTORVOL = 50;
    c.hdrvenable = 1;
    static const UINT8 idetype[4] = {1, 1, 2, 1};
    std::memcpy(c.idetype, idetype, sizeof(idetype));
    c.idebios = 1;
    c.autoidebios = 1;
    c.lgy98io = 0x10d0;
    c.lgy98irq = 5;
    static const UINT8 mac[6] = {0x00, 0x40, 0x26, 0x12, 0x34, 0x56};
    std::memcpy(c.lgy98mac, mac, sizeof(mac));
    c.gd5430type = 0x5b;
    c.gpibirq = 12;
    c.gpibmode = 1;
    c.sysiomsk = 0xff00;
    c.biosioemu = 1;
    setstr(c.cpu_vendor, sizeof(c.cpu_vendor), "GenuineIntel");
#if !defined(VQ7_I286)
    // Family, model, stepping and feature bits equal preset 8, and the other compared fields are
    // 0, so GetCpuTypeIndex reports 8 for an untouched default.
    c.cpu_family = 6;
    c.cpu_model = 7;
    c.cpu_stepping = 2;
    c.cpu_feature = 0x3888113;
    setstr(c.cpu_brandstring, sizeof(c.cpu_brandstring), "Intel(R) Pentium(R) III CPU ");
#else
    c.cpu_family = 2;
    c.cpu_model = 1;
    c.cpu_stepping = 1;
    c.cpu_feature = 0;
    setstr(c.cpu_brandstring, sizeof(c.cpu_brandstring), "Intel(R) 80286 Processor ");
#endif
    // No preset carries this value: choosing preset 8 puts 2 here though the rest of its numbers
    // stay the same.
    c.cpu_brandid = 0xffffffff;
    c.memcheckspeed = 1;
    c.usecdecc = 1;
    c.vf1_pcount = 3;
    for (auto &p : c.vf1_profile) {
        p[0] = 3;
        p[1] = 2;
    }
    static const UINT32 p0[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    static const UINT32 p1[8] = {1, 2, 6, 0, 0, 0, 0, 0};
    static const UINT32 p2[8] = {1, 3, 8, 0, 0, 255, 0, 0};
    // Only row 0 of each parameter set is filled; the other rows keep the zeros from the memset.
    std::memcpy(c.vf1_param[0][0], p0, sizeof(p0));
    std::memcpy(c.vf1_param[1][0], p1, sizeof(p1));
    std::memcpy(c.vf1_param[2][0], p2, sizeof(p2));
    c.keyrepeat_delay = 500;
    c.keyrepeat_interval = 50;
    return c;
}

}  // namespace

// Filled by code at start-up, so static initializers in other files cannot count on finding either
// record ready.
const VQ7CFG vq7cfg_default = makedefault();
// Must stay below vq7cfg_default: objects in one file are initialized top to bottom, and the copy
// would otherwise take zeros.
VQ7CFG vq7cfg = vq7cfg_default;

#if !defined(VQ7_I286)

namespace {

// One selectable processor identity. SetCpuTypeIndex copies the row's values into vq7cfg;
// GetCpuTypeIndex finds the row again from the numbers, without vendor, brandid or brand.
struct CPUPRESET {
    // The number callers pass and get back, not the array position: the list jumps from 10 to 15
    // and from 18 to 255. 0 stays free, as both functions return it for no match.
    UINT index;
    UINT32 family;
    UINT32 model;
    UINT32 stepping;
    UINT32 feature;
    UINT32 feature_ecx;
    UINT32 feature_ex;
    UINT32 eflags_mask;
    // Exactly 12 characters, because 13 bytes are copied with the NUL.
    const char *vendor;
    UINT32 brandid;
    const char *brand;
};

// The first matching row wins, so a new row needs a combination of compared values that differs
// from the others after masking.
const CPUPRESET cpupresets[] = {
    {1, 3, 0, 8, 0, 0, 0, 0x40000, "GenuineIntel", 0, "Intel(R) 80386 Processor "},
    {2, 4, 2, 3, 0, 0, 0, 0, "GenuineIntel", 0, "Intel(R) i486SX Processor "},
    {3, 4, 1, 3, 0x1, 0, 0, 0, "GenuineIntel", 0, "Intel(R) i486DX Processor "},
    {4, 5, 2, 5, 0x113, 0, 0, 0, "GenuineIntel", 0, "Intel(R) Pentium(R) Processor "},
    {5, 5, 4, 4, 0x800113, 0, 0, 0, "GenuineIntel", 0, "Intel(R) Pentium(R) with MMX "},
    {6, 6, 1, 1, 0x1008113, 0, 0, 0, "GenuineIntel", 0, "Intel(R) Pentium(R) Pro CPU "},
    {7, 6, 3, 3, 0x1808113, 0, 0, 0, "GenuineIntel", 0, "Intel(R) Pentium(R) II CPU "},
    {8, 6, 7, 2, 0x3888113, 0, 0, 0, "GenuineIntel", 2, "Intel(R) Pentium(R) III CPU "},
    {9, 6, 9, 5, 0x7888113, 0, 0, 0, "GenuineIntel", 22, "Intel(R) Pentium(R) M processor "},
    {10, 15, 2, 4, 0x7888113, 0x1, 0, 0, "GenuineIntel", 9, "Intel(R) Pentium(R) 4 CPU "},
    {15, 5, 8, 12, 0x800113, 0, 0x80000000, 0, "AuthenticAMD", 0, "AMD-K6(tm) 3D processor "},
    {16, 5, 9, 1, 0x800113, 0, 0x80000000, 0, "AuthenticAMD", 0, "AMD-K6(tm) 3D+ Processor "},
    {17, 6, 1, 2, 0x808113, 0, 0xc0000000, 0, "AuthenticAMD", 0, "AMD-K7(tm) Processor "},
    {18, 6, 6, 2, 0x3888113, 0, 0xc0000000, 0, "AuthenticAMD", 0, "AMD Athlon(tm) XP "},
    {255, 0, 0, 0, 0, 0, 0, 0, "Vornhallowma", 0, "Vorn Processor "},
};

}  // namespace

// Overwrites the processor fields of the live record and returns the index. An unknown index
// returns 0 and leaves the record as it was; vq7cfg_default is not touched.
int SetCpuTypeIndex(UINT index)
{
    for (const CPUPRESET &p : cpupresets) {
        if (p.index != index) {
            continue;
        }
        vq7cfg.cpu_family = p.family;
        vq7cfg.cpu_model = p.model;
        vq7cfg.cpu_stepping = p.stepping;
        vq7cfg.cpu_feature = p.feature;
        vq7cfg.cpu_feature_ecx = p.feature_ecx;
        vq7cfg.cpu_feature_ex = p.feature_ex;
        vq7cfg.cpu_eflags_mask = p.eflags_mask;
        std::memcpy(vq7cfg.cpu_vendor, p.vendor, 13);
        vq7cfg.cpu_brandid = p.brandid;
        // the text and its NUL only: the bytes after it keep what they held
        std::memcpy(vq7cfg.cpu_brandstring, p.brand, std::strlen(p.brand) + 1);
        return (int)index;
    }
    return 0;
}

// Works back from the live record to a preset number, so hand-set values that match no row give 0.
// Editing the vendor or brand text does not change the answer.
int GetCpuTypeIndex(void)
{
    // Bits outside the mask are ignored on both sides: 0x3888133 is reduced to 0x3888113 and still
    // matches preset 8.
    const UINT32 f = vq7cfg.cpu_feature & 0x7888913;
    const UINT32 c = vq7cfg.cpu_feature_ecx & 0x980201;
    const UINT32 x = vq7cfg.cpu_feature_ex & 0xc0000000;
    // Compared whole, unlike the feature words: preset 1 needs 0x40000 and the other rows 0.
    const UINT32 e = vq7cfg.cpu_eflags_mask;
    for (const CPUPRESET &p : cpupresets) {
        if (p.family == vq7cfg.cpu_family && p.model == vq7cfg.cpu_model &&
            p.stepping == vq7cfg.cpu_stepping && (p.feature & 0x7888913) == f &&
            (p.feature_ecx & 0x980201) == c && (p.feature_ex & 0xc0000000) == x &&
            p.eflags_mask == e) {
            return (int)p.index;
        }
    }
    // Row 255 already catches a fully zero identity in the loop. This test is met when
    // cpu_feature_ecx or cpu_eflags_mask kept that row from matching, since neither is looked at
    // here.
    if (vq7cfg.cpu_family == 0 && vq7cfg.cpu_model == 0 && vq7cfg.cpu_stepping == 0 &&
        vq7cfg.cpu_feature == 0 && vq7cfg.cpu_feature_ex == 0) {
        return 255;
    }
    return 0;
}

#endif
