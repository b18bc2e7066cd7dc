// Configuration file reader and writer over item tables.
#include "x/ini.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/profile.h"
#include "common/qolstr.h"
#include "x/fileaccess.h"
#include "x/main.h"
#include "x/oscfg.h"
#include "x/sndbuf.h"

namespace {

// Travels through profile_enum to inireadcb. The rows run from tbl up to, but not including,
// tblterm, and refused gathers the count that ini_read returns.
struct IniArg {
    const char *title;
    const INITBL *tbl;
    const INITBL *tblterm;
    UINT refused;   // values that were not taken
};

constexpr UINT WORKSIZE = 512;

// iniread_flag is indexed by a row's place in iniitem, so rows of other tables must be kept away
// from it.
bool ismaintable(const INITBL *p)
{
    return p >= iniitem && p < iniitem + iniitem_count;
}

// Stored values respect the row's declared limit or mask, so that nothing
// downstream sees a count beyond what the field was declared for.
SINT64 applylimit(const INITBL *p, SINT64 val, bool issigned)
{
    // With a limit of 10, 15 becomes 10 and a signed -3 becomes 0. Without INIFLAG_MAX a negative
    // value passes through.
    if (p->itemtype & INIFLAG_MAX) {
        if (val > (SINT64)p->arg) {
            val = p->arg;
        }
        if (issigned && val < 0) {
            val = 0;
        }
    }
    // The mask comes after the limit: with both flags, the clamped value is what gets masked.
    if (p->itemtype & INIFLAG_AND) {
        val &= p->arg;
    }
    return val;
}

// Returns -1 for anything but a hex digit, so callers can tell a 0 from a foreign character.
int hexdigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Fills a comma-separated array. Elements missing at the end keep their values: "5, 7" for three
// elements sets the first two and leaves the third.
void readargs(const INITBL *p, const char *data)
{
    const char *s = data;
    for (UINT i = 0; i < p->arg; i++) {
        while (*s == ' ') {
            s++;
        }
        if (*s == '\0') {
            break;
        }
        const int val = qolstr_solveINT(s);
        if ((p->itemtype & INITYPE_MASK) == INITYPE_ARGU32) {
            static_cast<UINT32 *>(p->value)[i] = (UINT32)val;
        } else {
            static_cast<UINT16 *>(p->value)[i] = (UINT16)val;
        }
        // Moves past the next comma whatever the number's text looked like, so trailing characters
        // do not shift the later elements.
        while (*s != '\0') {
            if (*s++ == ',') {
                break;
            }
        }
    }
}

// Reads hex bytes separated by spaces. Elements without a token keep their values.
void readbytes(const INITBL *p, const char *data)
{
    const char *s = data;
    for (UINT i = 0; i < p->arg; i++) {
        while (*s == ' ') {
            s++;
        }
        if (*s == '\0') {
            break;
        }
        UINT val = 0;
        bool digits = false;
        while (*s != '\0' && *s != ' ') {
            const int d = hexdigit(*s++);
            if (d >= 0) {
                // The last two digits count, so "123" gives 0x23. Characters that are no digits
                // are passed over, so "0x1f" still gives 0x1f.
                val = ((val << 4) + (UINT)d) & 0xff;
                digits = true;
            }
        }
        // A token without a single digit ends the list; bytes stored before it stay.
        if (!digits) {
            break;
        }
        static_cast<UINT8 *>(p->value)[i] = (UINT8)val;
    }
}

void readbyte3(const INITBL *p, const char *data)
{
    UINT8 *dst = static_cast<UINT8 *>(p->value);
    for (UINT i = 0; i < 3 && data[i] != '\0'; i++) {
        const char c = data[i];
        // A character that is neither letter nor digit leaves its own byte unchanged: "A-1" sets
        // bytes 0 and 2.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            dst[i] = (UINT8)c;
        }
    }
}

