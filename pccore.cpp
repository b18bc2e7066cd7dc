// The machine: initialisation, reset, one emulated frame, shutdown.
#include "pccore.h"

#include <array>
#include <cstring>

#include "calendar.h"
#include "cpucore.h"
#include "cpumem.h"
#include "keystat.h"
#include "nevent.h"
#include "statsave.h"
#include "timing.h"
#include "bios/bios.h"
#include "bios/bios18.h"
#if !defined(VQ7_I286)
#include "cpu386/ia32/instructions/fpu/fpu.h"
#endif
#include "cbus/amd98.h"
#include "cbus/cbuscore.h"
#include "cbus/gpibio.h"
#include "cbus/mpu98ii.h"
#include "cbus/pc9861k.h"
#include "cbus/smpu98.h"
#include "cbus/ct1741io.h"
#include "common/qolstr.h"
#include "diskimage/fddfile.h"
#include "fdd/diskdrv.h"
#include "fdd/fdd_mtr.h"
#include "cbus/ideio.h"
#include "fdd/sxsi.h"
#include "generic/hostdrv.h"
#include "font/font.h"
#include "io/artic.h"
#include "io/fdc.h"
#include "io/gdc.h"
#include "io/bmsio.h"
#include "io/cgrom.h"
#include "io/gdc_sub.h"
#include "io/iocore.h"
#include "io/mouseif.h"
#include "io/pic.h"
#include "network/net.h"
#include "io/printif.h"
#include "io/serial.h"
#include "io/upd4990.h"
#include "sound/adpcm.h"
#include "sound/beep.h"
#include "sound/cs4231.h"
#include "sound/oplgen.h"
#include "sound/tms3631.h"
#include "sound/fmboard.h"
#include "sound/opngen.h"
#include "sound/pcm86.h"
#include "sound/psggen.h"
#include "sound/rhythm.h"
#include "sound/s98.h"
#include "sound/sound.h"
#include "vram/dispsync.h"
#include "vram/makegrph.h"
#include "vram/maketext.h"
#include "vram/maketgrp.h"
#include "vram/scrndraw.h"
#include "vram/palettes.h"
#include "vram/vram.h"
#include "vram/videofilter.h"
#if !defined(VQ7_I286)
#include "io/pci/pcidev.h"
#endif
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"
#include "x/fileaccess.h"
#include "x/soundmng.h"
#include "x/sysmng.h"

// Owns the machine's life cycle. pccore_init builds the devices, pccore_reset fills the machine
// record from the configuration and puts memory, processor and devices in their start state, and
// pccore_exec then runs one frame per call until pccore_term takes it down. Inside a frame the
// scheduler alternates processor slices with events; the frame event leads from screenvsync to
// screendisp, and one of them calls drawscreen. A reset must come before the first frame, because
// the record is zero until then and its multiplier serves as a divisor.
PCCORE pccore;
PCSTAT pcstat;
UINT sys_updates;
// A request flag: the next pccore_reset clears it and rebuilds the sound output and generators.
UINT8 soundrenewal;
UINT32 drawcount;

// The save state stores the machine record raw.
static_assert(offsetof(PCCORE, multiple) == 4);
static_assert(offsetof(PCCORE, extmem) == 12);
static_assert(offsetof(PCCORE, dipsw) == 14);
static_assert(offsetof(PCCORE, rom) == 17);
static_assert(offsetof(PCCORE, sound) == 20);
#if !defined(VQ7_I286)
// The two builds differ by four bytes in the record's size and in the place of its last fields, so
// a raw record from one does not fit the other.
static_assert(sizeof(PCCORE) == 36);
static_assert(offsetof(PCCORE, realclock) == 28);
static_assert(offsetof(PCCORE, maxmultiple) == 32);
#else
static_assert(sizeof(PCCORE) == 32);
static_assert(offsetof(PCCORE, realclock) == 24);
static_assert(offsetof(PCCORE, maxmultiple) == 28);
#endif

// Uses the configured directory when there is one, otherwise whatever file_getcd makes of the
// name. The separator has to go in before the name is appended.
void getbiospath(char *path, const char *fname, int maxlen)
{
    if (vq7cfg.biospath[0] != '\0') {
        file_cpyname(path, vq7cfg.biospath, maxlen);
        file_setseparator(path, maxlen);
        file_catname(path, fname, maxlen);
    } else {
        file_cpyname(path, file_getcd(fname), maxlen);
    }
}

void pccore_postevent(UINT32 event)
{
    (void)event;
}

// ---- sound start and stop ------------------------------------------------------------

void sound_init(void)
{
    UINT rate = vq7cfg.samplingrate;
    // A failed sound_create does not stop the start: the generators are still initialised, with
    // rate 0.
    if (sound_create(rate, vq7cfg.delayms) != SUCCESS) {
        rate = 0;
    }
    // The master volume is a percentage: an FM volume of 64 at master 50 gives 32, with fractions
    // dropped. The beep and TMS3631 volumes are passed on without it.
    const UINT master = vq7cfg.vol_master;
    fddmtrsnd_initialize(rate);
    wabrlysnd_initialize(rate);
    beep_initialize(rate);
    beep_setvol(vq7cfg.BEEP_VOL);
    tms3631_initialize(rate);
    tms3631_setvol(vq7cfg.vol14);
    opngen_initialize(rate);
    opngen_setvol(vq7cfg.vol_fm * master / 100);
    psggen_initialize(rate);
    psggen_setvol(vq7cfg.vol_ssg * master / 100);
    rhythm_initialize(rate);
    rhythm_setvol(vq7cfg.vol_rhythm * master / 100);
    adpcm_initialize(rate);
    adpcm_setvol(vq7cfg.vol_adpcm * master / 100);
    pcm86gen_initialize(rate);
    pcm86gen_setvol(vq7cfg.vol_pcm * master / 100);
    cs4231_initialize(rate);
    ct1741_initialize(rate);
    amd98_initialize(rate);
    oplgen_initialize(rate);
    oplgen_setvol(vq7cfg.vol_fm * master / 100);
}

