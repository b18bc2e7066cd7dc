// ATAPI packet commands of the IDE CD-ROM drives: sense, inquiry, reads,
// table of contents, mode pages and the CD-DA player's controls.
#include "cbus/atapicmd.h"

#include <array>
#include <cstring>

#include "cbus/ideio_local.h"
#include "fdd/sxsicd.h"
#include "nevent.h"
#include "pccore.h"

// Executes the ATAPI packets of a CD-ROM drive. atapicmd_a0 takes the packet from the drive's
// buffer and calls a handler through pkttable; the handler puts its reply in that same buffer and
// finishes through good, senddata or an error helper, which set the task registers and raise the
// interrupt. Reads of several sectors go on through atapi_dataread, guided by sector, nsectors and
// dmy. Sense data stays in the drive between commands, while mediachangeflag, the poll counter for
// disc changes, is shared by all drives.
int mediachangeflag;

namespace {

constexpr int MEDIACHANGE_POLLS = 6;
constexpr SINT32 CDWAIT_SHORTCLOCKS = 500;
// 256 minutes of 4500 frames, the first position whose minute no longer fits in a byte.
constexpr UINT MSF_BINLIMIT = 1152000;
// This is 99:59:74, the last position that two BCD digits of minutes can express.
constexpr UINT MSF_BCDLIMIT = 449999;
constexpr UINT READCD_SYNC = 0x80;
constexpr UINT READCD_SUBHEADER = 0x40;
constexpr UINT READCD_HEADER = 0x20;
constexpr UINT READCD_USER = 0x10;
constexpr UINT READCD_EDC = 0x08;
// dmy holds the field selection of a running READ CD, so that every sector
// of the command comes in the same form.
constexpr UINT16 READCD_RUNNING = 0x100;
constexpr UINT RAW_HEADER = 12;
constexpr UINT RAW_USER = 24;
constexpr UINT RAW_EDC = 2072;

constexpr UINT8 inquiry[36] = {
    0x05, 0x80, 0x00, 0x21, 0x1f, 0x00, 0x00, 0x00, 'N', 'E', 'C', ' ', ' ', ' ', ' ', ' ',
    'C',  'D',  '-',  'R',  'O',  'M',  ' ',  'D',  'R', 'I', 'V', 'E', ':', '9', '8', ' ',
    '1',  '.',  '0',  ' ',
};

// Bytes left out of the initialisers are zero, so size alone says how long a page is. def holds
// the current values, chg the mask of changeable bits.
struct MODEPAGE {
    UINT8 size;
    UINT8 def[20];
    UINT8 chg[20];
};

constexpr MODEPAGE page01 = {8, {0x01, 0x06}, {0x00, 0x00, 0x37, 0xff}};
constexpr MODEPAGE page0d = {8, {0x0d, 0x06, 0x00, 0x00, 0x00, 0x3c, 0x00, 0x4b},
                             {0x00, 0x00, 0x00, 0x0f, 0xff, 0xff, 0xff, 0xff}};
constexpr MODEPAGE page0e = {16,
                             {0x0e, 0x0e, 0x04, 0x00, 0x00, 0x00, 0x00, 0x4b, 0x01, 0xff, 0x02, 0xff},
                             {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xff, 0xff, 0x0f, 0xff, 0x0f, 0xff}};
constexpr MODEPAGE page0f = {16, {0x0f, 0x10}, {0x0f, 0x10}};
constexpr MODEPAGE page2a = {20,
                             {0x2a, 0x12, 0x00, 0x00, 0x71, 0x65, 0x29, 0x07, 0x02, 0xc2, 0x00, 0xff, 0x00, 0x80,
                              0x02, 0xc2},
                             {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xc2, 0x00, 0x02, 0x00, 0x00,
                              0x02, 0xc2}};

UINT32 rand_seed = 1;

// Pseudo-random jitter of a paused position.
UINT jitter(void) {
    rand_seed = rand_seed * 1103515245u + 12345u;
    return (rand_seed >> 16) & 7;
}

inline UINT32 be32(const UINT8 *p) {
    // The top byte is widened to unsigned first, since shifting a promoted int by 24 could run
    // into the sign bit.
    return (static_cast<UINT32>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

inline UINT be16(const UINT8 *p) {
    return (p[0] << 8) | p[1];
}

inline void setbe32(UINT8 *p, UINT32 v) {
    p[0] = static_cast<UINT8>(v >> 24);
    p[1] = static_cast<UINT8>(v >> 16);
    p[2] = static_cast<UINT8>(v >> 8);
    p[3] = static_cast<UINT8>(v);
}

inline void setbe16(UINT8 *p, UINT v) {
    p[0] = static_cast<UINT8>(v >> 8);
    p[1] = static_cast<UINT8>(v);
}

inline UINT8 tobcd(UINT v) {
    return static_cast<UINT8>(((v / 10) << 4) | (v % 10));
}

inline UINT frombcd(UINT8 v) {
    return (v >> 4) * 10 + (v & 15);
}

bool hasdisc(IDEDRV drv) {
    return (drv->media & 0x01) != 0;
}

// Stricter than hasdisc, which looks only at the drive's media bit: the unit must have a device
// that is a CD-ROM and ready. Callers must handle the null result.
SXSIDEV mounted(IDEDRV drv) {
    SXSIDEV sxsi = ideio_sxsi(drv);
    if (sxsi == nullptr || sxsi->devtype != SXSIDEV_CDROM || !(sxsi->flag & SXSIFLAG_READY)) {
        return nullptr;
    }
    return sxsi;
}

// ---- result patterns ----

void dataphase(IDEDRV drv, UINT size) {
    drv->status = static_cast<UINT8>((drv->status & 0x4e) | IDESTAT_DSC | IDESTAT_DRQ);
    drv->sc = IDEINTR_IO;
    drv->bufdir = IDEDIR_IN;
    drv->cy = static_cast<UINT16>(size);
    drv->bufsize = size;
    drv->bufpos = 0;
    drv->buftc = IDETC_TRANSFEREND;
}

// Ends a command successfully. It wipes the sense data, so a later REQUEST SENSE reports no error.
void good(IDEDRV drv) {
    drv->sc = IDEINTR_IO | IDEINTR_CD;
    drv->status = static_cast<UINT8>((drv->status & 0x26) | IDESTAT_DRDY | IDESTAT_DSC);
    drv->error = 0;
    drv->sk = ATAPI_SK_NO_SENSE;
    drv->asc = ATAPI_ASC_NONE;
    ideio_intr(drv);
}

// Leaves sk and asc as they are, so a handler calling it directly reports whatever sense was
// stored before. Use senseerror to set a particular cause.
void checkcondition(IDEDRV drv) {
    drv->sc = IDEINTR_IO | IDEINTR_CD;
    drv->status = static_cast<UINT8>((drv->status & 0x47) | IDESTAT_DSC | IDESTAT_ERR);
    ideio_intr(drv);
}

void senseerror(IDEDRV drv, UINT8 sk, UINT16 asc) {
    drv->sk = sk;
    drv->asc = asc;
    // The sense key goes into the upper half of the error register: key 5 turns 0x04 into 0x54.
    drv->error = static_cast<UINT8>((drv->error & 0x0f) | (sk << 4));
    checkcondition(drv);
}

// Sets the key but not asc, which keeps its earlier value.
void aborted(IDEDRV drv) {
    drv->sk = ATAPI_SK_ABORTED_COMMAND;
    drv->error = static_cast<UINT8>(IDEERR_ABRT | (ATAPI_SK_ABORTED_COMMAND << 4));
    checkcondition(drv);
}

// n bytes of buf go to the host; an empty transfer ends the command.
void senddata(IDEDRV drv, UINT size, bool clearsense = true) {
    // A zero allocation length has no data phase; waiting for the host to fetch nothing would
    // leave the command hanging.
    if (size == 0) {
        good(drv);
        return;
    }
    dataphase(drv, size);
    if (clearsense) {
        drv->error = 0;
        drv->sk = ATAPI_SK_NO_SENSE;
        drv->asc = ATAPI_ASC_NONE;
    }
    ideio_intr(drv);
}

inline UINT minu(UINT a, UINT b) {
    return (a < b) ? a : b;
}

// ---- MSF ----

void storemsf(const IDEDRV drv, UINT8 *p, UINT32 pos) {
    p[0] = 0;
    if (drv->damsfbcd) {
        if (pos > MSF_BCDLIMIT) {
            p[1] = 0xff;
            p[2] = 0x59;
            p[3] = 0x74;
            return;
        }
        p[1] = tobcd((pos / 4500) % 100);
        p[2] = tobcd((pos / 75) % 60);
        p[3] = tobcd(pos % 75);
        return;
    }
    if (pos >= MSF_BINLIMIT) {
        p[1] = 0xff;
        p[2] = 59;
        p[3] = 74;
        return;
    }
    p[1] = static_cast<UINT8>(pos / 4500);
    p[2] = static_cast<UINT8>((pos / 75) % 60);
    p[3] = static_cast<UINT8>(pos % 75);
}

// Gives plain frames without taking off the pregap; msfrange does that. 00:02:00 gives 150 in
// either format.
UINT32 loadmsf(const IDEDRV drv, const UINT8 *p) {
    if (drv->damsfbcd) {
        return frombcd(p[0]) * 4500 + frombcd(p[1]) * 75 + frombcd(p[2]);
    }
    return p[0] * 4500u + p[1] * 75u + p[2];
}

// ---- audio ----

void audiostop(IDEDRV drv) {
    const UINT bit = ideio_unitbit(drv);
    if (ideio.daplaying & bit) {
        ideio.daplaying &= static_cast<UINT8>(~bit);
        drv->dacurpos = 0;
        drv->dalength = 0;
        drv->daflag = IDEDA_COMPLETED;
    }
}

// The range is not checked here. The command completes at once, while the play bit and PLAYING
// status leave playback to run on behind it.
void audioplay(IDEDRV drv, UINT32 start, UINT32 length) {
    drv->dacurpos = start;
    drv->dalength = length;
    drv->daflag = IDEDA_PLAYING;
    drv->dabufrem = 0;
    ideio.daplaying |= static_cast<UINT8>(ideio_unitbit(drv));
    good(drv);
}

// ---- reads ----

void errorend(IDEDRV drv) {
    drv->dmy = 0;
    senseerror(drv, ATAPI_SK_ILLEGAL_REQUEST, ATAPI_ASC_LBA_RANGE);
}

// The sector is in buf, size bytes of it for the host.
void dataread_end(IDEDRV drv, UINT size) {
    // nsectors must be at least 1 on entry, because it is counted down before it is tested.
    drv->nsectors--;
    drv->sector++;
    dataphase(drv, size);
    // This must follow dataphase, which has just set buftc to IDETC_TRANSFEREND. With sectors
    // left, the end of this block asks for another read instead.
    drv->buftc = drv->nsectors ? IDETC_ATAPIREAD : IDETC_TRANSFEREND;
    if (!drv->nsectors) {
        drv->dmy = 0;
    }
    // Clears DSC again, which dataphase had set: 0x58 becomes 0x48.
    drv->status = static_cast<UINT8>(((drv->status & 0xce) | IDESTAT_DRQ) & 0x7f);
    drv->error = 0;
    drv->sk = ATAPI_SK_NO_SENSE;
    drv->asc = ATAPI_ASC_NONE;
    SXSIDEV sxsi = ideio_sxsi(drv);
    if (sxsi != nullptr) {
        // A corrected sector is still delivered, but with recovered-error sense and the CORR bit.
        // This has to come after the sense was cleared above, or the report would be lost.
        if (vq7cfg.usecdecc && (sxsi->cdflag_ecc & CD_ECC_BITMASK) == CD_ECC_RECOVERED) {
            drv->sk = ATAPI_SK_RECOVERED_ERROR;
            drv->asc = ATAPI_ASC_RECOVERED_ECC;
            drv->status |= IDESTAT_CORR;
        }
        // The flag is reset so that one sector's result is not reported again for the next.
        sxsi->cdflag_ecc = CD_ECC_NOERROR;
    }
    ideio_intr(drv);
}

// One READ CD sector in the fields the selection byte asks for.
void readcd_sector(IDEDRV drv, UINT8 select) {
    SXSIDEV sxsi = mounted(drv);
    if (sxsi == nullptr) {
        errorend(drv);
        return;
    }
    sxsi->cdflag_ecc = CD_ECC_NOERROR;
    UINT8 raw[CD_SECSIZE_RAW];
    if (sxsicd_readraw(sxsi, drv->sector, raw) != SUCCESS) {
        errorend(drv);
        return;
    }
    // The track type decides the layout: data tracks are assembled field by field, while audio, or
    // a sector found in no track, is sent raw and whole whatever the selection.
    UINT trks = 0;
    CDTRK trk = sxsicd_gettrk(sxsi, &trks);
    const _CDTRK *t = (trk != nullptr) ? sxsicd_trackbysec(trk, trks, drv->sector) : nullptr;
    UINT size = 0;
    if (t != nullptr && t->adr_ctl != CD_TRK_AUDIO) {
        // Fields are appended in disc order, with size as the write position. A selection of 0x30
        // gives 4 header bytes and 2048 user bytes, 2052 in all.
        if ((select & READCD_SYNC) && (select & READCD_HEADER)) {
            memcpy(drv->buf + size, raw, 16);
            size += 16;
        } else if (select & READCD_HEADER) {
            memcpy(drv->buf + size, raw + RAW_HEADER, 4);
            size += 4;
        }
        if (select & READCD_USER) {
            memcpy(drv->buf + size, raw + RAW_USER, CD_SECSIZE_DATA);
            size += CD_SECSIZE_DATA;
        } else if (select & READCD_SUBHEADER) {
            memset(drv->buf + size, 0, 8);
            size += 8;
        }
        if (select & READCD_EDC) {
            // the EDC/ECC area runs to the end of the raw sector
            memcpy(drv->buf + size, raw + RAW_EDC, CD_SECSIZE_RAW - RAW_EDC);
            size += CD_SECSIZE_RAW - RAW_EDC;
        }
    } else {
        memcpy(drv->buf, raw, CD_SECSIZE_RAW);
        size = CD_SECSIZE_RAW;
    }
    // A selection that yields no bytes ends the whole command here, not just this sector.
    if (size == 0) {
        drv->dmy = 0;
        good(drv);
        return;
    }
    dataread_end(drv, size);
}

void readcd(IDEDRV drv, UINT32 sector, UINT32 count, UINT8 select) {
    drv->sector = sector;
    drv->nsectors = count;
    if (count == 0) {
        good(drv);
        return;
    }
    // The marker bit sits above the selection byte: 0x10 is kept as 0x110, and atapi_dataread gets
    // 0x10 back by casting to UINT8. It also tells a selection of zero from no READ CD at all.
    drv->dmy = static_cast<UINT16>(READCD_RUNNING | select);
    readcd_sector(drv, select);
}

// ---- commands ----

typedef void (*PKTFN)(IDEDRV drv, const UINT8 *cdb);

// Bit 0 of media means a disc is present and bit 1 that its change is still to be reported. After
// a change in binary MSF mode the host may see no medium, then initialisation required, then
// success. That staged answer makes the host notice the swap; mediachangeflag records how far it
// has got.
void pkt_testunitready(IDEDRV drv, const UINT8 *cdb) {
    if (hasdisc(drv) && !(drv->media & 0x02)) {
        mediachangeflag = 0;
        good(drv);
        return;
    }
    if (hasdisc(drv)) {
        UINT16 asc;
        // In BCD mode the change is reported once, without the no-medium step.
        if (drv->damsfbcd) {
            asc = ATAPI_ASC_NOT_READY_TO_READY;
            drv->media &= static_cast<UINT8>(~0x02);
        } else if (mediachangeflag < MEDIACHANGE_POLLS) {
            asc = ATAPI_ASC_NO_MEDIUM;
            mediachangeflag = MEDIACHANGE_POLLS;
        } else {
            asc = ATAPI_ASC_INIT_REQUIRED;
            drv->media &= static_cast<UINT8>(~0x02);
        }
        senseerror(drv, ATAPI_SK_NOT_READY, asc);
        return;
    }
    // A disc waiting to be inserted is brought forward once the host has polled the empty drive
    // often enough. Starting from zero, six polls raise the counter to 6 and the seventh shortens
    // the wait.
    if (sxsi_cdchange_parked(ideio_unit(drv)) && nevent_iswork(NEVENT_CDWAIT) &&
        mediachangeflag == MEDIACHANGE_POLLS) {
        nevent_set(NEVENT_CDWAIT, CDWAIT_SHORTCLOCKS, cdchange_timeoutproc, NEVENT_ABSOLUTE);
    }
    if (mediachangeflag < MEDIACHANGE_POLLS) {
        mediachangeflag++;
    }
    senseerror(drv, ATAPI_SK_NOT_READY, ATAPI_ASC_NO_MEDIUM);
}

// The sense is copied into the buffer before senddata clears it, so each error is reported once.
// The low byte of asc goes to byte 12 and its high byte to byte 13.
void pkt_requestsense(IDEDRV drv, const UINT8 *cdb) {
    memset(drv->buf, 0, 18);
    drv->buf[0] = 0x70;
    drv->buf[2] = drv->sk;
    drv->buf[7] = 0x0b;
    drv->buf[12] = static_cast<UINT8>(drv->asc);
    drv->buf[13] = static_cast<UINT8>(drv->asc >> 8);
    senddata(drv, minu(cdb[4], 18));
}

void pkt_inquiry(IDEDRV drv, const UINT8 *cdb) {
    memcpy(drv->buf, inquiry, sizeof(inquiry));
    senddata(drv, minu(cdb[4], sizeof(inquiry)));
}

void pkt_startstop(IDEDRV drv, const UINT8 *cdb) {
    audiostop(drv);
    const UINT8 v = cdb[4];
    // Accepts only 0x00 to 0x0f with bit 1 clear, so 0x01 passes and 0x02 is refused. Audio has
    // been stopped by then in either case.
    if (v > 0x0f || (v & 3) >= 2) {
        senseerror(drv, ATAPI_SK_ILLEGAL_REQUEST, ATAPI_ASC_INVALID_FIELD);
        return;
    }
    if (hasdisc(drv)) {
        good(drv);
    } else if (v & 1) {
        checkcondition(drv);
    } else {
        senseerror(drv, ATAPI_SK_NOT_READY, ATAPI_ASC_NO_MEDIUM);
    }
}

void pkt_good(IDEDRV drv, const UINT8 *cdb) {
    good(drv);
}

void pkt_readcapacity(IDEDRV drv, const UINT8 *cdb) {
    SXSIDEV sxsi = ideio_sxsi(drv);
    if (sxsi == nullptr) {
        checkcondition(drv);
        return;
    }
    setbe32(drv->buf, static_cast<UINT32>(sxsi->totals));
    setbe32(drv->buf + 4, CD_SECSIZE_DATA);
    senddata(drv, 8);
}

void pkt_read10(IDEDRV drv, const UINT8 *cdb) {
    drv->sector = be32(cdb + 2);
    drv->nsectors = be16(cdb + 7);
    // Drops any READ CD selection left over, or atapi_dataread would return these sectors in raw
    // form.
    drv->dmy = 0;
    atapi_dataread(drv);
}

void pkt_seek(IDEDRV drv, const UINT8 *cdb) {
    audiostop(drv);
    SXSIDEV sxsi = mounted(drv);
    UINT trks = 0;
    CDTRK trk = (sxsi != nullptr) ? sxsicd_gettrk(sxsi, &trks) : nullptr;
    if (trk != nullptr && trks > 0) {
        const UINT32 pos = be32(cdb + 2);
        const _CDTRK &last = trk[trks - 1];
        // The sum is made in 64 bits so that it cannot wrap. A target beyond the last track leaves
        // the position unchanged, and the command still succeeds.
        if (static_cast<UINT64>(pos) < static_cast<UINT64>(last.pos) + last.sectors) {
            drv->dacurpos = pos;
        }
    }
    good(drv);
}

void pkt_readsubch(IDEDRV drv, const UINT8 *cdb) {
    SXSIDEV sxsi = mounted(drv);
    UINT trks = 0;
    CDTRK trk = (sxsi != nullptr) ? sxsicd_gettrk(sxsi, &trks) : nullptr;
    if (trk == nullptr) {
        checkcondition(drv);
        return;
    }
    const UINT alloc = be16(cdb + 7);
    UINT8 *b = drv->buf;
    // Without the sub-channel bit the host gets just the 4-byte header with the audio status.
    if (!(cdb[2] & 0x40)) {
        memset(b, 0, 4);
        b[1] = static_cast<UINT8>(drv->daflag);
        senddata(drv, minu(alloc, 4));
        return;
    }
    if (cdb[3] != 0x01) {
        checkcondition(drv);
        return;
    }
    memset(b, 0, 16);
    b[1] = static_cast<UINT8>(drv->daflag);
    setbe16(b + 2, 0x0012);
    b[4] = 0x01;
    if (drv->daflag != IDEDA_NOSTATUS) {
        UINT32 p = drv->dacurpos;
        // A position that stands still is moved by 0 to 7 frames, so successive polls do not
        // return the same value each time.
        if (drv->daflag == IDEDA_PAUSED || drv->daflag == IDEDA_COMPLETED) {
            p += jitter();
        }
        const _CDTRK &t = trk[sxsicd_trackbypos(trk, trks, p)];
        b[5] = t.adr_ctl;
        b[6] = t.point;
        b[7] = 0x01;
        // The first time is absolute on the disc and includes the pregap, the second counts from
        // the start of the track.
        storemsf(drv, b + 8, p + CD_PREGAP);
        storemsf(drv, b + 12, p - t.pos);
    }
    senddata(drv, minu(alloc, 16));
}

void pkt_readtoc(IDEDRV drv, const UINT8 *cdb) {
    SXSIDEV sxsi = mounted(drv);
    UINT trks = 0;
    CDTRK trk = (sxsi != nullptr) ? sxsicd_gettrk(sxsi, &trks) : nullptr;
    // Bounding the track count also bounds the reply, as every entry takes 8 bytes of the buffer.
    if (trk == nullptr || trks > CD_MAXTRACKS) {
        checkcondition(drv);
        return;
    }
    const bool msf = (cdb[1] & 0x02) != 0;
    const UINT alloc = be16(cdb + 7);
    UINT8 *b = drv->buf;
    UINT total;
    switch (cdb[9] >> 6) {
        case 0: {
            // Track 0 means from the first. A start beyond the lead-out, such as 0xaa, is pulled
            // back to it, so at least one entry is returned.
            UINT first = cdb[6] ? cdb[6] : 1;
            if (first > trks + 1) {
                first = trks + 1;
            }
            UINT n = 0;
            // The loop runs to i == trks on purpose: the entry after the last track is the
            // lead-out, and the track table must hold it.
            for (UINT i = first - 1; i <= trks; i++, n++) {
                UINT8 *d = b + 4 + n * 8;
                d[0] = 0;
                d[1] = trk[i].adr_ctl;
                d[2] = trk[i].point;
                d[3] = 0;
                if (msf) {
                    storemsf(drv, d + 4, trk[i].pos + CD_PREGAP);
                } else {
                    setbe32(d + 4, trk[i].pos);
                }
            }
            // The length leaves out its own two bytes. Three tracks plus lead-out make n = 4, so
            // 34 is stored and total is 36.
            setbe16(b, 8 * (n - 1) + 10);
            b[2] = 0x01;
            b[3] = static_cast<UINT8>(trks);
            total = 4 + n * 8;
            break;
        }
        case 1:
            memset(b, 0, 12);
            setbe16(b, 0x000a);
            b[2] = 0x01;
            b[3] = 0x01;
            b[5] = 0x14;
            b[6] = 0x01;
            // In MSF form the start address is 00:02:00, so only the seconds byte needs setting.
            if (msf) {
                b[10] = 0x02;
            }
            total = 12;
            break;
        default:
            checkcondition(drv);
            return;
    }
    // Reading the contents counts as having noticed the new disc, so TEST UNIT READY stops
    // reporting the change.
    drv->media &= static_cast<UINT8>(~0x02);
    senddata(drv, minu(alloc, total));
}

void pkt_playaudio10(IDEDRV drv, const UINT8 *cdb) {
    audioplay(drv, be32(cdb + 2), be16(cdb + 7));
}

void pkt_getconfig(IDEDRV drv, const UINT8 *cdb) {
    memset(drv->buf, 0, 512);
    drv->buf[6] = 0x08;
    drv->buf[10] = 0x03;
    UINT len = be16(cdb + 7);
    // A zero length is taken as 12 bytes here, unlike in other commands, where it ends without
    // data.
    if (len == 0) {
        len = 12;
    }
    senddata(drv, minu(len, 512));
}

// The count is the difference of the raw times, while the start loses the pregap and stops at 0.
// From 00:02:00 to 00:04:00 gives start 0 and count 150; an end at or before the start gives count
// 0.
void msfrange(IDEDRV drv, const UINT8 *cdb, UINT32 *start, UINT32 *count) {
    const UINT32 s = loadmsf(drv, cdb + 3);
    const UINT32 e = loadmsf(drv, cdb + 6);
    *start = (s < CD_PREGAP) ? 0 : s - CD_PREGAP;
    *count = (e > s) ? e - s : 0;
}

void pkt_playaudiomsf(IDEDRV drv, const UINT8 *cdb) {
    UINT32 start, count;
    msfrange(drv, cdb, &start, &count);
    audioplay(drv, start, count);
}

// Only a paused drive resumes and only a playing one pauses; in other states nothing changes, yet
// the command succeeds. dacurpos is left alone, so playback goes on where it stopped.
void pkt_pauseresume(IDEDRV drv, const UINT8 *cdb) {
    const UINT bit = ideio_unitbit(drv);
    if (cdb[8] & 1) {
        if (drv->daflag == IDEDA_PAUSED) {
            ideio.daplaying |= static_cast<UINT8>(bit);
            drv->daflag = IDEDA_PLAYING;
        }
    } else if (drv->daflag == IDEDA_PLAYING) {
        ideio.daplaying &= static_cast<UINT8>(~bit);
        drv->daflag = IDEDA_PAUSED;
    }
    good(drv);
}

void pkt_modeselect(IDEDRV drv, const UINT8 *cdb) {
    if (cdb[1] & 1) {
        senseerror(drv, ATAPI_SK_ILLEGAL_REQUEST, ATAPI_ASC_INVALID_FIELD);
        return;
    }
    good(drv);
}

// Appends a mode page as far as the allocation length allows.
void putpage(UINT8 *b, UINT *total, UINT alloc, const MODEPAGE &page, bool changeable) {
    const UINT8 *src = changeable ? page.chg : page.def;
    for (UINT i = 0; i < page.size; i++, (*total)++) {
        if (*total < alloc) {
            b[*total] = src[i];
        }
    }
}

void pkt_modesense(IDEDRV drv, const UINT8 *cdb) {
    // Clipping to the buffer size matters because putpage checks against alloc and nothing else.
    const UINT alloc = minu(be16(cdb + 7), IDEIO_BUFSIZE);
    const UINT pagecode = cdb[2] & 0x3f;
    const bool chg = (cdb[2] & 0x40) != 0;
    UINT8 *b = drv->buf;
    memset(b, 0, 8);
    SXSIDEV sxsi = mounted(drv);
    if (!hasdisc(drv) || sxsi == nullptr) {
        b[2] = 0x70;
    } else if ((sxsi->mediatype & (SXSIMEDIA_DATA | SXSIMEDIA_AUDIO)) == SXSIMEDIA_AUDIO) {
        b[2] = 0x02;
    } else if ((sxsi->mediatype & (SXSIMEDIA_DATA | SXSIMEDIA_AUDIO)) == (SXSIMEDIA_DATA | SXSIMEDIA_AUDIO)) {
        b[2] = 0x03;
    } else {
        b[2] = 0x01;
    }
    if (alloc <= 7) {
        setbe16(b, alloc - 2);
        senddata(drv, alloc);
        return;
    }
    // Pages start after the 8-byte header, so b[8] is the first byte of the first page.
    UINT total = 8;
    switch (pagecode) {
        case 0x01:
            putpage(b, &total, alloc, page01, chg);
            break;
        case 0x0d:
            putpage(b, &total, alloc, page0d, chg);
            break;
        case 0x0e:
            putpage(b, &total, alloc, page0e, chg);
            break;
        case 0x0f: {
            putpage(b, &total, alloc, page0f, chg);
            // Bytes 4 and 5 of this page repeat capability bits of page 2a in another arrangement.
            // The current values give v4 = 0x11 and v5 = 0x18.
            const UINT8 *cap = chg ? page2a.chg : page2a.def;
            const UINT8 v4 = static_cast<UINT8>((cap[4] & 0x01) | ((cap[5] & 0x04) << 2) | ((cap[6] & 0x02) << 6));
            const UINT8 v5 = static_cast<UINT8>((cap[7] & 0x03) << 3);
            if (alloc > 12) {
                b[12] = v4;
            }
            if (alloc > 13) {
                b[13] = v5;
            }
            // Asking for the whole page, 8 + 16 bytes, switches the drive to BCD times from now
            // on. This affects storemsf, loadmsf and how TEST UNIT READY reports a disc change.
            if (alloc >= 24) {
                drv->damsfbcd = 1;
            }
            break;
        }
        case 0x2a:
            putpage(b, &total, alloc, page2a, chg);
            break;
        // All pages together make 60 bytes. Page 0f is left out, so this request does not switch
        // to BCD times.
        case 0x3f:
            putpage(b, &total, alloc, page01, chg);
            putpage(b, &total, alloc, page0d, chg);
            putpage(b, &total, alloc, page0e, chg);
            putpage(b, &total, alloc, page2a, chg);
            break;
        default:
            senseerror(drv, ATAPI_SK_ILLEGAL_REQUEST, ATAPI_ASC_INVALID_FIELD);
            return;
    }
    setbe16(b, total - 2);
    senddata(drv, minu(alloc, total));
}

void pkt_readcdmsf(IDEDRV drv, const UINT8 *cdb) {
    UINT32 start, count;
    msfrange(drv, cdb, &start, &count);
    readcd(drv, start, count, cdb[9]);
}

void pkt_readcd(IDEDRV drv, const UINT8 *cdb) {
    const UINT32 count = (static_cast<UINT32>(cdb[6]) << 16) | (cdb[7] << 8) | cdb[8];
    readcd(drv, be32(cdb + 2), count, cdb[9]);
}

void pkt_unknown(IDEDRV drv, const UINT8 *cdb) {
    aborted(drv);
}

struct PKTROW {
    UINT8 code;
    PKTFN fn;
};

constexpr PKTROW pktrows[] = {
    {0x00, pkt_testunitready}, {0x03, pkt_requestsense}, {0x12, pkt_inquiry},      {0x1b, pkt_startstop},
    {0x1e, pkt_good},          {0x25, pkt_readcapacity}, {0x28, pkt_read10},       {0x2b, pkt_seek},
    {0x42, pkt_readsubch},     {0x43, pkt_readtoc},      {0x45, pkt_playaudio10},  {0x46, pkt_getconfig},
    {0x47, pkt_playaudiomsf},  {0x4b, pkt_pauseresume},  {0x55, pkt_modeselect},   {0x5a, pkt_modesense},
    {0xb9, pkt_readcdmsf},     {0xbe, pkt_readcd},
};

// The table is built at compile time. Every opcode starts as pkt_unknown, so the dispatcher needs
// no null or range check; a new command needs only a row in pktrows.
constexpr std::array<PKTFN, 256> makepkttable(void) {
    std::array<PKTFN, 256> t{};
    for (auto &f : t) {
        f = pkt_unknown;
    }
    for (const PKTROW &r : pktrows) {
        t[r.code] = r.fn;
    }
    return t;
}

constexpr std::array<PKTFN, 256> pkttable = makepkttable();

}  // namespace

void atapi_initialize(void) {
    mediachangeflag = 0;
}

void atapi_deinitialize(void) {
}

void atapicmd_a0(IDEDRV drv) {
    // The packet is copied out first because handlers build their reply in drv->buf while still
    // reading cdb.
    UINT8 cdb[12];
    memcpy(cdb, drv->buf, sizeof(cdb));
    pkttable[cdb[0]](drv, cdb);
}

// Delivers one sector per call, for the first sector as well as the following ones. A READ CD in
// progress goes to readcd_sector; everything else reads 2048 user bytes.
void atapi_dataread(IDEDRV drv) {
    if (drv->nsectors == 0) {
        drv->dmy = 0;
        aborted(drv);
        return;
    }
    if (drv->dmy & READCD_RUNNING) {
        readcd_sector(drv, static_cast<UINT8>(drv->dmy));
        return;
    }
    SXSIDEV sxsi = ideio_sxsi(drv);
    if (sxsi == nullptr) {
        errorend(drv);
        return;
    }
    // Cleared before the read, so that the flag tested below belongs to this sector.
    sxsi->cdflag_ecc = CD_ECC_NOERROR;
    if (sxsi_read(ideio_unit(drv), drv->sector, drv->buf, CD_SECSIZE_DATA) != 0x00) {
        errorend(drv);
        return;
    }
    // With ECC checking on, an uncorrectable sector ends the command before any data phase;
    // corrected ones are dealt with in dataread_end.
    if (vq7cfg.usecdecc && (sxsi->cdflag_ecc & CD_ECC_BITMASK) == CD_ECC_ERROR) {
        sxsi->cdflag_ecc = CD_ECC_NOERROR;
        senseerror(drv, ATAPI_SK_MEDIUM_ERROR, ATAPI_ASC_UNRECOVERED_READ);
        return;
    }
    drv->status = static_cast<UINT8>((drv->status & 0x4e) | IDESTAT_DRQ);
    dataread_end(drv, CD_SECSIZE_DATA);
}