// Reduces the many keyboard names to 0 or 1. A name in neither group leaves the field as it was.
void readkb(const INITBL *p, const char *data)
{
    UINT8 *dst = static_cast<UINT8 *>(p->value);
    static const char *const jis[] = {"JIS", "106", "JP", "PCAT", "AT"};
    static const char *const ascii[] = {"ASCII", "EN", "US", "101"};
    if (qolstr_extendcmp(data, "DOS") == 0) {
        *dst = 0;
        return;
    }
    for (const char *k : jis) {
        if (qolutf8_cmp(data, k) == 0) {
            *dst = 0;
            return;
        }
    }
    if (qolstr_extendcmp(data, "KEY101") == 0) {
        *dst = 1;
        return;
    }
    for (const char *k : ascii) {
        if (qolutf8_cmp(data, k) == 0) {
            *dst = 1;
            return;
        }
    }
}

// Unknown names become 2, the same number that num2interp writes as BILINEAR, so that name needs
// no test of its own.
UINT8 interp2num(const char *data)
{
    if (qolutf8_cmp(data, "NEAREST") == 0) {
        return 0;
    }
    if (qolutf8_cmp(data, "TILES") == 0) {
        return 1;
    }
    if (qolutf8_cmp(data, "HYPER") == 0) {
        return 3;
    }
    return 2;
}

// Inverse of interp2num for 0 to 3. Larger numbers are written as BILINEAR and so read back as 2.
const char *num2interp(UINT8 num)
{
    switch (num) {
        case 0:
            return "NEAREST";
        case 1:
            return "TILES";
        case 3:
            return "HYPER";
        default:
            return "BILINEAR";
    }
}

// The writer doubles every '"' of a string (and quotes it); undone here so
// that such a string does not grow at each save. A value longer than its
// field would be cut: the field keeps its value.
bool readstr(const INITBL *p, const char *data)
{
    // A row without room counts as accepted, so it does not raise the number of refused values.
    if (p->arg == 0) {
        return true;
    }
    std::string text;
    for (const char *s = data; *s != '\0'; s++) {
        text += *s;
        // The first quote of a pair is already copied and the second is skipped: a""b becomes a"b.
        // A single quote is kept.
        if (s[0] == '"' && s[1] == '"') {
            s++;
        }
    }
    // One byte is reserved for the terminator: a field of 8 bytes takes 7. The length is measured
    // after the doubled quotes are undone.
    if (text.size() >= p->arg) {
        std::fprintf(stderr, "%s: value of %u bytes does not fit in %u bytes; ignored.\n",
                     p->item, (UINT)text.size(), (UINT)(p->arg - 1));
        return false;
    }
    if (p->itemtype & INIFLAG_PATH) {
        // against the folder the program started in, so that a state or a
        // later start from elsewhere names the same file
        if (file_abspath(static_cast<char *>(p->value), text.c_str(), (int)p->arg) != SUCCESS) {
            std::fprintf(stderr, "%s: %s cannot be made an absolute path; ignored.\n", p->item, text.c_str());
            return false;
        }
        return true;
    }
    qolutf8_ncpy(static_cast<char *>(p->value), text.c_str(), p->arg);
    return true;
}

