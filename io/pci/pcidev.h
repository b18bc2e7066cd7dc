// PCI configuration space of bus 0 (IA-32 program only): 32 device slots
// reached through configuration mechanism #1 at CF8h/CFCh, the PCI BIOS ROM
// image, the interrupt routing table and the BIOS32 service directory.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

// Called after a guest configuration write: device, function, register
// offset, size in bytes, value.
typedef void (*PCIREGWCB)(UINT32 devNumber, UINT8 funcNumber, UINT8 cfgregOffset, UINT8 sizeinbytes,
                          UINT32 value);

#pragma pack(push, 1)
// The standard configuration header.
struct _PCICSH {
    UINT16 vendorID;
    UINT16 deviceID;
    UINT16 command;
    UINT16 status;
    UINT8 revisionID;
    UINT8 classcode[3];     // programming interface, subclass, base class
    UINT8 cachelinesize;
    UINT8 latencytimer;
    UINT8 headertype;
    UINT8 BIST;
    UINT32 baseaddrregs[6];
    UINT32 cardbusCISptr;
    UINT16 subsysventorID;
    UINT16 subsysID;
    UINT32 expROMbaseaddr;
    UINT8 capsptr;
    UINT8 reserved1[3];
    UINT32 reserved2;
    UINT8 interruptline;
    UINT8 interruptpin;
    UINT8 min_gnt;
    UINT8 max_lat;
};
static_assert(sizeof(_PCICSH) == 64);

// One routing entry as the PCI BIOS copies it to the guest.
struct _PCIPNP_IRQTBL_ENTRY {
    UINT8 busnumber;
    UINT8 devicenumber;     // device << 3
    UINT8 link4intA;
    UINT16 irqmap4intA;
    UINT8 link4intB;
    UINT16 irqmap4intB;
    UINT8 link4intC;
    UINT16 irqmap4intC;
    UINT8 link4intD;
    UINT16 irqmap4intD;
    UINT8 slot;
    UINT8 reserved;
};
static_assert(sizeof(_PCIPNP_IRQTBL_ENTRY) == 16);
#pragma pack(pop)

constexpr UINT PCI_DEVICES = 32;

struct _PCIPNP_IRQTBL {
    UINT16 datacount;
    _PCIPNP_IRQTBL_ENTRY data[PCI_DEVICES];
};

struct _PCIDEVICE {
    UINT8 enable;
    PCIREGWCB regwfn;
    UINT8 slot;             // physical slot number for the routing table
    UINT8 skipirqtbl;       // no routing entry
    union {
        UINT8 cfgreg8[256];
        _PCICSH header;
    };
    union {                 // write mask: a set bit keeps the old bit
        UINT8 cfgreg8rom[256];
        _PCICSH headerrom;
    };
};

struct _PCIDEV {
    UINT8 enable;
    UINT8 reg_cse;          // CF8h (bits 1-7)
    UINT8 reg_trc;          // CF9h
    UINT8 reg_fwd;          // CFAh
    UINT8 reg_cms;          // CFBh
    UINT32 reg32_caddr;     // bit 31 enable, 16-23 bus, 11-15 device, 8-10 function, 0-7 register
    _PCIDEVICE devices[PCI_DEVICES];
    UINT8 membankd0;
    UINT8 membankd8;
    UINT8 biosrom[0x8000];
    UINT8 biosromtmp[0x8000];
    char biosname[16];      // file name of the PCI BIOS image; empty when none
    UINT8 usebios32;
    UINT32 bios32svcdir;    // BIOS32 service directory in the ROM, 0 when none
    UINT32 bios32entrypoint;
    _PCIPNP_IRQTBL biosdata;
    UINT16 allirqbitmap;
    UINT8 unkreg[4][256];
    UINT8 unkreg_bank1;
    UINT8 unkreg_bank2;
};

extern _PCIDEV pcidev;

constexpr UINT32 pcidev_pcmc_deviceid = 0;
constexpr UINT32 pcidev_cbusbridge_deviceid = 6;
constexpr UINT32 pcidev_98graphbridge_deviceid = 7;

void pcidev_reset(const VQ7CFG *cfg);
void pcidev_bind(void);
void pcidev_basereset(void);
void pcidev_updateBIOS32data(void);
// TRUE when a device got a routing entry.
BOOL pcidev_updateRoutingTable(void);
// After a state load: write callbacks from the devices present, counts and
// addresses limited to what the record and the ROM area hold.
void pcidev_restore(void);

void pcidev_cbusbridge_bind(void);
void pcidev_98graphbridge_bind(void);

// Configuration access as the data window CFCh-CFFh sees it, for the BIOS.
// Reads give all ones and writes are dropped for absent devices.
UINT32 pcidev_cfgread(UINT32 caddr, UINT size);
void pcidev_cfgwrite(UINT32 caddr, UINT size, UINT32 value);

void pci_o0cf8(UINT port, UINT8 dat);
void pci_o0cf9(UINT port, UINT8 dat);
void pci_o0cfa(UINT port, UINT8 dat);
void pci_o0cfb(UINT port, UINT8 dat);
UINT8 pci_i0cf8(UINT port);
UINT8 pci_i0cf9(UINT port);
UINT8 pci_i0cfa(UINT port);
UINT8 pci_i0cfb(UINT port);
void pcidev_w8_0xcfc(UINT port, UINT8 value);
UINT8 pcidev_r8_0xcfc(UINT port);
void pcidev_w16_0xcfc(UINT port, UINT16 value);
UINT16 pcidev_r16_0xcfc(UINT port);
void pcidev_w32(UINT port, UINT32 value);
UINT32 pcidev_r32(UINT port);
