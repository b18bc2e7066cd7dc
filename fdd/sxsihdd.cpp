/*
 * Mounts hard-disk images and carries out sector transfers on them. sxsihdd_open lets the unit's
 * bus and the file extension choose a header reader, which fills a GEOM; the geometry is checked,
 * measured against the file and passed to install, which fills the unit record and its handlers.
 * Fixed Virtual PC disks reach the same install through sxsihdd_vpcvhd_mount. Later transfers
 * start in hdd_seek, which readies the unit, checks the range and positions the stream, so the
 * bytes that follow move sequentially.
 */
#include "fdd/sxsihdd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/qolstr.h"
#include "cpucore.h"
#include "diskimage/imgio.h"
#include "pccore.h"

// The row index is the media type that sxsihdd_mediatype returns, so the order of the rows
// matters. Row 0 describes 33 * 4 * 153 = 20196 sectors.
const SASIHDD sasihdd[SXSIMEDIA_SASITYPE] = {
    {33, 4, 153}, {33, 4, 310}, {33, 6, 310}, {33, 8, 310}, {33, 4, 615}, {33, 6, 615}, {33, 8, 615},
};

namespace {

constexpr UINT THD_HEADERSIZE = 256;
constexpr UINT SLH_HEADERSIZE = 512;
constexpr UINT VPC_FOOTERSIZE = 512;
constexpr UINT FORMAT_CHUNK = 256;

// The fields are wider than those of the unit record, so an oversized header value reaches the
// check intact instead of being cut to one that looks valid.
struct GEOM {
    SINT64 totals;
    UINT32 cylinders;
    UINT32 surfaces;
    UINT32 sectors;
    UINT32 size;
    UINT32 headersize;
};

inline FILEH hddfile(SXSIDEV sxsi) {
    return reinterpret_cast<FILEH>(sxsi->hdl);
}

BOOL hdd_reopen(SXSIDEV sxsi) {
    FILEH fh = file_open_regular(sxsi->fname, FILEREG_UPDATE);
    if (fh == nullptr) {
        return FAILURE;
    }
    sxsi->hdl = reinterpret_cast<intptr_t>(fh);
    return SUCCESS;
}

void hdd_close(SXSIDEV sxsi) {
    FILEH fh = hddfile(sxsi);
    if (fh != nullptr) {
        file_close(fh);
    }
    sxsi->hdl = 0;
}

// Checks and seek shared by the three transfers; a result code or 00h.
UINT8 hdd_seek(SXSIDEV sxsi, FILEPOS pos, UINT size) {
    if (sxsi_prepare(sxsi) != SUCCESS) {
        return SXSIRES_NOTREADY;
    }
    // a transfer must lie within the disk, so the image never grows
    SINT64 count = (static_cast<SINT64>(size) + sxsi->size - 1) / sxsi->size;
    // The byte count was rounded up to sectors: 600 bytes at 512 per sector count as 2, so
    // starting them at sector 99 of 100 is refused. Comparing with totals - pos avoids a sum that
    // could overflow.
    if (pos < 0 || pos >= sxsi->totals || count > sxsi->totals - pos) {
        return SXSIRES_RANGE;
    }
    SINT64 fpos = sxsi->headersize + pos * sxsi->size;
    if (imgio_seek(hddfile(sxsi), fpos, SEEK_SET) != fpos) {
        return SXSIRES_READFAULT;
    }
    return SXSIRES_OK;
}

// Before a write: the checks and seek, and a file that may be written.
UINT8 hdd_seekwrite(SXSIDEV sxsi, FILEPOS pos, UINT size) {
    // hdd_seek must run first, because it readies the unit whose stream is then asked whether it
    // may be written.
    UINT8 r = hdd_seek(sxsi, pos, size);
    if (r == SXSIRES_OK && !file_iswritable(hddfile(sxsi))) {
        // a write-protected image: the guest hears so and the file stays as it is
        r = SXSIRES_WRITEFAULT;
    }
    return r;
}

UINT8 hdd_read(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    UINT8 r = hdd_seek(sxsi, pos, size);
    if (r != SXSIRES_OK) {
        return r;
    }
    FILEH fh = hddfile(sxsi);
    while (size) {
        UINT chunk = std::min<UINT>(size, sxsi->size);
        // Each byte costs one CPU clock, charged before the read, so a failing chunk is charged
        // too.
        CPU_REMAINCLOCK -= static_cast<SINT32>(chunk);
        if (file_read(fh, buf, chunk) != chunk) {
            return SXSIRES_READFAULT;
        }
        buf += chunk;
        size -= chunk;
    }
    return SXSIRES_OK;
}

UINT8 hdd_write(SXSIDEV sxsi, FILEPOS pos, const UINT8 *buf, UINT size) {
    UINT8 r = hdd_seekwrite(sxsi, pos, size);
    if (r != SXSIRES_OK) {
        return r;
    }
    FILEH fh = hddfile(sxsi);
    while (size) {
        UINT chunk = std::min<UINT>(size, sxsi->size);
        CPU_REMAINCLOCK -= static_cast<SINT32>(chunk);
        if (file_write(fh, buf, chunk) != chunk) {
            return SXSIRES_WRITEFAULT;
        }
        buf += chunk;
        size -= chunk;
    }
    // The stream may buffer writes, so flushing here lets a late host error reach the guest as a
    // write fault instead of a false success.
    return (fflush(fh) == 0) ? SXSIRES_OK : SXSIRES_WRITEFAULT;
}

UINT8 hdd_format(SXSIDEV sxsi, FILEPOS pos) {
    if (sxsi->sectors == 0) {
        return (sxsi_prepare(sxsi) == SUCCESS) ? SXSIRES_OK : SXSIRES_NOTREADY;
    }
    // The whole track is checked as one transfer, so one that would cross the disk's end is
    // refused before a byte is written.
    UINT8 r = hdd_seekwrite(sxsi, pos, static_cast<UINT>(sxsi->sectors) * sxsi->size);
    if (r != SXSIRES_OK) {
        return r;
    }
    FILEH fh = hddfile(sxsi);
    UINT8 work[FORMAT_CHUNK];
    memset(work, 0xe5, sizeof(work));
    for (UINT s = 0; s < sxsi->sectors; s++) {
        for (UINT left = sxsi->size; left;) {
            UINT chunk = std::min<UINT>(left, FORMAT_CHUNK);
            CPU_REMAINCLOCK -= static_cast<SINT32>(chunk);
            if (file_write(fh, work, chunk) != chunk) {
                return SXSIRES_WRITEFAULT;
            }
            left -= chunk;
        }
    }
    return (fflush(fh) == 0) ? SXSIRES_OK : SXSIRES_WRITEFAULT;
}

// Expects a geometry within the limits of sxsihdd_checkgeom, since the casts would silently cut
// larger values. The unit holds fh from here on, and hdd_close closes it.
void install(SXSIDEV sxsi, FILEH fh, const GEOM &g) {
    sxsi->totals = g.totals;
    sxsi->cylinders = static_cast<UINT16>(g.cylinders);
    sxsi->size = static_cast<UINT16>(g.size);
    sxsi->sectors = static_cast<UINT8>(g.sectors);
    sxsi->surfaces = static_cast<UINT8>(g.surfaces);
    sxsi->headersize = g.headersize;
    sxsi->mediatype = sxsihdd_mediatype(g.sectors, g.surfaces, g.cylinders, g.size);
    sxsi->hdl = reinterpret_cast<intptr_t>(fh);
    sxsi->reopen = hdd_reopen;
    sxsi->read = hdd_read;
    sxsi->write = hdd_write;
    sxsi->format = hdd_format;
    sxsi->close = hdd_close;
}

BOOL checkgeom(const GEOM &g, BOOL scsi) {
    return sxsihdd_checkgeom(g.cylinders, g.surfaces, g.sectors, g.size, scsi);
}

// Sets *checked where the geometry comes from fixed values and a bounded cylinder count; the
// values of an hdd header are left for sxsihdd_open to check.
BOOL readscsi(FILEH fh, const char *ext, SINT64 filesize, GEOM *g, BOOL *checked) {
    if (qolutf8_cmp(ext, "hdd") == 0) {
        VHDHDR vhd;
        if (imgio_readat(fh, 0, &vhd, sizeof(vhd)) != SUCCESS || memcmp(vhd.sig, VHD_SIG, 5) != 0) {
            return FAILURE;
        }
        g->size = loadle16(vhd.sectorsize);
        g->sectors = vhd.sectors;
        g->surfaces = vhd.surfaces;
        g->cylinders = loadle16(vhd.cylinders);
        g->totals = loadle32(vhd.totals);
        g->headersize = sizeof(VHDHDR);
        return SUCCESS;
    }
    BOOL hdn = (qolutf8_cmp(ext, "hdn") == 0);
    if (hdn || qolutf8_cmp(ext, "hds") == 0) {
        BOOL wide = !hdn || vq7cfg.rascsi92;
        // These images have no header, so the file length gives the cylinders, each 8 * 32 * 512 =
        // 131072 or 8 * 25 * 512 = 102400 bytes. An hdn file of 104857600 bytes has 1024 of the
        // smaller kind.
        SINT64 cylinders = filesize / (wide ? 131072 : 102400);
        if (cylinders < 1 || cylinders > 65535) {
            return FAILURE;
        }
        g->size = 512;
        g->surfaces = 8;
        g->sectors = wide ? 32 : 25;
        g->cylinders = static_cast<UINT32>(cylinders);
        // Counted from the length and not the cylinders, so whole sectors after the last full
        // cylinder stay addressable.
        g->totals = filesize / 512;
        g->headersize = 0;
        *checked = TRUE;
        return SUCCESS;
    }
    return FAILURE;
}

BOOL readide(FILEH fh, const char *ext, GEOM *g, BOOL *checked) {
    if (qolutf8_cmp(ext, "thd") == 0) {
        UINT8 cyl[2];
        if (imgio_readat(fh, 0, cyl, sizeof(cyl)) != SUCCESS || loadle16(cyl) == 0) {
            return FAILURE;
        }
        g->cylinders = loadle16(cyl);
        g->surfaces = 8;
        g->sectors = 33;
        g->size = 256;
        g->headersize = THD_HEADERSIZE;
        // 264 is 8 surfaces of 33 sectors. 310 cylinders give 81840 sectors, so the file must hold
        // at least 256 + 81840 * 256 = 20951296 bytes.
        g->totals = static_cast<SINT64>(g->cylinders) * 264;
        *checked = TRUE;
        return SUCCESS;
    }
    if (qolutf8_cmp(ext, "nhd") == 0) {
        NHDHDR nhd;
        if (imgio_readat(fh, 0, &nhd, sizeof(nhd)) != SUCCESS || memcmp(nhd.sig, NHD_SIG, 15) != 0) {
            return FAILURE;
        }
        g->headersize = loadle32(nhd.headersize);
        g->cylinders = loadle32(nhd.cylinders);
        g->surfaces = loadle16(nhd.surfaces);
        g->sectors = loadle16(nhd.sectors);
        g->size = loadle16(nhd.sectorsize);
        // The sector data begin at headersize, so a value below the size of the header read here
        // would make sector 0 overlap it.
        if (g->headersize < sizeof(nhd)) {
            return FAILURE;
        }
    } else if (qolutf8_cmp(ext, "hdi") == 0) {
        HDIHDR hdi;
        if (imgio_readat(fh, 0, &hdi, sizeof(hdi)) != SUCCESS) {
            return FAILURE;
        }
        g->headersize = loadle32(hdi.headersize);
        g->size = loadle32(hdi.sectorsize);
        g->sectors = loadle32(hdi.sectors);
        g->surfaces = loadle32(hdi.surfaces);
        g->cylinders = loadle32(hdi.cylinders);
        if (g->headersize < sizeof(hdi)) {
            return FAILURE;
        }
    } else if (qolutf8_cmp(ext, "slh") == 0) {
        SLHHDR slh;
        if (imgio_readat(fh, 0, &slh, sizeof(slh)) != SUCCESS || memcmp(slh.sig, SLH_SIG, 4) != 0) {
            return FAILURE;
        }
        g->size = loadle32(slh.sectorsize);
        g->cylinders = loadle32(slh.cylinders);
        g->surfaces = loadle32(slh.surfaces);
        g->sectors = loadle32(slh.sectors);
        g->headersize = SLH_HEADERSIZE;
    } else {
        return FAILURE;
    }
    g->totals = -1;     // from the geometry once it is checked
    return SUCCESS;
}

}  // namespace