// False when the value was refused.
bool readitem(const INITBL *p, const char *data)
{
    void *v = p->value;
    switch (p->itemtype & INITYPE_MASK) {
        case INITYPE_STR:
            if (!readstr(p, data)) {
                return false;
            }
            break;
        // Any text other than a match for "true" means off; it is not refused.
        case INITYPE_BOOL:
            *static_cast<UINT8 *>(v) = (qolutf8_cmp(data, "true") == 0) ? 1 : 0;
            break;
        case INITYPE_BITMAP: {
            // arg is a bit number here, not a size: 11 selects byte 1 and bit 3, mask 0x08. The
            // other bits of that byte belong to other settings and are preserved.
            UINT8 *b = static_cast<UINT8 *>(v) + (p->arg >> 3);
            const UINT8 bit = (UINT8)(1 << (p->arg & 7));
            if (qolutf8_cmp(data, "true") == 0) {
                *b |= bit;
            } else {
                *b &= (UINT8)~bit;
            }
            break;
        }
        case INITYPE_ARGU32:
        case INITYPE_ARGS16:
            readargs(p, data);
            break;
        case INITYPE_ARGH8:
            readbytes(p, data);
            break;
        // The value is narrowed to the field's type before the limit applies: 200 turns into -56
        // as SINT8, which INIFLAG_MAX then raises to 0.
        case INITYPE_SINT8:
            *static_cast<UINT8 *>(v) = (UINT8)applylimit(p, (SINT8)qolstr_solveINT(data), true);
            break;
        case INITYPE_SINT16:
            *static_cast<UINT16 *>(v) = (UINT16)applylimit(p, (SINT16)qolstr_solveINT(data), true);
            break;
        case INITYPE_SINT32:
            *static_cast<UINT32 *>(v) = (UINT32)applylimit(p, (SINT32)qolstr_solveINT(data), true);
            break;
        case INITYPE_UINT8:
            *static_cast<UINT8 *>(v) = (UINT8)applylimit(p, (UINT8)qolstr_solveINT(data), false);
            break;
        case INITYPE_UINT16:
            *static_cast<UINT16 *>(v) = (UINT16)applylimit(p, (UINT16)qolstr_solveINT(data), false);
            break;
        case INITYPE_UINT32:
            *static_cast<UINT32 *>(v) = (UINT32)applylimit(p, (UINT32)qolstr_solveINT(data), false);
            break;
        case INITYPE_HEX8:
            *static_cast<UINT8 *>(v) = (UINT8)applylimit(p, (UINT8)qolstr_solveHEX(data), false);
            break;
        case INITYPE_HEX16:
            *static_cast<UINT16 *>(v) = (UINT16)applylimit(p, (UINT16)qolstr_solveHEX(data), false);
            break;
        case INITYPE_HEX32: {
            // may span two adjacent 16-bit fields (the bank-memory port)
            const UINT32 val = (UINT32)applylimit(p, (UINT32)qolstr_solveHEX(data), false);
            // A byte copy asks for no UINT32 object or alignment at the destination, which two
            // 16-bit fields would not provide.
            std::memcpy(v, &val, sizeof(val));
            break;
        }
        case INITYPE_BYTE3:
            readbyte3(p, data);
            break;
        case INITYPE_KB:
            readkb(p, data);
            break;
        case INITYPE_SNDDRV:
            *static_cast<UINT8 *>(v) = snddrv_drv2num(data);
            break;
        case INITYPE_INTERP:
            *static_cast<UINT8 *>(v) = interp2num(data);
            break;
        default:
            // Unhandled types are passed over quietly and get no read flag.
            return true;
    }
    // Remembers that the file supplied this row; ini_write consults it for read-only rows. Refused
    // values have returned before this point.
    if (ismaintable(p)) {
        iniread_flag[p - iniitem] = TRUE;
    }
    return true;
}

UINT inireadcb(void *arg, const char *section, const char *key, const char *value)
{
    if (arg == nullptr) {
        return 1;
    }
    IniArg *a = static_cast<IniArg *>(arg);
    // Entries of other sections are skipped, so several tables can share one file.
    if (qolutf8_cmp(section, a->title) != 0) {
        return 0;
    }
    // The search goes on after a match, so rows that share a name all receive the value.
    for (const INITBL *p = a->tbl; p < a->tblterm; p++) {
        if (qolutf8_cmp(p->item, key) != 0) {
            continue;
        }
        switch (p->itemtype & INITYPE_MASK) {
            case INITYPE_ARGU32:
            case INITYPE_ARGS16:
            case INITYPE_ARGH8:
            case INITYPE_BYTE3:
            case INITYPE_KB:
            case INITYPE_SNDDRV:
            case INITYPE_INTERP: {
                char work[WORKSIZE];
                // Lists and names are parsed from a bounded copy. Strings take the default branch
                // with the full value, because readstr has to measure its true length to refuse
                // what does not fit.
                qolutf8_ncpy(work, value, sizeof(work));
                a->refused += readitem(p, work) ? 0 : 1;
                break;
            }
            default:
                a->refused += readitem(p, value) ? 0 : 1;
                break;
        }
    }
    return 0;
}

