/*
 * Mounts a headerless image as a single data track, with the sector size deduced from the file's
 * length alone.
 */
#include "diskimage/cd/cdd_iso.h"

#include <cstring>
#include <utility>

#include "diskimage/cd/cdsheet.h"
#include "diskimage/cddfile.h"
#include "diskimage/imgio.h"

BOOL openiso(SXSIDEV sxsi, IMGFILE fh, const char *fname) {
    const SINT64 size = imgio_size(fh.get());
    if (size < 0) {
        return cd_refuse(fname, "CD image cannot be read");
    }
    const UINT16 secsize = cd_findsecsize(size);
    if (secsize == 0) {
        return cd_refuse(fname, "size is no whole number of 2048-, 2352- or 2448-byte sectors");
    }
    const SINT64 count = size / secsize;
    if (count > INT32_MAX) {
        return cd_refuse(fname, "CD image is too large");
    }
    _CDTRK trk;
    memset(&trk, 0, sizeof(trk));
    trk.adr_ctl = CD_TRK_DATA;
    trk.point = 1;
    trk.sector_size = secsize;
    trk.sectors = static_cast<UINT32>(count);
    trk.end_sec = trk.sectors - 1;
    trk.end_sector = trk.sectors;
    trk.img_end_sec = trk.sectors;
    trk.track_sectors = trk.sectors;
    trk.end_offset = static_cast<UINT64>(size);
    // A count of 0 or more tells cd_mount to take it as given instead of measuring the data, so
    // the track's sector fields must be complete here. str_sec and start_offset stay 0 from the
    // memset.
    sxsi->totals = count;
    return cd_mount(sxsi, std::move(fh), fname, &trk, 1);
}
