/*
 * Runs the floppy controller as a state machine on fdc.event. Bytes from the data port or the DMA
 * pump pass through fdc_datawrite and fdc_dataread, which collect a command with its parameters,
 * call its handler from FDC_Ope, and call the same handler again when a buffer is full or used up.
 * The handlers move sectors between fdc.buf and the disk image with the fdd_ functions and finish
 * with result bytes and a delayed interrupt. SEEK and RECALIBRATE give no result bytes;
 * fdc_intdelay posts their status later for SENSE INTERRUPT STATUS to collect.
 */
#include "io/fdc.h"

#include <cstring>

#include "diskimage/fddfile.h"
#include "fdd/fdd_mtr.h"
#include "io/dmac.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"

_FDC fdc;

// Each drive's cylinder after its last SEEK; READ and WRITE follow the
// requested cylinder when the drive has moved since.
static int fdc_lasttreg[4];

namespace {

constexpr UINT8 IRQ_2HD = 11;
constexpr UINT8 IRQ_2DD = 10;
// Counted in calls of fdc_intdelay.
constexpr UINT8 INT_DELAYFRAMES = 6;
constexpr SINT32 INT_CLOCKS = 512;

typedef void (*FDCOPE)(void);

inline UINT8 busyflag(void) {
    return static_cast<UINT8>(1 << fdc_curdrv());
}

// The low three bits of ST0 and ST3: drive in bits 0 and 1, head in bit 2, so drive 1 with head 1
// gives 05h.
inline UINT8 drvhead(void) {
    return static_cast<UINT8>(fdc_curdrv() | ((fdc.hd & 1) << 2));
}

// Bytes of a sector of size code n, never more than the buffer holds.
inline SINT32 seclen(UINT n) {
    // Size code 2 gives 512 bytes.
    return (n < 8) ? static_cast<SINT32>(128u << n) : static_cast<SINT32>(FDC_BUFSIZE);
}

inline UINT dmachannel(void) {
    // Must agree with the channels that fdc_reset attaches: 2 for the 2HD interface, 3 for 2DD.
    return (fdc.chgreg & 1) ? 2 : 3;
}

void setdmaready(BOOL ready) {
    dmac.dmach[dmachannel()].ready = ready ? 1 : 0;
    // The ready flag has no effect until this check starts or stops the channel.
    dmac_check();
}

void seeksound(void) {
    if (vq7cfg.MOTOR) {
        fddmtrsnd_play(1, TRUE);
    }
}

void getdrive(void) {
    fdc.us = fdc.cmds[0] & 3;
    fdc.hd = (fdc.cmds[0] >> 2) & 1;
}

void getsector(void) {
    fdc.C = fdc.cmds[1];
    fdc.H = fdc.cmds[2];
    fdc.R = fdc.cmds[3];
    fdc.N = fdc.cmds[4];
    fdc.eot = fdc.cmds[5];
    fdc.gpl = fdc.cmds[6];
}

// keep selects the status bits that survive; 0Fh keeps just the drive busy bits.
void toidle(UINT8 keep) {
    fdc.event = FDCEVENT_NEUTRAL;
    fdc.status = (fdc.status & keep) | FDCSTAT_RQM;
}

void followcylinder(void) {
    UINT d = fdc_curdrv();
    // RECALIBRATE sets treg to 0 without touching fdc_lasttreg, so after a seek to cylinder 5 and
    // a recalibrate, the next transfer goes to the cylinder named in its command.
    if (fdc.treg[d] != fdc_lasttreg[d]) {
        fdc.treg[d] = fdc.C;
    }
}

// A command's answer of count bytes waits in the buffer.
void sendphase(SINT32 count) {
    fdc.bufp = 0;
    fdc.bufcnt = count;
    fdc.event = FDCEVENT_BUFSEND;
    fdc.status = FDCSTAT_RQM | FDCSTAT_DIO | FDCSTAT_CB | (fdc.status & 0x0f) | busyflag();
}

void resultphase(void) {
    // Terminal count belongs to the finished transfer; left set, it would end the next one at its
    // first byte.
    fdc.tc = 0;
    fdc.bufp = 0;
    fdc.bufcnt = 7;
    fdc.event = FDCEVENT_BUFSEND;
    fdc.status = FDCSTAT_RQM | FDCSTAT_DIO | FDCSTAT_CB | (fdc.status & 0x0f) | busyflag();
    // Stops the DMA channel, so the pump cannot fetch the result bytes meant for the CPU.
    setdmaready(FALSE);
    fdc_interrupt();
}

// Does not set bufcnt, so the sector length must be in place once fdd_read has returned. In
// non-DMA mode status bit 5 is set as well.
void readphase(void) {
    fdc.status = ((fdc.nd) ? 0xf0 : 0xd0) | (fdc.status & 0x0f) | busyflag();
    fdc.bufp = 0;
    fdc.event = FDCEVENT_BUFSEND2;
    // Comes last: the buffer position and the event must be valid before the pump may ask for a
    // byte.
    setdmaready(TRUE);
}

void writephase(SINT32 count) {
    fdc.bufp = 0;
    fdc.bufcnt = count;
    // Unlike the read phase, the direction bit is clear, so fdc_o92 accepts bytes.
    fdc.status = ((fdc.nd) ? 0xb0 : 0x90) | (fdc.status & 0x0f) | busyflag();
    fdc.event = FDCEVENT_BUFRECV;
    setdmaready(TRUE);
}

// Before transfers that write: a medium must be there (and writable).
BOOL drivecheck(BOOL protect) {
    UINT d = fdc_curdrv();
    if (!fdd_diskready(d)) {
        fdc.stat[d] = drvhead() | 0x48;
        fdcsend_error7();
        return FAILURE;
    }
    if (protect && fdd_diskprotect(d)) {
        // The low byte is ST0 and the next one ST1: 240h reports an abnormal end and a medium that
        // is not writable.
        fdc.stat[d] = drvhead() | 0x240;
        fdcsend_error7();
        return FAILURE;
    }
    return SUCCESS;
}

void FDC_Invalid(void) {
    fdc.buf[0] = 0x80;
    fdc.bufp = 0;
    fdc.bufcnt = 1;
    fdc.event = FDCEVENT_BUFSEND;
    fdc.status = (fdc.status & 0x0f) | 0xd0;
}

void FDC_Specify(void) {
    if (fdc.event == FDCEVENT_CMDRECV) {
        // DFh and 03h give a step rate of 13, an unload time of 15, a load time of 1 and non-DMA
        // mode.
        fdc.srt = fdc.cmds[0] >> 4;
        fdc.hut = fdc.cmds[0] & 0x0f;
        fdc.hlt = fdc.cmds[1] >> 1;
        fdc.nd = fdc.cmds[1] & 1;
        fdc.stat[fdc_curdrv()] = drvhead();
    }
    toidle(0x0f);
}

// Reports one drive per command, the current drive first and then the lowest-numbered one with a
// status waiting. Software repeats the command until it gets 80h, which says that nothing is left.
void FDC_SenceintStatus(void) {
    int drv = -1;
    if (fdc.stat[fdc_curdrv()] != 0) {
        drv = static_cast<int>(fdc_curdrv());
    } else {
        for (int d = 0; d < 4; d++) {
            if (fdc.stat[d] != 0) {
                drv = d;
                break;
            }
        }
    }
    if (drv >= 0) {
        fdc.buf[0] = static_cast<UINT8>(fdc.stat[drv]);
        fdc.buf[1] = fdc.treg[drv];
        // Takes the status off the list; once no drive has one, fdc_dataread also drops the
        // interrupt request.
        fdc.stat[drv] = 0;
        // With bit 3 already set here, a later control write that has this bit is no rising edge
        // in fdc_o94 and does not post the ready drives again.
        fdc.ctrlreg |= 0x08;
        sendphase(2);
    } else {
        fdc.buf[0] = 0x80;
        sendphase(1);
    }
}

void FDC_SenseDeviceStatus(void) {
    if (fdc.event != FDCEVENT_CMDRECV) {
        toidle(0x0f);
        return;
    }
    getdrive();
    UINT d = fdc_curdrv();
    fdc.stat[d] = drvhead();
    UINT8 st3 = drvhead();
    // Builds ST3: 10h for cylinder 0, 20h for ready, 40h for write protect. A drive that is not
    // fitted gets 80h in place of all these.
    if (fdc.equip & (1 << d)) {
        st3 |= 0x08;
        if (fdc.treg[d] == 0) {
            st3 |= 0x10;
        }
        // Bit 6 of the control register makes a fitted drive look ready even without a disk.
        if (fdd_diskready(d) || (fdc.ctrlreg & 0x40)) {
            st3 |= 0x20;
        }
        if (fdd_diskprotect(d)) {
            st3 |= 0x40;
        }
    } else {
        st3 |= 0x80;
    }
    fdc.buf[0] = st3;
    sendphase(1);
}

// SEEK and RECALIBRATE post their status after a delay.
void postseek(void) {
    UINT d = fdc_curdrv();
    // The status waits in int_stat until the timer runs out; fdc_intdelay then moves it to stat
    // and requests the interrupt.
    fdc.int_timer[d] = INT_DELAYFRAMES;
    // The busy bit survives the idle state because 0Fh keeps it; fdc_dataread clears it when a
    // result has been read out.
    fdc.status |= busyflag();
    toidle(0x0f);
}

void FDC_Seek(void) {
    if (fdc.event != FDCEVENT_CMDRECV) {
        toidle(0x6f);
        return;
    }
    getdrive();
    UINT d = fdc_curdrv();
    // 20h marks the end of a seek. Drive 1 reports 21h on success and 69h when no disk is ready.
    fdc.int_stat[d] = static_cast<UINT8>(d | 0x20);
    if (fdd_diskready(d)) {
        fdc.ncn = fdc.cmds[1];
        fdc.treg[d] = fdc.cmds[1];
        fdc.R = 1;
        fdc.crcn = 1;
        seeksound();
        // Recorded together with treg, so a following READ or WRITE stays on this cylinder instead
        // of taking the one in its command.
        fdc_lasttreg[d] = fdc.cmds[1];
    } else {
        fdc.int_stat[d] |= 0x48;
    }
    postseek();
}

void FDC_Recalibrate(void) {
    if (fdc.event != FDCEVENT_CMDRECV) {
        toidle(0x6f);
        return;
    }
    getdrive();
    UINT d = fdc_curdrv();
    fdc.int_stat[d] = static_cast<UINT8>(d | 0x20);
    if (!(fdc.equip & (1 << d))) {
        // A drive that is not fitted ends abnormally, with 70h or 68h according to bit 6 of the
        // control register.
        fdc.int_stat[d] = static_cast<UINT8>(d | ((fdc.ctrlreg & 0x40) ? 0x70 : 0x68));
    } else if (!fdd_diskready(d)) {
        fdc.ncn = 0;
        fdc.R = 1;
        fdc.crcn = 1;
        // Without a disk the command still succeeds when bit 6 forces ready; otherwise the
        // not-ready bit is added to the status.
        if (fdc.ctrlreg & 0x40) {
            fdc.treg[d] = 0;
        } else {
            fdc.int_stat[d] |= 0x08;
        }
    } else {
        fdc.treg[d] = 0;
        fdc.ncn = 0;
        fdc.R = 1;
        fdc.crcn = 1;
        seeksound();
    }
    postseek();
}

void readsector(void) {
    UINT d = fdc_curdrv();
    fdc.stat[d] = drvhead();
    if (!fdd_diskready(d)) {
        fdc.stat[d] |= 0x48;
        fdcsend_error7();
        return;
    }
    // The sector must be in the buffer before readphase opens the transfer. A failed read reports
    // 440h, which is ST0 40h and ST1 04h.
    if (fdd_read() != SUCCESS) {
        fdc.stat[d] |= 0x440;
        fdcsend_error7();
        return;
    }
    seeksound();
    readphase();
}

// Runs once when the parameters are complete and again, as NEXTDATA, each time the reader has
// emptied a sector without terminal count.
void FDC_ReadData(void) {
    switch (fdc.event) {
        case FDCEVENT_CMDRECV:
            getdrive();
            getsector();
            fdc.dtl = fdc.cmds[7];
            followcylinder();
            readsector();
            break;

        case FDCEVENT_NEXTDATA: {
            fdc.bufp = 0;
            UINT8 oldr = fdc.R++;
            // Compares the sector just finished, not the next one: with eot 8, sector 8 is still
            // sent and then the track ends.
            if (oldr != fdc.eot) {
                readsector();
                break;
            }
            fdc.R = 1;
            // A multi-track read goes on from side 0 to sector 1 of side 1. After side 1 the same
            // toggles bring the head back to 0, and the command ends with C advanced.
            if (fdc.mt) {
                UINT8 oldh = fdc.H;
                fdc.hd ^= 1;
                fdc.H ^= 1;
                if (!(oldh & 1)) {
                    readsector();
                    break;
                }
            }
            fdc.C++;
            fdcsend_success7();
            break;
        }

        default:
            toidle(0x0f);
            break;
    }
}

// Terminal count while read data goes out.
void readend(BOOL lastbyte) {
    if (lastbyte) {
        fdc.R++;
        // With no next sector on this side the position moves on: from head 0 to head 1 of the
        // same cylinder, from head 1 to head 0 of the next.
        if (fdc.mt && fdd_seeksector() != SUCCESS) {
            fdc.C += fdc.hd;
            fdc.H = fdc.hd ^ 1;
        }
    }
    fdc.R = 1;
    fdcsend_success7();
}

void FDC_WriteData(void) {
    UINT d = fdc_curdrv();
    switch (fdc.event) {
        case FDCEVENT_CMDRECV:
            getdrive();
            getsector();
            fdc.dtl = fdc.cmds[7];
            followcylinder();
            // getdrive may have selected another drive, so the value taken on entry is out of
            // date.
            d = fdc_curdrv();
            fdc.stat[d] = drvhead();
            if (drivecheck(TRUE) != SUCCESS) {
                break;
            }
            writephase(seclen(fdc.N));
            break;

        case FDCEVENT_BUFRECV: {
            fdc.stat[d] = drvhead();
            // Checked again for every sector, as the disk may have been removed or changed since
            // the command began.
            if (drivecheck(TRUE) != SUCCESS) {
                break;
            }
            // Terminal count in the middle of a sector also leads here, so the sector is written
            // even if the buffer was only partly filled.
            if (fdd_write() != SUCCESS) {
                fdc.stat[d] |= 0x440;
                fdcsend_error7();
                break;
            }
            seeksound();
            if (!fdc.tc) {
                UINT8 oldr = fdc.R++;
                // As in FDC_ReadData, eot is the last sector written on a side.
                if (oldr != fdc.eot) {
                    writephase(seclen(fdc.N));
                    break;
                }
            }
            fdc.R = 1;
            if (fdc.mt) {
                UINT8 oldh = fdc.H;
                fdc.hd ^= 1;
                fdc.H ^= 1;
                fdc.stat[d] = drvhead();
                // Only a transfer still running on side 0 continues on side 1.
                if (!fdc.tc && !(oldh & 1)) {
                    writephase(seclen(fdc.N));
                    break;
                }
            }
            fdc.C++;
            fdcsend_success7();
            break;
        }

        default:
            toidle(0x0f);
            break;
    }
}

void FDC_ReadID(void) {
    if (fdc.event != FDCEVENT_CMDRECV) {
        return;
    }
    fdc.mf = fdc.cmd & 0x40;
    getdrive();
    if (fdd_readid() != SUCCESS) {
        fdc.stat[fdc_curdrv()] = drvhead() | 0x440;
        fdcsend_error7();
        return;
    }
    fdcsend_success7();
    seeksound();
}

// Formats a track. The host sends four ID bytes for each sector, and each group of four brings the
// handler back with BUFRECV until fdd_isformating reports the end or terminal count arrives.
void FDC_WriteID(void) {
    UINT d = fdc_curdrv();
    switch (fdc.event) {
        case FDCEVENT_CMDRECV:
            getdrive();
            d = fdc_curdrv();
            fdc.N = fdc.cmds[1];
            fdc.sc = fdc.cmds[2];
            fdc.gpl = fdc.cmds[3];
            fdc.d = fdc.cmds[4];
            if (drivecheck(TRUE) != SUCCESS) {
                break;
            }
            if (fdd_formatinit() != SUCCESS) {
                // the medium refused the format
                fdc.stat[d] = drvhead() | 0x240;
                fdcsend_error7();
                break;
            }
            // If nothing is left to format after the setup, the command completes without asking
            // for any ID bytes.
            if (fdd_isformating()) {
                writephase(4);
            } else {
                fdc.crcn = 1;
                fdcsend_success7();
            }
            break;

        case FDCEVENT_BUFRECV:
            if (fdd_formating(fdc.buf) != SUCCESS) {
                fdc.stat[d] = drvhead() | 0x240;
                fdcsend_error7();
                break;
            }
            if (!fdc.tc && fdd_isformating()) {
                writephase(4);
                break;
            }
            fdcsend_success7();
            break;

        default:
            fdc.event = FDCEVENT_NEUTRAL;
            fdc.status = FDCSTAT_RQM;
            break;
    }
}

void FDC_ScanEqual(void) {
    if (fdc.event != FDCEVENT_CMDRECV) {
        return;
    }
    getdrive();
    getsector();
    fdc.stp = fdc.cmds[7];
}

// Indexed by the low five bits of the command byte; the upper three are the MT, MF and SK flags.
// Some codes share a handler: 02h, 06h and 0Ch all read data.
const FDCOPE FDC_Ope[0x20] = {
    FDC_Invalid,        FDC_Invalid,           FDC_ReadData,    FDC_Specify,
    FDC_SenseDeviceStatus, FDC_WriteData,      FDC_ReadData,    FDC_Recalibrate,
    FDC_SenceintStatus, FDC_WriteData,         FDC_ReadID,      FDC_Invalid,
    FDC_ReadData,       FDC_WriteID,           FDC_Invalid,     FDC_Seek,
    FDC_Invalid,        FDC_ScanEqual,         FDC_Invalid,     FDC_Invalid,
    FDC_Invalid,        FDC_Invalid,           FDC_Invalid,     FDC_Invalid,
    FDC_Invalid,        FDC_ScanEqual,         FDC_Invalid,     FDC_Invalid,
    FDC_Invalid,        FDC_ScanEqual,         FDC_Invalid,     FDC_Invalid,
};

// Number of parameter bytes after each command byte. Zero runs the handler at once, so this table
// must be kept in step with FDC_Ope.
const UINT8 FDCCMD_TABLE[0x20] = {
    0, 0, 8, 2, 1, 8, 8, 1, 0, 8, 1, 0, 8, 5, 0, 2,
    0, 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0,
};

inline void runcommand(void) {
    FDC_Ope[fdc.cmd & 0x1f]();
}

// The seven result bytes: ST0-ST2, then C, H, R and N.
void sendresult(UINT8 st0, UINT8 st1, UINT8 st2) {
    fdc.buf[0] = st0;
    fdc.buf[1] = st1;
    fdc.buf[2] = st2;
    fdc.buf[3] = fdc.C;
    fdc.buf[4] = fdc.H;
    fdc.buf[5] = fdc.R;
    fdc.buf[6] = fdc.N;
    // The result bytes already carry the status, so SENSE INTERRUPT STATUS must not report it a
    // second time.
    fdc.stat[fdc_curdrv()] = 0;
    resultphase();
}

// The port set of the other interface reads FFh and ignores writes.
inline BOOL portlive(UINT port) {
    // Bit 4 is set in 90h to 96h and clear in C8h to CEh, so bit 0 of chgreg decides which set
    // answers.
    return ((port >> 4) & 1) == (fdc.chgreg & 1);
}

UINT8 fdd320stat;

}  // namespace

