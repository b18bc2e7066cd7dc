/*
 * Holds the small helpers that the image readers use to collect tracks, build data file names,
 * parse positions and report refusals.
 */
#include "diskimage/cd/cdsheet.h"

#include <cstdio>
#include <cstring>

#include "x/fileaccess.h"

_CDTRK *cdsheet_addtrack(CDTRACKS *t) {
    if (t->trks >= CD_MAXTRACKS) {
        return nullptr;
    }
    _CDTRK *trk = &t->trk[t->trks++];
    // The list is not initialised by its owner, so each slot is cleared as it is handed out.
    memset(trk, 0, sizeof(*trk));
    return trk;
}

namespace {

// base + tail into dst; FAILURE when the result does not fit.
BOOL joinpath(char *dst, const char *base, const char *tail) {
    // Equality fails too, as the terminator needs a byte. Testing before copying leaves dst
    // untouched on failure.
    if (strlen(base) + strlen(tail) >= MAX_PATH) {
        return FAILURE;
    }
    file_cpyname(dst, base, MAX_PATH);
    file_catname(dst, tail, MAX_PATH);
    return SUCCESS;
}

}  // namespace

BOOL cdsheet_beside(char *dst, const char *sheet, const char *name) {
    char folder[MAX_PATH];
    file_cpyname(folder, sheet, sizeof(folder));
    file_cutname(folder);
    return joinpath(dst, folder, name);
}

BOOL cdsheet_withext(char *dst, const char *sheet, const char *ext) {
    char stem[MAX_PATH];
    file_cpyname(stem, sheet, sizeof(stem));
    file_cutext(stem);
    return joinpath(dst, stem, ext);
}

UINT32 cdsheet_msf(const char *str) {
    UINT64 part[3];
    for (int i = 0; i < 3; i++) {
        if (*str < '0' || *str > '9') {
            return 0;
        }
        UINT64 v = 0;
        while (*str >= '0' && *str <= '9') {
            v = v * 10 + static_cast<UINT>(*str++ - '0');
            // Capping each group at 32 bits keeps the 64-bit sum below from overflowing.
            if (v > UINT32_MAX) {
                return 0;
            }
        }
        part[i] = v;
        if (i < 2 && *str++ != ':') {
            return 0;
        }
    }
    if (*str != '\0') {
        return 0;
    }
    // 00:02:00 gives 150. A result of 0 can therefore mean either the disc's start or malformed
    // text.
    UINT64 pos = part[0] * 4500 + part[1] * 75 + part[2];
    return (pos <= UINT32_MAX) ? static_cast<UINT32>(pos) : 0;
}

BOOL cd_refuse(const char *fname, const char *why) {
    fprintf(stderr, "%s: %s\n", fname, why);
    return FAILURE;
}
