/*
 * Turns the text of a cue sheet into a track list and mounts the data file the sheet names. Each
 * line read updates a CUESTATE, and an INDEX 01 line turns the values gathered so far into one
 * track. Problems met while reading are kept in flags, so the text file is closed before a refusal
 * is returned. The mount goes through setsxsidev with totals at -1, which has the sector counts
 * worked out from the data file's size.
 */
#include "diskimage/cd/cdd_cue.h"

#include <cstring>

#include "common/qolstr.h"
#include "common/textfile.h"
#include "diskimage/cd/cdsheet.h"
#include "diskimage/cddfile.h"

namespace {

constexpr UINT LINESIZE = 512;
constexpr int MAXWORDS = 8;

// The sheet's state while its lines are read.
struct CUESTATE {
    char datafile[MAX_PATH];
    UINT8 type;
    UINT8 track;
    UINT16 size;
    UINT32 pregap;
    UINT32 index0;
};

// MODE1/2352, MODE2/2336, ...: the number after the slash.
UINT16 modesize(const char *mode) {
    // "MODE1/2352" gives 2352, read from position 6; a mode with nothing after its slash gives 0.
    return (strlen(mode) > 6) ? static_cast<UINT16>(qolstr_solveINT(mode + 6)) : 0;
}

void cue_track(CUESTATE &st, char **word) {
    st.track = static_cast<UINT8>(qolstr_solveINT(word[1]));
    const char *mode = word[2];
    if (qolutf8_memcmp(mode, "MODE1") == 0 || qolutf8_memcmp(mode, "MODE2") == 0) {
        st.type = CD_TRK_DATA;
        st.size = modesize(mode);
    } else if (qolutf8_cmp(mode, "AUDIO") == 0) {
        st.type = CD_TRK_AUDIO;
        st.size = CD_SECSIZE_RAW;
    }
}

// false when the track's index 0 lies after its index 1.
bool cue_index(CUESTATE &st, CDTRACKS &tracks, char **word) {
    int num = qolstr_solveINT(word[1]);
    UINT32 pos = cdsheet_msf(word[2]);
    if (num == 0) {
        st.index0 = pos;
        return true;
    }
    if (num != 1) {
        return true;
    }
    // Must be tested before the subtraction below, which is unsigned and would wrap.
    if (st.index0 > pos) {
        return false;
    }
    _CDTRK *t = cdsheet_addtrack(&tracks);
    t->adr_ctl = st.type;
    t->point = st.track;
    t->pos = pos;
    t->sector_size = st.size;
    t->img_start_sec = pos;
    // Without a PREGAP line, index 0 at 00:10:00 (750) and index 1 at 00:12:00 (900) give pos0 750
    // and 150 pregap sectors. An index 0 at position 0 counts as absent.
    if (st.index0 != 0) {
        t->pos0 = st.index0;
        t->pregap_sectors = st.pregap + (pos - st.index0);
        t->img_pregap_sec = st.index0;
    } else {
        t->pos0 = pos;
        t->pregap_sectors = st.pregap;
        t->img_pregap_sec = pos;
    }
    // Both values belong to one track; left standing, they would leak into the next.
    st.pregap = 0;
    st.index0 = 0;
    return true;
}

}  // namespace

BOOL opencue(SXSIDEV sxsi, IMGFILE fh, const char *fname) {
    TEXTFILEH tfh = textfile_openfh(fh.release(), 0x800);
    if (tfh == nullptr) {
        return cd_refuse(fname, "cue sheet cannot be read");
    }
    CUESTATE st = {};
    st.type = CD_TRK_DATA;
    st.track = 1;
    CDTRACKS tracks;
    tracks.trks = 0;
    bool toolong = false;
    bool backwards = false;
    char line[LINESIZE];
    while (textfile_read(tfh, line, sizeof(line)) == 0) {
        char *word[MAXWORDS];
        int words = qolstr_getarg(line, word, MAXWORDS);
        if (words < 2) {
            continue;
        }
        if (qolutf8_cmp(word[0], "FILE") == 0 && words >= 3) {
            // The first BINARY file wins, since later ones find datafile filled. A path that does
            // not fit leaves datafile empty.
            if (qolutf8_cmp(word[words - 1], "BINARY") == 0 && st.datafile[0] == '\0' &&
                cdsheet_beside(st.datafile, fname, word[1]) != SUCCESS) {
                toolong = true;
            }
        } else if (qolutf8_cmp(word[0], "TRACK") == 0 && words >= 3) {
            cue_track(st, word);
        } else if (qolutf8_cmp(word[0], "PREGAP") == 0) {
            st.pregap = cdsheet_msf(word[1]);
        } else if (qolutf8_cmp(word[0], "INDEX") == 0 && words >= 3 && tracks.trks < CD_MAXTRACKS) {
            // The track count tested above keeps cdsheet_addtrack from returning null inside
            // cue_index.
            backwards |= !cue_index(st, tracks, word);
        }
    }
    textfile_close(tfh);
    if (toolong) {
        return cd_refuse(fname, "the data file's path is too long");
    }
    if (backwards) {
        return cd_refuse(fname, "a track's index 0 lies after its index 1");
    }
    if (tracks.trks == 0) {
        return cd_refuse(fname, "cue sheet has no track");
    }
    if (st.datafile[0] == '\0') {
        return cd_refuse(fname, "cue sheet names no binary data file");
    }
    sxsi->totals = -1;
    return setsxsidev(sxsi, st.datafile, tracks.trk, tracks.trks);
}
