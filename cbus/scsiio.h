// C-bus SCSI interface of the units 20h-27h: an indexed register file at
// CC0h-CC6h with a delayed command interrupt, a data buffer, two 8 KB BIOS
// banks at D2000h and the device-level BIOS call. The record is stored raw
// in save states: field order and widths are file format.
#pragma once

#include <cstddef>

#include "common/vq7types.h"
#include "nevent.h"

struct VQ7CFG;

constexpr UINT SCSIIO_DATASIZE = 0x10000;
constexpr UINT SCSIIO_PORTMASK = 0x7fff;    // what the data port reaches of the buffer
constexpr UINT SCSIIO_BANKSIZE = 0x2000;
constexpr UINT32 SCSIIO_BIOSADDR = 0xd2000;

// Bus phases.
enum {
    SCSIPH_BUSFREE = 0x00,
    SCSIPH_DATAIN = 0x19,
    SCSIPH_COMMAND = 0x1a,
    SCSIPH_DATADONE = 0x1b,
    SCSIPH_STATUS = 0x1f
};

struct _SCSIIO {
    UINT port;
    UINT phase;
    UINT8 reg[48];
    UINT8 auxstatus;
    UINT8 scsistatus;
    UINT8 membank;
    UINT8 memwnd;
    UINT8 resent;
    UINT8 datmap;
    UINT8 padding[2];
    UINT cmdpos;
    UINT wrdatpos;
    UINT rddatpos;
    UINT8 cmd[12];
    UINT8 data[SCSIIO_DATASIZE];
    UINT8 bios[2][SCSIIO_BANKSIZE];
};

static_assert(offsetof(_SCSIIO, auxstatus) == 56);
static_assert(offsetof(_SCSIIO, cmdpos) == 64);
static_assert(offsetof(_SCSIIO, cmd) == 76);
static_assert(offsetof(_SCSIIO, data) == 88);
static_assert(offsetof(_SCSIIO, bios) == 65624);
static_assert(sizeof(_SCSIIO) == 82008);

extern _SCSIIO scsiio;

void scsiio_reset(const VQ7CFG *cfg);
void scsiio_bind(void);
// The command interrupt (NEVENT_SCSIIO).
void scsiioint(NEVENTITEM item);

// Bus operations on target id; results are the controller's status codes.
UINT8 scsicmd_negate(UINT8 id);
UINT8 scsicmd_select(UINT8 id);
UINT8 scsicmd_transfer(UINT8 id, const UINT8 *cdb);
// The device-level INT 1Bh call (DA C0h-CFh) on the processor registers.
void scsicmd_bios(void);
