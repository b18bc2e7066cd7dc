/*
 * Answers the file requests DOS passes to a network redirector for one drive letter, mapping them
 * to a host folder. hostdrv_mount comes first and takes the drive number, DOS version and
 * data-area address from the guest. hostdrv_intr then copies the register image from SS:BP, picks
 * a handler by AL and writes the image back. Handlers for paths or open files check that the drive
 * is theirs and work on copies of DOS's structures. Open files and the current search stay in the
 * global hostdrv between calls. A set zero flag means the call was taken; carry in the image means
 * an error.
 */
#include "generic/hostdrv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/byteorder.h"
#include "cpucore.h"
#include "generic/hostdrvs_fs.h"
#include "io/vq7sysp.h"
#include "pccore.h"

HOSTDRV hostdrv;

namespace {

// DOS error codes. fail() puts them into the guest's AX, so the values are fixed by DOS.
enum {
    ERR_FILENOTFOUND = 2,
    ERR_PATHNOTFOUND = 3,
    ERR_NOHANDLESLEFT = 4,
    ERR_ACCESSDENIED = 5,
    ERR_INVALDACCESSMODE = 12,
    ERR_NOMOREFILES = 18,
    ERR_WRITEFAULT = 29,
    ERR_READFAULT = 30,
    ERR_DISKFULL = 39
};

// Register image at SS:BP.
enum { R_ES = 0, R_DS = 2, R_DI = 4, R_SI = 6, R_BX = 12, R_DX = 14, R_CX = 16, R_AX = 18, R_FLAGS = 24 };
// The flags word at 24 is the last one. f_redirection reads the caller's word directly above the
// image, at BP + 26.
constexpr UINT IMAGESIZE = 26;

// Byte offsets within DOS's swappable data area, which differ between DOS 3 and DOS 4 and later.
// size is how much is copied in and out; cdsptr locates a far pointer, offset word first, to a
// directory structure of cdssize bytes.
struct SDALAYOUT {
    UINT size;
    UINT current_dta, file_name, file_name_2, srchrec, dirrec, fcb_name, fcb_name_2, srch_attr;
    UINT cdsptr, action_2E, mode_2E;
    UINT cdssize;
};
// DOS 3 has no fields for the extended open, so both offsets are 0 and f_extopen turns this layout
// away before using them.
constexpr SDALAYOUT SDA3 = {749, 12, 146, 274, 402, 423, 536, 548, 570, 620, 0, 0, 81};
constexpr SDALAYOUT SDA4 = {821, 12, 158, 286, 414, 435, 555, 567, 589, 642, 733, 737, 88};
// The two name fields lie one after the other: 146 + 128 = 274 in SDA3.
constexpr UINT SDA_NAMESIZE = 128;
constexpr UINT CDS_PATHSIZE = 67;
constexpr UINT CDS_ROOTOFS = 79;

// File table entry.
enum {
    SFT_HANDLECOUNT = 0, SFT_OPENMODE = 2, SFT_ATTR = 4, SFT_DEVINFO = 5, SFT_DRVRPTR = 7, SFT_START = 11,
    SFT_TIME = 13, SFT_DATE = 15, SFT_SIZE = 17, SFT_POS = 21, SFT_RELSEC = 25, SFT_ABSSEC = 27,
    SFT_DIRSEC = 29, SFT_DIRENTRY = 31, SFT_NAME = 32
};
// The 11-byte name at offset 32 ends the part that is copied: 32 + 11 = 43.
constexpr UINT SFTSIZE = 43;

// Prefix that marks a directory structure as belonging to this drive. The length of 10 leaves out
// the NUL.
const char ROOTNAME[] = "\\\\HOSTDRV\\";
constexpr UINT ROOTNAMELEN = 10;

// Working copy of one request. Guest memory changes when a write_ helper runs or, for img, when
// hostdrv_intr stores it at the end, so a handler that stops early leaves the guest's structures
// as they were.
struct INTRST {
    UINT8 img[IMAGESIZE];
    BOOL chardev;
    const SDALAYOUT *lay;
    // Sized for SDA4, the larger layout; cds likewise holds the 88 bytes of DOS 4.
    UINT8 sda[821];
    UINT16 cds_off, cds_seg;
    UINT8 cds[88];
    // Index in the directory structure's path at which the drive's own root begins.
    UINT rootofs;
    char filename[SDA_NAMESIZE + 1];   // from the drive's root on
    char filename2[SDA_NAMESIZE + 1];
    UINT8 sft[SFTSIZE];
};

UINT16 rd16(const UINT8 *b, UINT o) { return loadle16(b + o); }
UINT32 rd32(const UINT8 *b, UINT o) { return loadle32(b + o); }
void wr16(UINT8 *b, UINT o, UINT v) { storele16(b + o, v); }
void wr32(UINT8 *b, UINT o, UINT32 v) { storele32(b + o, v); }

// Clears AX as well as carry, so a handler that returns a value in AX has to store it after this
// call.
void succeed(INTRST *is) {
    wr16(is->img, R_FLAGS, rd16(is->img, R_FLAGS) & ~C_FLAG);
    wr16(is->img, R_AX, 0);
}

void fail(INTRST *is, UINT err) {
    wr16(is->img, R_FLAGS, rd16(is->img, R_FLAGS) | C_FLAG);
    wr16(is->img, R_AX, err);
}

// Takes back the zero flag that hostdrv_intr set before calling the handler, which tells the guest
// that the request is for someone else.
void passon(void) {
    CPU_FLAG &= ~Z_FLAG;
}

BOOL canwrite(void) { return (vq7cfg.hdrvacc & HDFMODE_WRITE) != 0; }
BOOL candelete(void) { return (vq7cfg.hdrvacc & HDFMODE_DELETE) != 0; }

// Without write access the guest sees each entry as read-only, whatever the host says.
UINT dosattr(UINT attr) {
    return canwrite() ? attr : (attr | FILEATTR_READONLY);
}

// Packs the time the DOS way, in steps of two seconds: 13:45:30 gives 13 * 2048 + 45 * 32 + 15 =
// 28079. A time the host could not supply becomes 0.
UINT dostime(const HDRVFILE &f) {
    return (f.caps & FLICAPS_TIME) ? f.time.hour * 2048 + f.time.minute * 32 + f.time.second / 2 : 0;
}

// Years count from 1980: 2000-03-15 gives 20 * 512 + 3 * 32 + 15 = 10351. Earlier years and
// missing dates become 0.
UINT dosdate(const HDRVFILE &f) {
    return (f.caps & FLICAPS_DATE) && f.date.year >= 1980 ? (f.date.year - 1980) * 512 + f.date.month * 32 + f.date.day
                                                          : 0;
}

// A name of the guest's data area, at most 128 bytes with or without NUL.
void copyname(char *out, const UINT8 *field, UINT skip) {
    // One byte longer than the field, so that strlen stops even when the guest's name fills all
    // 128 bytes.
    char tmp[SDA_NAMESIZE + 1];
    std::memcpy(tmp, field, SDA_NAMESIZE);
    tmp[SDA_NAMESIZE] = '\0';
    const size_t len = std::strlen(tmp);
    // A name no longer than the root prefix stands for the root and becomes empty. With skip 9,
    // \\HOSTDRV\A.TXT becomes \A.TXT.
    if (skip >= len) {
        out[0] = '\0';
    } else {
        std::memcpy(out, tmp + skip, len - skip + 1);
    }
}

void read_sda(INTRST *is) {
    is->lay = hostdrv.stat.dosver_major >= 4 ? &SDA4 : &SDA3;
    memr_reads(hostdrv.stat.sda_seg, hostdrv.stat.sda_off, is->sda, is->lay->size);
}

// Stores the whole area, not just changed fields. read_sda must have run in the same request, or
// zeros would overwrite DOS's data.
void write_sda(INTRST *is) {
    memr_writes(hostdrv.stat.sda_seg, hostdrv.stat.sda_off, is->sda, is->lay->size);
}

// The result is 11 bytes without a NUL, name and extension padded to 8 and 3; use it with the mem
// functions, not the str ones.
const char *fcbname(const INTRST *is) { return reinterpret_cast<const char *>(is->sda + is->lay->fcb_name); }
const char *fcbname2(const INTRST *is) { return reinterpret_cast<const char *>(is->sda + is->lay->fcb_name_2); }

BOOL iswild(const char *fcb) {
    return std::memchr(fcb, '?', 11) != nullptr;
}

// The request is for this drive: data area and directory structure read.
BOOL pathishostdrv(INTRST *is) {
    read_sda(is);
    is->cds_off = rd16(is->sda, is->lay->cdsptr);
    is->cds_seg = rd16(is->sda, is->lay->cdsptr + 2);
    memr_reads(is->cds_seg, is->cds_off, is->cds, is->lay->cdssize);
    // The path prefix decides whose drive this is. A mismatch is no error: the request goes on
    // with the image untouched.
    if (std::memcmp(is->cds, ROOTNAME, ROOTNAMELEN) != 0) {
        passon();
        return FALSE;
    }
    if (is->chardev) {
        fail(is, ERR_ACCESSDENIED);
        return FALSE;
    }
    is->rootofs = rd16(is->cds, CDS_ROOTOFS);
    // rootofs comes from guest memory. The limit keeps the current-directory pointer and the room
    // that f_chdir derives from it inside the path field.
    if (is->rootofs >= CDS_PATHSIZE) {
        fail(is, ERR_PATHNOTFOUND);
        return FALSE;
    }
    copyname(is->filename, is->sda + is->lay->file_name, is->rootofs);
    copyname(is->filename2, is->sda + is->lay->file_name_2, is->rootofs);
    return TRUE;
}

// Ends a successful path request. It needs the copies and the address that pathishostdrv read;
// f_chdir relies on it to deliver the new current directory.
void write_path(INTRST *is) {
    write_sda(is);
    memr_writes(is->cds_seg, is->cds_off, is->cds, is->lay->cdssize);
}

void read_sft(INTRST *is) {
    memr_reads(rd16(is->img, R_ES), rd16(is->img, R_DI), is->sft, SFTSIZE);
}

void write_sft(INTRST *is) {
    memr_writes(rd16(is->img, R_ES), rd16(is->img, R_DI), is->sft, SFTSIZE);
}

BOOL sftishostdrv(INTRST *is) {
    read_sft(is);
    // The low six bits of the device word hold the drive number that fill_sft stored: 0x8043 &
    // 0x3F is drive 3.
    if ((rd16(is->sft, SFT_DEVINFO) & 0x3F) != hostdrv.stat.drive_no) {
        passon();
        return FALSE;
    }
    return TRUE;
}

// The open slot the entry names, or null.
tagHostDrvHandle *sftslot(const INTRST *is) {
    const UINT idx = rd16(is->sft, SFT_START);
    // The slot number comes from the guest's table, so it is checked against the table size and
    // against slots already closed.
    if (idx >= hostdrv.fhdl.size() || hostdrv.fhdl[idx].hdl == nullptr) {
        return nullptr;
    }
    return &hostdrv.fhdl[idx];
}

// Describes an opened file to DOS. The handle count is left alone and the open mode is taken from
// the entry, so read_sft must have run before. SFT_START carries the slot number, by which sftslot
// finds the host file again.
void fill_sft(INTRST *is, UINT slot, const HDRVFILE &f) {
    UINT8 *s = is->sft;
    wr16(s, SFT_START, slot);
    s[SFT_ATTR] = static_cast<UINT8>(dosattr(f.attr));
    wr16(s, SFT_TIME, dostime(f));
    wr16(s, SFT_DATE, dosdate(f));
    wr32(s, SFT_SIZE, f.size);
    wr16(s, SFT_DIRSEC, 0xFFFF);
    s[SFT_DIRENTRY] = 0xFF;
    std::memcpy(s + SFT_NAME, f.fcbname, 11);
    UINT mode = rd16(s, SFT_OPENMODE);
    // Bit 15 marks an open through an FCB: 0x8002 becomes 0x80F2 and the CPU's carry is set.
    // Otherwise the sharing bits are removed, 0x0042 becoming 0x0002.
    if (mode & 0x8000) {
        mode |= 0xF0;
        CPU_FLAG |= C_FLAG;
    } else {
        mode &= 0xFF0F;
    }
    wr16(s, SFT_OPENMODE, mode);
    wr16(s, SFT_DEVINFO, 0x8040 | hostdrv.stat.drive_no);
    wr32(s, SFT_DRVRPTR, 0);
    wr32(s, SFT_POS, 0);
    wr16(s, SFT_RELSEC, 0xFFFF);
    wr16(s, SFT_ABSSEC, 0xFFFF);
}

// A free slot, taken before any host file is touched so that a refused
// request leaves every file as it was; -1 when all are in use.
int freeslot(void) {
    return hostdrvs_fhdlsea(&hostdrv.fhdl);
}

// Puts an open host file into the slot and fills the entry.
void takeslot(INTRST *is, int slot, FILEH fh, UINT mode, const HDRVPATH &hdp) {
    tagHostDrvHandle &h = hostdrv.fhdl[static_cast<size_t>(slot)];
    h.hdl = fh;
    h.mode = mode;
    std::memcpy(h.path, hdp.szPath, sizeof(h.path));
    fill_sft(is, static_cast<UINT>(slot), hdp.file);
    write_sft(is);
    succeed(is);
}

// Resolving a DOS name: a folder missing along the way is "path not found"
// for DOS.
UINT resolve(HDRVPATH *hdp, const char *dospath) {
    // Code 2 is passed through and means that just the last part is missing; f_mkdir and the
    // creating handlers then use hdp->szPath as the path of the new entry.
    const UINT r = hostdrvs_getrealpath(hdp, dospath);
    return r == 1 ? static_cast<UINT>(ERR_PATHNOTFOUND) : r;
}

UINT resolvedir(HDRVPATH *hdp, char *fcb, const char *dospath) {
    const UINT r = hostdrvs_getrealdir(hdp, fcb, dospath);
    return r == 1 ? static_cast<UINT>(ERR_PATHNOTFOUND) : r;
}

// Frees the list's memory too, as a large folder's entries would otherwise stay allocated after
// the search.
void droplist(void) {
    hostdrv.flist.clear();
    hostdrv.flist.shrink_to_fit();
    hostdrv.stat.flistpos = 0;
}

// Hands the next listed entry to the guest through the copied data area; the caller has to store
// that copy. The list is dropped at its end, so further calls keep returning FALSE.
BOOL find_file(INTRST *is) {
    if (hostdrv.stat.flistpos >= hostdrv.flist.size()) {
        droplist();
        return FALSE;
    }
    const HDRVFILE &f = hostdrv.flist[hostdrv.stat.flistpos].file;
    UINT8 *sr = is->sda + is->lay->srchrec;
    // f_findnext knows its own searches by this byte: drive 3 gives 0xC3, with bit 6 set and the
    // drive in the low five bits.
    sr[0] = static_cast<UINT8>(0xC0 | hostdrv.stat.drive_no);
    std::memcpy(sr + 1, fcbname(is), 11);
    sr[12] = is->sda[is->lay->srch_attr];
    // The search position is kept in stat.flistpos, so the record's own position bytes are just
    // filled.
    std::memset(sr + 13, 0xFF, 4);
    // A 32-byte DOS directory entry: name at 0, attributes at 11, time at 22, date at 24, first
    // cluster at 26 and size at 28.
    UINT8 *dr = is->sda + is->lay->dirrec;
    std::memset(dr, 0, 32);
    std::memcpy(dr, f.fcbname, 11);
    dr[11] = static_cast<UINT8>(dosattr(f.attr & 0x3F));
    wr16(dr, 22, dostime(f));
    wr16(dr, 24, dosdate(f));
    wr16(dr, 26, 0xFFFF);
    wr32(dr, 28, f.size);
    hostdrv.stat.flistpos++;
    return TRUE;
}

// An empty folder is the shared root and gets no slash: "" and "A" give "A", while "sub" and "A"
// give "sub/A".
std::string joinpath(const char *folder, const char *name) {
    std::string r(folder);
    if (!r.empty()) {
        r += '/';
    }
    return r + name;
}

// --- functions by AL

void f_installcheck(INTRST *is) {
    succeed(is);
    // Sets AL alone after succeed cleared AX, so the guest receives 0x00FF.
    is->img[R_AX] = 0xFF;
}

void f_rmdir(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    HDRVPATH hdp;
    if (iswild(fcbname(is)) || hostdrvs_getrealpath(&hdp, is->filename) != 0) {
        fail(is, ERR_PATHNOTFOUND);
        return;
    }
    // The tests run from left to right, so the host folder is touched last, after files, the
    // shared root (an empty path) and missing delete permission have been refused.
    if (!(hdp.file.attr & FILEATTR_DIRECTORY) || hdp.szPath[0] == '\0' || !candelete() ||
        hdfs_rmdir(hdp.szPath) != SUCCESS) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    succeed(is);
    write_path(is);
}

void f_mkdir(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    HDRVPATH hdp;
    if (iswild(fcbname(is))) {
        fail(is, ERR_PATHNOTFOUND);
        return;
    }
    const UINT r = resolve(&hdp, is->filename);
    // Result 2 is the wanted case here: the parent exists and the name is free. Result 0 means the
    // name is taken and is refused below.
    if (r != 0 && r != 2) {
        fail(is, r);
        return;
    }
    if (r != 2 || !canwrite() || hdfs_mkdir(hdp.szPath) != SUCCESS) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    succeed(is);
    write_path(is);
}

void f_chdir(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    // Points into the copied directory structure, so the new path takes effect when write_path
    // stores it.
    char *cur = reinterpret_cast<char *>(is->cds) + is->rootofs;
    // With rootofs 9 there are 67 - 9 = 58 bytes, the NUL included.
    const UINT room = CDS_PATHSIZE - is->rootofs;
    if (is->filename[0] == '\0') {
        std::strcpy(is->filename, "\\");
    } else {
        HDRVPATH hdp;
        if (std::strlen(is->filename) > 56 || iswild(fcbname(is)) ||
            hostdrvs_getrealpath(&hdp, is->filename) != 0 || hdp.szPath[0] == '\0' ||
            !(hdp.file.attr & FILEATTR_DIRECTORY)) {
            fail(is, ERR_PATHNOTFOUND);
            return;
        }
    }
    // The limit of 56 above does not cover a deeper root: with rootofs 20 there is room for 46
    // characters and the NUL.
    if (std::strlen(is->filename) + 1 > room) {
        fail(is, ERR_PATHNOTFOUND);
        return;
    }
    std::strcpy(cur, is->filename);
    succeed(is);
    write_path(is);
}

void f_close(INTRST *is) {
    if (!sftishostdrv(is)) {
        return;
    }
    const UINT count = rd16(is->sft, SFT_HANDLECOUNT);
    // Duplicated handles share one entry, so the host file stays open until the last of them is
    // closed.
    if (count > 1) {
        wr16(is->sft, SFT_HANDLECOUNT, count - 1);
    } else {
        if (tagHostDrvHandle *h = sftslot(is)) {
            file_close(h->hdl);
            // A null hdl is how sftslot recognises a closed slot. Closing an entry without an open
            // slot still succeeds.
            std::memset(h, 0, sizeof(*h));
        }
        wr16(is->sft, SFT_HANDLECOUNT, 0);
    }
    write_sft(is);
    succeed(is);
}

void f_commit(INTRST *is) {
    if (!sftishostdrv(is)) {
        return;
    }
    if (tagHostDrvHandle *h = sftslot(is)) {
        fflush(h->hdl);
    }
    succeed(is);
}

void f_read(INTRST *is) {
    if (!sftishostdrv(is)) {
        return;
    }
    tagHostDrvHandle *h = sftslot(is);
    // Bit 0 is set for write-only access (1) and clear for reading (0) and for both (2).
    if (rd16(is->sft, SFT_OPENMODE) & 1 || h == nullptr) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    const UINT32 size = rd32(is->sft, SFT_SIZE);
    const UINT32 pos = rd32(is->sft, SFT_POS);
    UINT cx = rd16(is->img, R_CX);
    // Cuts the count at the end of the file: size 1000, position 900 and CX 200 leave 100 bytes.
    // At or past the end the count is 0, which is a success and DOS's sign for end of file.
    cx = (pos >= size) ? 0 : static_cast<UINT>(std::min<UINT32>(cx, size - pos));
    wr16(is->img, R_CX, cx);
    if (cx == 0) {
        succeed(is);
        return;
    }
    // sftishostdrv reads the file entry alone, so the data area with the transfer address has to
    // be fetched here.
    read_sda(is);
    const UINT dtaoff = rd16(is->sda, is->lay->current_dta);
    const UINT dtaseg = rd16(is->sda, is->lay->current_dta + 2);
    if (file_seek64(h->hdl, pos, SEEK_SET) != static_cast<SINT64>(pos)) {
        fail(is, ERR_READFAULT);
        return;
    }
    UINT8 buf[1024];
    for (UINT done = 0; done < cx;) {
        const UINT n = std::min<UINT>(cx - done, sizeof(buf));
        // A short read fails the request before the entry is stored, so the guest's file position
        // does not move.
        if (file_read(h->hdl, buf, n) != n) {
            fail(is, ERR_READFAULT);
            return;
        }
        // Offsets wrap within the segment: 0xFF00 + 0x400 continues at 0x0300.
        memr_writes(dtaseg, (dtaoff + done) & 0xFFFF, buf, n);
        done += n;
    }
    wr32(is->sft, SFT_POS, pos + cx);
    write_sft(is);
    succeed(is);
    wr16(is->img, R_CX, cx);
}

void f_write(INTRST *is) {
    if (!sftishostdrv(is)) {
        return;
    }
    tagHostDrvHandle *h = sftslot(is);
    // a host file DOS cannot address is never changed, however it was opened
    if (!canwrite() || (rd16(is->sft, SFT_OPENMODE) & 3) == 0 || h == nullptr || !(h->mode & HDFMODE_WRITE) ||
        hdfs_fits(h->hdl) != SUCCESS) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    const UINT32 pos = rd32(is->sft, SFT_POS);
    const UINT cx = rd16(is->img, R_CX);
    // a DOS file ends below 4 GB: a write past that finds the disk full
    if (static_cast<UINT64>(pos) + cx > 0xFFFFFFFFu) {
        fail(is, ERR_DISKFULL);
        return;
    }
    if (file_seek64(h->hdl, pos, SEEK_SET) != static_cast<SINT64>(pos)) {
        fail(is, ERR_WRITEFAULT);
        return;
    }
    if (cx == 0) {
        // A write of nothing sets the file's length, as DOS does.
        if (fflush(h->hdl) != 0 || ftruncate(fileno(h->hdl), pos) != 0) {
            fail(is, ERR_WRITEFAULT);
            return;
        }
        wr32(is->sft, SFT_SIZE, pos);
    } else {
        read_sda(is);
        const UINT dtaoff = rd16(is->sda, is->lay->current_dta);
        const UINT dtaseg = rd16(is->sda, is->lay->current_dta + 2);
        UINT8 buf[1024];
        for (UINT done = 0; done < cx;) {
            const UINT n = std::min<UINT>(cx - done, sizeof(buf));
            memr_reads(dtaseg, (dtaoff + done) & 0xFFFF, buf, n);
            if (file_write(h->hdl, buf, n) != n) {
                fail(is, ERR_WRITEFAULT);
                return;
            }
            done += n;
        }
        // Flushing in the same request lets a host error surface while the guest can still be
        // told.
        if (fflush(h->hdl) != 0) {
            fail(is, ERR_WRITEFAULT);
            return;
        }
        wr32(is->sft, SFT_POS, pos + cx);
        // The size grows but does not shrink: with size 1000 and position 900, writing 50 bytes
        // keeps 1000, and writing 200 makes it 1100.
        wr32(is->sft, SFT_SIZE, std::max<UINT32>(rd32(is->sft, SFT_SIZE), pos + cx));
    }
    write_sft(is);
    succeed(is);
    wr16(is->img, R_CX, cx);
}

// Answers lock requests with success; no lock is taken on the host file.
void f_lock(INTRST *is) {
    if (sftishostdrv(is)) {
        succeed(is);
    }
}

// Reports fixed figures instead of asking the host. AX is stored after succeed, which clears it.
void f_diskspace(INTRST *is) {
    succeed(is);
    wr16(is->img, R_AX, 0xF840);
    wr16(is->img, R_BX, 0x8000);
    wr16(is->img, R_CX, 0x0200);
    wr16(is->img, R_DX, 0x8000);
}

// Host files keep their own attributes: changing them is refused.
void f_setattr(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    HDRVPATH hdp;
    if (iswild(fcbname(is))) {
        fail(is, ERR_FILENOTFOUND);
        return;
    }
    const UINT r = resolve(&hdp, is->filename);
    // Both outcomes are errors; resolving the name just lets a missing file or folder report its
    // own code.
    fail(is, r != 0 ? r : static_cast<UINT>(ERR_ACCESSDENIED));
}

void f_getattr(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    HDRVPATH hdp;
    UINT attr;
    // Eleven question marks with an empty path ask about the root, which has no entry to resolve.
    if (std::memcmp(fcbname(is), "???????????", 11) == 0 && is->filename[0] == '\0') {
        attr = FILEATTR_DIRECTORY;
    } else if (iswild(fcbname(is))) {
        fail(is, ERR_FILENOTFOUND);
        return;
    } else if (const UINT r = resolve(&hdp, is->filename); r != 0) {
        fail(is, r);
        return;
    } else {
        attr = hdp.file.attr;
    }
    succeed(is);
    // Stored after succeed, which clears AX. The mask 0x37 leaves out the volume bit 0x08.
    wr16(is->img, R_AX, dosattr(attr & 0x37));
    write_path(is);
}

// The entries a wildcard rename or delete changes; false (with the error
// given to the guest) when there are none or changing is not allowed.
bool changelist(INTRST *is, HDRVLIST *list, const HDRVPATH *dir, UINT attr) {
    hostdrvs_getpathlist(list, dir, fcbname(is), attr);
    // The dot entries stand for folders themselves and are never changed.
    list->erase(std::remove_if(list->begin(), list->end(), [](const tagHostDrvList &e) { return e.szFilename[0] == 0; }),
                list->end());
    // Tested before the permission, so a pattern that matches nothing gives "file not found" even
    // where deleting is not allowed.
    if (list->empty()) {
        fail(is, ERR_FILENOTFOUND);
        return false;
    }
    if (!candelete()) {
        fail(is, ERR_ACCESSDENIED);
        return false;
    }
    return true;
}

void f_rename(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    HDRVPATH src, dst;
    char fcb[11], fcb2[11];
    UINT r = resolvedir(&src, fcb, is->filename);
    if (r == 0) {
        r = resolvedir(&dst, fcb2, is->filename2);
    }
    if (r != 0) {
        fail(is, r);
        return;
    }
    HDRVLIST list;
    // 0x37 includes the folder bit 0x10, so folders can be renamed; f_delete passes 0x27 without
    // it.
    if (!changelist(is, &list, &src, 0x37)) {
        return;
    }
    for (const tagHostDrvList &e : list) {
        char target[11];
        std::memcpy(target, fcbname2(is), 11);
        for (int i = 0; i < 11; i++) {
            if (target[i] == '?') {
                target[i] = e.file.fcbname[i];
            }
        }
        // A fresh copy for each entry, because hostdrvs_appendname extends the path it is given.
        HDRVPATH t = dst;
        // Result 2 means the new name is free; an existing one is refused. The loop stops at the
        // first failure, and entries renamed before it keep their new names.
        if (hostdrvs_appendname(&t, target) != 2 ||
            hdfs_rename(joinpath(src.szPath, e.szFilename).c_str(), t.szPath) != SUCCESS) {
            fail(is, ERR_ACCESSDENIED);
            return;
        }
    }
    succeed(is);
    write_path(is);
}

void f_delete(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    HDRVPATH hdp;
    char fcb[11];
    const UINT r = resolvedir(&hdp, fcb, is->filename);
    if (r != 0) {
        fail(is, r);
        return;
    }
    if (iswild(fcbname(is))) {
        HDRVLIST list;
        if (!changelist(is, &list, &hdp, 0x27)) {
            return;
        }
        for (const tagHostDrvList &e : list) {
            // Stops at the first file that cannot be removed; those before it are already gone.
            if (hdfs_unlink(joinpath(hdp.szPath, e.szFilename).c_str()) != SUCCESS) {
                fail(is, ERR_ACCESSDENIED);
                return;
            }
        }
    } else {
        // Completes the folder path with the last name and fills hdp.file, which the folder test
        // below needs.
        const UINT a = hostdrvs_appendname(&hdp, fcb);
        if (a != 0) {
            fail(is, a == 2 ? static_cast<UINT>(ERR_FILENOTFOUND) : a);
            return;
        }
        if ((hdp.file.attr & FILEATTR_DIRECTORY) || !candelete() || hdfs_unlink(hdp.szPath) != SUCCESS) {
            fail(is, ERR_ACCESSDENIED);
            return;
        }
    }
    succeed(is);
    write_path(is);
}

void f_open(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    // takeslot fills and stores this copy, so the guest's entry has to be read before it.
    read_sft(is);
    HDRVPATH hdp;
    if (iswild(fcbname(is))) {
        fail(is, ERR_FILENOTFOUND);
        return;
    }
    const UINT r = resolve(&hdp, is->filename);
    if (r != 0) {
        fail(is, r);
        return;
    }
    if (hdp.file.attr & FILEATTR_DIRECTORY) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    // 0 reads, 1 writes, 2 does both; the remaining values are refused.
    const UINT access = rd16(is->sft, SFT_OPENMODE) & 7;
    if (access > 2) {
        fail(is, ERR_INVALDACCESSMODE);
        return;
    }
    if (access != 0 && !canwrite()) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    const int slot = freeslot();
    if (slot < 0) {
        fail(is, ERR_NOHANDLESLEFT);
        return;
    }
    FILEH fh = hdfs_open(hdp.szPath, access != 0);
    if (fh == nullptr) {
        // errno has to be looked at before another call can change it. EFBIG marks a file too
        // large, which exists and so is not reported as missing.
        fail(is, errno == EFBIG ? ERR_ACCESSDENIED : ERR_FILENOTFOUND);
        return;
    }
    // access + 1 turns 0, 1 and 2 into 1, 2 and 3, the slot mode that f_write tests against
    // HDFMODE_WRITE.
    takeslot(is, slot, fh, access + 1, hdp);
}

void f_create(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    read_sft(is);
    HDRVPATH hdp;
    if (iswild(fcbname(is))) {
        fail(is, ERR_FILENOTFOUND);
        return;
    }
    const UINT r = resolve(&hdp, is->filename);
    // An existing file may be created anew and loses its contents; a folder of that name may not.
    if (r == 0 && (hdp.file.attr & FILEATTR_DIRECTORY)) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    if (r != 0 && r != 2) {
        fail(is, r);
        return;
    }
    if (!canwrite()) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    const int slot = freeslot();
    if (slot < 0) {
        fail(is, ERR_NOHANDLESLEFT);
        return;
    }
    FILEH fh = hdfs_create(hdp.szPath);
    if (fh == nullptr) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    // What resolve found describes the file before it was emptied, or no file at all, so size,
    // attributes and time are renewed. If hdfs_stat fails, the earlier values stay.
    hdp.file.size = 0;
    FLINFO fli;
    if (hdfs_stat(hdp.szPath, &fli) == SUCCESS) {
        hdp.file.caps = fli.caps;
        hdp.file.attr = fli.attr;
        hdp.file.date = fli.date;
        hdp.file.time = fli.time;
    }
    takeslot(is, slot, fh, HDFMODE_READ | HDFMODE_WRITE, hdp);
}

void f_findfirst(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    // There is one search list, so a new search ends the one before it.
    droplist();
    // A search for the volume label alone gets one made-up entry. The list is dropped right after,
    // so a following find-next reports no more files.
    if (is->sda[is->lay->srch_attr] == FILEATTR_VOLUME) {
        tagHostDrvList e;
        std::memset(&e, 0, sizeof(e));
        std::memcpy(e.file.fcbname, "_HOSTDRIVE_", 11);
        e.file.attr = FILEATTR_VOLUME;
        hostdrv.flist.push_back(e);
        find_file(is);
        droplist();
        succeed(is);
        write_path(is);
        return;
    }
    HDRVPATH hdp;
    char fcb[11];
    if (hostdrvs_getrealdir(&hdp, fcb, is->filename) != 0) {
        fail(is, ERR_PATHNOTFOUND);
        return;
    }
    hostdrvs_getpathlist(&hostdrv.flist, &hdp, fcbname(is), is->sda[is->lay->srch_attr]);
    if (!find_file(is)) {
        fail(is, ERR_PATHNOTFOUND);
        return;
    }
    succeed(is);
    write_path(is);
}

void f_findnext(INTRST *is) {
    read_sda(is);
    // No directory structure is read here; the drive byte that find_file left in the search record
    // tells whose search it is.
    const UINT8 drv = is->sda[is->lay->srchrec];
    if (!(drv & 0x40) || (drv & 0x1F) != hostdrv.stat.drive_no) {
        passon();
        return;
    }
    if (!find_file(is)) {
        fail(is, ERR_NOMOREFILES);
        return;
    }
    succeed(is);
    // Stores the data area alone. write_path would also store the directory structure, which this
    // request has not read.
    write_sda(is);
}

void f_redirection(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    // The caller's AX lies just above the image; 5F02h asks for an entry of the redirection list.
    if (memr_read16(CPU_SS, (CPU_BP + IMAGESIZE) & 0xFFFF) != 0x5F02) {
        passon();
        return;
    }
    // This drive is the sole entry, at index 0; a higher index ends the guest's enumeration.
    if (rd16(is->img, R_BX) != 0) {
        fail(is, ERR_NOMOREFILES);
        return;
    }
    // These words go straight to guest memory through the live DS and BX, not through the image.
    memr_write16(CPU_DS, (CPU_BX + 2) & 0xFFFF, 0x0004);
    memr_write16(CPU_DS, (CPU_BX + 4) & 0xFFFF, 0x0001);
    // Drive 3 becomes "D:".
    const char local[3] = {static_cast<char>('A' + hostdrv.stat.drive_no), ':', '\0'};
    memr_writes(rd16(is->img, R_DS), rd16(is->img, R_SI), local, sizeof(local));
    memr_writes(rd16(is->img, R_ES), rd16(is->img, R_DI), ROOTNAME, ROOTNAMELEN + 1);
    succeed(is);
}

void f_seekend(INTRST *is) {
    if (!sftishostdrv(is)) {
        return;
    }
    const UINT32 o = static_cast<UINT32>(rd16(is->img, R_CX)) << 16 | rd16(is->img, R_DX);
    const UINT32 s = rd32(is->sft, SFT_SIZE);
    const UINT32 r = (o < s) ? o : s;
    // CX:DX counts back from the end: size 1000 and distance 200 give position 800. A distance of
    // the whole size or more stops at 0.
    wr32(is->sft, SFT_POS, (o < s) ? s - o : 0);
    write_sft(is);
    succeed(is);
    wr16(is->img, R_AX, r & 0xFFFF);
    wr16(is->img, R_DX, r >> 16);
}

void f_extopen(INTRST *is) {
    if (!pathishostdrv(is)) {
        return;
    }
    // The action and mode fields exist in the DOS 4 layout alone.
    if (is->lay != &SDA4) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    read_sft(is);
    if (iswild(fcbname(is))) {
        fail(is, ERR_FILENOTFOUND);
        return;
    }
    const UINT mode = rd16(is->sda, is->lay->mode_2E);
    const UINT action = rd16(is->sda, is->lay->action_2E);
    // fill_sft takes the open mode from the entry, so the requested mode has to be placed there
    // before takeslot runs.
    wr16(is->sft, SFT_OPENMODE, mode & 0x7F);
    const UINT access = mode & 7;
    const BOOL wantwrite = access == 1 || access == 2;
    HDRVPATH hdp;
    const UINT r = resolve(&hdp, is->filename);
    UINT cx;    // 1 opened, 2 created, 3 replaced
    if (r == 2) {
        // Bit 4 of action allows creating a missing file; the low two bits say what to do with an
        // existing one. Action 0x11 opens or creates, 0x12 replaces or creates.
        if (!(action & 0x10)) {
            fail(is, ERR_FILENOTFOUND);
            return;
        }
        if (!canwrite()) {
            fail(is, ERR_ACCESSDENIED);
            return;
        }
        cx = 2;
    } else if (r != 0) {
        fail(is, r);
        return;
    } else if (hdp.file.attr & FILEATTR_DIRECTORY) {
        fail(is, ERR_ACCESSDENIED);
        return;
    } else if ((action & 3) == 1) {
        if (wantwrite && !canwrite()) {
            fail(is, ERR_ACCESSDENIED);
            return;
        }
        cx = 1;
    } else if ((action & 3) == 2) {
        if (!canwrite()) {
            fail(is, ERR_ACCESSDENIED);
            return;
        }
        cx = 3;
    } else {
        // "Fail if exists" and undefined actions.
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    const int slot = freeslot();
    if (slot < 0) {
        fail(is, ERR_NOHANDLESLEFT);
        return;
    }
    FILEH fh = (cx == 1) ? hdfs_open(hdp.szPath, wantwrite) : hdfs_create(hdp.szPath);
    if (fh == nullptr) {
        fail(is, ERR_ACCESSDENIED);
        return;
    }
    if (cx != 1) {
        // A created or replaced file starts empty and takes the name the guest asked for.
        hdp.file.size = 0;
        std::memcpy(hdp.file.fcbname, fcbname(is), 11);
    }
    const UINT slotmode = (cx == 1) ? access + 1 : static_cast<UINT>(HDFMODE_READ | HDFMODE_WRITE);
    takeslot(is, slot, fh, std::min<UINT>(slotmode, 3), hdp);
    // Tells the guest what was done. takeslot's succeed touches AX and the flags but not CX.
    wr16(is->img, R_CX, cx);
}

typedef void (*HDRVFUNC)(INTRST *is);

constexpr UINT FUNCCOUNT = 0x2F;
// The index is AL, so the order of entries is fixed by the interface. A null entry leaves the call
// to others.
const HDRVFUNC functable[FUNCCOUNT] = {
    f_installcheck, f_rmdir, nullptr, f_mkdir, nullptr, f_chdir, f_close, f_commit,     // 00-07
    f_read, f_write, f_lock, f_lock, f_diskspace, nullptr, f_setattr, f_getattr,        // 08-0F
    nullptr, f_rename, nullptr, f_delete, nullptr, nullptr, f_open, f_create,           // 10-17
    nullptr, nullptr, nullptr, f_findfirst, f_findnext, nullptr, f_redirection, nullptr,  // 18-1F
    nullptr, f_seekend, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,           // 20-27
    nullptr, nullptr, nullptr, nullptr, nullptr, f_lock, f_extopen,                     // 28-2E
};

// Files are closed before their table is emptied and the host folder is released last. Clearing
// stat also resets is_mount, so later requests are not taken.
void clearall(void) {
    droplist();
    hostdrvs_fhdlallclose(&hostdrv.fhdl);
    hostdrv.fhdl.clear();
    hostdrv.fhdl.shrink_to_fit();
    std::memset(&hostdrv.stat, 0, sizeof(hostdrv.stat));
    hdfs_unmount();
}

}  // namespace

void hostdrv_initialize(void) {
    clearall();
}

void hostdrv_deinitialize(void) {
    clearall();
}

void hostdrv_reset(void) {
    hostdrv_deinitialize();
    hostdrv_initialize();
}

void hostdrv_mount(const char *arg1, UINT arg2) {
    // hdfs_mount stands last, so nothing is mounted when one of the earlier conditions already
    // refuses.
    if (vq7cfg.hdrvroot[0] == '\0' || !vq7cfg.hdrvenable || hostdrv.stat.is_mount || hdfs_mount() != SUCCESS) {
        vq7sysp_outstr("ng");
        return;
    }
    // The guest leaves a far pointer at 0000:0600 to a 7-byte block: drive, DOS major and minor
    // version, then offset and segment of the data area.
    const UINT16 off = memr_read16(0, 0x600);
    const UINT16 seg = memr_read16(0, 0x602);
    UINT8 blk[7];
    memr_reads(seg, off, blk, sizeof(blk));
    // Drives count from 0 for A, so 25 is the last letter. The mount made above has to be undone
    // here.
    if (blk[0] >= 26) {
        hdfs_unmount();
        vq7sysp_outstr("ng");
        return;
    }
    hostdrv.stat.drive_no = blk[0];
    hostdrv.stat.dosver_major = blk[1];
    hostdrv.stat.dosver_minor = blk[2];
    hostdrv.stat.sda_off = loadle16(blk + 3);
    hostdrv.stat.sda_seg = loadle16(blk + 5);
    hostdrv.stat.is_mount = 1;
    vq7sysp_outstr("ok");
}

void hostdrv_unmount(const char *arg1, UINT arg2) {
    if (hostdrv.stat.is_mount) {
        clearall();
    }
}

void hostdrv_intr(const char *arg1, UINT arg2) {
    INTRST is;
    std::memset(&is, 0, sizeof(is));
    // Carry clear on entry marks a request for a character device. It has to be read before the
    // next statement clears the flag.
    is.chardev = !(CPU_FLAG & C_FLAG);
    // A clear zero flag is the default answer, "not taken", which the early returns below leave in
    // place.
    CPU_FLAG &= ~(C_FLAG | Z_FLAG);
    if (!vq7cfg.hdrvenable || !hostdrv.stat.is_mount) {
        return;
    }
    // Kept so that the image goes back to the address it was read from.
    const UINT16 ss = CPU_SS;
    const UINT16 bp = CPU_BP;
    memr_reads(ss, bp, is.img, IMAGESIZE);
    const UINT al = is.img[R_AX];
    if (al >= FUNCCOUNT || functable[al] == nullptr) {
        return;
    }
    // The call counts as taken from here on, unless the handler uses passon.
    CPU_FLAG |= Z_FLAG;
    is.lay = hostdrv.stat.dosver_major >= 4 ? &SDA4 : &SDA3;
    functable[al](&is);
    memr_writes(ss, bp, is.img, IMAGESIZE);
}