// Both callers stop soundmng first. The output goes last, the reverse of sound_init, which creates
// it before the generators.
static void sound_term(void)
{
    amd98_deinitialize();
    rhythm_deinitialize();
    beep_deinitialize();
    wabrlysnd_deinitialize();
    fddmtrsnd_deinitialize();
    sound_destroy();
}

// ---- initialisation and shutdown -----------------------------------------------------

static UINT8 v30mode(void)
{
    return (vq7cfg.dipsw[2] & 0x80) ? 1 : 0;
}

// The manager receives the configured counts as they are; just the loops stop at the size of the
// record, so a count of 5 still loads entries 0 to 2.
static void videofilter_load(void)
{
    hVFMng1 = VideoFilter_Init(640, 480, 25, 10);
    VideoFilterMng_LoadSetting(hVFMng1, vq7cfg.vf1_enable, vq7cfg.vf1_pcount, vq7cfg.vf1_pno);
    // the record holds 3 profiles of 3 filters: larger counts are cut
    const UINT profiles = (vq7cfg.vf1_pcount < 3) ? vq7cfg.vf1_pcount : 3;
    for (UINT j = 0; j < profiles; j++) {
        const UINT8 count = vq7cfg.vf1_profile[j][0];
        VideoFilter_LoadProfile(hVFMng1, (UINT8)j, count, vq7cfg.vf1_profile[j][1]);
        const UINT filters = (count < 3) ? count : 3;
        for (UINT i = 0; i < filters; i++) {
            VideoFilter_LoadFilter(hVFMng1, (UINT8)j, (UINT8)i, vq7cfg.vf1_param[j][i]);
        }
    }
}

static void videofilter_save(void)
{
    // The locals start from the configured values, so a value the manager leaves unwritten goes
    // back unchanged.
    BOOL enable = vq7cfg.vf1_enable;
    UINT8 pcount = vq7cfg.vf1_pcount;
    UINT8 pno = vq7cfg.vf1_pno;
    VideoFilterMng_SaveSetting(hVFMng1, &enable, &pcount, &pno);
    vq7cfg.vf1_enable = enable;
    vq7cfg.vf1_pcount = pcount;
    vq7cfg.vf1_pno = pno;
    // This is the count the manager returned, which may differ from the one loaded at the start.
    const UINT profiles = (pcount < 3) ? pcount : 3;
    for (UINT j = 0; j < profiles; j++) {
        UINT8 count = 0;
        UINT8 output = 0;
        VideoFilter_SaveProfile(hVFMng1, &count, &output, (UINT8)j);
        vq7cfg.vf1_profile[j][0] = count;
        vq7cfg.vf1_profile[j][1] = output;
        const UINT filters = (count < 3) ? count : 3;
        for (UINT i = 0; i < filters; i++) {
            VideoFilter_SaveFilter(hVFMng1, vq7cfg.vf1_param[j][i], (UINT8)j, (UINT8)i);
        }
    }
}

void pccore_init(void)
{
    CPU_TYPE = v30mode();
    CPU_INITIALIZE();
    pic_initialize();
    videofilter_load();
    pal_initlcdtable();
    pal_makelcdpal();
    pal_makeskiptable();
    dispsync_initialize();
    sxsi_initialize();
    font_initialize();
    font_load(vq7cfg.fontfile, TRUE);
    maketext_initialize();
    makegrph_initialize();
    gdcsub_initialize();
    fddfile_initialize();
    // Any setting other than 1 counts as off; pccore_reset evaluates it again.
    enable_altfm = (vq7cfg.usealtfm == 1) ? 1 : 0;
    fmboard_construct();
    sound_init();
    rs232c_construct();
    mpu98ii_construct();
    smpu98_construct();
    pc9861k_initialize();
    iocore_create();
    ideio_initialize();
    hostdrv_initialize();
    gpibio_initialize();
    vq7net_init();
}

void pccore_term(void)
{
    // The network bridge has threads of its own, so it is shut down before the devices go.
    vq7net_shutdown();
    ideio_deinitialize();
    gpibio_shutdown();
    hostdrv_deinitialize();
    soundmng_stop();
    sound_term();
    fmboard_destruct();
    for (UINT drv = 0; drv < 4; drv++) {
        fdd_eject(drv);
    }
    iocore_destroy();
    pc9861k_deinitialize();
    smpu98_destruct();
    mpu98ii_destruct();
    rs232c_destruct();
    printif_finalize();
    hook_fontrom_flush();
    hook_fontrom_defdisable();
    sxsi_alltrash();
    // This reads the settings back through hVFMng1, so it has to run before the manager is
    // released. Filter changes reach vq7cfg here, too late for a configuration stored earlier.
    videofilter_save();
    VideoFilter_Deinit(hVFMng1);
    hVFMng1 = nullptr;
    pic_deinitialize();
    CPU_SETEXTSIZE(0);
}