void fdc_interrupt(void) {
    nevent_set(NEVENT_FDCINT, INT_CLOCKS, fdc_intwait, NEVENT_ABSOLUTE);
}

void fdc_intwait(NEVENTITEM item) {
    if (item->flag & NEVENT_SETEVENT) {
        fdc.intreq = TRUE;
        // The line is chosen when the event fires, from the interface selected at that moment.
        pic_setirq((fdc.chgreg & 1) ? IRQ_2HD : IRQ_2DD);
    }
}

void fdc_intdelay(void) {
    for (UINT d = 0; d < 4; d++) {
        // A timer at zero is idle. Each drive counts alone, and its status becomes visible only
        // when its count gets to zero.
        if (fdc.int_timer[d] != 0 && --fdc.int_timer[d] == 0) {
            fdc.stat[d] = fdc.int_stat[d];
            fdc_interrupt();
        }
    }
}

void fdcsend_error7(void) {
    // The drive status packs ST0, ST1 and ST2 from the low byte up: 441h sends 41h, 04h and 00h.
    UINT32 w = fdc.stat[fdc_curdrv()];
    sendresult(static_cast<UINT8>(w), static_cast<UINT8>(w >> 8), static_cast<UINT8>(w >> 16));
}

void fdcsend_success7(void) {
    UINT32 w = fdc.stat[fdc_curdrv()];
    // If the disk layer has its own result to report, the recorded status goes out; otherwise a
    // clean ST0 with drive and head.
    if (fdd_fdcresult()) {
        sendresult(static_cast<UINT8>(w) | drvhead(), static_cast<UINT8>(w >> 8), static_cast<UINT8>(w >> 16));
    } else {
        sendresult(drvhead(), 0, 0);
    }
}

