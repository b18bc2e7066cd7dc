// SASI hard-disk controller: command, data, status and message phases.
#include "thirdcfg/cbus/sasiio.h"

#include <cstring>

#include "fdd/sxsi.h"
#include "io/dmac.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"
#include "thirdcfg/i286a.h"
#include "x/fileaccess.h"

// The state of the one controller, shared by the port handlers, the DMA procedures and the
// completion event.
SASIIO sasiio;

const UINT8 sasiio_builtinrom[215] = {
    0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0x55, 0xaa, 0x02, 0xeb, 0x22, 0x90, 0xeb,
    0x23, 0x90, 0xcb, 0x90, 0x90, 0xeb, 0x54, 0x90, 0xeb, 0x33, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90,
    0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90,
    0xc6, 0x07, 0xd9, 0xcb, 0x8c, 0xc8, 0xc7, 0x06, 0x44, 0x00, 0x9d, 0x00, 0xa3, 0x46, 0x00, 0x88,
    0x26, 0xb0, 0x04, 0x88, 0x26, 0xb8, 0x04, 0xb8, 0x00, 0x03, 0xcd, 0x1b, 0xcb, 0xfc, 0x8c, 0xca,
    0x8e, 0xda, 0xb9, 0x08, 0x00, 0xbe, 0xcf, 0x00, 0xba, 0xef, 0x07, 0xfa, 0xac, 0xee, 0xe2, 0xfc,
    0xfb, 0x58, 0x5b, 0x59, 0x5a, 0x5d, 0x07, 0x5f, 0x5e, 0x1f, 0xcf, 0x3c, 0x0a, 0x74, 0x05, 0x3c,
    0x0b, 0x74, 0x01, 0xcb, 0x2c, 0x09, 0x84, 0x06, 0x5d, 0x05, 0x74, 0x20, 0xfe, 0xc8, 0xb4, 0x06,
    0xb9, 0xc0, 0x1f, 0x8e, 0xc1, 0x31, 0xed, 0xbb, 0x00, 0x04, 0x31, 0xc9, 0x31, 0xd2, 0xcd, 0x1b,
    0x72, 0x0a, 0x0c, 0x80, 0xa2, 0x84, 0x05, 0x9a, 0x00, 0x00, 0xc0, 0x1f, 0xcb, 0x50, 0xe4, 0x82,
    0x24, 0xfd, 0x3c, 0xad, 0x74, 0x06, 0x24, 0xf9, 0x3c, 0xa1, 0x75, 0x0f, 0x1e, 0x31, 0xc0, 0x8e,
    0xd8, 0x80, 0x0e, 0x5f, 0x05, 0x01, 0xb0, 0xc0, 0xe6, 0x82, 0x1f, 0xb0, 0x20, 0xe6, 0x08, 0xb0,
    0x0b, 0xe6, 0x08, 0xe4, 0x08, 0x84, 0xc0, 0x75, 0x04, 0xb0, 0x20, 0xe6, 0x00, 0x58, 0xcf, 0x73,
    0x61, 0x73, 0x69, 0x62, 0x69, 0x6f, 0x73,
};