// ---- processor identity ------------------------------------------------------------------

#if !defined(VQ7_I286)

namespace {

// Conditions on bit 31 of cpu_feature_ex, which tell apart rows that share family and model.
enum { ANY, BIT31CLEAR, BIT31SET };

struct IDENTROW {
    UINT32 family;
    UINT32 model;
    int cond;
    const char *vendor;
    const char *brand;
};

const char INTEL[] = "GenuineIntel";
const char AMD[] = "AuthenticAMD";
const char OWN[] = "Vornhallowma";

// The first row that fits wins. Family 6 model 1 is the one pair listed twice, and its two rows
// have opposite bit 31 conditions. identity_apply compares some of these brand texts, closing
// blank included, so a change here must be repeated there.
const IDENTROW identrows[] = {
    {3, 0, ANY, INTEL, "Intel(R) 80386 Processor "},
    {4, 2, ANY, INTEL, "Intel(R) i486SX Processor "},
    {4, 1, ANY, INTEL, "Intel(R) i486DX Processor "},
    {5, 2, BIT31CLEAR, INTEL, "Intel(R) Pentium(R) Processor "},
    {5, 4, BIT31CLEAR, INTEL, "Intel(R) Pentium(R) with MMX "},
    {6, 1, BIT31CLEAR, INTEL, "Intel(R) Pentium(R) Pro CPU "},
    {6, 3, BIT31CLEAR, INTEL, "Intel(R) Pentium(R) II CPU "},
    {6, 7, BIT31CLEAR, INTEL, "Intel(R) Pentium(R) III CPU "},
    {6, 9, BIT31CLEAR, INTEL, "Intel(R) Pentium(R) M processor "},
    {15, 2, BIT31CLEAR, INTEL, "Intel(R) Pentium(R) 4 CPU "},
    {6, 15, BIT31CLEAR, INTEL, "Intel(R) Core(TM)2 CPU "},
    {6, 23, BIT31CLEAR, INTEL, "Intel(R) Core(TM)2 CPU SSE4.1 "},
    {6, 37, BIT31CLEAR, INTEL, "Intel(R) Core(TM) i3/5/7 CPU "},
    {5, 8, ANY, AMD, "AMD-K6(tm) 3D processor "},
    {5, 9, ANY, AMD, "AMD-K6(tm) 3D+ Processor "},
    {6, 1, BIT31SET, AMD, "AMD-K7(tm) Processor "},
    {6, 6, ANY, AMD, "AMD Athlon(tm) XP "},
    {15, 4, ANY, AMD, "AMD Athlon(tm) 64 Processor "},
    {15, 44, ANY, AMD, "AMD Athlon(tm) 64 Processor "},
    {16, 2, ANY, AMD, "AMD Phenom(tm) Processor "},
};

// Copies at most size - 1 characters, so the last byte stays NUL and longer text is cut. The size
// must be at least 1.
void copytext(char *dst, size_t size, const char *src)
{
    std::memset(dst, 0, size);
    std::strncpy(dst, src, size - 1);
}

// Fills the vendor and brand texts in vq7cfg: first from the table, or the built-in names when no
// row fits, then from the user's own texts where those are not empty. identity_apply reads the
// result, so this must run first.
void identity_select(void)
{
    const bool bit31 = (vq7cfg.cpu_feature_ex & 0x80000000) != 0;
    const char *vendor = OWN;
    const char *brand = "Vorn Processor ";
    if (vq7cfg.cpu_family == 0 && vq7cfg.cpu_model == 0 && vq7cfg.cpu_stepping == 0 &&
        vq7cfg.cpu_feature == 0) {
        brand = "Vorn Processor II ";
    }
    for (const IDENTROW &r : identrows) {
        if (r.family != vq7cfg.cpu_family || r.model != vq7cfg.cpu_model) {
            continue;
        }
        // A row refused here does not end the search: family 6 model 1 with bit 31 set passes over
        // the first such row and reaches the second.
        if ((r.cond == BIT31CLEAR && bit31) || (r.cond == BIT31SET && !bit31)) {
            continue;
        }
        vendor = r.vendor;
        brand = r.brand;
        break;
    }
    copytext(vq7cfg.cpu_vendor, sizeof(vq7cfg.cpu_vendor), vendor);
    copytext(vq7cfg.cpu_brandstring, sizeof(vq7cfg.cpu_brandstring), brand);

    // CPUID returns the vendor in exactly 12 bytes, so shorter text is padded with blanks and
    // longer text cut: "ABC" becomes ABC and nine blanks. strnlen copes with a field that has no
    // NUL.
    if (vq7cfg.cpu_vendor_o[0] != '\0') {
        char text[13];
        std::memset(text, ' ', 12);
        const size_t len = strnlen(vq7cfg.cpu_vendor_o, sizeof(vq7cfg.cpu_vendor_o));
        std::memcpy(text, vq7cfg.cpu_vendor_o, (len < 12) ? len : 12);
        text[12] = '\0';
        std::memcpy(vq7cfg.cpu_vendor, text, 13);
    }
    if (vq7cfg.cpu_brandstring_o[0] != '\0') {
        // the text, one blank and the NUL must fit in 64 bytes: cut at 62
        std::memset(vq7cfg.cpu_brandstring, 0, 48);
        size_t len = strnlen(vq7cfg.cpu_brandstring_o, sizeof(vq7cfg.cpu_brandstring_o));
        if (len > sizeof(vq7cfg.cpu_brandstring) - 2) {
            len = sizeof(vq7cfg.cpu_brandstring) - 2;
        }
        std::memcpy(vq7cfg.cpu_brandstring, vq7cfg.cpu_brandstring_o, len);
        vq7cfg.cpu_brandstring[len] = ' ';
        vq7cfg.cpu_brandstring[len + 1] = '\0';
    }
}

void identity_apply(void)
{
    std::memcpy(i386cpuid.cpu_vendor, vq7cfg.cpu_vendor, sizeof(i386cpuid.cpu_vendor));
    i386cpuid.cpu_vendor[sizeof(i386cpuid.cpu_vendor) - 1] = '\0';
    // With the identity left at zero the guest sees a fixed built-in processor. Otherwise the
    // configured values apply, but the feature words are masked with the built-in sets, so a
    // configuration can take features away and not add them: 0x0000000f in cpu_feature leaves
    // 0x00000003.
    if (vq7cfg.cpu_family == 0 && vq7cfg.cpu_model == 0 && vq7cfg.cpu_stepping == 0 &&
        vq7cfg.cpu_feature == 0 && vq7cfg.cpu_feature_ex == 0) {
        i386cpuid.cpu_family = 6;
        i386cpuid.cpu_model = 7;
        i386cpuid.cpu_stepping = 2;
        i386cpuid.cpu_feature = 0x07888913;
        i386cpuid.cpu_feature_ex = 0xc0000000;
        i386cpuid.cpu_feature_ecx = 0x00980201;
        i386cpuid.cpu_feature_ex_ecx = 0x40;
        i386cpuid.cpu_eflags_mask = 0;
        i386cpuid.cpu_brandid = 0;
    } else {
        i386cpuid.cpu_family = vq7cfg.cpu_family;
        i386cpuid.cpu_model = vq7cfg.cpu_model;
        i386cpuid.cpu_stepping = vq7cfg.cpu_stepping;
        i386cpuid.cpu_brandid = vq7cfg.cpu_brandid;
        i386cpuid.cpu_feature = vq7cfg.cpu_feature & 0x07888913;
        i386cpuid.cpu_feature_ex = vq7cfg.cpu_feature_ex & 0xc0000000;
        i386cpuid.cpu_feature_ecx = vq7cfg.cpu_feature_ecx & 0x00980201;
        i386cpuid.cpu_feature_ex_ecx = vq7cfg.cpu_feature_ex_ecx & 0x40;
        i386cpuid.cpu_eflags_mask = vq7cfg.cpu_eflags_mask & 0x40000;
    }
    std::memcpy(i386cpuid.cpu_brandstring, vq7cfg.cpu_brandstring,
                sizeof(i386cpuid.cpu_brandstring));
    i386cpuid.cpu_brandstring[sizeof(i386cpuid.cpu_brandstring) - 1] = '\0';
    // The value 0xffffffff asks for a brand number derived from the brand text, which therefore
    // has to be copied first.
    if (i386cpuid.cpu_brandid == 0xffffffff) {
        const char *b = i386cpuid.cpu_brandstring;
        // The first two tests compare 27 characters and accept further text after them. The third
        // needs the whole string with its closing blank, which identity_select appends to a user's
        // text. Other brands get 0.
        if (std::strncmp(b, "Intel(R) Pentium(R) III CPU ", 27) == 0) {
            i386cpuid.cpu_brandid = 2;
        } else if (std::strncmp(b, "Intel(R) Pentium(R) M processor ", 27) == 0) {
            i386cpuid.cpu_brandid = 22;
        } else if (std::strcmp(b, "Intel(R) Pentium(R) 4 CPU ") == 0) {
            i386cpuid.cpu_brandid = 9;
        } else {
            i386cpuid.cpu_brandid = 0;
        }
    }
    i386cpuid.allow_movCS = vq7cfg.allowMOVCS;
    i386cpuid.fpu_type = vq7cfg.fpu_type;
    fpu_initialize();
}

}  // namespace