void fdc_datawrite(UINT8 data) {
    switch (fdc.event) {
        case FDCEVENT_CMDRECV:
            if (fdc.cmdp >= 0 && fdc.cmdp < static_cast<SINT32>(sizeof(fdc.cmds))) {
                fdc.cmds[fdc.cmdp++] = data;
            }
            // Counted even if the byte found no room, so the command always comes to its end.
            if (--fdc.cmdcnt <= 0) {
                // RQM is dropped first; the handler raises it again with the phase it enters.
                fdc.status &= ~FDCSTAT_RQM;
                runcommand();
            }
            break;

        case FDCEVENT_BUFRECV:
            if (fdc.bufp >= 0 && fdc.bufp < static_cast<SINT32>(FDC_BUFSIZE)) {
                fdc.buf[fdc.bufp++] = data;
            }
            fdc.bufcnt--;
            // The byte that arrives with terminal count is stored before the handler runs, so the
            // last DMA byte is part of the sector.
            if (fdc.bufcnt <= 0 || fdc.tc) {
                fdc.status &= ~FDCSTAT_RQM;
                runcommand();
            }
            break;

        // In any other phase a byte is taken as the start of a new command.
        default:
            fdc.cmd = data;
            fdc.sk = data & 0x20;
            fdc.mt = data & 0x80;
            fdc.mf = data & 0x40;
            if (FDCCMD_TABLE[data & 0x1f] == 0) {
                fdc.status = (fdc.status & 0x7f) | FDCSTAT_CB;
                runcommand();
            } else {
                fdc.event = FDCEVENT_CMDRECV;
                fdc.cmdp = 0;
                fdc.cmdcnt = FDCCMD_TABLE[data & 0x1f];
                fdc.status = (fdc.status & 0x6f) | FDCSTAT_RQM | FDCSTAT_CB;
            }
            break;
    }
}

