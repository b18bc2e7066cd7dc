// uPD765A floppy disk controller: ports 90h-94h (1 MB interface, IRQ 11,
// DMA 2) and C8h-CCh (640 KB interface, IRQ 10, DMA 3), the interface-mode
// port BEh, the 1.44 MB rotation port 4BEh and the 320 KB status ports.
#pragma once

#include "common/vq7types.h"
#include "pccore.h"
#include "nevent.h"

enum {
    FDCEVENT_NEUTRAL = 0,
    FDCEVENT_CMDRECV = 1,
    FDCEVENT_DATSEND = 2,
    FDCEVENT_BUFRECV = 3,
    FDCEVENT_BUFSEND = 4,
    FDCEVENT_BUFSEND2 = 5,
    FDCEVENT_NEXTDATA = 6,
    FDCEVENT_BUSY = 7
};

enum {
    FDCSTAT_RQM = 0x80,
    FDCSTAT_DIO = 0x40,
    FDCSTAT_NDM = 0x20,
    FDCSTAT_CB = 0x10
};

constexpr UINT FDC_BUFSIZE = 0x8000;

// Stored raw in save states: field order and widths are file format.
struct _FDC {
    UINT8 equip;
    UINT8 support144;
    UINT8 ctrlfd;
    UINT8 padding;
    UINT8 us;
    UINT8 hd;
    UINT8 mt;
    UINT8 mf;
    UINT8 sk;
    UINT8 eot;
    UINT8 gpl;
    UINT8 dtl;
    UINT8 C;
    UINT8 H;
    UINT8 R;
    UINT8 N;
    UINT8 srt;
    UINT8 hut;
    UINT8 hlt;
    UINT8 nd;
    UINT8 stp;
    UINT8 ncn;
    UINT8 sc;
    UINT8 d;
    UINT8 status;
    UINT8 intreq;
    UINT8 lastdata;
    UINT8 tc;
    UINT8 crcn;
    UINT8 ctrlreg;
    UINT8 chgreg;
    UINT8 reg144;
    UINT32 stat[4];     // ST0 | ST1 << 8 | ST2 << 16; 0 = nothing pending
    UINT8 treg[4];
    UINT8 rpm[4];
    SINT32 event;
    SINT32 cmdp;
    SINT32 cmdcnt;
    SINT32 datp;
    SINT32 datcnt;
    SINT32 bufp;
    SINT32 bufcnt;
    UINT8 cmd;
    UINT8 cmds[15];
    UINT8 data[16];
    UINT8 buf[FDC_BUFSIZE];
    UINT8 int_timer[4];
    UINT8 int_stat[4];
};
static_assert(sizeof(_FDC) == 32892);
static_assert(offsetof(_FDC, stat) == 32 && offsetof(_FDC, event) == 56);
static_assert(offsetof(_FDC, buf) == 116 && offsetof(_FDC, int_timer) == 32884);

extern _FDC fdc;

// The drive the controller has selected, and its track (cylinder * 2 + head).
inline UINT fdc_curdrv(void) {
    return fdc.us & 3;
}
inline UINT fdc_curtrack(void) {
    return (fdc.treg[fdc_curdrv()] << 1) + (fdc.hd & 1);
}

void fdc_reset(const VQ7CFG *pConfig);
void fdc_bind(void);

// DMA device callbacks (DMADEV_2HD, DMADEV_2DD) and the data-port engine.
void fdc_datawrite(UINT8 data);
UINT8 fdc_dataread(void);
UINT8 fdc_dmafunc(UINT8 func);

void fdc_interrupt(void);
void fdc_intwait(NEVENTITEM item);
void fdc_intdelay(void);

void fdcsend_success7(void);
void fdcsend_error7(void);

// Port handlers.
UINT8 fdc_i90(UINT port);
UINT8 fdc_i92(UINT port);
void fdc_o92(UINT port, UINT8 dat);
UINT8 fdc_i94(UINT port);
void fdc_o94(UINT port, UINT8 dat);
UINT8 fdc_ibe(UINT port);
void fdc_obe(UINT port, UINT8 dat);
UINT8 fdc_i4be(UINT port);
void fdc_o4be(UINT port, UINT8 dat);

// 320 KB interface status ports 51h and 55h.
void fdd320_reset(const VQ7CFG *pConfig);
void fdd320_bind(void);
UINT8 fdd320_i51(UINT port);
UINT8 fdd320_i55(UINT port);