#endif

// ---- reset ------------------------------------------------------------------------------

namespace {

// Switch bytes as the last reset set them; only what the guest changed since then goes back
// into the configuration, so a dialog's change made in between is not overwritten.
std::array<UINT8, 8> memsw_atreset;
// Three bytes, enough for the copy in pccore_reset: the asserted offsets 14 and 17 leave no more
// room for the switches in the record.
std::array<UINT8, 3> dipsw_atreset;

}  // namespace

// Rebuilds the machine from vq7cfg in stages: sound stopped, memory, processor identity, machine
// record, processor, device resets, device binding, BIOS, start address, sound restarted. Later
// stages read what earlier ones set, so the order matters. Switch changes made by the guest are
// lost unless pccore_cfgupdate ran before, as it does in pccore_exec.
void pccore_reset(void)
{
    soundmng_stop();
    enable_altfm = (vq7cfg.usealtfm == 1) ? 1 : 0;
    // sound_init is where the sampling rate, delay and volumes are taken from the configuration,
    // so a new rate needs this full rebuild.
    if (soundrenewal) {
        soundrenewal = 0;
        soundmng_stop();
        sound_term();
        sound_init();
    }

    // The order matters: the first call clears everything below 0x110000, and the second then sets
    // 0xc0000 to 0xe7fff, inside that range, to 0xff.
    std::memset(mem, 0, 0x110000);
    std::memset(mem + 0xc0000, 0xff, 0x28000);
    std::memset(mem + 0x1a8000, 0, 0x18000);
    std::memset(mem + 0x1e0000, 0, 0x8000);
    std::memset(mem + 0x110000, 0, 0x8000);
    // The eight switch bytes sit at every fourth address from 0xa3fe2 to 0xa3ffe. That lies in the
    // range cleared above, so they are written after it. The copy is what pccore_cfgupdate
    // compares with.
    for (UINT i = 0; i < 8; i++) {
        mem[0xa3fe2 + i * 4] = vq7cfg.memsw[i];
        memsw_atreset[i] = vq7cfg.memsw[i];
    }

#if !defined(VQ7_I286)
    identity_select();
    identity_apply();
#endif

    // The hddif and device fields are built up with OR below and rely on starting at zero.
    std::memset(&pccore, 0, sizeof(pccore));
    // A name that matches neither text is treated as a VX.
    if (qolutf8_cmp(vq7cfg.model, "VM") == 0) {
        pccore.model = PCMODEL_VM;
    } else if (qolutf8_cmp(vq7cfg.model, "EPSON") == 0) {
        pccore.model = PCMODEL_EPSON | PCMODEL_VX;
    } else {
        pccore.model = PCMODEL_VX;
    }

    // Whatever number is configured, the machine runs on one of two base clocks; 2227200 itself
    // selects the upper one.
    if (vq7cfg.baseclock < 2227200) {
        pccore.baseclock = PCBASECLOCK20;
        pccore.cpumode = CPUMODE_8MHZ;
    } else {
        pccore.baseclock = PCBASECLOCK25;
        pccore.cpumode = 0;
    }
    // The lower limit matters as much as the upper: tscclocks divides by the multiplier. After a
    // reset maxmultiple equals multiple, so the time stamp counter advances at the processor's
    // rate.
    UINT multiple = vq7cfg.multiple;
    if (multiple < 1) {
        multiple = 1;
    } else if (multiple > PCCORE_MAXMULTIPLE) {
        multiple = PCCORE_MAXMULTIPLE;
    }
    pccore.multiple = multiple;
    pccore.maxmultiple = multiple;
    // 2457600 Hz above multiplier 1747 does not fit: saturate, and let
    // derived times use pccore_realclock64()
    const UINT64 real = pccore_realclock64();
    // Multiplier 1747 gives 4293427200, which fits; 1748 would give 4295884800 and is stored as
    // 4294967295.
    pccore.realclock = (real > 0xffffffffu) ? 0xffffffffu : (UINT32)real;

    // Device types are settled before diskdrv_hddbind runs below. In the IDE case a unit not
    // configured as CD-ROM is entered as SXSIDEV_NC; otherwise units 2 and 3 are.
    if (vq7cfg.dipsw[1] & 0x20) {
        pccore.hddif |= PCHDD_IDE;
        for (UINT8 i = 0; i < 4; i++) {
            sxsi_setdevtype(i, (vq7cfg.idetype[i] == SXSIDEV_CDROM) ? SXSIDEV_CDROM : SXSIDEV_NC);
        }
    } else {
        sxsi_setdevtype(2, SXSIDEV_NC);
        sxsi_setdevtype(3, SXSIDEV_NC);
    }

    if (v30mode()) {
        pccore.extmem = 0;
    } else {
        const UINT ext = vq7cfg.EXTMEM;
        // The limit is applied before narrowing to 16 bits, where 70000 would turn into 4464.
        pccore.extmem = (UINT16)((ext > PCCORE_MAXEXTMEM) ? PCCORE_MAXEXTMEM : ext);
    }
    std::memcpy(pccore.dipsw, vq7cfg.dipsw, sizeof(pccore.dipsw));
    std::memcpy(dipsw_atreset.data(), vq7cfg.dipsw, sizeof(pccore.dipsw));
    pccore.sound = (SOUNDID)vq7cfg.SOUND_SW;
#if !defined(VQ7_I286)
    if (vq7cfg.pc9861enable) {
        pccore.device |= PCCBUS_PC9861K;
    }
    // With both boards enabled, the SMPU takes precedence and the MPU is left out.
    if (vq7cfg.smpuenable) {
        pccore.device |= PCCBUS_SMPU98;
    } else if (vq7cfg.mpuenable) {
        pccore.device |= PCCBUS_MPU98;
    }
#endif

    bmsio_set();
    // Pending events are dropped before the devices are reset, so that an event set during the
    // steps below survives.
    nevent_allreset();
    CPU_RESET();
    CPU_TYPE = v30mode();
    // extmem counts megabytes, and the shift makes bytes of it. The cast comes first because 2048
    // << 20 no longer fits in a signed int.
    CPU_SETEXTSIZE((UINT32)pccore.extmem << 20);

    const BOOL epson = (pccore.model & PCMODEL_EPSON) ? TRUE : FALSE;
    if (vq7cfg.useram_d || epson) {
        CPU_RAM_D0 = 0xffff;
    }
    font_setchargraph(epson);
    // The disks are bound before sxsi_isscsi is asked, and hddif is complete before the I/O
    // devices are reset.
    diskdrv_hddbind();
    if (sxsi_isscsi()) {
        pccore.hddif |= PCHDD_SCSI;
    }

    sound_changeclock();
    beep_changeclock();
    sound_reset();
    fddmtrsnd_bind();
    wabrlysnd_bind();
    fddfile_reset2dmode();
    bios0x18_16(0x20, 0xe1);

    // The three device groups are all reset before the first of them is bound, so binding starts
    // from settled state throughout.
    iocore_reset(&vq7cfg);
    cbuscore_reset(&vq7cfg);
    fmboard_reset(&vq7cfg, pccore.sound);

    memm_arch((pccore.model & PCMODEL_EPSON) ? 1 : 0);
    iocore_build();
    iocore_bind();
    cbuscore_bind();
    fmboard_bind();

    fddmtr_initialize();
    wabrly_initialize();
    calendar_initialize();
    vram_initialize();
    pal_change(TRUE);
    bios_initialize();

    // The x86 start address F000:FFF0. The segment base is stored separately from the selector and
    // must be set with it: 0xf0000 + 0xfff0 = 0xffff0.
    CPU_CS = 0xf000;
    CPU_CS_BASE = 0xf0000;
    CPU_IP = 0xfff0;

    // Notices of unsaved configuration changes outlast the reset; the other bits are dropped.
    sys_updates &= SYS_UPDATECFG | SYS_UPDATEOSCFG;
    sysmng_workclockreset();
    hostdrv_reset();
    timing_reset();
    soundmng_play();
}