UINT8 fdc_dataread(void) {
    switch (fdc.event) {
        case FDCEVENT_BUFSEND:
            if (fdc.bufp >= 0 && fdc.bufp < 7 && fdc.bufcnt > 0) {
                fdc.lastdata = fdc.buf[fdc.bufp++];
                fdc.bufcnt--;
            }
            if (fdc.bufcnt <= 0) {
                fdc.event = FDCEVENT_NEUTRAL;
                fdc.status = (fdc.status & ~(FDCSTAT_DIO | FDCSTAT_CB | busyflag())) | FDCSTAT_RQM;
            }
            // The interrupt request stays up while some drive still has a status to be sensed.
            if (!(fdc.stat[0] | fdc.stat[1] | fdc.stat[2] | fdc.stat[3])) {
                fdc.intreq = 0;
            }
            break;

        case FDCEVENT_BUFSEND2: {
            SINT32 valid = (fdc.bufcnt < static_cast<SINT32>(FDC_BUFSIZE)) ? fdc.bufcnt
                                                                           : static_cast<SINT32>(FDC_BUFSIZE);
            // Nothing is left to hand out, so the read ends and the last byte is repeated.
            if (fdc.bufp < 0 || fdc.bufp >= valid) {
                readend(TRUE);
                break;
            }
            // Kept in lastdata before the handler runs, because the handler may refill the buffer
            // with the next sector; the return value still has to be this byte.
            fdc.lastdata = fdc.buf[fdc.bufp++];
            BOOL last = (fdc.bufp >= valid);
            // Terminal count takes priority, so no further sector is read once the DMA count has
            // run out.
            if (fdc.tc) {
                readend(last);
            } else if (last) {
                fdc.event = FDCEVENT_NEXTDATA;
                fdc.status &= 0x5f;
                runcommand();
            }
            break;
        }

        default:
            break;
    }
    return fdc.lastdata;
}

