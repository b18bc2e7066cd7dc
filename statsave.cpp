// Save-state requests and the section primitives on the container's open file.
#include "statsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/qolstr.h"
#include "fdd/sxsi.h"
#include "statsave_file.h"

// Save and load requests are noted here as a filename and a state code, while the section
// functions move data between callers and the container. A section's header goes out with its
// first data and is written again at the close, once its size is known. The flags in stat, the
// header offset secpos and the position sfh.pos carry this from call to call, so a section must be
// closed before the next one begins. Image paths are stored as fixed-size records and compared
// with the files on disk when read back.
UINT8 g_u8ControlState;
char m_strStateFilename[MAX_PATH];

namespace {

// A null filename leaves an earlier request standing and still returns 0. The name is copied
// before the state is set, and a later request replaces one not yet carried out.
int request(const char *filename, UINT8 state)
{
    if (filename == nullptr) {
        return 0;
    }
    qolutf8_ncpy(m_strStateFilename, filename, sizeof(m_strStateFilename));
    g_u8ControlState = state;
    return 0;
}

}  // namespace

// Memory comes before the stream when both are set. Positions are left to the callers, and
// appending may move the vector's storage, so a place in it must be kept as an offset, not a
// pointer.
bool statflag_put(SFFILEH *sf, const void *buf, UINT size)
{
    if (sf->out != nullptr) {
        const UINT8 *p = static_cast<const UINT8 *>(buf);
        sf->out->insert(sf->out->end(), p, p + size);
        return true;
    }
    if (sf->fh == nullptr) {
        return true;
    }
    return file_write(sf->fh, buf, size) == size;
}

namespace {

// What a path names now, and a regular file's date and time. The path is
// opened once, as the image openers do: a device is never opened, and a
// FIFO put in an image's place cannot stall the check.
int pathstate(const char *path, DOSDATE *date, DOSTIME *time)
{
    int why;
    FILEH fh = file_open_regular(path, FILEREG_READ, &why);
    if (fh == nullptr) {
        return (why == FILEREG_NOTFILE) ? STATPATH_NOTFILE : STATPATH_NOTFOUND;
    }
    // If the date cannot be read the file still counts as present, with zeros for its date and
    // time.
    if (file_getdatetime(fh, date, time) != 0) {
        *date = {};
        *time = {};
    }
    file_close(fh);
    return STATPATH_SAME;
}

}  // namespace

int statsave_save(const char *filename)
{
    return request(filename, 1);
}

int statsave_load(const char *filename)
{
    return request(filename, 2);
}

int statsave_save_hdd(const char *ext)
{
    return (sxsi_state_save(ext) != 0) ? -1 : 0;
}

int statsave_load_hdd(const char *ext)
{
    return (sxsi_state_load(ext) != 0) ? -1 : 0;
}

// An error sticks: once a write has failed, later ones return -1 without putting anything out. A
// size of 0 succeeds before buf is looked at and does not open the section.
int statflag_write(STFLAGH sfh, const void *buf, UINT size)
{
    if (sfh == nullptr) {
        return -1;
    }
    SFFILEH *sf = reinterpret_cast<SFFILEH *>(sfh);
    if (!(sf->stat & SFFILEH_WRITE) || (sf->stat & SFFILEH_ERROR)) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    if (buf == nullptr) {
        return -1;
    }
    if (!(sf->stat & SFFILEH_BLOCK)) {
        // the header goes out with the first data, so an empty writer leaves no section
        sf->stat |= SFFILEH_BLOCK;
        sf->sfh.pos = 0;
        if (!statflag_put(sf, &sf->sfh.hdr, sizeof(sf->sfh.hdr))) {
            sf->stat |= SFFILEH_ERROR;
            return -1;
        }
    }
    if (!statflag_put(sf, buf, size)) {
        sf->stat |= SFFILEH_ERROR;
        return -1;
    }
    sf->sfh.pos += size;
    // The size follows the furthest position written: from 0, writes of 10 and 6 bytes leave both
    // at 16.
    if (sf->sfh.hdr.size < sf->sfh.pos) {
        sf->sfh.hdr.size = sf->sfh.pos;
    }
    return 0;
}

// A read is whole or fails, and a failure leaves pos unmoved. The room left is found by
// subtraction, which cannot wrap once pos is known to be within the size: at 12 of 16, a read of 8
// fails because 4 remain.
int statflag_read(STFLAGH sfh, void *buf, UINT size)
{
    if (sfh == nullptr || (buf == nullptr && size != 0)) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    SFFILEH *sf = reinterpret_cast<SFFILEH *>(sfh);
    // never past the section, whatever its header claims
    if (sf->sfh.pos > sf->sfh.hdr.size || size > sf->sfh.hdr.size - sf->sfh.pos) {
        return -1;
    }
    // Memory is indexed by pos, but the stream is read where it stands, so it must already be at
    // that position.
    if (sf->in != nullptr) {
        std::memcpy(buf, sf->in + sf->sfh.pos, size);
    } else if (file_read(sf->fh, buf, size) != size) {
        return -1;
    }
    sf->sfh.pos += size;
    return 0;
}