// Takes switch changes made by the guest back into vq7cfg and marks it as changed, without storing
// it. If guest and dialog both changed a byte, the guest's value wins. It reads live memory and
// the machine record, so it must run before pccore_reset overwrites them.
void pccore_cfgupdate(void)
{
    bool changed = false;
    for (UINT i = 0; i < 8; i++) {
        const UINT8 v = mem[0xa3fe2 + i * 4];
        if (v != memsw_atreset[i] && vq7cfg.memsw[i] != v) {
            vq7cfg.memsw[i] = v;
            changed = true;
        }
    }
    for (UINT i = 0; i < 3; i++) {
        if (pccore.dipsw[i] != dipsw_atreset[i] && vq7cfg.dipsw[i] != pccore.dipsw[i]) {
            vq7cfg.dipsw[i] = pccore.dipsw[i];
            changed = true;
        }
    }
    if (changed) {
        sys_updates |= SYS_UPDATECFG;
    }
}

// ---- one frame ------------------------------------------------------------------------------

void screenvsync(NEVENTITEM item)
{
    (void)item;
    // The odd wait entries apply during vertical sync; pccore_exec puts the even ones back for the
    // display period.
    vramop.tramwait = vq7cfg.wait[1];
    vramop.vramwait = vq7cfg.wait[3];
    vramop.grcgwait = vq7cfg.wait[5];
    gdc_work(GDCWORK_MASTER);
    gdc.vsync = 0x20;
    // The request is used up by one interrupt; screendisp raises it again if that interrupt was
    // not taken.
    if (gdc.vsyncint) {
        gdc.vsyncint = 0;
        pic_setirq(2);
    }
    // Counting from this event's own due time, and not from now, keeps a late slice from
    // lengthening the frame.
    nevent_set(NEVENT_FLAMES, (SINT32)gdc.vsyncclock, screendisp, NEVENT_RELATIVE);
    // The frame is drawn either here, as vertical sync begins, or in screendisp, as it ends.
    if (vq7cfg.DISPSYNC) {
        drawscreen();
    }
}

