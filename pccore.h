// The machine: configuration record, machine and frame records, the four
// entry points of the front end and the frame's drawing step.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"
#include "sound/soundid.h"

// ---- configuration record ------------------------------------------------
// The debug snapshot writes and reads this record raw, so its layout is a
// file format: every field keeps its offset (checked below).
struct VQ7CFG {
    UINT8 uPD72020;                 // 0
    UINT8 DISPSYNC;
    UINT8 RASTER;
    UINT8 realpal;
    UINT8 LCD_MODE;
    UINT8 skipline;
    UINT16 skiplight;
    UINT8 KEY_MODE;                 // 8
    UINT8 XSHIFT;
    UINT8 BTN_RAPID;
    UINT8 BTN_MODE;
    UINT8 dipsw[3];                 // 12
    UINT8 MOUSERAPID;
    UINT8 calendar;                 // 16
    UINT8 usefd144;
    UINT8 wait[6];                  // 18
    UINT8 davolume;                 // 24
    UINT8 modelnum;
    UINT8 timerfix;
    UINT8 consttsc;
    UINT8 idebaddr;                 // 28
    char model[8];                  // 29
    UINT baseclock;                 // 40
    UINT multiple;                  // 44
    UINT8 usebios;                  // 48
    UINT8 memsw[8];                 // 49
    UINT8 ITF_WORK;                 // 57
#if defined(VQ7_I286)
    UINT8 EXTMEM;
#else
    UINT16 EXTMEM;                  // 58
#endif
    UINT8 grcg;                     // 60
    UINT8 color16;
    UINT32 BG_COLOR;                // 64
    UINT32 FG_COLOR;                // 68
    UINT32 samplingrate;            // 72
    UINT16 delayms;                 // 76
    UINT8 SOUND_SW;                 // 78
    UINT8 snd_x;
    UINT8 snd14opt[3];              // 80
    UINT8 snd26opt;
    UINT8 snd86opt;                 // 84
    UINT8 spbopt;
    UINT8 spb_vrc;
    UINT8 spb_vrl;
    UINT8 spb_x;                    // 88
    UINT16 snd118io;                // 90
    UINT8 snd118id;                 // 92
    UINT8 snd118dma;
    UINT8 snd118irqf;
    UINT8 snd118irqp;
    UINT8 snd118irqm;               // 96
    UINT8 snd118rom;
    UINT8 sndwssid;
    UINT8 sndwssdma;
    UINT8 sndwssirq;                // 100
    UINT8 sndsb16io;
    UINT8 sndsb16dma;
    UINT8 sndsb16irq;
    UINT8 sndsb16at;                // 104
    UINT8 BEEP_VOL;
    UINT8 vol14[6];                 // 106
    UINT8 vol_master;               // 112
    UINT8 vol_fm;
    UINT8 vol_ssg;
    UINT8 vol_adpcm;
    UINT8 vol_pcm;                  // 116
    UINT8 vol_rhythm;
    UINT8 vol_midi;
    UINT8 mpuenable;
    UINT8 mpuopt;                   // 120
    UINT8 mpu_at;
    UINT8 smpuenable;
    UINT8 smpuopt;
    UINT8 smpumuteB;                // 124
    UINT8 pc9861enable;
    UINT8 pc9861sw[3];              // 126
    UINT8 pc9861jmp[6];             // 129
    UINT8 usealtfm;                 // 135
    UINT8 fddequip;                 // 136
    UINT8 MOTOR;
    UINT8 MOTORVOL;
    UINT8 PROTECTMEM;
    UINT8 hdrvacc;                  // 140
    UINT8 hdrvenable;
    UINT8 savefddfile;
    char fddfile[4][MAX_PATH];      // 143
    char sasihdd[4][MAX_PATH];      // 16527
    UINT8 idetype[4];               // 32911
    char idecd[4][MAX_PATH];        // 32915
    UINT8 idebios;                  // 49299
    UINT8 autoidebios;
    UINT32 iderwait;                // 49304
    UINT32 idewwait;
    UINT32 idemwait;
    UINT8 savecdfile;               // 49316
    UINT8 useasynccd;
    UINT8 allowcdtraycmd;
    UINT8 useasynchd;
    char scsihdd[4][MAX_PATH];      // 49320
    char fontfile[MAX_PATH];        // 65704
    char biospath[MAX_PATH];        // 69800
    char hdrvroot[MAX_PATH];        // 73896
    char vq7nettap[MAX_PATH];       // 77992
    UINT8 vq7netpmm;                // 82088
    UINT8 uselgy98;
    UINT16 lgy98io;                 // 82090
    UINT8 lgy98irq;
    UINT8 lgy98mac[6];              // 82093
    UINT8 wabasw;                   // 82099
    UINT8 usegd5430;
    UINT16 gd5430type;              // 82102
    UINT8 gd5430fakecur;
    UINT8 gd5430melofs;
    UINT8 ga98nb_bigscrn_ex;
#if !defined(VQ7_I286)
    UINT8 usemodex;                 // 82107
#endif
    UINT8 usegpib;
    UINT8 gpibirq;
    UINT8 gpibmode;
    UINT8 gpibaddr;
    UINT8 gpibexio;
#if !defined(VQ7_I286)
    UINT8 usepci;                   // 82113
    UINT8 pci_bios32;
    UINT8 pci_pcmc;
#endif
    UINT8 statsave;                 // 82116
    UINT8 fddrive3;
    UINT8 fddrive4;
    UINT8 winntfix;
    UINT16 sysiomsk;                // 82120
    UINT8 memchkmx;
    UINT8 sbeeplen;
    UINT8 sbeepadj;                 // 82124
    UINT8 biosioemu;
    char cpu_vendor[16];            // 82126
    UINT32 cpu_family;              // 82144
    UINT32 cpu_model;
    UINT32 cpu_stepping;
    UINT32 cpu_feature;
    UINT32 cpu_feature_ex;
    char cpu_brandstring[64];       // 82164
    char cpu_vendor_o[16];          // 82228
    char cpu_brandstring_o[64];     // 82244
    UINT32 cpu_brandid;             // 82308
    UINT32 cpu_feature_ecx;
    UINT32 cpu_feature_ex_ecx;
    UINT32 cpu_eflags_mask;         // 82320
    UINT8 fpu_type;                 // 82324
    UINT8 memcheckspeed;
    UINT8 useram_d;
    UINT8 usepegcplane;
    UINT8 usecdecc;                 // 82328
    UINT8 cddtskip;
#if !defined(VQ7_I286)
    UINT8 gameport;
#endif
    UINT8 allowMOVCS;
    UINT8 usetexthook;
    UINT8 rascsi92;
    UINT8 debugss;
    BOOL vf1_enable;                // 82335
    BOOL vf1_bmponly;
    UINT8 vf1_pcount;
    UINT8 vf1_pno;
    UINT8 vf1_profile[3][2];        // 82339
    UINT32 vf1_param[3][3][8];      // 82348
    UINT8 keyrepeat_enable;         // 82636
    UINT16 keyrepeat_delay;
    UINT16 keyrepeat_interval;
};
typedef VQ7CFG tagVQ7Config;