BOOL sxsihdd_checkgeom(UINT32 cylinders, UINT32 surfaces, UINT32 sectors, UINT32 size, BOOL scsi) {
    if (surfaces < 1 || surfaces > 255 || cylinders < 1 || cylinders > 65535 || sectors < 1 || sectors > 255) {
        return FAILURE;
    }
    // a power of two that the unit's 16-bit size holds
    if (size == 0 || (size & (size - 1)) != 0 || size > 0x8000) {
        return FAILURE;
    }
    // With a single bit set, the mask lets 256, 512 and 1024 pass; 2048 gives 0 and is refused.
    if (scsi && !(size & 0x700)) {
        return FAILURE;
    }
    return SUCCESS;
}

UINT8 sxsihdd_mediatype(UINT32 sectors, UINT32 surfaces, UINT32 cylinders, UINT32 size) {
    if (size == 256) {
        for (UINT i = 0; i < SXSIMEDIA_SASITYPE; i++) {
            if (sasihdd[i].sectors == sectors && sasihdd[i].surfaces == surfaces && sasihdd[i].cylinders == cylinders) {
                return static_cast<UINT8>(i);
            }
        }
    }
    return SXSIMEDIA_INVALID;
}

// The complement of the byte sum: bytes 1, 2 and 3 add up to 6 and give FFFFFFF9h.
UINT32 vpc_calc_checksum(const UINT8 *buf, UINT size) {
    UINT32 sum = 0;
    for (UINT i = 0; i < size; i++) {
        sum += buf[i];
    }
    return ~sum;
}