void statflag_seterr(STFLAGH sfh, const char *text)
{
    if (sfh == nullptr || sfh->err == nullptr || sfh->errlen <= 0) {
        return;
    }
    qolutf8_ncat(sfh->err, text, (UINT)sfh->errlen);
    qolutf8_ncat(sfh->err, "\n", (UINT)sfh->errlen);
}

int statflag_writepath(STFLAGH sfh, const char *path, UINT ftype, int readonly)
{
    STATPATH sp;
    // Clearing the whole record keeps stray stack bytes out of the file. An empty path still
    // writes a full record, and a missing image keeps its path with a zero date.
    std::memset(&sp, 0, sizeof(sp));
    if (path != nullptr && path[0] != '\0') {
        qolutf8_ncpy(sp.path, path, sizeof(sp.path));
        sp.ftype = ftype;
        sp.readonly = readonly;
        DOSDATE date;
        DOSTIME time;
        if (pathstate(path, &date, &time) == STATPATH_SAME) {
            sp.year = date.year;
            sp.month = date.month;
            sp.day = date.day;
            sp.hour = time.hour;
            sp.minute = time.minute;
            sp.second = time.second;
        }
    }
    return statflag_write(sfh, &sp, sizeof(sp));
}

int statflag_pathstate(const STATPATH *sp, const char *devname, char *line, UINT size)
{
    DOSDATE date;
    DOSTIME time;
    // The date and time are set only when the result is STATPATH_SAME, so the comparison below
    // must test that first. An older date counts as updated just as a newer one does.
    int state = pathstate(sp->path, &date, &time);
    if (state == STATPATH_SAME &&
        (date.year != sp->year || date.month != sp->month || date.day != sp->day ||
         time.hour != sp->hour || time.minute != sp->minute || time.second != sp->second)) {
        state = STATPATH_UPDATED;
    }
    if (line != nullptr && size != 0) {
        line[0] = '\0';
        // the image's own name, so a question about it names the file
        if (state == STATPATH_NOTFOUND) {
            std::snprintf(line, size, "%s: not found (%s)", devname, sp->path);
        } else if (state == STATPATH_UPDATED) {
            std::snprintf(line, size, "%s: updated (%s)", devname, sp->path);
        } else if (state == STATPATH_NOTFILE) {
            std::snprintf(line, size, "%s: %s is not an image file", devname, sp->path);
        }
    }
    return state;
}

int statflag_checkpath(STFLAGH sfh, const char *devname)
{
    STATPATH sp;
    if (statflag_read(sfh, &sp, sizeof(sp)) != 0) {
        return STATFLAG_FAILURE;
    }
    // The path comes from the file and may lack its terminator.
    sp.path[sizeof(sp.path) - 1] = '\0';
    if (sp.path[0] == '\0') {
        return STATFLAG_SUCCESS;
    }
    char line[MAX_PATH + 64];
    const int state = statflag_pathstate(&sp, devname, line, sizeof(line));
    if (state == STATPATH_SAME) {
        return STATFLAG_SUCCESS;
    }
    statflag_seterr(sfh, line);
    // A path that is no image file fails the check; a missing or updated image gives a flag the
    // caller can combine with others.
    return (state == STATPATH_NOTFILE) ? STATFLAG_FAILURE : STATFLAG_DISKCHG;
}

int statflag_closesection(SFFILEH *sf)
{
    if (sf == nullptr) {
        return -1;
    }
    int ret = 0;
    const UINT size = sf->sfh.hdr.size;
    // Data is padded to a multiple of 16: 20 bytes become 32, with 12 zeros added, and 32 stay 32.
    const UINT padded = (size + 15) & ~15u;
    if ((sf->stat & (SFFILEH_WRITE | SFFILEH_BLOCK)) == (SFFILEH_WRITE | SFFILEH_BLOCK)) {
        static const UINT8 zero[16] = {};
        if (!statflag_put(sf, zero, padded - size)) {
            sf->stat |= SFFILEH_ERROR;
            ret = -1;
        } else if (sf->out != nullptr) {
            // The header's final size is known only now, so the copy put out with the first data
            // is overwritten in place at secpos.
            std::memcpy(sf->out->data() + sf->secpos, &sf->sfh.hdr, sizeof(sf->sfh.hdr));
        } else if (sf->fh != nullptr &&
                   (file_seek64(sf->fh, sf->secpos, SEEK_SET) != (SINT64)sf->secpos ||
                    file_write(sf->fh, &sf->sfh.hdr, sizeof(sf->sfh.hdr)) != sizeof(sf->sfh.hdr))) {
            sf->stat |= SFFILEH_ERROR;
            ret = -1;
        }
    }
    if (sf->stat & SFFILEH_BLOCK) {
        sf->stat &= ~SFFILEH_BLOCK;
        // The next header follows this one and its padded data: from 48, a section of 20 bytes
        // moves secpos to 48 + 16 + 32 = 96. The stream must then be moved there, as rewriting the
        // header left it just behind that header.
        sf->secpos += (UINT)sizeof(VQ7FENT) + padded;
        if (sf->out == nullptr && sf->fh != nullptr &&
            file_seek64(sf->fh, sf->secpos, SEEK_SET) != (SINT64)sf->secpos) {
            sf->stat |= SFFILEH_ERROR;
            ret = -1;
        }
    }
    return ret;
}