UINT8 fdc_dmafunc(UINT8 func) {
    switch (func) {
        case DMAEXT_START:
            return 1;
        case DMAEXT_END:
            // Only a mark: the pump moves one more byte after this call, and handling that byte
            // ends the command.
            fdc.tc = 1;
            return 0;
        default:
            return 0;
    }
}

UINT8 fdc_i90(UINT port) {
    return portlive(port) ? fdc.status : 0xff;
}

UINT8 fdc_i92(UINT port) {
    if (!portlive(port)) {
        return 0xff;
    }
    // True only when both top status bits are set, that is, when the controller has a byte for the
    // CPU. Otherwise the last byte is read again without moving on.
    if (fdc.status >= (FDCSTAT_RQM | FDCSTAT_DIO)) {
        return fdc_dataread();
    }
    return fdc.lastdata;
}

void fdc_o92(UINT port, UINT8 dat) {
    // A byte is taken only while the controller is ready and the direction is towards it.
    if (portlive(port) && (fdc.status & (FDCSTAT_RQM | FDCSTAT_DIO)) == FDCSTAT_RQM) {
        fdc_datawrite(dat);
    }
}

UINT8 fdc_i94(UINT port) {
    if (!portlive(port)) {
        return 0xff;
    }
    // 94h reads 44h or 48h and CCh reads 74h or 78h, depending on bit 3 of the first DIP switch.
    UINT8 ret = (port & 0x10) ? 0x40 : 0x70;
    ret |= (pccore.dipsw[0] & 0x08) ? 0x04 : 0x08;
    return ret;
}

