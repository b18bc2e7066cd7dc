/*
 * Parses and edits INI text in two ways. The streaming way reads a file line by line and hands its
 * key lines to a callback. The handle way loads the file body into one growable buffer; lookups
 * and edits scan that buffer from its start, with no index kept, and closing the handle writes it
 * back if an edit marked it. Both ways share one line parser, whose results point into the
 * caller's text without terminators. The table functions sit on top: they open a handle, convert
 * one variable per row and close the handle again.
 */
#include "common/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/qolstr.h"
#include "common/textfile.h"
#include "x/fileaccess.h"

// State behind a PFILEH. The first nSize bytes of lpBuffer are the file text without its byte
// order mark and without a terminator; cchBuffer is the allocated size, at least nSize. szHeader
// keeps the mark so that closing can put it back in front, and szPath is where closing writes.
struct tagProfileHandle {
    char *lpBuffer;
    UINT cchBuffer;
    UINT nSize;
    UINT8 szHeader[4];
    UINT cbHeader;
    UINT nFlags;
    char szPath[MAX_PATH];
};

namespace {

constexpr UINT8 utf8bom[3] = {0xef, 0xbb, 0xbf};

// Result of searchkey. On a hit, nPos and nSize span the whole key line with its line end, and
// lpString points into the handle's buffer, so an edit can leave it dangling. On a miss, nSize is
// 0 and nPos is where a new line belongs.
struct tagProfilePos {
    UINT cchAppName;
    UINT cchKeyName;
    UINT nPos;
    UINT nSize;
    BOOL apphit;
    const char *lpString;
    UINT cchString;
};

enum class LineKind { none, section, key };

struct ParsedLine {
    LineKind kind;
    const char *name;   // section title or key
    UINT namelen;
    const char *value;
    UINT valuelen;
};

// Narrows the view by moving p and len without touching the text. Only spaces count, so a tab
// stays part of a name or value.
void trim(const char *&p, UINT &len) {
    while (len && *p == ' ') {
        p++;
        len--;
    }
    while (len && p[len - 1] == ' ') {
        len--;
    }
}

// Classifies one line without copying it: name and value point inside the line and are bounded by
// their lengths alone. A blank line, or one that is neither a bracketed title nor holds an equals
// sign, comes back as none.
ParsedLine parseline(const char *p, UINT len) {
    ParsedLine ret = {LineKind::none, nullptr, 0, nullptr, 0};
    trim(p, len);
    if (len == 0) {
        return ret;
    }
    // Tested before the search for '=', so [a=b] is a section title and not a key.
    if (len >= 2 && p[0] == '[' && p[len - 1] == ']') {
        ret.kind = LineKind::section;
        ret.name = p + 1;
        ret.namelen = len - 2;
        trim(ret.name, ret.namelen);
        return ret;
    }
    // The first equals sign splits the line, so a value may hold more of them: name=a=b gives the
    // value a=b.
    const char *eq = static_cast<const char *>(memchr(p, '=', len));
    if (eq == nullptr) {
        return ret;
    }
    ret.kind = LineKind::key;
    ret.name = p;
    ret.namelen = static_cast<UINT>(eq - p);
    trim(ret.name, ret.namelen);
    ret.value = eq + 1;
    ret.valuelen = static_cast<UINT>(p + len - ret.value);
    trim(ret.value, ret.valuelen);
    // One surrounding pair of quotes is dropped, then the inside is trimmed again. The length test
    // keeps a single quote character from counting as both ends.
    if (ret.valuelen >= 2 && ret.value[0] == '"' && ret.value[ret.valuelen - 1] == '"') {
        ret.value++;
        ret.valuelen -= 2;
        trim(ret.value, ret.valuelen);
    }
    return ret;
}

// Length of the line at p (up to end) without its line end; *next is the
// offset of the following line.
UINT linelength(const char *p, UINT rem, UINT *next) {
    // For "ab\r\ncd" the result is 2 and *next is 4, since CR LF counts as one line end. *next is
    // relative to p and is at least 1 while rem is not 0, which keeps the scanning loops moving
    // forward.
    UINT len = 0;
    while (len < rem && p[len] != '\n' && p[len] != '\r') {
        len++;
    }
    UINT end = len;
    if (end < rem) {
        if (p[end] == '\r' && end + 1 < rem && p[end + 1] == '\n') {
            end += 2;
        } else {
            end++;
        }
    }
    *next = end;
    return len;
}

// Only ASCII letters are folded; bytes from 0x80 up must match exactly, so multibyte names are
// compared byte for byte.
bool nameequal(const char *a, UINT alen, const char *b, UINT blen) {
    if (alen != blen) {
        return false;
    }
    for (UINT i = 0; i < alen; i++) {
        UINT8 x = static_cast<UINT8>(a[i]);
        UINT8 y = static_cast<UINT8>(b[i]);
        if (x >= 'a' && x <= 'z') {
            x -= 0x20;
        }
        if (y >= 'a' && y <= 'z') {
            y -= 0x20;
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Scans from the top and stops at the first match, so the first of several equal keys wins. Even a
// miss fills pos with the insertion point and with whether the section exists, which profile_write
// relies on.
bool searchkey(PFILEH hdl, const char *app, const char *key, tagProfilePos *pos) {
    memset(pos, 0, sizeof(*pos));
    if (app == nullptr || key == nullptr || app[0] == '\0' || key[0] == '\0') {
        return false;
    }
    pos->cchAppName = static_cast<UINT>(strlen(app));
    pos->cchKeyName = static_cast<UINT>(strlen(key));
    UINT off = 0;
    while (off < hdl->nSize) {
        UINT next;
        const char *line = hdl->lpBuffer + off;
        const UINT len = linelength(line, hdl->nSize - off, &next);
        const ParsedLine pl = parseline(line, len);
        if (pl.kind == LineKind::section) {
            // The next title of any name ends the search, so a later section with the same name is
            // not looked at.
            if (pos->apphit) {
                break;
            }
            if (nameequal(pl.name, pl.namelen, app, pos->cchAppName)) {
                pos->apphit = TRUE;
            }
        } else if (pl.kind == LineKind::key && pos->apphit &&
                   nameequal(pl.name, pl.namelen, key, pos->cchKeyName)) {
            pos->nPos = off;
            pos->nSize = next;
            pos->lpString = pl.value;
            pos->cchString = pl.valuelen;
            return true;
        }
        off += next;
        // Empty lines do not move the insertion point, so a new key lands before the blank lines
        // that close a section. In "[a]\nx=1\n\n[b]\n" a new key of a goes to offset 8, right
        // after x=1.
        if (len) {
            pos->nPos = off;
        }
    }
    return false;
}

// Replaces size bytes at pos by the len bytes of str, growing the buffer.
bool replace(PFILEH hdl, UINT pos, UINT size, const char *str, UINT len) {
    // pos is checked first so that nSize - pos cannot wrap below zero in the second test.
    if (pos > hdl->nSize || size > hdl->nSize - pos) {
        return false;
    }
    // Computed in 64 bits, so the sum cannot wrap before it is held against the limit.
    const UINT64 newsize = static_cast<UINT64>(hdl->nSize) - size + len;
    if (newsize > 0x7fffff00u) {
        return false;
    }
    if (newsize > hdl->cchBuffer) {
        // Rounds up past the next multiple of 256, so 300 bytes allocate 512 and small edits
        // seldom reallocate. The buffer may move here, so str must not point into it. On failure
        // the old buffer and its size stay valid.
        const UINT cch = static_cast<UINT>((newsize & ~static_cast<UINT64>(0xff)) + 0x100);
        char *buf = static_cast<char *>(realloc(hdl->lpBuffer, cch));
        if (buf == nullptr) {
            return false;
        }
        hdl->lpBuffer = buf;
        hdl->cchBuffer = cch;
    }
    // The tail moves before the new text is stored, otherwise a longer text would overwrite it.
    // memmove is needed because the two ranges can overlap.
    memmove(hdl->lpBuffer + pos + len, hdl->lpBuffer + pos + size, hdl->nSize - pos - size);
    memcpy(hdl->lpBuffer + pos, str, len);
    hdl->nSize = static_cast<UINT>(newsize);
    hdl->nFlags |= PFILEH_MODIFY;
    return true;
}

// Bounded, character-safe copy of a value that is not terminated.
void copyvalue(char *buffer, UINT size, const char *str, UINT len) {
    if (size == 0) {
        return;
    }
    const std::string tmp(str, len);
    qolutf8_ncpy(buffer, tmp.c_str(), size);
}

// Reads words of hex digits into dst and returns how many bytes were stored. Text with fewer words
// than size leaves the rest of dst as it was, and a word without any hex digit ends the reading.
UINT readbin(UINT8 *dst, UINT size, const char *str) {
    UINT n = 0;
    while (n < size) {
        str = qolstr_nextword(str);
        UINT val = 0;
        bool digit = false;
        while (*str && static_cast<UINT8>(*str) > 0x20) {
            const char c = *str++;
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            }
            if (d >= 0) {
                // Keeping the low eight bits means the last two digits of a word count: 1234
                // stores 0x34. Characters that are not hex digits are passed over, so 0x1f stores
                // 0x1f.
                val = ((val << 4) | static_cast<UINT>(d)) & 0xff;
                digit = true;
            }
        }
        if (!digit) {
            break;
        }
        dst[n++] = static_cast<UINT8>(val);
    }
    return n;
}

}  // namespace

// Returns the callback's non-zero result if it stopped the run, otherwise 0, which is also the
// answer for a file that cannot be opened. The strings given to proc live in buffers that are
// reused for later lines, so proc must copy what it wants to keep.
UINT profile_enum(const char *filename, void *arg, PROFILEENUMPROC proc) {
    if (proc == nullptr) {
        return 0;
    }
    TEXTFILEH tfh = textfile_open(filename, 0x800);
    if (tfh == nullptr) {
        return 0;
    }
    char section[256] = "";
    // a key line with a quoted path of MAX_PATH bytes fits; a longer line
    // is skipped, never cut into a shorter value
    std::string line(PROFILE_LINEMAX + 1, '\0');
    UINT lineno = 0;
    UINT ret = 0;
    while (textfile_read(tfh, line.data(), static_cast<UINT>(line.size())) == SUCCESS) {
        lineno++;
        const UINT len = static_cast<UINT>(strlen(line.c_str()));
        // The buffer has room for PROFILE_LINEMAX characters, one more than is accepted, so a line
        // that reaches this length is known to be too long.
        if (len >= PROFILE_LINEMAX) {
            fprintf(stderr, "%s: line %u is longer than %u bytes and is skipped\n", filename,
                    lineno, PROFILE_LINEMAX - 1);
            continue;
        }
        const ParsedLine pl = parseline(line.data(), len);
        if (pl.kind == LineKind::section) {
            copyvalue(section, sizeof(section), pl.name, pl.namelen);
        } else if (pl.kind == LineKind::key) {
            // The parser's views become C strings in place. The name ends at or before the equals
            // sign, so its terminator cannot hit the value; the value's lands on a closing quote,
            // a trailing space or the end of the line.
            const_cast<char *>(pl.name)[pl.namelen] = '\0';
            const_cast<char *>(pl.value)[pl.valuelen] = '\0';
            ret = proc(arg, section, pl.name, pl.value);
            if (ret) {
                break;
            }
        }
    }
    textfile_close(tfh);
    return ret;
}

// Returns null for an unusable path, UTF-16 text, an oversized file, lack of memory, or a missing
// file opened read-only. Without the read-only flag a missing file gives an empty handle, and the
// file is created only on closing after a write.
PFILEH profile_open(const char *filename, UINT flags) {
    if (filename == nullptr || strlen(filename) >= MAX_PATH) {
        return nullptr;     // a cut path would be written back elsewhere
    }
    UINT8 hdr[4];
    UINT hdrsize = 0;
    UINT cbHeader = 0;
    UINT datasize = 0;
    FILEH fh = file_open_rb(filename);
    if (fh) {
        hdrsize = file_read(fh, hdr, sizeof(hdr));
        // Either UTF-16 byte order mark is refused, because the parser works on single bytes.
        if (hdrsize >= 2 &&
            ((hdr[0] == 0xff && hdr[1] == 0xfe) || (hdr[0] == 0xfe && hdr[1] == 0xff))) {
            file_close(fh);
            return nullptr;
        }
        if (hdrsize >= 3 && memcmp(hdr, utf8bom, 3) == 0) {
            cbHeader = 3;
        }
        const UINT filesize = file_getsize(fh);
        datasize = (filesize > cbHeader) ? filesize - cbHeader : 0;
        if (datasize > 0x7fffff00u) {
            file_close(fh);
            return nullptr;
        }
    } else if (flags & PFILEH_READONLY) {
        return nullptr;
    } else {
        // A new file starts with a UTF-8 mark; an existing file keeps the presence or absence of
        // its own.
        memcpy(hdr, utf8bom, 3);
        cbHeader = 3;
    }
    PFILEH hdl = static_cast<PFILEH>(calloc(1, sizeof(tagProfileHandle)));
    const UINT cch = (datasize & ~0xffu) + 0x100;
    char *buf = static_cast<char *>(malloc(cch));
    // Both allocations are checked together; free accepts null, so whichever one succeeded is
    // released.
    if (hdl == nullptr || buf == nullptr) {
        free(hdl);
        free(buf);
        if (fh) {
            file_close(fh);
        }
        return nullptr;
    }
    hdl->lpBuffer = buf;
    hdl->cchBuffer = cch;
    memcpy(hdl->szHeader, hdr, cbHeader);
    hdl->cbHeader = cbHeader;
    // Other flag bits are dropped, so a caller cannot open a handle that already counts as
    // modified.
    hdl->nFlags = flags & PFILEH_READONLY;
    qolutf8_ncpy(hdl->szPath, filename, sizeof(hdl->szPath));
    if (fh) {
        file_seek(fh, static_cast<SINT32>(cbHeader), SEEK_SET);
        // nSize takes the count really read, so a short read leaves no unset bytes inside the
        // text.
        hdl->nSize = file_read(fh, buf, datasize);
        file_close(fh);
    }
    return hdl;
}

// Edits reach the disk only here, so a handle that is never closed loses them. An unmodified
// handle leaves the file alone. The handle is freed in either case and must not be used again.
void profile_close(PFILEH hdl) {
    if (hdl == nullptr) {
        return;
    }
    if (hdl->nFlags & PFILEH_MODIFY) {
        FILEH fh = file_create(hdl->szPath);
        if (fh) {
            file_write(fh, hdl->szHeader, hdl->cbHeader);
            file_write(fh, hdl->lpBuffer, hdl->nSize);
            file_close(fh);
        }
    }
    free(hdl->lpBuffer);
    free(hdl);
}

// Fills buffer with terminated names one after another and an extra terminator at the end, which
// the returned length leaves out. A section that occurs twice is listed twice.
UINT profile_getsectionnames(char *buffer, UINT size, PFILEH hdl) {
    if (hdl == nullptr || size < 2) {
        return 0;
    }
    UINT written = 0;
    UINT off = 0;
    while (off < hdl->nSize) {
        UINT next;
        const char *line = hdl->lpBuffer + off;
        const UINT len = linelength(line, hdl->nSize - off, &next);
        const ParsedLine pl = parseline(line, len);
        // The last byte is held back for the closing terminator. A name that does not fit is
        // skipped, yet a shorter one after it may still go in: with size 8, the names ab, cdef and
        // x give ab and x, and the result is 5.
        if (pl.kind == LineKind::section && written + pl.namelen + 1 <= size - 1) {
            memcpy(buffer + written, pl.name, pl.namelen);
            written += pl.namelen;
            buffer[written++] = '\0';
        }
        off += next;
    }
    buffer[written] = '\0';
    return written;
}

// The return value tells a stored value from the default: a key with nothing after its equals sign
// is still SUCCESS. The copy is cut at a character boundary if buffer is too small.
UINT profile_read(const char *section, const char *key, const char *def, char *buffer, UINT size,
                  PFILEH hdl) {
    tagProfilePos pfp;
    if (hdl && searchkey(hdl, section, key, &pfp)) {
        copyvalue(buffer, size, pfp.lpString, pfp.cchString);
        return SUCCESS;
    }
    qolutf8_ncpy(buffer, def ? def : "", size);
    return FAILURE;
}

// def is used only when the key is absent; a value that does not start with a number, such as abc,
// yields 0.
int profile_readint(const char *section, const char *key, int def, PFILEH hdl) {
    tagProfilePos pfp;
    if (hdl && searchkey(hdl, section, key, &pfp)) {
        char work[32];
        copyvalue(work, sizeof(work), pfp.lpString, pfp.cchString);
        return qolstr_solveINT(work);
    }
    return def;
}

// Replaces the key's line if it exists, otherwise inserts one, adding the section title first when
// needed. Only the buffer changes here, and read-only handles are refused.
UINT profile_write(const char *section, const char *key, const char *string, PFILEH hdl) {
    if (hdl == nullptr || string == nullptr || key == nullptr || key[0] == '\0' ||
        section == nullptr || section[0] == '\0' || (hdl->nFlags & PFILEH_READONLY)) {
        return FAILURE;
    }
    tagProfilePos pfp;
    // The result is not needed: a miss leaves nSize 0, which turns the final replace into a plain
    // insertion.
    searchkey(hdl, section, key, &pfp);
    UINT pos = pfp.nPos;
    // Applies when the last line of the file has no line end; without the added one the new text
    // would be glued to it.
    if (pos > 0 && hdl->lpBuffer[pos - 1] != '\n' && hdl->lpBuffer[pos - 1] != '\r') {
        if (!replace(hdl, pos, 0, "\n", 1)) {
            return FAILURE;
        }
        pos++;
    }
    if (!pfp.apphit) {
        const std::string title = std::string("[") + section + "]\n";
        if (!replace(hdl, pos, 0, title.data(), static_cast<UINT>(title.size()))) {
            return FAILURE;
        }
        pos += static_cast<UINT>(title.size());
    }
    const std::string line = std::string(key) + "=" + string + "\n";
    if (!replace(hdl, pos, pfp.nSize, line.data(), static_cast<UINT>(line.size()))) {
        return FAILURE;
    }
    return SUCCESS;
}

UINT profile_writeint(const char *section, const char *key, int number, PFILEH hdl) {
    char work[32];
    snprintf(work, sizeof(work), "%d", number);
    return profile_write(section, key, work, hdl);
}

// A row whose key is missing leaves its variable untouched, so callers set defaults beforehand.
// Value text is limited to 511 bytes by the work buffer, whatever the size of the target.
void profile_iniread(const char *path, const char *section, const PFTBL *tbl, UINT count,
                     PFREAD cb) {
    PFILEH pfh = profile_open(path, 0);
    if (pfh == nullptr) {
        return;
    }
    char work[512];
    for (const PFTBL *p = tbl; p < tbl + count; p++) {
        if (profile_read(section, p->item, nullptr, work, sizeof(work), pfh) != SUCCESS) {
            continue;
        }
        const UINT type = p->itemtype & PFTYPE_MASK;
        switch (type) {
            case PFTYPE_STR:
                qolutf8_ncpy(static_cast<char *>(p->value), work, p->arg);
                break;
            case PFTYPE_BOOL:
                *static_cast<UINT8 *>(p->value) = (qolutf8_cmp(work, "true") == 0) ? 1 : 0;
                break;
            case PFTYPE_BITMAP: {
                // arg is a bit number counted across the byte array: 10 selects byte 1 and mask
                // 0x04. The other bits of that byte are kept.
                UINT8 *b = static_cast<UINT8 *>(p->value) + (p->arg >> 3);
                const UINT8 bit = static_cast<UINT8>(1u << (p->arg & 7));
                if (qolutf8_cmp(work, "true") == 0) {
                    *b |= bit;
                } else {
                    *b &= static_cast<UINT8>(~bit);
                }
                break;
            }
            case PFTYPE_BIN:
                readbin(static_cast<UINT8 *>(p->value), p->arg, work);
                break;
            // Signed and unsigned kinds share one store, since the cast keeps the low bits: -1 is
            // stored as 0xff either way.
            case PFTYPE_SINT8:
            case PFTYPE_UINT8:
                *static_cast<UINT8 *>(p->value) = static_cast<UINT8>(qolstr_solveINT(work));
                break;
            case PFTYPE_SINT16:
            case PFTYPE_UINT16:
                *static_cast<UINT16 *>(p->value) = static_cast<UINT16>(qolstr_solveINT(work));
                break;
            case PFTYPE_SINT32:
            case PFTYPE_UINT32:
                *static_cast<UINT32 *>(p->value) = static_cast<UINT32>(qolstr_solveINT(work));
                break;
            case PFTYPE_HEX8:
                *static_cast<UINT8 *>(p->value) = static_cast<UINT8>(qolstr_solveHEX(work));
                break;
            case PFTYPE_HEX16:
                *static_cast<UINT16 *>(p->value) = static_cast<UINT16>(qolstr_solveHEX(work));
                break;
            case PFTYPE_HEX32:
                *static_cast<UINT32 *>(p->value) = static_cast<UINT32>(qolstr_solveHEX(work));
                break;
            default:
                // User rows and unknown kinds go to the callback; without one they are ignored.
                if (cb) {
                    cb(p, work);
                }
                break;
        }
    }
    profile_close(pfh);
}

// All rows are edited in one open handle, so the file is written once, at the close. Keys that are
// not in the table keep their lines.
void profile_iniwrite(const char *path, const char *section, const PFTBL *tbl, UINT count,
                      PFWRITE cb) {
    PFILEH pfh = profile_open(path, 0);
    if (pfh == nullptr) {
        return;
    }
    char work[512];
    for (const PFTBL *p = tbl; p < tbl + count; p++) {
        if (p->itemtype & PFFLAG_RO) {
            continue;
        }
        const char *set = work;
        work[0] = '\0';
        const UINT type = p->itemtype & PFTYPE_MASK;
        switch (type) {
            case PFTYPE_STR:
                // Points at the variable itself, so strings are not limited by the size of work.
                set = static_cast<const char *>(p->value);
                break;
            case PFTYPE_BOOL:
                set = *static_cast<const UINT8 *>(p->value) ? "true" : "false";
                break;
            case PFTYPE_BITMAP: {
                const UINT8 b = static_cast<const UINT8 *>(p->value)[p->arg >> 3];
                set = (b & (1u << (p->arg & 7))) ? "true" : "false";
                break;
            }
            case PFTYPE_BIN: {
                const UINT8 *b = static_cast<const UINT8 *>(p->value);
                UINT len = 0;
                // Each further byte needs a space, two digits and room for the terminator, hence
                // the 4. The 512-byte buffer holds 170 bytes of data this way.
                for (UINT i = 0; i < p->arg && len + 4 <= sizeof(work); i++) {
                    len += static_cast<UINT>(
                        snprintf(work + len, sizeof(work) - len, i ? " %.2x" : "%.2x", b[i]));
                }
                break;
            }
            case PFTYPE_SINT8:
                snprintf(work, sizeof(work), "%d", *static_cast<const SINT8 *>(p->value));
                break;
            case PFTYPE_SINT16:
                snprintf(work, sizeof(work), "%d", *static_cast<const SINT16 *>(p->value));
                break;
            case PFTYPE_SINT32:
                snprintf(work, sizeof(work), "%d", *static_cast<const SINT32 *>(p->value));
                break;
            case PFTYPE_UINT8:
                snprintf(work, sizeof(work), "%u", *static_cast<const UINT8 *>(p->value));
                break;
            case PFTYPE_UINT16:
                snprintf(work, sizeof(work), "%u", *static_cast<const UINT16 *>(p->value));
                break;
            case PFTYPE_UINT32:
                snprintf(work, sizeof(work), "%u", *static_cast<const UINT32 *>(p->value));
                break;
            case PFTYPE_HEX8:
                snprintf(work, sizeof(work), "%x", *static_cast<const UINT8 *>(p->value));
                break;
            case PFTYPE_HEX16:
                snprintf(work, sizeof(work), "%x", *static_cast<const UINT16 *>(p->value));
                break;
            case PFTYPE_HEX32:
                snprintf(work, sizeof(work), "%x", *static_cast<const UINT32 *>(p->value));
                break;
            default:
                set = cb ? cb(p, work, sizeof(work)) : nullptr;
                break;
        }
        if (set) {
            profile_write(section, p->item, set, pfh);
        }
    }
    profile_close(pfh);
}
