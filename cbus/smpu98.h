// S-MPU98 MIDI interface: the MPU-401 engine with two outputs and a native
// mode of 16-bit message buffers.
#pragma once

#include <cstddef>

#include "cbus/mpu401.h"
#include "common/vq7types.h"
#include "nevent.h"
#include "x/commng.h"

struct VQ7CFG;

typedef void (*SMPU98OUT16)(UINT port, UINT16 dat);
typedef UINT16 (*SMPU98INP16)(UINT port);

// Saved whole as a state section: layout is file format.
struct _SMPU98 {
    UINT8 enable;
    UINT8 portBready;
    UINT8 muteB;
    UINT8 reserved1;
    UINT16 port;
    UINT8 irqnum;
    UINT8 data;
    MPU401_FIELDS;
    UINT16 native_status;
    UINT16 native_intmask;
    UINT16 native_immbuf_w[32];
    SINT32 native_immbuf_w_pos;
    SINT32 native_immbuf_w_len;
    UINT16 native_immbuf_r[16];
    SINT32 native_immbuf_r_pos;
    SINT32 native_immbuf_r_len;
    UINT16 native_seqbuf_w[32];
    SINT32 native_seqbuf_w_pos;
    SINT32 native_seqbuf_w_len;
    UINT16 native_seqbuf_r[32];
    SINT32 native_seqbuf_r_pos;
    SINT32 native_seqbuf_r_len;
    UINT16 native_monbuf[16];
    SINT32 native_monbuf_pos;
    SINT32 native_monbuf_len;
    UINT8 native_lastmsg;
    UINT8 native_runningmsg;
    UINT8 native_linenum;
    UINT8 native_portnum;
    UINT8 native_tmpbuf[1024];
    UINT8 native_immread_lastmsg[2];
    UINT16 native_immread_portbuf[2];
    UINT16 native_immread_phase[2];
    UINT8 reserved2[2];
};
static_assert(sizeof(_SMPU98) == 2656);
static_assert(offsetof(_SMPU98, xferclock) == 8 && offsetof(_SMPU98, cond) == 792);
static_assert(offsetof(_SMPU98, native_status) == 1316);
static_assert(offsetof(_SMPU98, native_lastmsg) == 1616);
static_assert(offsetof(_SMPU98, native_immread_lastmsg) == 2644);

// Native status bits.
enum {
    SMPU_IMMR_EMPTY = 0x0001,
    SMPU_SEQR_EMPTY = 0x0002,
    SMPU_MON_EMPTY = 0x0004,
    SMPU_IMMW_REFUSE = 0x0008,
    SMPU_SEQW_REFUSE = 0x0010,
    SMPU_IMMR_ARRIVED = 0x0040,
    SMPU_SEQR_ARRIVED = 0x0080,
    SMPU_MON_ARRIVED = 0x0100
};

extern _SMPU98 smpu98;
extern COMMNG cm_smpu98[2];
// 16-bit handlers by port - base; a null entry has none
extern SMPU98OUT16 smpu98_io16outfunc[16];
extern SMPU98INP16 smpu98_io16inpfunc[16];

void smpu98_construct(void);
void smpu98_destruct(void);
void smpu98_reset(const VQ7CFG *cfg);
void smpu98_bind(void);
void smpu98_callback(void);
void smpu98_changeclock(void);
void smpu98_midipanic(void);
// Whether a record from a state file holds usable indexes and counts.
bool smpu98_validstate(const _SMPU98 &rec);
void smpu98_o0(UINT port, UINT8 dat);
UINT8 smpu98_i0(UINT port);
void smpu98_o2(UINT port, UINT8 dat);
UINT8 smpu98_i2(UINT port);

void smpu98_midiwaitout(NEVENTITEM item);
void smpu98_midiint(NEVENTITEM item);