// The value text of a string row. Nothing is cut: a path keeps every byte.
void writestr(std::string &out, const char *str)
{
    const size_t len = std::strlen(str);
    if (len == 0) {
        return;
    }
    // Spaces at either end would be lost around the bare value, and quotes need marking, so these
    // strings are enclosed. A string such as a"b is written as "a""b".
    const bool quote = (str[0] == ' ') || (str[len - 1] == ' ') || (std::strchr(str, '"') != nullptr);
    if (!quote) {
        out += str;
        return;
    }
    out += '"';
    for (size_t i = 0; i < len; i++) {
        if (str[i] == '"') {
            out += '"';
        }
        out += str[i];
    }
    out += '"';
}

// fmt must consume exactly one unsigned long long. Its largest decimal form has 20 digits, so the
// buffer has room to spare.
void appendf(std::string &out, const char *fmt, unsigned long long val)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), fmt, val);
    out += buf;
}

void appendd(std::string &out, long long val)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%lld", val);
    out += buf;
}

// False for the rows that are never written.
bool writeitem(std::string &out, const INITBL *p)
{
    const void *v = p->value;
    switch (p->itemtype & INITYPE_MASK) {
        case INITYPE_STR: {
            // a string field is always terminated within its size
            const char *s = static_cast<const char *>(v);
            // The terminator is looked for within the field before writestr calls strlen, which
            // would otherwise run past an unterminated one.
            if (p->arg == 0 || std::memchr(s, '\0', p->arg) == nullptr) {
                return false;
            }
            writestr(out, s);
            return true;
        }
        case INITYPE_BOOL:
            out += *static_cast<const UINT8 *>(v) ? "true" : "false";
            return true;
        case INITYPE_BITMAP: {
            const UINT8 b = static_cast<const UINT8 *>(v)[p->arg >> 3];
            out += (b & (1 << (p->arg & 7))) ? "true" : "false";
            return true;
        }
        case INITYPE_ARGU32:
            for (UINT i = 0; i < p->arg; i++) {
                if (i) {
                    out += ',';
                }
                // Written as signed: 0xffffffff appears as -1, and the cast in readargs restores
                // the same bits.
                appendd(out, (SINT32) static_cast<const UINT32 *>(v)[i]);
            }
            return true;
        case INITYPE_ARGH8:
            for (UINT i = 0; i < p->arg; i++) {
                // Each byte gets two digits and a space, so 0x0a becomes "0a ". readbytes skips
                // the space left at the end.
                appendf(out, "%.2llx ", static_cast<const UINT8 *>(v)[i]);
            }
            return true;
        case INITYPE_SINT8:
            appendf(out, "%llu", *static_cast<const UINT8 *>(v));
            return true;
        case INITYPE_SINT16:
            appendd(out, *static_cast<const SINT16 *>(v));
            return true;
        case INITYPE_SINT32:
            appendd(out, *static_cast<const SINT32 *>(v));
            return true;
        case INITYPE_UINT8:
            appendf(out, "%llu", *static_cast<const UINT8 *>(v));
            return true;
        case INITYPE_UINT16:
            appendf(out, "%llu", *static_cast<const UINT16 *>(v));
            return true;
        case INITYPE_UINT32:
            appendf(out, "%llu", *static_cast<const UINT32 *>(v));
            return true;
        case INITYPE_HEX8:
            appendf(out, "%llx", *static_cast<const UINT8 *>(v));
            return true;
        case INITYPE_HEX16:
            appendf(out, "%llx", *static_cast<const UINT16 *>(v));
            return true;
        case INITYPE_HEX32: {
            UINT32 val;
            // Copied bytewise like the store in readitem, since the four bytes may be two 16-bit
            // fields.
            std::memcpy(&val, v, sizeof(val));
            appendf(out, "%llx", val);
            return true;
        }
        case INITYPE_KB:
            // Every value but 1 is written as 106, which readkb turns into 0.
            out += (*static_cast<const UINT8 *>(v) == 1) ? "101" : "106";
            return true;
        case INITYPE_SNDDRV:
            out += snddrv_num2drv(*static_cast<const UINT8 *>(v));
            return true;
        case INITYPE_INTERP:
            out += num2interp(*static_cast<const UINT8 *>(v));
            return true;
        // INITYPE_ARGS16 and INITYPE_BYTE3 rows end here too: they are read from a file but not
        // written to one.
        default:
            return false;
    }
}

bool writeall(FILEH fh, const std::string &text)
{
    // A short write counts as failure, not just one that wrote nothing.
    return file_write(fh, text.data(), (UINT)text.size()) == text.size();
}

