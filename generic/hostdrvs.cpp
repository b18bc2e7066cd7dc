/*
 * Matches DOS names, held as 11 space-padded bytes, to host entries by converting each host name
 * and comparing the results. A DOS path is resolved a component at a time: a match puts its
 * attributes and relative path into the HDRVPATH, and the next component is sought in that folder.
 * The path functions return 0 for found, 1 for a missing folder, 2 for a last name that is absent
 * but could be created, and 3 for a path or name that cannot be used. Searches convert names the
 * same way, so listed names can be looked up again.
 */
#include "generic/hostdrvs.h"

#include <cstring>
#include <set>
#include <string>

#include "codecnv/codecnv.h"
#include "generic/hostdrvs_fs.h"

namespace {

// The bytes between the two ranges, 0xA0 to 0xDF, are single characters and are accepted by
// iskept().
BOOL issjislead(UINT8 c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

BOOL iskept(UINT8 c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 0xA0 && c <= 0xDF)) {
        return TRUE;
    }
    // strchr() also finds the terminating NUL, so 0 is excluded separately.
    return std::strchr("!#$%&'()-@[]^_`~", c) != nullptr && c != 0;
}

// Copies the kept characters of a Shift-JIS text into places.
void copykept(char *out, UINT places, const char *sjis) {
    UINT n = 0;
    const UINT8 *p = reinterpret_cast<const UINT8 *>(sjis);
    while (*p && n < places) {
        UINT8 c = *p;
        if (issjislead(c)) {
            // A double-byte character is never split: with 7 of 8 places filled, copying stops and
            // the last place keeps its padding.
            if (p[1] == 0 || n + 2 > places) {
                break;
            }
            out[n++] = static_cast<char>(c);
            out[n++] = static_cast<char>(p[1]);
            p += 2;
            continue;
        }
        if (c >= 'a' && c <= 'z') {
            c = static_cast<UINT8>(c - 'a' + 'A');
        }
        if (iskept(c)) {
            out[n++] = static_cast<char>(c);
        }
        p++;
    }
}

// One DOS path component part, copied unconverted; returns the position
// after it.
const char *dospath2fcbsub(char *out, UINT places, const char *p) {
    // Stops at a dot, a backslash, the end or a full field. The caller pads out beforehand and
    // must check the character stopped at: for "LONGNAME1" that is the "1", which
    // hostdrvs_getrealdir() rejects.
    UINT n = 0;
    while (*p && *p != '.' && *p != '\\' && n < places) {
        const UINT8 c = static_cast<UINT8>(*p);
        // Both bytes go together because the second may be 0x5C, the code of the backslash, and
        // must not end the component.
        if (issjislead(c)) {
            if (p[1] == 0 || n + 2 > places) {
                break;
            }
            out[n++] = p[0];
            out[n++] = p[1];
            p += 2;
            continue;
        }
        out[n++] = *p++;
    }
    return p;
}

// The record remains a directory with an empty path even when the root cannot be read; only its
// details stay zero.
void rootrecord(HDRVPATH *hdp) {
    std::memset(hdp, 0, sizeof(*hdp));
    std::memset(hdp->file.fcbname, ' ', 11);
    hdp->file.attr = FILEATTR_DIRECTORY;
    FLINFO fli;
    if (hdfs_stat("", &fli) == SUCCESS) {
        hdp->file.caps = fli.caps;
        hdp->file.size = fli.size;
        hdp->file.attr = fli.attr;
        hdp->file.date = fli.date;
        hdp->file.time = fli.time;
    }
}

std::string joinpath(const char *folder, const std::string &name) {
    std::string r(folder);
    if (!r.empty()) {
        r += '/';
    }
    return r + name;
}

// The size must leave room for the terminator. On failure the old path is unchanged.
BOOL setpath(HDRVPATH *hdp, const std::string &path) {
    if (path.size() >= sizeof(hdp->szPath)) {
        return FAILURE;
    }
    std::memcpy(hdp->szPath, path.c_str(), path.size() + 1);
    return SUCCESS;
}

struct FINDSINGLE {
    const char *fcbname;
    HDRVPATH *hdp;
    // A copy, because a match overwrites hdp->szPath while the folder is still being listed.
    std::string folder;
    BOOL found;
};

void findsingle_cb(void *arg, const char *name, const FLINFO *fli) {
    FINDSINGLE *fs = static_cast<FINDSINGLE *>(arg);
    // The callback cannot stop the listing, so later entries are ignored here. The first of
    // several host names with the same DOS name wins.
    if (fs->found) {
        return;
    }
    char fcb[11];
    RealName2Fcb(fcb, name);
    if (fcb[0] == ' ' || std::memcmp(fcb, fs->fcbname, 11) != 0) {
        return;
    }
    if (setpath(fs->hdp, joinpath(fs->folder.c_str(), name)) != SUCCESS) {
        return;
    }
    HDRVFILE &f = fs->hdp->file;
    std::memcpy(f.fcbname, fcb, 11);
    f.caps = fli->caps;
    f.size = fli->size;
    f.attr = fli->attr;
    f.date = fli->date;
    f.time = fli->time;
    fs->found = TRUE;
}

