/*
 * Fills a table of channel types and program mappings with defaults, then lets the lines of a text
 * file override them. A line starting with @ sets a channel, one starting with a digit sets a
 * program, and others are ignored. The parsing helpers share one moving pointer, so each continues
 * where the last stopped. A line that fails a check changes nothing.
 */
#include "common/mimpidef.h"

#include "common/qolstr.h"
#include "common/textfile.h"

namespace {

inline bool isblank_byte(char c) {
    // NUL is not a blank, which is what stops skipblanks at the end of a line.
    return c >= 0x01 && c <= 0x20;
}

const char *skipblanks(const char *p) {
    while (isblank_byte(*p)) {
        p++;
    }
    return p;
}

// A decimal digit run; -1 when there is none. Large runs saturate.
int getnumber(const char *&p) {
    if (*p < '0' || *p > '9') {
        return -1;
    }
    int ret = 0;
    while (*p >= '0' && *p <= '9') {
        // The value stops growing at 99999 at most, while the remaining digits are still consumed.
        if (ret < 10000) {
            ret = ret * 10 + (*p - '0');
        }
        p++;
    }
    return ret;
}

// A number in [lo, hi] after at least one blank; -1 otherwise.
int getseparated(const char *&p, int lo, int hi) {
    if (!isblank_byte(*p)) {
        return -1;
    }
    p = skipblanks(p);
    const int n = getnumber(p);
    return (n >= lo && n <= hi) ? n : -1;
}

void setchannel(MIMPIDEF *def, const char *p) {
    // The index of the name is stored as the channel type, so the order must agree with the MIMPI_
    // constants.
    static const char *const names[] = {"LA", "PCM", "GS", "RHYTHM"};
    p = skipblanks(p);
    const int ch = getnumber(p);
    if (ch < 1 || ch > 16) {
        return;
    }
    p = skipblanks(p);
    for (UINT i = 0; i < NELEMENTS(names); i++) {
        if (qolutf8_memcmp(p, names[i]) == 0) {
            // Channels are counted from 1 in the file: @10 RHYTHM sets ch[9].
            def->ch[ch - 1] = static_cast<UINT8>(i);
            return;
        }
    }
}

void setprogram(MIMPIDEF *def, const char *p) {
    const int m = getnumber(p);
    if (m < 0 || m > 2) {
        return;
    }
    const int prog = getseparated(p, 1, 128);
    if (prog < 0) {
        return;
    }
    const int tone = getseparated(p, 1, 128);
    if (tone < 0) {
        return;
    }
    // The colon must follow the number directly. 0 5 20 sets map[0][4] to 19, while 0 5 20:30 sets
    // bank[0][4] to 19 and map[0][4] to 29.
    if (*p != ':') {
        def->map[m][prog - 1] = static_cast<UINT8>(tone - 1);
        return;
    }
    p = skipblanks(p + 1);
    const int tone2 = getnumber(p);
    if (tone2 < 1 || tone2 > 128) {
        return;
    }
    def->bank[m][prog - 1] = static_cast<UINT8>(tone - 1);
    def->map[m][prog - 1] = static_cast<UINT8>(tone2 - 1);
}

}  // namespace

UINT mimpidef_load(MIMPIDEF *def, const char *filename) {
    if (def == nullptr) {
        return 1;
    }
    // These defaults come before the file is opened, so they hold even when 1 is returned for a
    // missing file.
    for (UINT i = 0; i < NELEMENTS(def->ch); i++) {
        def->ch[i] = MIMPI_LA;
    }
    // Index 9 is channel 10, the usual MIDI percussion channel.
    def->ch[9] = MIMPI_RHYTHM;
    for (UINT m = 0; m < 3; m++) {
        for (UINT p = 0; p < 128; p++) {
            def->map[m][p] = static_cast<UINT8>(p);
        }
    }
    if (filename == nullptr || filename[0] == '\0') {
        return 1;
    }
    TEXTFILEH tfh = textfile_open(filename, 0x400);
    if (tfh == nullptr) {
        return 1;
    }
    char line[256];
    while (textfile_read(tfh, line, sizeof(line)) == SUCCESS) {
        const char *p = skipblanks(line);
        if (*p == '@') {
            setchannel(def, p + 1);
        } else if (*p >= '0' && *p <= '9') {
            setprogram(def, p);
        }
    }
    textfile_close(tfh);
    return 0;
}