BOOL sxsihdd_vpcvhd_mount(SXSIDEV sxsi, FILEH fh) {
    SINT64 length = imgio_size(fh);
    if (length < static_cast<SINT64>(VPC_FOOTERSIZE)) {
        return FAILURE;
    }
    VPCVHDFOOTER footer;
    memset(&footer, 0, sizeof(footer));
    UINT8 *raw = reinterpret_cast<UINT8 *>(&footer);
    UINT footersize = VPC_FOOTERSIZE;
    if (imgio_readat(fh, length - VPC_FOOTERSIZE, raw, 8) != SUCCESS) {
        return FAILURE;
    }
    if (memcmp(raw, VPCVHD_COOKIE, 8) != 0) {
        // some tools leave the footer one byte short
        memmove(raw, raw + 1, 7);
        // For a 511-byte footer the first read began one byte early; dropping that byte and
        // reading the next completes the cookie. This relies on the stream standing right after
        // the 8 bytes.
        if (file_read(fh, raw + 7, 1) != 1 || memcmp(raw, VPCVHD_COOKIE, 8) != 0) {
            return FAILURE;
        }
        footersize = VPC_FOOTERSIZE - 1;
    }
    // For the short footer this reads 503 bytes from length - 503, and the last byte of the struct
    // stays zero.
    if (imgio_readat(fh, length - footersize + 8, raw + 8, footersize - 8) != SUCCESS) {
        return FAILURE;
    }
    UINT32 stored = loadbe32(footer.CheckSum);
    // The sum is defined with its own field at zero, so the field is cleared after its value is
    // saved.
    memset(footer.CheckSum, 0, sizeof(footer.CheckSum));
    if (stored != vpc_calc_checksum(raw, footersize)) {
        return FAILURE;
    }
    if (loadbe32(footer.DiskType) != VPCVHD_DISK_FIXED || loadbe32(footer.FileFormatVersion) != 0x00010000) {
        return FAILURE;
    }
    UINT32 cylinders = loadbe16(footer.Cylinder);
    SINT64 totals = static_cast<SINT64>(footer.SectorsPerCylinder) * footer.Heads * cylinders;
    if (totals == 0) {
        return FAILURE;
    }
    if (length < footersize + totals * 512) {
        // In images marked qemu the geometry may run past the file by part of a cylinder, so one
        // is dropped and the size tried again. With 16 heads and 63 sectors, 100 cylinders become
        // 99, or 99792 sectors. A lone cylinder is refused, as none would remain.
        if (memcmp(footer.CreatorApplication, "qemu", 4) != 0 || cylinders <= 1) {
            return FAILURE;
        }
        cylinders--;
        totals = static_cast<SINT64>(footer.SectorsPerCylinder) * footer.Heads * cylinders;
        if (length < footersize + totals * 512) {
            return FAILURE;
        }
    }
    GEOM g;
    g.totals = totals;
    g.cylinders = cylinders;
    g.surfaces = footer.Heads;
    g.sectors = footer.SectorsPerCylinder;
    g.size = 512;
    g.headersize = 0;
    install(sxsi, fh, g);
    sxsi->mediatype = SXSIMEDIA_INVALID;
    return (imgio_seek(fh, 0, SEEK_SET) == 0) ? SUCCESS : FAILURE;
}