// 0 found (record = the entry), 1 not found.
UINT findsinglepath(HDRVPATH *hdp, const char *fcbname) {
    FINDSINGLE fs{fcbname, hdp, hdp->szPath, FALSE};
    if (hdfs_list(fs.folder.c_str(), findsingle_cb, &fs) != SUCCESS || !fs.found) {
        return 1;
    }
    return 0;
}

// The host name for an FCB name; FAILURE when it does not convert cleanly
// or would not be a single proper host name.
BOOL fcb2realname(std::string *out, const char *fcbname) {
    // 8 + dot + 3 + terminator.
    char sjis[13];
    UINT n = 0;
    UINT namelen = 8;
    while (namelen && fcbname[namelen - 1] == ' ') {
        namelen--;
    }
    UINT extlen = 3;
    while (extlen && fcbname[8 + extlen - 1] == ' ') {
        extlen--;
    }
    if (namelen == 0) {
        return FAILURE;
    }
    std::memcpy(sjis, fcbname, namelen);
    n = namelen;
    if (extlen) {
        sjis[n++] = '.';
        std::memcpy(sjis + n, fcbname + 8, extlen);
        n += extlen;
    }
    sjis[n] = '\0';
    for (UINT i = 0; i < n; i++) {
        const UINT8 c = static_cast<UINT8>(sjis[i]);
        if (c < 0x20 || c == '/' || c == 0x7F || c == '\\') {
            return FAILURE;
        }
    }
    char utf8[64];
    const UINT len = codecnv_sjistoutf8(utf8, sizeof(utf8), sjis, CODECNV_NUL);
    if (len == 0 || len >= sizeof(utf8)) {
        return FAILURE;
    }
    utf8[sizeof(utf8) - 1] = '\0';
    // Clean only when the name converts back to the very same bytes.
    char back[sizeof(sjis) + 4];
    codecnv_utf8tosjis(back, sizeof(back), utf8, CODECNV_NUL);
    back[sizeof(back) - 1] = '\0';
    if (std::strcmp(back, sjis) != 0) {
        return FAILURE;
    }
    const std::string name(utf8);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return FAILURE;
    }
    *out = name;
    return SUCCESS;
}

}  // namespace

// Splits at the last dot and drops characters that are not kept: "read me.text" gives "README
// TEX". No numbered short names are made, so "longfilename1.txt" and "longfilename2.txt" both
// become "LONGFILETXT". A name like ".profile" has an empty base, and the leading space makes the
// callers here skip it.
void RealName2Fcb(char *fcbname, const char *realname) {
    std::memset(fcbname, ' ', 11);
    const char *dot = std::strrchr(realname, '.');
    std::string base(realname);
    char sjis[MAX_PATH];
    if (dot) {
        base.assign(realname, static_cast<size_t>(dot - realname));
        sjis[0] = '\0';
        codecnv_utf8tosjis(sjis, sizeof(sjis), dot + 1, CODECNV_NUL);
        sjis[sizeof(sjis) - 1] = '\0';
        copykept(fcbname + 8, 3, sjis);
    }
    sjis[0] = '\0';
    codecnv_utf8tosjis(sjis, sizeof(sjis), base.c_str(), CODECNV_NUL);
    sjis[sizeof(sjis) - 1] = '\0';
    copykept(fcbname, 8, sjis);
}

// Resolves all but the last component, which is left in fcbname without being looked up. For
// "\DIR\A.TXT" the first round moves hdp to DIR and the second returns 0 with "A       TXT".
UINT hostdrvs_getrealdir(HDRVPATH *hdp, char *fcbname, const char *dospath) {
    rootrecord(hdp);
    if (*dospath == '\\') {
        dospath++;
    } else if (*dospath != '\0') {
        return 3;
    }
    for (;;) {
        // Padded anew each round, or a short name would keep the tail of the longer one before it.
        std::memset(fcbname, ' ', 11);
        dospath = dospath2fcbsub(fcbname, 8, dospath);
        if (*dospath == '.') {
            dospath = dospath2fcbsub(fcbname + 8, 3, dospath + 1);
        }
        if (*dospath == '\0') {
            return 0;
        }
        if (*dospath != '\\') {
            return 3;
        }
        // Empty, "." and ".." components never name a folder.
        if (fcbname[0] == ' ') {
            return 3;
        }
        dospath++;
        if (findsinglepath(hdp, fcbname) != 0 || !(hdp->file.attr & FILEATTR_DIRECTORY)) {
            return 1;
        }
    }
}

