// Key display: which notes the sound chips (FM mode) or the MIDI channels
// (MIDI mode) are playing, as one piano keyboard per channel, painted into
// a tool-window surface. Chip note events pass a frame-synchronised queue.
#pragma once

#include "common/bmpdata.h"
#include "common/vq7types.h"
#include "generic/cmndraw.h"

enum {
    KEYDISP_MODENONE = 0,
    KEYDISP_MODEFM = 1,
    KEYDISP_MODEMIDI = 2
};

enum {
    KEYDISP_CHMAX = 64,
    KEYDISP_NOTEMAX = 16,
    KEYDISP_KEYCX = 28,
    KEYDISP_KEYCY = 14,
    KEYDISP_LEVEL = 16,
    KEYDISP_LEVEL_MAX = KEYDISP_LEVEL - 1,
    KEYDISP_WIDTH = 301,
    KEYDISP_HEIGHT = KEYDISP_KEYCY * KEYDISP_CHMAX + 1,
    KEYDISP_DELAYEVENTS = 2048
};

enum {
    KEYDISP_PALBG = 0,
    KEYDISP_PALFG = 1,
    KEYDISP_PALHIT = 2,
    KEYDISP_PALS = 3
};

enum {
    KEYDISP_FLAGDRAW = 0x01,
    KEYDISP_FLAGREDRAW = 0x02,
    KEYDISP_FLAGSIZING = 0x04
};

struct KDDELAY {
    UINT pos;
    UINT rem;
    UINT8 warm;
    UINT8 warmbase;
};

struct KDDELAYE {
    UINT8 ch;       // FFh: frame marker
    UINT8 key;      // bit 7 key on, bits 0-6 the note
};

struct KDCHANNEL {
    UINT8 k[KEYDISP_NOTEMAX];   // notes in order of arrival
    UINT8 r[KEYDISP_NOTEMAX];   // 15 held, 1-14 fading
    UINT remain;
    UINT8 flag;                 // bit 0 changed or fading, bit 1 keyboard to draw
};

struct FMCHANNEL {
    UINT16 nFNumber;
    UINT8 cLastNote;
    UINT8 cKeyOn;
};

struct OPNACTL {
    const UINT8 *pcRegister;
    UINT8 cChannelNum;
    UINT8 cFMChannels;
    UINT16 wFNumber[13];
    FMCHANNEL ch[6];
};

struct PSGCTL {
    const UINT8 *pcRegister;
    UINT16 nLastTone[4];
    UINT8 cLastNote[4];
    UINT16 wTone[13];
    UINT8 cChannelNum;
    UINT8 cPsgOn;
    UINT8 cLastMixer;
};

struct OPL3CTL {
    const UINT8 *pcRegister;
    UINT8 cChannelNum;
    UINT8 cFMChannels;
    UINT16 wFNumber[13];
    FMCHANNEL ch[18];
};

struct KEYDISP {
    UINT8 mode;
    UINT8 dispflag;
    UINT8 framepast;
    UINT8 keymax;
    UINT8 opnamax;
    UINT8 psgmax;
    UINT8 opl3max;
    KDDELAY delay;
    KDCHANNEL ch[KEYDISP_CHMAX];
    OPNACTL opnactl[5];
    PSGCTL psgctl[3];
    OPL3CTL opl3ctl[8];
    KDDELAYE delaye[KEYDISP_DELAYEVENTS];
};

extern KEYDISP keydisp;

void keydisp_initialize(void);
void keydisp_setpal(CMNPALFN *palfn);
void keydisp_setmode(UINT8 mode);
void keydisp_setdelay(UINT8 frames);
void keydisp_reset(void);
void keydisp_bindopna(const UINT8 *regs, UINT nChannels, UINT nBaseClock);
void keydisp_bindpsg(const UINT8 *regs, UINT nBaseClock);
void keydisp_bindopl3(const UINT8 *regs, UINT nChannels, UINT nBaseClock);
// Register-write hooks, called after the register image was updated.
void keydisp_opnakeyon(const UINT8 *regs, UINT8 data);
void keydisp_psg(const UINT8 *regs, UINT address);
void keydisp_opl3keyon(const UINT8 *regs, UINT8 channel, UINT8 data);
// A complete MIDI message (status first).
void keydisp_midi(const UINT8 *msg);
UINT8 keydisp_process(UINT8 frames);
void keydisp_getsize(int *width, int *height);
BOOL keydisp_paint(CMNVRAM *vram, BOOL redraw);
void keydisp_setresizeflag(void);
