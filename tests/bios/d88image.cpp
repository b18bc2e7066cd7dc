/*
 * Builds D88 images in one growing byte vector: the header with its track table, then the sectors,
 * each a 16-byte header and its data. d88_2hd only prepares a regular track list; d88image lays it
 * out. Offsets and sizes go in low byte first.
 */
#include "d88image.h"

namespace {

void put16(std::vector<UINT8> &v, size_t at, UINT value)
{
    v[at] = (UINT8)value;
    v[at + 1] = (UINT8)(value >> 8);
}

void put32(std::vector<UINT8> &v, size_t at, UINT32 value)
{
    put16(v, at, value & 0xFFFF);
    put16(v, at + 2, value >> 16);
}

}  // namespace

std::vector<UINT8> d88image(UINT8 type, const std::vector<std::vector<D88SECTOR>> &tracks, BOOL protect)
{
    // 32 header bytes and 164 four-byte track offsets make 688.
    std::vector<UINT8> image(688, 0);
    image[26] = protect ? 0x10 : 0x00;
    image[27] = type;
    for (size_t t = 0; t < tracks.size() && t < 164; t++) {
        if (tracks[t].empty()) {
            continue;
        }
        // Taken before the sectors are appended: the first track in use gets 688, an empty one
        // keeps 0.
        put32(image, 32 + 4 * t, (UINT32)image.size());
        for (const D88SECTOR &s : tracks[t]) {
            const size_t at = image.size();
            image.resize(at + 16 + s.data.size(), 0);
            image[at + 0] = s.c;
            image[at + 1] = s.h;
            image[at + 2] = s.r;
            image[at + 3] = s.n;
            put16(image, at + 4, (UINT)tracks[t].size());
            image[at + 6] = s.density;
            put16(image, at + 14, (UINT)s.data.size());
            std::copy(s.data.begin(), s.data.end(), image.begin() + at + 16);
        }
    }
    put32(image, 28, (UINT32)image.size());
    return image;
}

std::vector<UINT8> d88_2hd(UINT cylinders, const std::vector<UINT8> &boot)
{
    std::vector<std::vector<D88SECTOR>> tracks;
    for (UINT t = 0; t < cylinders * 2; t++) {
        std::vector<D88SECTOR> track;
        for (UINT8 r = 1; r <= 8; r++) {
            // The fill wraps at 256, so track 16 repeats track 0; boot may not exceed 1024 bytes.
            D88SECTOR s{(UINT8)(t / 2), (UINT8)(t & 1), r, 3, 0x00, std::vector<UINT8>(1024, (UINT8)(t * 16 + r))};
            if (t == 0 && r == 1) {
                std::copy(boot.begin(), boot.end(), s.data.begin());
            }
            track.push_back(s);
        }
        tracks.push_back(track);
    }
    return d88image(0x20, tracks);
}
