// YM3812 (OPL2) and Y8950 models: nine two-operator channels with rhythm,
// LFO and two timers run by the caller; the YM3812 selects among four
// waveforms, the Y8950 adds a delta-T ADPCM unit, a keyboard port and a
// 4-bit I/O port.
#pragma once

#include "common/vq7types.h"
#include "sound/ymf/ymdeltat.h"

namespace fmopl {

struct OPL_SLOT {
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
    UINT8 CON;
    UINT8 eg_type;
    UINT8 state;
    SINT32 op1_out[2];
    UINT32 TL;
    SINT32 TLL;
    SINT32 volume;
    UINT32 sl;
    UINT32 eg_m_ar;
    UINT8 eg_sh_ar;
    UINT8 eg_sel_ar;
    UINT8 eg_sh_dr;
    UINT8 eg_sel_dr;
    UINT32 eg_m_dr;
    UINT32 eg_m_rr;
    UINT8 eg_sh_rr;
    UINT8 eg_sel_rr;
    UINT8 vib;
    UINT8 pad;
    UINT32 key;       // bit 0 channel key, bit 1 rhythm key, bit 2 CSM
    UINT32 AMmask;
    UINT32 wavetable; // waveform x 1024
};

struct OPL_CH {
    OPL_SLOT SLOT[2];
    UINT32 block_fnum;   // block in bits 10-12, F-number in bits 0-9
    UINT32 fc;
    UINT32 ksl_base;
    UINT8 kcode;
};

// Chip kinds (bit flags).
enum : UINT8 {
    OPL_TYPE_WAVESEL = 0x01,
    OPL_TYPE_ADPCM = 0x02,
    OPL_TYPE_KEYBOARD = 0x04,
    OPL_TYPE_IO = 0x08,
    OPL_TYPE_YM3812 = OPL_TYPE_WAVESEL,
    OPL_TYPE_Y8950 = OPL_TYPE_ADPCM | OPL_TYPE_KEYBOARD | OPL_TYPE_IO,
};

typedef void (*TIMERHANDLER)(void* param, int c, double period);
typedef void (*IRQHANDLER)(void* param, int irq);
typedef void (*UPDATEHANDLER)(void* param, int min_interval_us);
typedef void (*PORTWRITE)(void* param, UINT8 data);
typedef UINT8 (*PORTREAD)(void* param);

struct FM_OPL {
    OPL_CH P_CH[9];
    UINT32 eg_cnt;
    UINT32 eg_timer;
    UINT32 eg_timer_add;
    UINT32 eg_timer_overflow;
    UINT8 rhythm;
    UINT32 fn_tab[1024];
    UINT8 lfo_am_depth;
    UINT8 lfo_pm_depth_range;
    UINT32 lfo_am_cnt;
    UINT32 lfo_am_inc;
    UINT32 lfo_pm_cnt;
    UINT32 lfo_pm_inc;
    UINT32 noise_rng;
    UINT32 noise_p;
    UINT32 noise_f;
    UINT8 wavesel;
    SINT32 T[2];
    UINT8 st[2];
    YM_DELTAT* deltat;
    PORTWRITE porthandler_w;
    PORTREAD porthandler_r;
    void* port_param;
    PORTWRITE keyboardhandler_w;
    PORTREAD keyboardhandler_r;
    void* keyboard_param;
    UINT8 portDirection;
    UINT8 portLatch;
    UINT8 type;
    UINT8 address;
    UINT8 status;
    UINT8 statusmask;
    UINT8 mode;   // register 08h
    TIMERHANDLER timer_handler;
    void* timer_param;
    IRQHANDLER irq_handler;
    void* irq_param;
    UPDATEHANDLER update_handler;
    void* update_param;
    SINT32 clock;
    SINT32 rate;
    double freqbase;
    double TimerBase;
    SINT32 deltat_out[4];   // delta-T output slots
    UINT32 LFO_AM;
    SINT32 LFO_PM;
};

} // namespace fmopl

fmopl::FM_OPL* YM3812Init(int clock, int rate);
void YM3812Shutdown(fmopl::FM_OPL* chip);
void YM3812ResetChip(fmopl::FM_OPL* chip);
int YM3812Write(fmopl::FM_OPL* chip, int a, int v);
UINT8 YM3812Read(fmopl::FM_OPL* chip, int a);
int YM3812TimerOver(fmopl::FM_OPL* chip, int c);
void YM3812UpdateOne(fmopl::FM_OPL* chip, SINT16* buffer, int length);
void YM3812SetTimerHandler(fmopl::FM_OPL* chip, fmopl::TIMERHANDLER handler, void* param);
void YM3812SetIRQHandler(fmopl::FM_OPL* chip, fmopl::IRQHANDLER handler, void* param);
void YM3812SetUpdateHandler(fmopl::FM_OPL* chip, fmopl::UPDATEHANDLER handler, void* param);

fmopl::FM_OPL* Y8950Init(int clock, int rate);
void Y8950Shutdown(fmopl::FM_OPL* chip);
void Y8950ResetChip(fmopl::FM_OPL* chip);
int Y8950Write(fmopl::FM_OPL* chip, int a, int v);
UINT8 Y8950Read(fmopl::FM_OPL* chip, int a);
int Y8950TimerOver(fmopl::FM_OPL* chip, int c);
void Y8950UpdateOne(fmopl::FM_OPL* chip, SINT16* buffer, int length);
void Y8950SetTimerHandler(fmopl::FM_OPL* chip, fmopl::TIMERHANDLER handler, void* param);
void Y8950SetIRQHandler(fmopl::FM_OPL* chip, fmopl::IRQHANDLER handler, void* param);
void Y8950SetUpdateHandler(fmopl::FM_OPL* chip, fmopl::UPDATEHANDLER handler, void* param);
void Y8950SetPortHandler(fmopl::FM_OPL* chip, fmopl::PORTWRITE w, fmopl::PORTREAD r, void* param);
void Y8950SetKeyboardHandler(fmopl::FM_OPL* chip, fmopl::PORTWRITE w, fmopl::PORTREAD r, void* param);
void Y8950SetDeltaTMemory(fmopl::FM_OPL* chip, void* memory, int size);
