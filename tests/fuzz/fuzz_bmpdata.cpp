// libFuzzer target: BMP file images through the header checks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/bmpdata.h"

namespace {

// The top byte is cast before its shift because a UINT8 promotes to int, where a value of 0x80 or
// more shifted by 24 would reach the sign bit.
UINT32 load32(const UINT8 *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<UINT32>(p[3]) << 24);
}

void put32(UINT8 *p, UINT32 v) {
    for (int i = 0; i < 4; i++) {
        p[i] = static_cast<UINT8>(v >> (i * 8));
    }
}

// Volatile, so the compiler has to keep the reads that feed it.
volatile UINT sink;

// Everything a reader may touch once the file is accepted must lie inside it.
void readfile(const UINT8 *image, size_t size) {
    BMPDATA bd;
    if (bmpdata_checkfile(image, static_cast<UINT>(size), &bd) != SUCCESS) {
        return;
    }
    const BMPINFO *bi = reinterpret_cast<const BMPINFO *>(image + sizeof(BMPFILE));
    const UINT offset = load32(image + 10);
    const UINT align = bmpdata_getalign(bi);
    // Widened before the negation: a height of -2147483648 has no positive 32-bit counterpart, but
    // becomes 2147483648 rows here.
    const UINT rows = static_cast<UINT>(bd.height < 0 ? -static_cast<SINT64>(bd.height) : bd.height);
    UINT sum = 0;
    if (bd.bpp <= 8) {
        UINT pals = load32(bi->biClrUsed);
        // A count above what the depth can index is cut: at 8 bits, 300 becomes 256, so 1024 bytes
        // are read. A count of zero reads none.
        if (pals > (1u << bd.bpp)) {
            pals = 1u << bd.bpp;
        }
        for (UINT i = 0; i < pals * 4; i++) {
            sum += image[sizeof(BMPFILE) + sizeof(BMPINFO) + i];
        }
    }
    if (align) {
        for (UINT y = 0; y < rows; y++) {
            // Touching the first and last byte of a row is enough to show that its whole span lies
            // in the image.
            sum += image[offset + static_cast<size_t>(y) * align];
            sum += image[offset + static_cast<size_t>(y) * align + align - 1];
        }
    }
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    readfile(data, size);
    if (size >= sizeof(BMPFILE) + sizeof(BMPINFO)) {
        // the same bytes with a usable header, to reach the size checks
        std::vector<UINT8> v(data, data + size);
        v[0] = 'B';
        v[1] = 'M';
        put32(&v[14], sizeof(BMPINFO));
        v[26] = 1;
        v[27] = 0;
        put32(&v[30], 0);
        readfile(v.data(), v.size());
        BMPDATA bd;
        // Called whatever readfile decided, so both functions also meet headers that the file
        // check refuses.
        bmpdata_getinfo(reinterpret_cast<const BMPINFO *>(&v[14]), &bd);
        sink = bmpdata_getdatasize(reinterpret_cast<const BMPINFO *>(&v[14]));
    }
    return 0;
}