void fdc_o94(UINT port, UINT8 dat) {
    if (!portlive(port)) {
        return;
    }
    UINT8 old = fdc.ctrlreg;
    // A change of bit 4 in either direction abandons the current command and stops DMA.
    if ((old ^ dat) & 0x10) {
        fdc.status = FDCSTAT_RQM;
        fdc.event = FDCEVENT_NEUTRAL;
        setdmaready(FALSE);
    }
    // Only the change of bit 7 from 0 to 1 resets; holding it high does nothing more.
    if (((old ^ dat) & 0x80) && (dat & 0x80)) {
        // controller reset: pending statuses are posted again later
        fdc.event = FDCEVENT_NEUTRAL;
        fdc.status = FDCSTAT_RQM;
        if (dat & 0x08) {
            for (UINT d = 0; d < 4; d++) {
                fdc.int_stat[d] = static_cast<UINT8>(fdc.stat[d]);
                fdc.int_timer[d] = INT_DELAYFRAMES;
            }
        }
    }
    // On a rising edge of bit 3, if chgreg bit 2 allows it, every drive with a disk posts a ready
    // change after the usual delay: C0h plus the drive number.
    if ((fdc.chgreg & 0x04) && (dat & 0x08) && !(old & 0x08)) {
        for (UINT d = 0; d < 4; d++) {
            if (fdd_diskready(d)) {
                fdc.int_stat[d] = static_cast<UINT8>(d | 0xc0);
                fdc.int_timer[d] = INT_DELAYFRAMES;
                fdc.status |= static_cast<UINT8>(1 << d);
            }
        }
    }
    fdc.ctrlreg = dat;
}