// On 2, hdp holds the path the entry would get, with zeroed attributes.
UINT hostdrvs_appendname(HDRVPATH *hdp, const char *fcbname) {
    if (fcbname[0] == ' ') {
        return 3;
    }
    const std::string folder(hdp->szPath);
    if (findsinglepath(hdp, fcbname) == 0) {
        return 0;
    }
    std::string name;
    if (fcb2realname(&name, fcbname) != SUCCESS) {
        return 3;
    }
    // Built apart and copied at the end, so a return of 3 leaves hdp at the folder.
    HDRVPATH rec;
    std::memset(&rec, 0, sizeof(rec));
    std::memcpy(rec.file.fcbname, fcbname, 11);
    if (setpath(&rec, joinpath(folder.c_str(), name)) != SUCCESS) {
        return 3;
    }
    *hdp = rec;
    return 2;
}

// An empty path is the root itself, but "\" has an empty last component and returns 3.
UINT hostdrvs_getrealpath(HDRVPATH *hdp, const char *dospath) {
    if (*dospath == '\0') {
        rootrecord(hdp);
        return 0;
    }
    char fcbname[11];
    const UINT r = hostdrvs_getrealdir(hdp, fcbname, dospath);
    if (r != 0) {
        return r;
    }
    return hostdrvs_appendname(hdp, fcbname);
}

namespace {

BOOL maskmatch(const char *mask, const char *fcbname) {
    if (mask == nullptr) {
        return TRUE;
    }
    for (int i = 0; i < 11; i++) {
        if (mask[i] != '?' && mask[i] != fcbname[i]) {
            return FALSE;
        }
    }
    return TRUE;
}

// Hidden, system and directory entries pass only if the search names each of those bits they
// carry. Other attributes do not matter, so plain files always pass.
BOOL attrpass(UINT entry, UINT search) {
    return (entry & (FILEATTR_HIDDEN | FILEATTR_SYSTEM | FILEATTR_DIRECTORY) & ~search) == 0;
}

struct LISTING {
    HDRVLIST *list;
    const char *mask;
    UINT attr;
};

void addentry(LISTING *l, const HDRVFILE &f, const char *name) {
    if (!attrpass(f.attr, l->attr) || !maskmatch(l->mask, f.fcbname)) {
        return;
    }
    tagHostDrvList e;
    std::memset(&e, 0, sizeof(e));
    e.file = f;
    std::strncpy(e.szFilename, name, sizeof(e.szFilename) - 1);
    l->list->push_back(e);
}

// Names already seen, delivered or not, so that a name is listed once.
struct SEEN {
    LISTING *l;
    std::set<std::string> names;
};

void list_cb(void *arg, const char *name, const FLINFO *fli) {
    SEEN *s = static_cast<SEEN *>(arg);
    HDRVFILE f;
    std::memset(&f, 0, sizeof(f));
    RealName2Fcb(f.fcbname, name);
    if (f.fcbname[0] == ' ') {
        return;
    }
    // Recorded before filtering: findsinglepath() resolves a DOS name to its first host entry, so
    // a later one must not appear even if the first was filtered out.
    if (!s->names.insert(std::string(f.fcbname, 11)).second) {
        return;
    }
    f.caps = fli->caps;
    f.size = fli->size;
    f.attr = fli->attr;
    f.date = fli->date;
    f.time = fli->time;
    addentry(s->l, f, name);
}

}  // namespace

// An unreadable folder and a search without matches both end in FAILURE when the list is empty.
BOOL hostdrvs_getpathlist(HDRVLIST *list, const HDRVPATH *hdp, const char *mask, UINT attr) {
    list->clear();
    LISTING l{list, mask, attr};
    SEEN seen{&l, {}};
    if (hdp->file.attr & FILEATTR_DIRECTORY) {
        static const char *const dots[2] = {".          ", "..         "};
        for (const char *d : dots) {
            // Both dot entries carry the listed folder's own attributes and times, and their host
            // name stays empty.
            HDRVFILE f = hdp->file;
            std::memcpy(f.fcbname, d, 11);
            seen.names.emplace(d, 11);
            if (attrpass(f.attr, attr) && maskmatch(mask, f.fcbname)) {
                tagHostDrvList e;
                std::memset(&e, 0, sizeof(e));
                e.file = f;
                list->push_back(e);
            }
        }
    }
    hdfs_list(hdp->szPath, list_cb, &seen);
    return list->empty() ? FAILURE : SUCCESS;
}

// With slots 0 and 2 in use this returns 1. The slot counts as free until the caller stores a
// handle, so a second call before that returns the same index. Appending may move the vector and
// invalidate pointers to its slots.
int hostdrvs_fhdlsea(HDRVHANDLES *list) {
    for (size_t i = 0; i < list->size(); i++) {
        if ((*list)[i].hdl == nullptr) {
            return static_cast<int>(i);
        }
    }
    if (list->size() >= HOSTDRV_MAXHANDLES) {
        return -1;
    }
    tagHostDrvHandle h;
    std::memset(&h, 0, sizeof(h));
    list->push_back(h);
    return static_cast<int>(list->size() - 1);
}

// The slots are zeroed but not removed, so the vector keeps its size and each slot can be reused.
void hostdrvs_fhdlallclose(HDRVHANDLES *list) {
    for (tagHostDrvHandle &h : *list) {
        if (h.hdl) {
            file_close(h.hdl);
        }
        std::memset(&h, 0, sizeof(h));
    }
}
