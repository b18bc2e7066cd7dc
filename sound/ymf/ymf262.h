// YMF262 (OPL3) model: 18 two-operator channels that pair into four-operator
// ones, rhythm, eight waveforms, LFO, two status-read timers and outputs A-D.
#pragma once

#include <cstddef>

#include "common/vq7types.h"

namespace ymf {

// The chip record below is also the first part of the save image, so its
// layout is file format. Pointer-sized fields of the image are 32-bit words
// that stay 0: the operator routing is a target code rebuilt after a load.
struct OPL3_SLOT {
    UINT32 ar;   // attack rate: 0 or 16 + 4 x register value
    UINT32 dr;
    UINT32 rr;
    UINT8 KSR;   // key-scale-rate shift, 0 or 2
    UINT8 ksl;   // level-scaling shift: 31 (off), 2, 1, 0
    UINT8 ksr;   // kcode >> KSR
    UINT8 mul;   // twice the multiple
    UINT32 Cnt;  // phase, 16.16
    UINT32 Incr;
    UINT8 FB;    // feedback shift, 0 = none
    UINT8 pad25[3];
    UINT32 connect;   // routing target (TARGET_*); 0 in the image
    SINT32 op1_out[2];
    UINT8 CON;
    UINT8 eg_type;
    UINT8 state;
    UINT8 pad43;
    UINT32 TL;
    SINT32 TLL;
    SINT32 volume;
    UINT32 sl;
    UINT32 eg_m_ar;
    UINT8 eg_sh_ar;
    UINT8 eg_sel_ar;
    UINT8 pad66[2];
    UINT32 eg_m_dr;
    UINT8 eg_sh_dr;
    UINT8 eg_sel_dr;
    UINT8 pad74[2];
    UINT32 eg_m_rr;
    UINT8 eg_sh_rr;
    UINT8 eg_sel_rr;
    UINT8 pad82[2];
    UINT32 key;      // bit 0 channel key, bit 1 rhythm key
    UINT32 AMmask;
    UINT8 vib;
    UINT8 waveform_number;
    UINT8 pad94[2];
    UINT32 wavetable;   // waveform x 1024
    UINT8 reserved[28];
};
static_assert(sizeof(OPL3_SLOT) == 128);
static_assert(offsetof(OPL3_SLOT, connect) == 28 && offsetof(OPL3_SLOT, TL) == 44);
static_assert(offsetof(OPL3_SLOT, eg_m_rr) == 76 && offsetof(OPL3_SLOT, wavetable) == 96);

struct OPL3_CH {
    OPL3_SLOT SLOT[2];
    UINT32 block_fnum;   // block in bits 10-12, F-number in bits 0-9
    UINT32 fc;
    UINT32 ksl_base;
    UINT8 kcode;
    UINT8 extended;      // first channel of a four-operator pair
    UINT8 reserved0[2];
    // The status-read countdown of timer 1 (channel 0) and timer 2 (channel 1),
    // kept in the image's reserved bytes: the 8-bit TC field is too narrow.
    UINT32 tcount;
    UINT8 reserved[236];
};
static_assert(sizeof(OPL3_CH) == 512);
static_assert(offsetof(OPL3_CH, block_fnum) == 256 && offsetof(OPL3_CH, extended) == 269);

struct OPL3 {
    OPL3_CH P_CH[18];
    UINT32 pan[18 * 4];
    UINT32 pan_ctrl_value[18];
    UINT32 eg_cnt;
    UINT32 eg_timer;
    UINT32 eg_timer_add;
    UINT32 eg_timer_overflow;
    UINT32 fn_tab[1024];
    UINT8 lfo_am_depth;
    UINT8 lfo_pm_depth_range;
    UINT8 pad13690[2];
    UINT32 lfo_am_cnt;
    UINT32 lfo_am_inc;
    UINT32 lfo_pm_cnt;
    UINT32 lfo_pm_inc;
    UINT32 noise_rng;
    UINT32 noise_p;
    UINT32 noise_f;
    UINT8 OPL3_mode;
    UINT8 rhythm;
    UINT8 pad13722[2];
    SINT32 T[2];
    UINT8 TC[2];        // low byte of the countdowns (tcount)
    UINT8 st[2];
    UINT32 address;
    UINT8 status;
    UINT8 statusmask;
    UINT8 nts;
    UINT8 pad13743;
    UINT32 handlerwords[6];   // 0: the handlers live in the instance
    UINT8 type;
    UINT8 pad13769[3];
    SINT32 clock;
    SINT32 rate;
    UINT8 pad13780[4];
    double freqbase;
    double TimerBase;
    SINT32 phase_modulation;
    SINT32 phase_modulation2;
    SINT32 chanout[18];
    UINT32 LFO_AM;
    SINT32 LFO_PM;
};
static_assert(sizeof(OPL3) == 13888);
static_assert(offsetof(OPL3, pan) == 9216 && offsetof(OPL3, fn_tab) == 9592);
static_assert(offsetof(OPL3, lfo_am_depth) == 13688 && offsetof(OPL3, OPL3_mode) == 13720);
static_assert(offsetof(OPL3, T) == 13724 && offsetof(OPL3, address) == 13736);
static_assert(offsetof(OPL3, handlerwords) == 13744 && offsetof(OPL3, type) == 13768);
static_assert(offsetof(OPL3, freqbase) == 13784 && offsetof(OPL3, chanout) == 13808);

typedef void (*TIMERHANDLER)(void* param, int c, double period);
typedef void (*IRQHANDLER)(void* param, int irq);
typedef void (*UPDATEHANDLER)(void* param, int min_interval_us);

// One chip: the record and the handlers, which are never saved.
struct Instance {
    OPL3 chip;
    TIMERHANDLER timer_handler;
    void* timer_param;
    IRQHANDLER irq_handler;
    void* irq_param;
    UPDATEHANDLER update_handler;
    void* update_param;
    // Each operator's phase step at the LFO position vib_pm (vibrato
    // included), worked out once per position; -1 after a register write, a
    // reset or a load.
    SINT32 vib_pm;
    UINT32 phase_inc[18][2];
};

constexpr UINT FLAGSAVE_SIZE = sizeof(OPL3) + 18 * 2 * 4;
static_assert(FLAGSAVE_SIZE == 14032);

} // namespace ymf

ymf::Instance* YMF262Init(int clock, int rate);
void YMF262Shutdown(ymf::Instance* chip);
void YMF262ResetChip(ymf::Instance* chip);
int YMF262Write(ymf::Instance* chip, int a, int v);
UINT8 YMF262Read(ymf::Instance* chip, int a);
int YMF262TimerOver(ymf::Instance* chip, int c);
void YMF262UpdateOne(ymf::Instance* chip, SINT16** buffers, int length);
UINT YMF262FlagSave(const ymf::Instance* chip, void* buf);
UINT YMF262FlagLoad(ymf::Instance* chip, const void* buf, UINT size);
void YMF262SetTimerHandler(ymf::Instance* chip, ymf::TIMERHANDLER handler, void* param);
void YMF262SetIRQHandler(ymf::Instance* chip, ymf::IRQHANDLER handler, void* param);
void YMF262SetUpdateHandler(ymf::Instance* chip, ymf::UPDATEHANDLER handler, void* param);