UINT8 fdc_ibe(UINT port) {
    return 0xf8 | (fdc.chgreg & 3);
}

void fdc_obe(UINT port, UINT8 dat) {
    fdc.chgreg = dat;
    fdc.ctrlfd = (dat & 0x02) ? 2 : 1;
}

UINT8 fdc_i4be(UINT port) {
    // Returns FEh or FFh: the speed bit of the drive chosen by the last write.
    return 0xfe | fdc.rpm[(fdc.reg144 >> 5) & 3];
}

void fdc_o4be(UINT port, UINT8 dat) {
    fdc.reg144 = dat;
    // Bits 5 and 6 choose the drive, and bit 4 must be set for bit 0 to be stored: 31h sets the
    // speed bit of drive 1, while 21h only selects that drive for reading.
    if (dat & 0x10) {
        fdc.rpm[(dat >> 5) & 3] = dat & 1;
    }
}

void fdc_reset(const VQ7CFG *pConfig) {
    memset(&fdc, 0, sizeof(fdc));
    fdc.status = FDCSTAT_RQM;
    fdc.equip = pConfig->fddequip & 0x0f;
    fdc.support144 = 1;
    // Needs dmac_reset to have run before, since that clears the attachment table.
    dmac_attach(DMADEV_2HD, 2);
    dmac_attach(DMADEV_2DD, 3);
    fdc.ctrlfd = 2;
    // Selects the ports at 90h, DMA channel 2 and IRQ 11 to begin with.
    fdc.chgreg = 3;
}