namespace {

constexpr UINT SECTORSIZE = 256;
constexpr UINT32 ROMADDR = 0xd0000;
constexpr UINT ROMSIZE = 4096;
// Delay from the end of a command's work to its completion event, in the clocks that nevent_set
// counts.
constexpr SINT32 COMPLETIONCLOCK = 4000;

// Status register value by phase (bit 0 is the completion flag).
constexpr UINT8 phasestat[8] = {0x00, 0xa8, 0xa0, 0xa4, 0xa4, 0xa0, 0xac, 0xbc};

// Enough for the commands that move no data: a drive is there, whatever its sector size.
bool present(UINT unit)
{
    return sxsi_getptr(static_cast<UINT8>(unit)) != nullptr;
}

// Data commands also need 256-byte sectors, because sasiio.buf holds exactly one and each transfer
// passes that length.
bool usable(UINT unit)
{
    const SXSIDEV sxsi = sxsi_getptr(static_cast<UINT8>(unit));
    return sxsi && sxsi->size == SECTORSIZE;
}

void schedule(void)
{
    // The phase does not change here. Until sasiioint runs, the guest can still access the data
    // port in the old phase, so each handler has to ignore surplus bytes by its own position
    // counter.
    nevent_set(NEVENT_SASIIO, COMPLETIONCLOCK, sasiioint, NEVENT_ABSOLUTE);
}

// Ends the command with an error; no further data byte is taken.
void fail(void)
{
    sasiio.error = 0x0f;
    // With the position at the end, readdata and writedata both turn away further bytes until the
    // completion event.
    sasiio.datpos = sasiio.datsize;
    schedule();
}

bool readsector(void)
{
    return usable(sasiio.unit) && sxsi_read(sasiio.unit, sasiio.sector, sasiio.buf, SECTORSIZE) == 0;
}

void setdmaready(bool ready)
{
    dmac.dmach[0].ready = ready ? 1 : 0;
    // The DMA controller has to look at its channels again after the ready flag changes.
    dmac_check();
}

// Read (08h) and write (0Ah) both begin by reading the first sector.
void startdata(UINT8 phase, UINT count)
{
    sasiio.stat = 0;
    // A block count of 0 is an error. On failure the phase stays at SASIPHASE_CMD with all six
    // bytes taken, so nothing more is accepted before completion. For a write the read shows that
    // the sector can be reached; its data is then overwritten in the buffer.
    if (count == 0 || !readsector()) {
        fail();
        return;
    }
    sasiio.datpos = 0;
    sasiio.datsize = SECTORSIZE;
    sasiio.phase = phase;
    setdmaready(sasiio.ocr & 2);
}

void command(void)
{
    const UINT8 *c = sasiio.cmd;
    // Byte 1 carries the unit in bit 5 and the top five sector bits below it. For example 08h 21h
    // 02h 03h 04h reads four blocks from unit 1 at sector 10203h, which is 66051.
    sasiio.unit = (c[1] >> 5) & 1;
    const SINT32 sector = ((c[1] & 0x1f) << 16) | (c[2] << 8) | c[3];
    const UINT count = c[4];
    switch (c[0]) {
    case 0x00:  // test drive ready
    case 0x01:  // recalibrate
        if (present(sasiio.unit)) {
            sasiio.stat = sasiio.error = 0;
            if (c[0] == 0x01) {
                sasiio.sector = 0;
            }
        } else {
            sasiio.stat = 0x02;
            sasiio.error = 0x7f;
        }
        schedule();
        break;
    case 0x03:  // request sense, of the previous command
        // The error is copied before it is cleared below. The sector is still the one the earlier
        // command left, as this case does not set it, while the unit comes from the present
        // command.
        sasiio.sense[0] = sasiio.error;
        sasiio.sense[1] = static_cast<UINT8>(sasiio.unit * 0x20 + ((sasiio.sector >> 16) & 0x1f));
        sasiio.sense[2] = static_cast<UINT8>(sasiio.sector >> 8);
        sasiio.sense[3] = static_cast<UINT8>(sasiio.sector);
        sasiio.stat = sasiio.error = 0;
        sasiio.sensepos = 0;
        sasiio.phase = SASIPHASE_SENSE;
        break;
    case 0x04:  // format drive
        sasiio.sector = 0;
        sasiio.stat = 0;
        sasiio.error = 0x0f;
        schedule();
        break;
    case 0x06:  // format track
        sasiio.sector = sector;
        sasiio.blocks = count;
        sasiio.stat = 0;
        sasiio.error = (sxsi_format(sasiio.unit, sector) == 0) ? 0 : 0x0f;
        schedule();
        break;
    case 0x08:
        sasiio.sector = sector;
        sasiio.blocks = count;
        startdata(SASIPHASE_READ, count);
        break;
    case 0x0a:
        sasiio.sector = sector;
        sasiio.blocks = count;
        startdata(SASIPHASE_WRITE, count);
        break;
    case 0x0b:  // seek
        sasiio.sector = sector;
        sasiio.blocks = count;
        sasiio.stat = sasiio.error = 0;
        schedule();
        break;
    case 0xc2:
        // This command is followed by ten more bytes on the data port; sasiio_o80 counts them
        // without keeping them.
        sasiio.c2pos = 0;
        sasiio.stat = 0;
        sasiio.phase = SASIPHASE_C2;
        break;
    default:
        // An unknown command still completes, so a program waiting for the status phase gets
        // there.
        sasiio.error = 0;
        schedule();
        break;
    }
}

// A sector is done: the next one, or the end of the command.
void nextsector(void)
{
    // The sector number moves on only if another block follows, so sense data names the last
    // sector handled. With sector 10 and two blocks, the first call leaves one block and loads
    // sector 11; the second ends the command with the number still 11 and datpos at the end.
    sasiio.blocks--;
    if (sasiio.blocks <= 0) {
        sasiio.error = 0;
        schedule();
        return;
    }
    sasiio.sector++;
    if (!readsector()) {
        fail();
        return;
    }
    sasiio.datpos = 0;
}

// Data bytes past the last sector (or after a failure) until the completion
// fires read 0 and are dropped.
UINT8 readdata(void)
{
    // The second test keeps the index inside buf whatever datsize holds.
    if (sasiio.datpos >= sasiio.datsize || sasiio.datsize > SECTORSIZE) {
        return 0;
    }
    // The byte must be taken before nextsector, which refills the buffer with the following
    // sector.
    const UINT8 v = sasiio.buf[sasiio.datpos++];
    if (sasiio.datpos == sasiio.datsize) {
        nextsector();
    }
    return v;
}

void writedata(UINT8 data)
{
    if (sasiio.datpos >= sasiio.datsize || sasiio.datsize > SECTORSIZE) {
        return;
    }
    sasiio.buf[sasiio.datpos++] = data;
    if (sasiio.datpos < sasiio.datsize) {
        return;
    }
    // The disk is written only once all 256 bytes have arrived; a sector that is left unfinished
    // never reaches it.
    if (!usable(sasiio.unit) || sxsi_write(sasiio.unit, sasiio.sector, sasiio.buf, SECTORSIZE) != 0) {
        fail();
        return;
    }
    nextsector();
}

// The ROM file is installed only when it is complete.
void loadrom(void)
{
    // Read into a local buffer first, so that a short or failed read leaves the machine's memory
    // alone and the built-in ROM is copied instead.
    UINT8 rom[ROMSIZE];
    bool ok = false;
    FILEH fh = file_open_rb_c("sasi.rom");
    if (fh) {
        ok = file_read(fh, rom, ROMSIZE) == ROMSIZE;
        file_close(fh);
    }
    if (ok) {
        std::memcpy(i286acore.m + ROMADDR, rom, ROMSIZE);
    } else {
        std::memcpy(i286acore.m + ROMADDR, sasiio_builtinrom, sizeof(sasiio_builtinrom));
    }
}

} // namespace