extern VQ7CFG vq7cfg;

// The record as it is before the configuration file is read.
extern const VQ7CFG vq7cfg_default;

// Limits applied when the machine is reset.
constexpr UINT PCCORE_MAXMULTIPLE = 2048;
#if defined(VQ7_I286)
constexpr UINT PCCORE_MAXEXTMEM = 13;
#else
constexpr UINT PCCORE_MAXEXTMEM = 4000;
#endif

// Processor identity presets of the settings dialog (IA-32 program only).
#if !defined(VQ7_I286)
int SetCpuTypeIndex(UINT index);
int GetCpuTypeIndex(void);
#endif

// ---- machine record --------------------------------------------------------
enum {
    PCBASECLOCK20 = 1996800,
    PCBASECLOCK25 = 2457600
};

enum {
    CPUMODE_8MHZ = 0x20
};

enum {
    PCMODEL_VF = 0,
    PCMODEL_VM = 1,
    PCMODEL_VX = 2,
    PCMODELMASK = 0x3f,
    PCMODEL_PC9821 = 0x40,
    PCMODEL_EPSON = 0x80
};

enum {
    PCHDD_SASI = 0x01,
    PCHDD_SCSI = 0x02,
    PCHDD_IDE = 0x04
};

enum {
    PCROM_BIOS = 0x01,
    PCROM_SOUND = 0x02,
    PCROM_SASI = 0x04,
    PCROM_SCSI = 0x08,
    PCROM_BIOS9821 = 0x10
};

enum {
    PCCBUS_PC9861K = 0x0001,
    PCCBUS_MPU98 = 0x0002,
    PCCBUS_SMPU98 = 0x0004
};

// Stored raw as the first section of a save state (36 bytes; 32 in the
// 80286 program, which has no C-bus device bits).
struct PCCORE {
    UINT32 baseclock;
    UINT multiple;
    UINT8 cpumode;
    UINT8 model;
    UINT8 hddif;
    UINT16 extmem;
    UINT8 dipsw[3];
    UINT8 rom;
    SOUNDID sound;
#if !defined(VQ7_I286)
    UINT32 device;
#endif
    UINT32 realclock;
    UINT maxmultiple;
};

struct PCSTAT {
    UINT8 screenupdate;
    UINT8 screendispflag;
    UINT8 drawframe;
    UINT8 hardwarereset;
};

extern PCCORE pccore;
extern PCSTAT pcstat;

// Processor clocks per second. Base clock times multiplier exceeds 32 bits
// above multiplier 1747, so derived times use this rather than realclock
// (which saturates).
inline UINT64 pccore_realclock64(void)
{
    return (UINT64)pccore.baseclock * pccore.multiple;
}

// ---- change flags ------------------------------------------------------------
enum {
    SYS_UPDATECFG = 0x0001,
    SYS_UPDATEOSCFG = 0x0002,
    SYS_UPDATECLOCK = 0x0004,
    SYS_UPDATERATE = 0x0008,
    SYS_UPDATESBUF = 0x0010,
    SYS_UPDATEMIDI = 0x0020,
    SYS_UPDATESBOARD = 0x0040,
    SYS_UPDATEFDD = 0x0080,
    SYS_UPDATEHDD = 0x0100,
    SYS_UPDATEMEMORY = 0x0200,
    SYS_UPDATESERIAL1 = 0x0400
};

extern UINT sys_updates;
extern UINT8 soundrenewal;
extern UINT8 enable_altfm;     // kept by the OPNA front end
extern UINT32 drawcount;

// ---- entry points ----------------------------------------------------------
void pccore_init(void);
void pccore_term(void);
void pccore_reset(void);
void pccore_exec(BOOL draw);
void pccore_cfgupdate(void);
void pccore_postevent(UINT32 event);

// Path of a ROM or data file: the BIOS folder when one is configured, else
// the configuration folder.
void getbiospath(char *path, const char *fname, int maxlen);

// Host sound stream and every generator, at the configured rate.
void sound_init(void);

// The frame event's two callbacks: end of display period, end of vertical blank.
void screenvsync(NEVENTITEM item);
void screendisp(NEVENTITEM item);

// The frame's drawing step.
void drawscreen(void);