void fdc_bind(void) {
    static const IOOUT outs[4] = {nullptr, fdc_o92, fdc_o94, nullptr};
    static const IOINP inps[4] = {fdc_i90, fdc_i92, fdc_i94, nullptr};
    static const IOOUT outbe[1] = {fdc_obe};
    static const IOINP inpbe[1] = {fdc_ibe};
    // Both port sets share the same handlers, and portlive silences the one not selected. The
    // layout fits both because bits 1 and 2 of the port pick the slot.
    iocore_attachcmnoutex(0x90, 0xf9, outs, 4);
    iocore_attachcmninpex(0x90, 0xf9, inps, 4);
    iocore_attachcmnoutex(0xc8, 0xf9, outs, 4);
    iocore_attachcmninpex(0xc8, 0xf9, inps, 4);
    iocore_attachsysoutex(0x0be, 0x0cff, outbe, 1);
    iocore_attachsysinpex(0x0be, 0x0cff, inpbe, 1);
    // Set by fdc_reset, which must therefore come before the binding.
    if (fdc.support144) {
        iocore_attachout(0x4be, fdc_o4be);
        iocore_attachinp(0x4be, fdc_i4be);
    }
}

UINT8 fdd320_i51(UINT port) {
    return 0x00;
}

UINT8 fdd320_i55(UINT port) {
    // Every read inverts the value, so after a reset the reads give 00h, FFh, 00h and so on, and a
    // loop polling for either level comes to an end.
    fdd320stat ^= 0xff;
    return fdd320stat;
}

void fdd320_reset(const VQ7CFG *pConfig) {
    fdd320stat = 0xff;
}

void fdd320_bind(void) {
    static const IOINP inps[4] = {fdd320_i51, nullptr, fdd320_i55, nullptr};
    iocore_attachcmninpex(0x51, 0xf9, inps, 4);
}
