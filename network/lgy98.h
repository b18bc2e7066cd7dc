// LGY-98 network board: an NE2000-style controller on the C-bus.
#pragma once

#include <cstddef>

#include "common/vq7types.h"

struct VQ7CFG;

// Saved raw as state sections: layouts are file format.
struct LGY98CFG {
    UINT8 enabled;
    UINT8 reserved[3];
    UINT32 baseaddr;
    UINT8 irq;
    UINT8 reserved2[3];
};
static_assert(sizeof(LGY98CFG) == 12);

enum {
    LGY98_MEMSIZE = 0xc000,
    LGY98_PROMEND = 0x0020,     // address PROM image 0000h-001Fh
    LGY98_PKTBEGIN = 0x4000,    // packet memory 4000h-BFFFh
    LGY98_PKTEND = 0xc000
};

struct LGY98 {
    UINT16 base;
    UINT8 irq;
    UINT8 cmd;
    UINT32 start;
    UINT32 stop;
    UINT8 boundary;
    UINT8 tsr;
    UINT8 tpsr;
    UINT8 reserved;
    UINT16 tcnt;
    UINT16 rcnt;
    UINT32 rsar;
    UINT8 rsr;
    UINT8 rxcr;
    UINT8 isr;
    UINT8 dcfg;
    UINT8 imr;
    UINT8 phys[6];
    UINT8 curpag;
    UINT8 mult[8];
    UINT32 isa_io_base;
    UINT8 macaddr[6];
    UINT8 mem[LGY98_MEMSIZE];
    UINT8 reserved2[2];
};
static_assert(sizeof(LGY98) == 49208);
static_assert(offsetof(LGY98, rsar) == 20 && offsetof(LGY98, curpag) == 35);
static_assert(offsetof(LGY98, macaddr) == 48 && offsetof(LGY98, mem) == 54);

extern LGY98CFG lgy98cfg;
extern LGY98 lgy98;

void lgy98_reset(const VQ7CFG *cfg);
void lgy98_bind(void);
void lgy98_shutdown(void);

// A frame from the host; emulation thread only.
void lgy98_recieve_packet(const UINT8 *buf, int size);

// The data port's 16-bit accesses, reached through the I/O dispatcher.
void lgy98_ob200_16(UINT port, UINT16 dat);
UINT16 lgy98_ib200_16(UINT port);

// The interrupt lines the board can be set to.
bool lgy98_validirq(UINT irq);
// Whether stored records hold only what the guest could have programmed.
bool lgy98_validstate(const LGY98 &rec);
bool lgy98_validcfg(const LGY98CFG &rec);
