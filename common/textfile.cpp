/*
 * Reads lines from a byte text file and writes text to one through a single buffer that serves
 * both directions. Opening or creating leaves the handle idle with fpos behind any byte-order
 * mark; the first textfile_read or textfile_write calls setmode, which seeks there. A later change
 * of direction goes through setmode as well, which settles the buffer first. The handle owns its
 * file, and textfile_close writes out what is still buffered.
 */
#include "common/textfile.h"

#include <cstdlib>
#include <cstring>

namespace {

enum {
    TFMODE_IDLE = 0,
    TFMODE_READ = 1,
    TFMODE_WRITE = 2
};

constexpr UINT8 utf8bom[3] = {0xef, 0xbb, 0xbf};

// Writes the buffered output; false when the file took fewer bytes.
bool flushwrite(TEXTFILEH tfh) {
    bool ok = true;
    // The buffer is emptied even after a short write, so unwritten bytes are not tried again; fpos
    // advances only by what the file took.
    if (tfh->bufpos) {
        const UINT written = file_write(tfh->fh, tfh->buf, tfh->bufpos);
        tfh->fpos += written;
        ok = (written == tfh->bufpos);
    }
    tfh->bufpos = 0;
    tfh->bufrem = tfh->bufsize;
    return ok;
}

bool setmode(TEXTFILEH tfh, UINT8 mode) {
    bool ok = true;
    if (tfh->mode == mode) {
        return ok;
    }
    if (tfh->mode == TFMODE_READ) {
        // While reading, fpos stands behind the whole buffer, so the unread rest is taken back.
        // After 256 bytes read from position 3 with 10 consumed, 259 - 246 gives 13.
        tfh->fpos -= tfh->bufrem;
    } else if (tfh->mode == TFMODE_WRITE) {
        ok = flushwrite(tfh);
    }
    file_seek(tfh->fh, static_cast<SINT32>(tfh->fpos), SEEK_SET);
    tfh->bufpos = 0;
    // Zero makes a reader refill at once and makes a writer call flushwrite, which with bufpos 0
    // only opens the full buffer.
    tfh->bufrem = 0;
    tfh->mode = mode;
    return ok;
}

void refill(TEXTFILEH tfh) {
    const UINT got = file_read(tfh->fh, tfh->buf, tfh->bufsize);
    tfh->fpos += got;
    tfh->bufpos = 0;
    tfh->bufrem = got;
}

// An overlong line is consumed to its end and only the stored part is cut. A last line without a
// line end still counts as read; FAILURE means that not one byte was left.
UINT readline_byte(TEXTFILEH tfh, char *buffer, UINT size) {
    bool consumed = false;
    UINT len = 0;
    for (;;) {
        if (tfh->bufrem == 0) {
            refill(tfh);
            if (tfh->bufrem == 0) {
                break;
            }
        }
        const UINT8 c = tfh->buf[tfh->bufpos++];
        tfh->bufrem--;
        consumed = true;
        if (c == '\n') {
            break;
        }
        if (c == '\r') {
            // A CR can be the last byte in the buffer, and its LF must not be taken for an extra
            // empty line.
            if (tfh->bufrem == 0) {
                refill(tfh);
            }
            if (tfh->bufrem && tfh->buf[tfh->bufpos] == '\n') {
                tfh->bufpos++;
                tfh->bufrem--;
            }
            break;
        }
        if (len + 1 < size) {
            buffer[len++] = static_cast<char>(c);
        }
    }
    if (size) {
        buffer[len] = '\0';
    }
    return consumed ? SUCCESS : FAILURE;
}

TEXTFILEH newhandle(FILEH fh, UINT buffersize, UINT64 textstart) {
    // The size is rounded down to a multiple of 4 and is at least 256: 1001 gives 1000, 0 gives
    // 256.
    UINT bufsize = buffersize & ~3u;
    if (bufsize < 256) {
        bufsize = 256;
    }
    TEXTFILEH tfh = static_cast<TEXTFILEH>(calloc(1, sizeof(_textfile) + bufsize));
    if (tfh == nullptr) {
        return nullptr;
    }
    tfh->mode = TFMODE_IDLE;
    tfh->width = 1;
    tfh->fh = fh;
    tfh->fpos = textstart;
    tfh->buf = reinterpret_cast<UINT8 *>(tfh + 1);
    tfh->bufsize = bufsize;
    tfh->readfn = readline_byte;
    return tfh;
}

}  // namespace

TEXTFILEH textfile_open(const char *filename, UINT buffersize) {
    FILEH fh = file_open_rb(filename);
    return (fh != nullptr) ? textfile_openfh(fh, buffersize) : nullptr;
}

TEXTFILEH textfile_openfh(FILEH fh, UINT buffersize) {
    if (fh == nullptr) {
        return nullptr;
    }
    UINT8 hdr[4];
    // These bytes are only inspected. The seek in setmode goes back to textstart, so text among
    // them is not lost.
    const UINT hdrsize = file_read(fh, hdr, sizeof(hdr));
    UINT textstart = 0;
    if (hdrsize >= 2 &&
        ((hdr[0] == 0xff && hdr[1] == 0xfe) || (hdr[0] == 0xfe && hdr[1] == 0xff))) {
        file_close(fh);     // UCS-2 text is not read here
        return nullptr;
    }
    if (hdrsize >= 3 && memcmp(hdr, utf8bom, 3) == 0) {
        textstart = 3;
    }
    TEXTFILEH tfh = newhandle(fh, buffersize, textstart);
    if (tfh == nullptr) {
        file_close(fh);
    }
    return tfh;
}

TEXTFILEH textfile_create(const char *filename, UINT buffersize) {
    FILEH fh = file_create(filename);
    if (fh == nullptr) {
        return nullptr;
    }
    if (file_write(fh, utf8bom, sizeof(utf8bom)) != sizeof(utf8bom)) {
        file_close(fh);
        return nullptr;
    }
    TEXTFILEH tfh = newhandle(fh, buffersize, sizeof(utf8bom));
    if (tfh == nullptr) {
        file_close(fh);
    }
    return tfh;
}

UINT textfile_read(TEXTFILEH tfh, char *buffer, UINT size) {
    if (tfh == nullptr) {
        return FAILURE;
    }
    if (!setmode(tfh, TFMODE_READ)) {
        // A failed flush of earlier writes is reported here, but the mode has changed by then, so
        // the next call reads.
        return FAILURE;
    }
    return tfh->readfn(tfh, buffer, size);
}

UINT textfile_write(TEXTFILEH tfh, const char *buffer) {
    if (tfh == nullptr) {
        return FAILURE;
    }
    // A failure is remembered while the rest is still buffered. Success can mean that the text
    // only reached the buffer.
    bool ok = setmode(tfh, TFMODE_WRITE);
    UINT len = static_cast<UINT>(strlen(buffer));
    while (len) {
        if (tfh->bufrem == 0) {
            ok = flushwrite(tfh) && ok;
        }
        const UINT n = (len < tfh->bufrem) ? len : tfh->bufrem;
        memcpy(tfh->buf + tfh->bufpos, buffer, n);
        tfh->bufpos += n;
        tfh->bufrem -= n;
        buffer += n;
        len -= n;
    }
    return ok ? SUCCESS : FAILURE;
}

void textfile_close(TEXTFILEH tfh) {
    if (tfh == nullptr) {
        return;
    }
    // Only write mode holds bytes that the file has not received yet.
    if (tfh->mode == TFMODE_WRITE) {
        flushwrite(tfh);
    }
    file_close(tfh->fh);
    free(tfh);
}
