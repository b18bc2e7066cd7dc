// Interrupt controller pair: master and slave 8259A, slave on master input 7.
#pragma once

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

struct _PICITEM {
    UINT8 icw[4];
    UINT8 imr;
    UINT8 isr;
    UINT8 irr;
    UINT8 ocw3;
    UINT8 pry;
    UINT8 writeicw;     // 0 idle, else the next ICW expected (1 to 3)
    UINT8 padding[2];
};
typedef struct _PICITEM *PICITEM;

struct _PIC {
    _PICITEM pi[2];     // master first
};
typedef struct _PIC *PIC;
static_assert(sizeof(_PIC) == 24);  // saved raw

enum {
    PIC_SYSTEMTIMER = 0x01,
    PIC_KEYBOARD = 0x02,
    PIC_CRTV = 0x04,
    PIC_RS232C = 0x10,
    PIC_SLAVE = 0x80
};

extern _PIC pic;

void pic_initialize(void);
void pic_deinitialize(void);
void pic_reset(const VQ7CFG *cfg);
void pic_bind(void);

void pic_irq(void);
void pic_setirq(UINT8 irq);
void pic_resetirq(UINT8 irq);

void picmask(NEVENTITEM item);

void pic_o00(UINT port, UINT8 dat);
void pic_o02(UINT port, UINT8 dat);
UINT8 pic_i00(UINT port);
UINT8 pic_i02(UINT port);