void sasiio_reset(const VQ7CFG *cfg)
{
    // All zero also means SASIPHASE_FREE, with no command bytes collected and interrupts and DMA
    // off in ocr.
    std::memset(&sasiio, 0, sizeof(sasiio));
    if (pccore.hddif & PCHDD_SASI) {
        dmac_attach(DMADEV_SASI, 0);
        i286acore.s.ram_d0 &= ~1;
        loadrom();
    }
}

void sasiio_bind(void)
{
    if (pccore.hddif & PCHDD_SASI) {
        iocore_attachout(0x80, sasiio_o80);
        iocore_attachout(0x82, sasiio_o82);
        iocore_attachinp(0x80, sasiio_i80);
        iocore_attachinp(0x82, sasiio_i82);
    }
}

// Completion event of the commands: it opens the status phase and ends DMA requests. The flag is
// set even when bit 0 of ocr keeps IRQ 9 quiet, so a program that polls port 82h notices the end
// as well.
void sasiioint(NEVENTITEM item)
{
    sasiio.phase = SASIPHASE_STAT;
    sasiio.intflag = 1;
    if (sasiio.ocr & 1) {
        pic_setirq(9);
    }
    setdmaready(false);
}

void sasiio_o80(UINT port, UINT8 dat)
{
    switch (sasiio.phase) {
    case SASIPHASE_FREE:
        // In the free phase only 01h selects the controller; other bytes are ignored.
        if (dat == 0x01) {
            sasiio.phase = SASIPHASE_CMD;
            sasiio.cmdpos = 0;
        }
        break;
    case SASIPHASE_CMD:
        // bytes after the sixth, while the command waits for completion, are dropped
        if (sasiio.cmdpos < sizeof(sasiio.cmd)) {
            sasiio.cmd[sasiio.cmdpos++] = dat;
            if (sasiio.cmdpos == sizeof(sasiio.cmd)) {
                command();
            }
        }
        break;
    case SASIPHASE_C2:
        // Tested for equality, so bytes beyond the tenth don't schedule the completion again.
        if (++sasiio.c2pos == 10) {
            sasiio.error = 0;
            schedule();
        }
        break;
    case SASIPHASE_WRITE:
        writedata(dat);
        break;
    default:
        break;
    }
}

