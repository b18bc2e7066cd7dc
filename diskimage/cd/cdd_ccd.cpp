/*
 * Turns a CloneCD sheet into a track table and sets it up on a CD unit together with the .img file
 * beside the sheet. The sheet is read once from top to bottom: MODE, [TRACK n] and INDEX 0 lines
 * set the current type, number and pregap start, and a later INDEX line makes a table entry from
 * them. The order of the lines therefore matters, and a sheet that yields no entry is refused.
 */
#include "diskimage/cd/cdd_ccd.h"

#include <cstring>

#include "common/qolstr.h"
#include "common/textfile.h"
#include "diskimage/cd/cdsheet.h"
#include "diskimage/cddfile.h"

namespace {

constexpr UINT LINESIZE = 512;
constexpr int MAXWORDS = 8;

}  // namespace

BOOL openccd(SXSIDEV sxsi, IMGFILE fh, const char *fname) {
    char datafile[MAX_PATH];
    if (cdsheet_withext(datafile, fname, ".img") != SUCCESS) {
        return cd_refuse(fname, "the data file's path is too long");
    }
    // fh gives up the file here; from now on it is used through tfh alone.
    TEXTFILEH tfh = textfile_openfh(fh.release(), 0x800);
    if (tfh == nullptr) {
        return cd_refuse(fname, "CloneCD sheet cannot be read");
    }
    UINT8 type = CD_TRK_DATA;
    UINT8 track = 1;
    UINT32 index0 = 0;
    CDTRACKS tracks;
    tracks.trks = 0;
    char line[LINESIZE];
    while (textfile_read(tfh, line, sizeof(line)) == 0) {
        if (qolutf8_cmp(line, "MODE=1") == 0) {
            type = CD_TRK_DATA;
            continue;
        }
        if (qolutf8_cmp(line, "MODE=0") == 0) {
            type = CD_TRK_AUDIO;
            continue;
        }
        char *word[MAXWORDS];
        if (qolstr_getarg(line, word, MAXWORDS) < 2) {
            continue;
        }
        if (word[0][0] != '\0' && qolutf8_cmp(word[0] + 1, "TRACK") == 0) {
            // the section line [TRACK n]
            track = static_cast<UINT8>(qolstr_solveINT(word[1]));
        } else if (qolutf8_cmp(word[0], "INDEX") == 0 && tracks.trks < CD_MAXTRACKS) {
            // INDEX n=position
            const char *eq = strchr(word[1], '=');
            if (eq == nullptr) {
                continue;
            }
            int num = qolstr_solveINT(word[1]);
            UINT32 pos = static_cast<UINT32>(qolstr_solveINT(eq + 1));
            if (num == 0) {
                index0 = pos;
                continue;
            }
            // INDEX 0=1000 and INDEX 1=1150 give pos0 = 1000 and pos = 1150; index0 is then
            // cleared so that the next track does not inherit it.
            _CDTRK *t = cdsheet_addtrack(&tracks);
            t->adr_ctl = type;
            t->point = track;
            t->pos = pos;
            t->pos0 = index0;
            t->sector_size = CD_SECSIZE_RAW;
            index0 = 0;
        }
    }
    textfile_close(tfh);
    if (tracks.trks == 0) {
        return cd_refuse(fname, "CloneCD sheet has no track");
    }
    sxsi->totals = -1;
    return setsxsidev(sxsi, datafile, tracks.trk, tracks.trks);
}
