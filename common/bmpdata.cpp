/*
 * Builds and checks the headers of uncompressed BMP images and unpacks the built-in bitmaps. Row
 * and data sizes are worked out from the header fields by two shared helpers, which the public
 * size functions narrow to 32 bits. bmpdata_checkfile has bmpdata_getinfo accept the header before
 * it compares offsets with the image size. bmpdata_solvedata reads the short prefix of a packed
 * bitmap and leaves the rest to bmpdata_lzx.
 */
#include "common/bmpdata.h"

#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"

namespace {

UINT64 rowbytes(const BMPINFO *bi) {
    const UINT64 width = loadle32(bi->biWidth);
    // Bits are rounded up to bytes and bytes to a multiple of 4: 5 pixels of 24 bits are 15 bytes,
    // stored as 16.
    return (((width * loadle16(bi->biBitCount) + 7) / 8) + 3) & ~static_cast<UINT64>(3);
}

UINT64 datasize(const BMPINFO *bi) {
    // The wider type lets the lowest 32-bit height be negated without overflow.
    SINT64 height = static_cast<SINT32>(loadle32(bi->biHeight));
    if (height < 0) {
        height = -height;
    }
    return static_cast<UINT64>(height) * rowbytes(bi);
}

UINT palettes(const BMPINFO *bi) {
    const UINT bpp = loadle16(bi->biBitCount);
    if (bpp > 8) {
        return 0;
    }
    const UINT32 maxpal = 1u << bpp;
    const UINT32 used = loadle32(bi->biClrUsed);
    // A header cannot claim more colours than its depth can index, such as 256 at 8 bits.
    return (used < maxpal) ? used : maxpal;
}

}  // namespace

UINT bmpdata_getalign(const BMPINFO *bi) {
    return static_cast<UINT>(rowbytes(bi));
}

UINT bmpdata_getdatasize(const BMPINFO *bi) {
    return static_cast<UINT>(datasize(bi));
}

UINT bmpdata_setinfo(BMPINFO *bi, const BMPDATA *inf) {
    if (bi == nullptr || inf == nullptr) {
        return 0;
    }
    // Clearing leaves biCompression at 0, the one value bmpdata_getinfo accepts.
    memset(bi, 0, sizeof(*bi));
    storele32(bi->biSize, sizeof(BMPINFO));
    storele32(bi->biWidth, static_cast<UINT32>(inf->width));
    storele32(bi->biHeight, static_cast<UINT32>(inf->height));
    storele16(bi->biPlanes, 1);
    storele16(bi->biBitCount, static_cast<UINT16>(inf->bpp));
    // The size is read back from the header, so width, height and depth must be stored first.
    const UINT size = bmpdata_getdatasize(bi);
    storele32(bi->biSizeImage, size);
    if (static_cast<UINT>(inf->bpp) <= 8) {
        storele32(bi->biClrUsed, 1u << inf->bpp);
        storele32(bi->biClrImportant, 1u << inf->bpp);
    }
    return size;
}

UINT bmpdata_sethead(BMPFILE *bf, const BMPINFO *bi) {
    if (bi == nullptr) {
        return 0;
    }
    // An 8-bit image with 256 colours has its pixels at 14 + 40 + 1024 = 1078.
    const UINT offset = sizeof(BMPFILE) + sizeof(BMPINFO) + palettes(bi) * 4;
    if (bf) {
        memset(bf, 0, sizeof(*bf));
        bf->bfType[0] = 'B';
        bf->bfType[1] = 'M';
        storele32(bf->bfOffBits, offset);
    }
    // The total file size is returned even when bf is null, so a caller can ask for it alone.
    return offset + bmpdata_getdatasize(bi);
}

UINT bmpdata_getinfo(const BMPINFO *bi, BMPDATA *inf) {
    if (bi == nullptr) {
        return FAILURE;
    }
    const SINT32 width = static_cast<SINT32>(loadle32(bi->biWidth));
    const SINT32 height = static_cast<SINT32>(loadle32(bi->biHeight));
    if (loadle32(bi->biSize) != sizeof(BMPINFO) || loadle16(bi->biPlanes) != 1 ||
        loadle32(bi->biCompression) != 0 || width <= 0 || height == 0) {
        return FAILURE;
    }
    // sizes that do not fit 32 bits cannot describe a file
    if (datasize(bi) > 0xffffffffu) {
        return FAILURE;
    }
    if (inf) {
        inf->width = width;
        inf->height = height;
        inf->bpp = loadle16(bi->biBitCount);
    }
    return SUCCESS;
}

UINT bmpdata_checkfile(const UINT8 *image, UINT size, BMPDATA *inf) {
    if (image == nullptr || size < sizeof(BMPFILE) + sizeof(BMPINFO) || image[0] != 'B' ||
        image[1] != 'M') {
        return FAILURE;
    }
    const BMPINFO *bi = reinterpret_cast<const BMPINFO *>(image + sizeof(BMPFILE));
    BMPDATA bd;
    if (bmpdata_getinfo(bi, &bd) != SUCCESS) {
        return FAILURE;
    }
    // Held in 64 bits so that adding the data size cannot wrap past the comparison with size.
    const UINT64 offset = loadle32(reinterpret_cast<const BMPFILE *>(image)->bfOffBits);
    if (offset < sizeof(BMPFILE) + sizeof(BMPINFO) + palettes(bi) * 4 ||
        offset + datasize(bi) > size) {
        return FAILURE;
    }
    if (inf) {
        *inf = bd;
    }
    return SUCCESS;
}

UINT8 *bmpdata_solvedata(const UINT8 *dat) {
    if (dat == nullptr) {
        return nullptr;
    }
    const int size = dat[0] | (dat[1] << 8) | (dat[2] << 16);
    return bmpdata_lzx(dat[3], size, dat + 4);
}

UINT8 *bmpdata_lzx(int level, int size, const UINT8 *dat) {
    if (dat == nullptr || size < 0 || level < 0) {
        return nullptr;
    }
    // A size of 0 still allocates a byte, so null is left to mean failure.
    UINT8 *ret = static_cast<UINT8 *>(malloc(size ? size : 1));
    if (ret == nullptr) {
        return nullptr;
    }
    // level is the number of low bits that hold the length. At level 4, 0x0123 means length 3 + 1
    // = 4 and distance 0x12 + 1 = 19. From 16 up the whole value is a length and the distance is
    // 1, a plain run.
    const UINT mask = (level >= 16) ? 0xffff : ((1u << level) - 1);
    int pos = 0;
    UINT ctrl = 0;
    int bits = 0;
    while (pos < size) {
        if (bits == 0) {
            ctrl = *dat++;
            bits = 8;
        }
        bits--;
        // Control bits are used from the top down: clear is a literal byte, set a two-byte
        // reference.
        if (!(ctrl & (1u << bits))) {
            ret[pos++] = *dat++;
            continue;
        }
        const UINT v = (dat[0] << 8) | dat[1];
        dat += 2;
        int len = static_cast<int>(v & mask) + 1;
        const int dist = (level >= 16) ? 1 : static_cast<int>(v >> level) + 1;
        if (dist > pos) {
            free(ret);      // refers to bytes before the output
            return nullptr;
        }
        // The last copy may be longer than what is left and is cut to end exactly at size.
        if (len > size - pos) {
            len = size - pos;
        }
        // Source and target may overlap, and distance 1 repeats the last byte, so the copy must go
        // forward byte by byte.
        while (len--) {
            ret[pos] = ret[pos - dist];
            pos++;
        }
    }
    return ret;
}