void screendisp(NEVENTITEM item)
{
    (void)item;
    gdc_work(GDCWORK_SLAVE);
    gdc.vsync = 0;
    // Ends the loop in pccore_exec once the current slice has been closed.
    pcstat.screendispflag = 0;
    if (!vq7cfg.DISPSYNC) {
        drawscreen();
    }
    // an undelivered vsync interrupt comes again at the next vsync
    if (pic.pi[0].irr & PIC_CRTV) {
        pic.pi[0].irr &= ~PIC_CRTV;
        gdc.vsyncint = 1;
    }
}

#if !defined(VQ7_I286)
// Scales the slice to the highest multiplier, so the time stamp counter keeps its rate when the
// processor is slowed: 1000 clocks at multiplier 10 with a maximum of 20 count as 2000.
static inline UINT64 tscclocks(void)
{
    // 64 bits: slice length times the multiplier exceeds 32 bits
    return (UINT64)(UINT32)CPU_BASECLOCK * pccore.maxmultiple / pccore.multiple;
}
#endif

// The reset the guest asks for through the processor. It puts relay, display chip, IDE and, where
// built in, PCI back to their base state, but leaves the machine record alone and does no memory
// clearing of its own, unlike pccore_reset. The request is cleared first so that the next slice
// does not repeat it.
static void cpu_shutreset(void)
{
    CPU_RESETREQ = 0;
    vq7wab.relaystateint = 0;
    vq7wab.relaystateext = 0;
    vq7wab_setRelayState(0);
    vq7clvga.gd54xxtype = vq7clvga.defgd54xxtype;
    pc98_cirrus_vga_initVRAMWindowAddr();
    pc98_cirrus_vga_resetresolution();
#if !defined(VQ7_I286)
    pcidev_basereset();
#endif
    ideio_basereset();
    hostdrv_reset();
    CPU_SHUT();
}