// Reading drives the end of a command: the status byte leads to the message phase, and the message
// byte, always 0, frees the controller. Until both are read, no new command can be selected.
UINT8 sasiio_i80(UINT port)
{
    switch (sasiio.phase) {
    case SASIPHASE_SENSE:
        if (sasiio.sensepos < sizeof(sasiio.sense)) {
            const UINT8 v = sasiio.sense[sasiio.sensepos++];
            if (sasiio.sensepos == sizeof(sasiio.sense)) {
                sasiio.error = 0;
                schedule();
            }
            return v;
        }
        return 0;
    case SASIPHASE_READ:
        return readdata();
    case SASIPHASE_STAT:
        sasiio.phase = SASIPHASE_MSG;
        // A recorded error takes the place of the stored status and reads as 02h.
        return sasiio.error ? 0x02 : sasiio.stat;
    case SASIPHASE_MSG:
        sasiio.phase = SASIPHASE_FREE;
        return 0x00;
    default:
        return 0x00;
    }
}

void sasiio_o82(UINT port, UINT8 dat)
{
    const UINT8 old = sasiio.ocr;
    sasiio.ocr = dat;
    // The bus is reset when bit 3 falls, as in writing 08h and then 00h, and not while it is held
    // at 1.
    if ((old & 8) && !(dat & 8)) {
        sasiio.phase = SASIPHASE_FREE;
    }
    // Worked out after the reset above, so a freed controller stops asking for DMA even if bit 1
    // is set.
    setdmaready((dat & 2) && (sasiio.phase == SASIPHASE_READ || sasiio.phase == SASIPHASE_WRITE));
}

UINT8 sasiio_i82(UINT port)
{
    // With bit 6 of ocr clear the port reports drive types: unit 0 in bits 3 to 5, unit 1 in bits
    // 0 to 2, and 7 for no drive. Type 2 on unit 0 alone gives 10h + 07h = 17h.
    if (!(sasiio.ocr & 0x40)) {
        UINT8 types = 0;
        for (UINT unit = 0; unit < 2; unit++) {
            const SXSIDEV sxsi = sxsi_getptr(static_cast<UINT8>(unit));
            const UINT t = sxsi ? (sxsi->mediatype & SXSIMEDIA_SASITYPE) : 7;
            types |= static_cast<UINT8>(t << (unit ? 0 : 3));
        }
        return types;
    }
    const UINT8 v = (sasiio.phase < 8 ? phasestat[sasiio.phase] : 0xa0) | sasiio.intflag;
    // Reading the status acknowledges the completion, so the flag is seen once.
    sasiio.intflag = 0;
    return v;
}

void sasi_datawrite(UINT8 data)
{
    // The phase is tested here because writedata looks only at the buffer position, and the DMA
    // channel can call at other times.
    if (sasiio.phase == SASIPHASE_WRITE) {
        writedata(data);
    }
}

UINT8 sasi_dataread(void)
{
    return (sasiio.phase == SASIPHASE_READ) ? readdata() : 0;
}

UINT8 sasi_dmafunc(UINT8 func)
{
    // Other notices get 0 and change nothing: a transfer ends by its block count and not by the
    // DMA count.
    return (func == DMAEXT_START) ? 1 : 0;
}
