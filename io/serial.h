// Built-in serial port: 8251 USART at 30h/32h and the FIFO extension at 130h-13Ah.
#pragma once

#include "common/vq7types.h"
#include "x/commng.h"

struct VQ7CFG;

enum {
    RS232C_TXRDY = 0x01,
    RS232C_RXRDY = 0x02,
    RS232C_TXEMPTY = 0x04
};

struct _RS232C {
    UINT8 result;
    UINT8 data;
    UINT8 send;
    UINT8 pad;
    UINT8 pos;
    UINT8 cmd;
    UINT8 cmdvalid;
    UINT8 reserved;
    UINT dummyinst;
    UINT mul;           // character length in baud-clock units
    UINT8 rawmode;
};

struct _RS232CFIFO {
    UINT8 irqflag;
    UINT8 port136;
    UINT8 port138;
    UINT8 vfast;
};

extern _RS232C rs232c;
static_assert(sizeof(_RS232C) == 20 && sizeof(_RS232CFIFO) == 4);  // saved raw
extern _RS232CFIFO rs232cfifo;
extern COMMNG cm_rs232c;

void rs232c_construct(void);
void rs232c_destruct(void);
void rs232c_reset(const VQ7CFG *cfg);
void rs232c_bind(void);
// After a state load: fields limited to what the chip can hold; the rings
// (not saved) start empty.
void rs232c_restore(void);
void rs232c_open(void);
UINT8 rs232c_stat(void);
void rs232c_callback(void);
UINT8 rs232c_geterror(void);
void rs232c_clearerror(void);
void rs232c_midipanic(void);
void rs232c_vfast_setrs232cspeed(UINT16 value);
// Bits per second of the fast mode chosen in port 13Ah; 0 for a code that names none.
UINT32 rs232c_fastspeed(void);
