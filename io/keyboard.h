// Keyboard interface: the 8251 at ports 41h (data) and 43h (status, command)
// through which the keyboard sends its bytes, one per byte time, each with IRQ 1.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

constexpr UINT KEYBRD_BUFFERS = 128;
constexpr UINT KEYBRD_CTRLS = 8;

struct _KEYBRD {
    UINT32 xferclock;  // clocks per byte
    UINT8 data;
    UINT8 cmd;
    UINT8 mode;
    UINT8 status;      // bit 1 RxRDY, 3 parity, 4 overrun, 5 framing error
    UINT ctrls;
    UINT ctrpos;
    UINT8 ctr[KEYBRD_CTRLS];
    UINT buffers;
    UINT bufpos;
    UINT8 buf[KEYBRD_BUFFERS];
};

extern _KEYBRD keybrd;

void keyboard_send(UINT8 data);
void keyboard_ctrl(UINT8 data);
void keyboard_resetsignal(void);
void keyboard_changeclock(void);
void keyboard_reset(const VQ7CFG *cfg);
void keyboard_bind(void);
void keyboard_callback(NEVENTITEM item);

void keyboard_o41(UINT port, UINT8 dat);
void keyboard_o43(UINT port, UINT8 dat);
UINT8 keyboard_i41(UINT port);
UINT8 keyboard_i43(UINT port);