// Runs one frame: display period, vertical sync, then the work done once per frame. With draw
// false the emulation still runs in full, and drawscreen returns before rendering.
void pccore_exec(BOOL draw)
{
    statsave_redraw();
    pcstat.drawframe = draw ? 1 : 0;
    soundmng_sync();
    mouseif_sync();
    pal_eventclear();

    pcstat.screendispflag = 1;
    gdc.vsync = 0;
    vramop.tramwait = vq7cfg.wait[0];
    vramop.vramwait = vq7cfg.wait[2];
    vramop.grcgwait = vq7cfg.wait[4];
    // The relative start continues from the due time of the last screendisp, so consecutive frames
    // join without drift.
    nevent_set(NEVENT_FLAMES, (SINT32)gdc.dispclock, screenvsync, NEVENT_RELATIVE);

    if (vq7cfg.keyrepeat_enable) {
        keyrepeat_proc();
    }

    while (pcstat.screendispflag) {
#if !defined(VQ7_I286)
        UINT64 c = tscclocks();
        // The whole slice is credited in advance, and the amount is kept in c for correction after
        // execution.
        CPU_TSC += c;
#endif
        // Callbacks run at the end of the loop body, so an interrupt they raise is looked at here,
        // before the next instructions execute.
        pic_irq();
        if (CPU_RESETREQ) {
            cpu_shutreset();
#if !defined(VQ7_I286)
            // the reset zeroed the counter: it counts this slice from 0
            c = 0;
#endif
        }
        // An overrun larger than the new slice leaves nothing to run: -50 carried into a slice of
        // 30 gives -20. The loop then goes straight on to the events.
        if (CPU_REMAINCLOCK > 0) {
            CPU_EXEC();
        }
#if !defined(VQ7_I286)
        // An event set meanwhile may have shortened the slice. With equal multipliers, 5000 plus
        // an advance of 1000 and a slice cut to 400 ends at 5400. This must precede
        // nevent_progress, which replaces CPU_BASECLOCK with the next slice's length.
        CPU_TSC = CPU_TSC - c + tscclocks();
#endif
        upd4990_hrtimer_count();
        nevent_progress();
    }

    artic_callback();
    mpu98ii_callback();
    smpu98_callback();
    // Frames from the host reach their handler here, on the emulation thread and between processor
    // slices.
    vq7net_deliver();
    diskdrv_callback();
    calendar_inc();
    S98_sync();
    sound_sync();
    fdc_intdelay();

    // A requested hardware reset waits for the end of the frame, when no slice or callback is in
    // progress. The guest's switch changes are saved first.
    if (pcstat.hardwarereset) {
        pcstat.hardwarereset = 0;
        pccore_cfgupdate();
        // pccore_reset drops pending events without calling them, so this one is completed by
        // hand.
        if (nevent_iswork(NEVENT_CDWAIT)) {
            nevent_forceexecute(NEVENT_CDWAIT);
        }
        pccore_reset();
    }
}

// ---- drawing step ----------------------------------------------------------------------------

static void compose(void)
{
    // Bit 1, set after a mode change, is passed on; bit 0 just marks that there is something to
    // show. The returned value becomes the pending state for the next call.
    pcstat.screenupdate = scrndraw_draw(pcstat.screenupdate & 2);
    drawcount++;
}

// Last step of the paths that include text: renders it if needed and composes at most once.
// Callers leave pending graphics in screenupdate and do not compose themselves.
static void drawtext(void)
{
    if (tramflag.renewal) {
        gdcs.textdisp |= maketext_curblink();
    }
    // Changed user characters can appear anywhere in the text, so all of it is marked. The write
    // flag is cleared afterwards in either case.
    if ((cgwindow.writable & 0x80) && tramflag.gaiji) {
        gdcs.textdisp |= GDCSCRN_ALLDRAW;
    }
    cgwindow.writable &= ~0x80;
    if (!(gdcs.textdisp & GDCSCRN_MAKE)) {
        // No text to make, but graphics or palette changes may still be waiting to be shown.
        if (pcstat.screenupdate) {
            compose();
        }
        return;
    }
    if (gdc.mode1 & 0x04) {
        maketext40(gdcs.textdisp & 4);
    } else {
        maketext(gdcs.textdisp & 4);
    }
    gdcs.textdisp &= ~GDCSCRN_MAKE;
    pcstat.screenupdate |= 1;
    compose();
}