BOOL sxsihdd_open(SXSIDEV sxsi, const char *fname, int *why) {
    // a file whose mode forbids writing comes as a read-only stream, even to root
    FILEH fh = file_open_regular(fname, FILEREG_UPDATE, why);
    if (fh == nullptr) {
        return FAILURE;
    }
    // Taking the file name first keeps a dot in a directory name from being read as an extension.
    const char *ext = file_getext(file_getname(fname));
    SINT64 filesize = imgio_size(fh);
    GEOM g = {};
    BOOL checked = FALSE;
    BOOL r;
    // The bus decides which formats are tried, so an hds file is refused on an IDE unit and an nhd
    // file on a SCSI unit.
    if (sxsi->drv & SXSIDRV_SCSI) {
        r = readscsi(fh, ext, filesize, &g, &checked);
    } else if (qolutf8_cmp(ext, "vhd") == 0) {
        if (sxsihdd_vpcvhd_mount(sxsi, fh) == SUCCESS) {
            return SUCCESS;
        }
        fprintf(stderr, "%s: not a fixed Virtual PC disk image\n", fname);
        file_close(fh);
        return FAILURE;
    } else {
        r = readide(fh, ext, &g, &checked);
    }
    if (r == SUCCESS && !checked) {
        r = checkgeom(g, (sxsi->drv & SXSIDRV_SCSI) ? TRUE : FALSE);
    }
    // Multiplied after the check, when the factors are bounded: at most 255 * 255 * 65535 =
    // 4261413375 sectors.
    if (r == SUCCESS && g.totals < 0) {
        g.totals = static_cast<SINT64>(g.surfaces) * g.sectors * g.cylinders;
    }
    if (r == SUCCESS && (g.totals <= 0 || filesize < g.headersize + g.totals * g.size)) {
        fprintf(stderr, "%s: hard-disk image is shorter than its geometry\n", fname);
        r = FAILURE;
    } else if (r != SUCCESS) {
        fprintf(stderr, "%s: not a hard-disk image of a known format for this unit\n", fname);
    }
    if (r != SUCCESS) {
        file_close(fh);
        return FAILURE;
    }
    install(sxsi, fh, g);
    return SUCCESS;
}
