/*
 * Builds the image files in memory-sized steps: each maker checks its arguments, fills in the
 * header of its format and hands a writer to create_image, which owns the file from creation to
 * removal on failure. Sizes in megabytes either pass through geometry_bysize to the CHS variants
 * or are turned into header fields directly. Full hard-disk data areas come from writehddiplex2,
 * which the small THD and VHD1.00 images use for the boot program alone. Most formats put a header
 * before the data, while a fixed VPC image has its footer after it and a dynamic one holds no data
 * blocks yet.
 */
#include "fdd/newdisk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecnv/codecnv.h"
#include "common/byteorder.h"
#include "diskimage/fd/fdd_d88.h"
#include "fdd/sxsihdd.h"

namespace {

constexpr UINT64 MB = 1024 * 1024;
constexpr UINT64 MINDATASIZE = 0x100000;      // 1 MB
constexpr UINT THD_HEADERSIZE = 256;
constexpr UINT HDI_HEADERSIZE = 4096;
constexpr UINT HDN_CYLINDERSIZE = 8 * 25 * 512;
constexpr UINT FDD_BLOCKSIZE = 8192;
constexpr UINT64 VPC_BLOCKSIZE = 0x200000;

struct GEOMETRY {
    UINT32 cylinders;
    UINT16 heads;
    UINT16 sectors;
};

// Picks cylinders, heads and sectors for a size in megabytes, assuming 512-byte sectors. The
// result is a little short: 100 gives 1500 * 8 * 17 * 512 = 104448000 bytes, or 1044480 for each
// megabyte asked. A request of 1 therefore falls below MINDATASIZE and is refused by geometry_ok.
GEOMETRY geometry_bysize(UINT hddsize) {
    // The limits of the first two ranges keep the cylinders within 16 bits: 4351 gives 65265 and
    // 32255 gives 65277.
    if (hddsize <= 4351) {
        return {static_cast<UINT32>(hddsize) * 15, 8, 17};
    }
    if (hddsize <= 32255) {
        return {static_cast<UINT32>(static_cast<UINT64>(hddsize) * 255 / 126), 16, 63};
    }
    // One cylinder is two of the 1044480-byte units here, so an odd size loses its last megabyte:
    // 40001 gives 20000 cylinders.
    return {hddsize / 2, 16, 255};
}

BOOL haspath(const char *fname) {
    return fname != nullptr && fname[0] != '\0';
}

// At least 1 MB of data, in a geometry the hard-disk image reader opens
// again on a SASI/IDE unit (the image formats themselves hold more).
BOOL geometry_ok(UINT32 C, UINT16 H, UINT16 S, UINT16 ssize) {
    return sxsihdd_checkgeom(C, H, S, ssize, FALSE) == SUCCESS &&
           static_cast<UINT64>(C) * H * S * ssize >= MINDATASIZE;
}

// Keeps the low 16 bits of v; storebe32 relies on this when it passes its value unmasked.
void storebe16(UINT8 *p, UINT32 v) {
    p[0] = static_cast<UINT8>(v >> 8);
    p[1] = static_cast<UINT8>(v);
}

void storebe32(UINT8 *p, UINT32 v) {
    storebe16(p, v >> 16);
    storebe16(p + 2, v);
}

void storebe64(UINT8 *p, UINT64 v) {
    storebe32(p, static_cast<UINT32>(v >> 32));
    storebe32(p + 4, static_cast<UINT32>(v));
}

// Returns a truth value, not SUCCESS or FAILURE like its neighbours, so callers have to convert
// it. A short write counts as failed.
BOOL write_all(FILEH fh, const void *data, UINT size) {
    return file_write(fh, data, size) == size;
}

BOOL write_zeros(FILEH fh, UINT64 size) {
    static const UINT8 zero[FDD_BLOCKSIZE] = {};
    while (size) {
        // The last piece may be shorter; a size of 0 writes nothing and succeeds.
        const UINT n = static_cast<UINT>(std::min<UINT64>(size, sizeof(zero)));
        if (!write_all(fh, zero, n)) {
            return FAILURE;
        }
        size -= n;
    }
    return SUCCESS;
}

// Creates the file, lets body write it, and removes it again when anything
// fails, the final flush included (a full disk shows only there).
template <typename F>
BOOL create_image(const char *fname, F body) {
    FILEH fh = file_create(fname);
    if (fh == nullptr) {
        return FAILURE;
    }
    BOOL r = body(fh);
    if (fflush(fh) != 0) {
        r = FAILURE;
    }
    // The file is closed before it is deleted, and a failed flush has by now overruled a good
    // result from body.
    file_close(fh);
    if (r != SUCCESS) {
        file_delete(fname);
    }
    return r;
}

BOOL raw_fdd(const char *fname, UINT64 size) {
    if (!haspath(fname)) {
        return FAILURE;
    }
    return create_image(fname, [size](FILEH fh) -> BOOL { return write_zeros(fh, size); });
}

// The boot program alone, as the THD and VHD1.00 headers are followed by it.
BOOL write_boot(FILEH fh) {
    // With a total of 0 the writer puts out just the 166 bytes of the program. That is less than
    // the 256-byte sector, so no 55 AA signature is added.
    return writehddiplex2(fh, 256, 0, FALSE, nullptr, nullptr);
}

void vpc_footer(VPCVHDFOOTER *f, UINT64 size, UINT32 C, UINT16 H, UINT16 S, BOOL dynamic) {
    std::memset(f, 0, sizeof(*f));
    std::memcpy(f->Cookie, "conectix", 8);
    storebe32(f->Features, 2);
    storebe32(f->FileFormatVersion, 0x00010000);
    if (dynamic) {
        // The dynamic header comes right behind the footer copy that opens the file, see
        // vpc_dynamic_body.
        storebe64(f->DataOffset, 0x200);
    } else {
        // All ones mean that no further header follows, as in a fixed image.
        std::memset(f->DataOffset, 0xFF, sizeof(f->DataOffset));
    }
    std::memcpy(f->CreatorApplication, "vpc ", 4);
    storebe32(f->CreatorVersion, 0x00050003);
    std::memcpy(f->CreatorHostOS, "Wi2k", 4);
    storebe64(f->OriginalSize, size);
    storebe64(f->CurrentSize, size);
    // The geometry fields hold 16, 8 and 8 bits, so larger values are capped; the size fields
    // above still carry the full byte count.
    storebe16(f->Cylinder, std::min<UINT32>(C, 0xFFFF));
    f->Heads = static_cast<UINT8>(std::min<UINT16>(H, 255));
    f->SectorsPerCylinder = static_cast<UINT8>(std::min<UINT16>(S, 255));
    storebe32(f->DiskType, dynamic ? VPCVHD_DISK_DYNAMIC : VPCVHD_DISK_FIXED);
    // Has to come last: the sum covers the whole footer with the checksum field itself still zero,
    // and a field changed later would make it wrong.
    storebe32(f->CheckSum, vpc_calc_checksum(reinterpret_cast<const UINT8 *>(f), sizeof(*f)));
}

// Dynamic-disk header as stored (big-endian).
struct VPCVHDDDH {
    char Cookie[8];
    UINT8 DataOffset[8];
    UINT8 TableOffset[8];
    UINT8 HeaderVersion[4];
    UINT8 MaxTableEntries[4];
    UINT8 BlockSize[4];
    UINT8 CheckSum[4];
    UINT8 ParentUniqueID[16];
    UINT8 ParentTimeStamp[4];
    UINT8 Reserved1[4];
    UINT8 ParentUnicodeName[512];
    UINT8 ParentLocatorEntry[8][24];
    UINT8 Reserved2[256];
};
static_assert(sizeof(VPCVHDDDH) == 1024);

// Writes footer, dynamic header, block table and footer again. No data block is allocated, so the
// file stays small whatever the disk size.
BOOL vpc_dynamic_body(FILEH fh, const VPCVHDFOOTER &footer, UINT64 size) {
    // Rounded up so that a partial last block gets an entry: 104448000 bytes need 50 blocks of 2
    // MB.
    const UINT32 blocks = static_cast<UINT32>((size + VPC_BLOCKSIZE - 1) / VPC_BLOCKSIZE);
    VPCVHDDDH ddh;
    std::memset(&ddh, 0, sizeof(ddh));
    std::memcpy(ddh.Cookie, "cxsparse", 8);
    std::memset(ddh.DataOffset, 0xFF, sizeof(ddh.DataOffset));
    storebe64(ddh.TableOffset, sizeof(footer) + sizeof(ddh));
    storebe32(ddh.HeaderVersion, 0x00010000);
    storebe32(ddh.MaxTableEntries, blocks);
    storebe32(ddh.BlockSize, static_cast<UINT32>(VPC_BLOCKSIZE));
    // Summed after all other fields are set, while the checksum field is still zero.
    storebe32(ddh.CheckSum, vpc_calc_checksum(reinterpret_cast<const UINT8 *>(&ddh), sizeof(ddh)));
    if (!write_all(fh, &footer, sizeof(footer)) || !write_all(fh, &ddh, sizeof(ddh))) {
        return FAILURE;
    }
    // An entry of all ones marks a block that is not in the file.
    static const UINT8 unused[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (UINT32 i = 0; i < blocks; i++) {
        if (!write_all(fh, unused, sizeof(unused))) {
            return FAILURE;
        }
    }
    const UINT64 tablebytes = static_cast<UINT64>(blocks) * 4;
    // Pads the table to a sector boundary: 50 entries take 200 bytes and get 312 more. A table
    // that already ends on a boundary gets a full extra sector.
    if (write_zeros(fh, 512 - tablebytes % 512) != SUCCESS) {
        return FAILURE;
    }
    return write_all(fh, &footer, sizeof(footer)) ? SUCCESS : FAILURE;
}

}  // namespace

BOOL writehddiplex2(FILEH fh, UINT sectorsize, UINT64 totalsize, BOOL blank, UINT *progress,
                    const volatile int *cancel) {
    UINT size;
    // The first block's size is also the step for the rest. Below 64 KB one write covers the whole
    // area, or at least the boot program; larger areas use 64 KB, 1 MB or 8 MB blocks.
    if (totalsize < 65536) {
        size = std::max<UINT>(static_cast<UINT>(totalsize), HDDDISKBOOT_SIZE);
    } else if (totalsize <= MB) {
        size = 65536;
    } else if (totalsize <= 8 * MB) {
        size = static_cast<UINT>(MB);
    } else {
        size = static_cast<UINT>(8 * MB);
    }
    // The parentheses zero the buffer, which is what a blank image needs, and nothrow turns a lack
    // of memory into FAILURE instead of an exception.
    std::unique_ptr<UINT8[]> buf(new (std::nothrow) UINT8[size]());
    if (!buf) {
        return FAILURE;
    }
    if (progress) {
        *progress = 0;
    }
    if (!blank) {
        std::memcpy(buf.get(), hdddiskboot, HDDDISKBOOT_SIZE);
        // Puts the signature in the last two bytes of the first sector, 510 and 511 for 512-byte
        // sectors. Sectors of 1024 bytes or more get none.
        if (sectorsize >= 2 && sectorsize < 1024 && sectorsize <= size) {
            buf[sectorsize - 2] = 0x55;
            buf[sectorsize - 1] = 0xAA;
        }
    }
    if (!write_all(fh, buf.get(), size)) {
        return FAILURE;
    }
    // An area that fits the first block ends here, with progress still at 0.
    if (totalsize <= size) {
        return SUCCESS;
    }
    // The file is new: the zero blocks before the last one are skipped over
    // and left as a hole, so that a large image takes no time and no room
    // until the guest writes to it.
    std::memset(buf.get(), 0, size);
    UINT64 written = size;
    // For 104448000 bytes the first 8 MB are already written, eleven blocks are skipped and the
    // last 3784704 bytes are written.
    while (written < totalsize) {
        const UINT n = static_cast<UINT>(std::min<UINT64>(totalsize - written, size));
        // A seek alone does not lengthen the file; the real write of the last block gives it its
        // full size.
        if (written + n < totalsize) {
            if (file_seek64(fh, n, SEEK_CUR) < 0) {
                return FAILURE;
            }
        } else if (!write_all(fh, buf.get(), n)) {
            return FAILURE;
        }
        written += n;
        if (progress) {
            *progress = static_cast<UINT>(written * 100 / totalsize);
        }
        // Tested after the last block too, so a late cancel still fails the call and create_image
        // removes the finished file.
        if (cancel && *cancel) {
            return FAILURE;
        }
    }
    return SUCCESS;
}

BOOL newdisk_fdd(const char *fname, UINT8 type, const char *label) {
    if (!haspath(fname)) {
        return FAILURE;
    }
    _D88HEAD head;
    std::memset(&head, 0, sizeof(head));
    if (label) {
        // One byte longer than the header field, so a label may fill the field completely and the
        // terminator stays out of it.
        char name[sizeof(head.fd_name) + 1] = {};
        codecnv_utf8tosjis(name, sizeof(name), label, CODECNV_NUL);
        std::memcpy(head.fd_name, name, sizeof(head.fd_name));
    }
    head.fd_type = type;
    // The recorded disk size is that of the header alone, as the new disk has no tracks yet.
    storele32(head.fd_size, sizeof(head));
    return create_image(fname, [&head](FILEH fh) -> BOOL {
        return write_all(fh, &head, sizeof(head)) ? BOOL(SUCCESS) : BOOL(FAILURE);
    });
}

BOOL newdisk_123mb_fdd(const char *fname) {
    return raw_fdd(fname, 1261568);
}

BOOL newdisk_144mb_fdd(const char *fname) {
    return raw_fdd(fname, 1474560);
}

BOOL newdisk_thd(const char *fname, UINT hddsize) {
    if (!haspath(fname) || hddsize < 5 || hddsize > 256) {
        return FAILURE;
    }
    UINT8 head[THD_HEADERSIZE] = {};
    // Whole cylinders, remainder dropped: 5 gives 77 and 256 gives 3971. The file gets this header
    // and the boot program, not the full data area.
    storele16(head, hddsize * 512 / 33);
    return create_image(fname, [&head](FILEH fh) -> BOOL {
        return write_all(fh, head, sizeof(head)) ? write_boot(fh) : BOOL(FAILURE);
    });
}

BOOL newdisk_nhd_ex_CHS(const char *fname, UINT32 C, UINT16 H, UINT16 S, UINT16 ssize, BOOL blank,
                        UINT *progress, const volatile int *cancel) {
    // Everything is checked before create_image touches the disk, so a refused request leaves an
    // existing file alone.
    if (!haspath(fname) || !geometry_ok(C, H, S, ssize)) {
        return FAILURE;
    }
    const UINT64 size = static_cast<UINT64>(C) * H * S * ssize;
    NHDHDR head;
    std::memset(&head, 0, sizeof(head));
    std::memcpy(head.sig, NHD_SIG, sizeof(NHD_SIG));
    storele32(head.headersize, sizeof(head));
    storele32(head.cylinders, C);
    storele16(head.surfaces, H);
    storele16(head.sectors, S);
    storele16(head.sectorsize, ssize);
    // Capturing by reference is fine because create_image runs the lambda before it returns.
    return create_image(fname, [&](FILEH fh) -> BOOL {
        return write_all(fh, &head, sizeof(head)) ? writehddiplex2(fh, ssize, size, blank, progress, cancel)
                                                  : BOOL(FAILURE);
    });
}

BOOL newdisk_nhd_ex(const char *fname, UINT hddsize, BOOL blank, UINT *progress,
                    const volatile int *cancel) {
    const GEOMETRY g = geometry_bysize(hddsize);
    return newdisk_nhd_ex_CHS(fname, g.cylinders, g.heads, g.sectors, 512, blank, progress, cancel);
}

BOOL newdisk_nhd(const char *fname, UINT hddsize) {
    return newdisk_nhd_ex(fname, hddsize, FALSE, nullptr, nullptr);
}

namespace {

// Does not check the geometry: callers must pass one whose size fits the 32-bit header field.
BOOL hdi_create(const char *fname, UINT32 C, UINT16 H, UINT16 S, UINT16 ssize, BOOL blank,
                UINT *progress, const volatile int *cancel) {
    const UINT64 size = static_cast<UINT64>(C) * H * S * ssize;
    // The header is padded with zeros to 4096 bytes; HDIHDR covers its start.
    std::unique_ptr<UINT8[]> head(new (std::nothrow) UINT8[HDI_HEADERSIZE]());
    if (!head) {
        return FAILURE;
    }
    HDIHDR *hdr = reinterpret_cast<HDIHDR *>(head.get());
    storele32(hdr->headersize, HDI_HEADERSIZE);
    storele32(hdr->hddsize, static_cast<UINT32>(size));
    storele32(hdr->sectorsize, ssize);
    storele32(hdr->sectors, S);
    storele32(hdr->surfaces, H);
    storele32(hdr->cylinders, C);
    return create_image(fname, [&](FILEH fh) -> BOOL {
        return write_all(fh, head.get(), HDI_HEADERSIZE) ? writehddiplex2(fh, ssize, size, blank, progress, cancel)
                                                         : BOOL(FAILURE);
    });
}

}  // namespace

BOOL newdisk_hdi(const char *fname, UINT hddtype) {
    // Only the low three bits count, so 8 means type 0; what is left must still lie inside the
    // sasihdd table.
    hddtype &= 7;
    if (!haspath(fname) || hddtype >= NELEMENTS(sasihdd)) {
        return FAILURE;
    }
    const SASIHDD &t = sasihdd[hddtype];
    return hdi_create(fname, t.cylinders, t.surfaces, t.sectors, 256, FALSE, nullptr, nullptr);
}

BOOL newdisk_hdi_ex_CHS(const char *fname, UINT32 C, UINT16 H, UINT16 S, UINT16 ssize, BOOL blank,
                        UINT *progress, const volatile int *cancel) {
    // the header holds the data size in 32 bits
    if (!haspath(fname) || !geometry_ok(C, H, S, ssize) || static_cast<UINT64>(C) * H * S * ssize > 0xFFFFFFFF) {
        return FAILURE;
    }
    return hdi_create(fname, C, H, S, ssize, blank, progress, cancel);
}

BOOL newdisk_hdi_ex(const char *fname, UINT hddsize, BOOL blank, UINT *progress,
                    const volatile int *cancel) {
    const GEOMETRY g = geometry_bysize(hddsize);
    // The 32-bit limit allows sizes up to 4112, which makes 4294901760 bytes; 4113 is refused.
    return newdisk_hdi_ex_CHS(fname, g.cylinders, g.heads, g.sectors, 512, blank, progress, cancel);
}

BOOL newdisk_vhd(const char *fname, UINT hddsize) {
    if (!haspath(fname) || hddsize < 2 || hddsize > 512) {
        return FAILURE;
    }
    VHDHDR head;
    std::memset(&head, 0, sizeof(head));
    std::memcpy(head.sig, "VHD", 3);
    std::memcpy(head.ver, "1.00", 4);
    storele16(head.mbsize, hddsize);
    storele16(head.sectorsize, 256);
    head.sectors = 32;
    head.surfaces = 8;
    // A cylinder is 8 * 32 * 256 = 65536 bytes, which makes 16 cylinders and 4096 sectors per
    // megabyte.
    storele16(head.cylinders, hddsize * 16);
    storele32(head.totals, hddsize * 4096);
    return create_image(fname, [&head](FILEH fh) -> BOOL {
        return write_all(fh, &head, sizeof(head)) ? write_boot(fh) : BOOL(FAILURE);
    });
}

BOOL newdisk_hdn(const char *fname, UINT hddsize) {
    // The upper limit keeps the cylinder count within 16 bits: 6399 rounds up to 65526, while 6400
    // would give 65536.
    if (!haspath(fname) || hddsize < 2 || hddsize > 6399) {
        return FAILURE;
    }
    const UINT64 bytes = static_cast<UINT64>(hddsize) * MB;
    // Rounds up to whole cylinders of 102400 bytes: 2 MB becomes 21 cylinders, 2150400 bytes. The
    // format has no header, so the data area is the whole file, and it carries no boot program.
    const UINT64 size = (bytes + HDN_CYLINDERSIZE - 1) / HDN_CYLINDERSIZE * HDN_CYLINDERSIZE;
    return create_image(fname, [size](FILEH fh) -> BOOL { return writehddiplex2(fh, 512, size, TRUE, nullptr, nullptr); });
}

BOOL newdisk_vpcvhd_ex_CHS(const char *fname, UINT32 C, UINT16 H, UINT16 S, UINT16 ssize,
                           BOOL dynamic, BOOL blank, UINT *progress, const volatile int *cancel) {
    if (!haspath(fname) || !geometry_ok(C, H, S, ssize)) {
        return FAILURE;
    }
    const UINT64 size = static_cast<UINT64>(C) * H * S * ssize;
    VPCVHDFOOTER footer;
    vpc_footer(&footer, size, C, H, S, dynamic);
    return create_image(fname, [&](FILEH fh) -> BOOL {
        // blank, progress and cancel have no effect on a dynamic image, which has no data area to
        // write.
        if (dynamic) {
            return vpc_dynamic_body(fh, footer, size);
        }
        if (writehddiplex2(fh, ssize, size, blank, progress, cancel) != SUCCESS) {
            return FAILURE;
        }
        // Lands directly behind the data because the writer ends with a real write of the last
        // block.
        return write_all(fh, &footer, sizeof(footer)) ? BOOL(SUCCESS) : BOOL(FAILURE);
    });
}

BOOL newdisk_vpcvhd_ex(const char *fname, UINT hddsize, BOOL dynamic, BOOL blank, UINT *progress,
                       const volatile int *cancel) {
    const GEOMETRY g = geometry_bysize(hddsize);
    return newdisk_vpcvhd_ex_CHS(fname, g.cylinders, g.heads, g.sectors, 512, dynamic, blank, progress, cancel);
}

BOOL newdisk_vpcvhd(const char *fname, UINT hddsize) {
    return newdisk_vpcvhd_ex(fname, hddsize, FALSE, FALSE, nullptr, nullptr);
}