// Advances the blink state, consumes the pending change flags, renders the layers that changed and
// composes them. Flags are cleared as their work is done, so what is left pending on an undrawn
// frame is picked up by the next drawn one.
void drawscreen(void)
{
    // Blinking advances ahead of the drawframe test, so skipped frames do not slow it down.
    tramflag.timing++;
    // Takes bits 6 to 10 of the parameter word and doubles them, which gives even limits up to 62,
    // with 0 standing for 64. A word of 0x0200 gives 16, one blink step per 16 calls.
    UINT limit = ((gdc.m.para[10] | (gdc.m.para[11] << 8)) >> 5) & 0x3e;
    if (limit == 0) {
        limit = 64;
    }
    if (tramflag.timing >= limit) {
        tramflag.timing = 0;
        tramflag.count++;
        tramflag.renewal |= 1;
        // Bit 1 is added on two steps out of four: counts 4 and 5 set it, 6 and 7 do not.
        if (!(tramflag.count & 2)) {
            tramflag.renewal |= 2;
        }
    }
    if (gdcs.textdisp & GDCSCRN_EXT) {
        gdc_updateclock();
    }
    if (!pcstat.drawframe) {
        return;
    }
    // With the relay switched over, the machine's own layers are not rendered and composing is
    // enough. In multi-window mode they are still needed, so drawing goes on with an update
    // forced.
    if (vq7wab.relay & 3) {
        if (!vq7wabcfg.multiwindow) {
            compose();
            return;
        }
        pcstat.screenupdate = 1;
        drawcount++;
    }
    if ((gdcs.textdisp | gdcs.grphdisp) & GDCSCRN_EXT) {
        // A changed vertical layout invalidates both layers. This runs before the EXT flags are
        // cleared, since either of them can trigger it.
        if (dispsync_renewalvertical()) {
            gdcs.textdisp |= GDCSCRN_ALLDRAW2;
            gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
        }
        if (gdcs.textdisp & GDCSCRN_EXT) {
            gdcs.textdisp &= ~GDCSCRN_EXT;
            dispsync_renewalhorizontal();
            tramflag.renewal |= 1;
            if (dispsync_renewalmode()) {
                pcstat.screenupdate |= 2;
            }
        }
    }
    if (gdcs.palchange) {
        gdcs.palchange = 0;
        pal_change(FALSE);
        pcstat.screenupdate |= 1;
    }
    if (gdcs.grphdisp & GDCSCRN_EXT) {
        gdcs.grphdisp &= ~GDCSCRN_EXT;
        // Afterwards bit 7 is set exactly when the low bits are 3: 0x81 becomes 0x01, 0x03 becomes
        // 0x83, and 0x83 and 0x01 stay. A flip requires the graphics to be redrawn.
        if (((gdc.clock & 0x80) && gdc.clock != 0x83) || gdc.clock == 0x03) {
            gdc.clock ^= 0x80;
            gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
        }
    }

    const bool textenable = (gdcs.textdisp & GDCSCRN_ENABLE) != 0;
    if (gdcs.grphdisp & GDCSCRN_ENABLE) {
        // Change flags come in pairs per page: 0x05 for the first and 0x0a for the second. The
        // mask 0x0c later passes on just the upper flag of the pair.
        UINT8 bit = (gdcs.disp == 1) ? 0x0a : 0x05;
        if (gdc.mode1 & 0x02) {
            if (textenable) {
                bool due = false;
                if ((gdcs.textdisp | gdcs.grphdisp) & GDCSCRN_MAKE) {
                    due = true;
                    if (gdc.mode1 & 0x04) {
                        maketextgrph40(0, gdcs.textdisp & 4, gdcs.grphdisp & 4);
                    } else {
                        maketextgrph(0, gdcs.textdisp & 4, gdcs.grphdisp & 4);
                    }
                    gdcs.grphdisp &= ~0x05;
                }
                // The second page is also redone when the text changed. That works because the
                // text flags are still set here; drawtext clears them, so it has to follow both
                // passes.
                if ((gdcs.grphdisp & 0x0a) || (gdcs.textdisp & 0x05)) {
                    due = true;
                    if (gdc.mode1 & 0x04) {
                        maketextgrph40(1, gdcs.textdisp & 4, gdcs.grphdisp & 8);
                    } else {
                        maketextgrph(1, gdcs.textdisp & 4, gdcs.grphdisp & 8);
                    }
                    gdcs.grphdisp &= ~0x0a;
                }
                if (due) {
                    pcstat.screenupdate |= 1;
                }
                drawtext();
                return;
            }
            if (gdcs.grphdisp & bit) {
                makegrph(gdcs.disp, gdcs.grphdisp & bit & 0x0c);
                gdcs.grphdisp &= ~bit;
                pcstat.screenupdate |= 1;
                compose();
            } else if (pcstat.screenupdate) {
                compose();
            }
            return;
        }
#if !defined(VQ7_I286)
        const bool ext256 = (gdc.analog & (1 << GDCANALOG_256)) != 0;
        // With both analog bits set the picture draws on both pages, so a change to either one
        // counts and both pairs of flags are cleared.
        if (ext256 && (gdc.analog & (1 << GDCANALOG_256E))) {
            bit = 0x0f;
        }
#endif
        if (gdcs.grphdisp & bit) {
#if !defined(VQ7_I286)
            if (ext256) {
                makegrphex(gdcs.disp, gdcs.grphdisp & bit & 0x0c);
            } else {
                makegrph(gdcs.disp, gdcs.grphdisp & bit & 0x0c);
            }
#else
            makegrph(gdcs.disp, gdcs.grphdisp & bit & 0x0c);
#endif
            gdcs.grphdisp &= ~bit;
            pcstat.screenupdate |= 1;
            // drawtext composes by itself, so composing here as well would show the frame twice.
            if (textenable) {
                drawtext();
            } else {
                compose();
            }
            return;
        }
    }
    // Reached when graphics are off or unchanged: the text may still need work, or a palette
    // change may be waiting.
    if (textenable) {
        drawtext();
    } else if (pcstat.screenupdate) {
        compose();
    }
}