// Everything reached the disk before the handle goes.
bool closechecked(FILEH fh, bool ok)
{
    // fflush hands the stdio buffer to the system and has to come before fsync, which can push to
    // the disk just what the system already holds.
    if (std::fflush(fh) != 0 || std::ferror(fh)) {
        ok = false;
    }
    if (ok && fsync(fileno(fh)) != 0) {
        ok = false;
    }
    // Runs even after an earlier error, so the handle is closed on every path and the caller must
    // not use it again. A failing close also spoils the result.
    if (std::fclose(fh) != 0) {
        ok = false;
    }
    return ok;
}

}  // namespace

// Returns how many values were refused. Rows not found in the file keep their current values, so
// defaults must be in place before the call.
UINT ini_read(const char *path, const char *title, const INITBL *tbl, UINT count)
{
    if (path == nullptr) {
        return 0;
    }
    IniArg arg = {title, tbl, tbl + count, 0};
    profile_enum(path, &arg, inireadcb);
    return arg.refused;
}

int ini_write(const char *path, const char *title, const INITBL *tbl, UINT count, BOOL create)
{
    FILEH fh = nullptr;
    if (!create) {
        fh = file_open(path);
        // An existing file is extended: this section goes behind what is there. If the end cannot
        // be reached, the file is created anew below.
        if (fh != nullptr && std::fseek(fh, 0, SEEK_END) != 0) {
            file_close(fh);
            fh = nullptr;
        }
    }
    if (fh == nullptr) {
        fh = file_create(path);
    }
    if (fh == nullptr) {
        return FAILURE;
    }
    // The whole section is put together in memory and written in one go, so one comparison of
    // lengths covers every row.
    std::string text;
    text += '[';
    text += title;
    text += "]\n";
    for (UINT i = 0; i < count; i++) {
        const INITBL *p = tbl + i;
        if (p->itemtype & INIFLAG_RO) {
            // A read-only row is written back just if the file supplied it, which keeps the user's
            // line without adding ones that were not there. Read-only rows of other tables are
            // left out.
            if (!ismaintable(p) || !iniread_flag[p - iniitem]) {
                continue;
            }
        }
        std::string value;
        // The value is built apart from text, so a row that is not written leaves no half line
        // with a name and no value.
        if (!writeitem(value, p)) {
            continue;
        }
        text += p->item;
        text += " = ";
        text += value;
        text += '\n';
    }
    // writeall runs first, as an argument, and closechecked then closes the file whether the write
    // succeeded or not.
    return closechecked(fh, writeall(fh, text)) ? SUCCESS : FAILURE;
}

void initload(void)
{
    // The copy has to be taken before the file is read, or it would hold the user's settings and
    // not the defaults.
    vq7oscfg_default = vq7oscfg;
    ini_read(modulefile, ini_title, iniitem, iniitem_count);
}

int initsave(void)
{
    char tmp[MAX_PATH];
    // 4 is the length of ".new", and >= keeps a byte for the terminator. Refusing here avoids a
    // shortened name that could belong to another file.
    if (std::strlen(modulefile) + 4 >= sizeof(tmp)) {
        std::fprintf(stderr, "%s: path too long for the temporary file.\n", modulefile);
        return FAILURE;
    }
    std::snprintf(tmp, sizeof(tmp), "%s.new", modulefile);
    // The old configuration stays untouched until the new one is completely written and closed; a
    // failed attempt costs just the temporary file.
    if (ini_write(tmp, ini_title, iniitem, iniitem_count, TRUE) != SUCCESS) {
        std::fprintf(stderr, "Can't write %s.\n", tmp);
        file_delete(tmp);
        return FAILURE;
    }
    // Both names lie in the same folder, so rename replaces the old file in one step and a reader
    // finds either the old or the new contents.
    if (std::rename(tmp, modulefile) != 0) {
        std::perror(modulefile);
        file_delete(tmp);
        return FAILURE;
    }
    return SUCCESS;
}

// size is the full capacity of path and limits the copied name.
void initgetfile(char *path, UINT size)
{
    file_cpyname(path, "vq7.cfg", (int)size);
}
