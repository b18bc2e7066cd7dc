// Builders of small disk images for the tests: every byte is written here,
// so each test states exactly the image it works on.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace imgbuild {

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits of v, low byte first, and drops the rest. A buffer that is too short
// grows with zero bytes, so fields can be written in any order.
inline void put16(Bytes &b, size_t pos, uint32_t v) {
    if (b.size() < pos + 2) b.resize(pos + 2);
    b[pos] = uint8_t(v);
    b[pos + 1] = uint8_t(v >> 8);
}
// Little-endian like put16, with the same growth: writing at 28 into an empty buffer leaves 32
// bytes.
inline void put32(Bytes &b, size_t pos, uint32_t v) {
    if (b.size() < pos + 4) b.resize(pos + 4);
    for (int i = 0; i < 4; i++) b[pos + i] = uint8_t(v >> (8 * i));
}
// Stores the high byte first, the order vpc() needs for its footer fields.
inline void put32be(Bytes &b, size_t pos, uint32_t v) {
    if (b.size() < pos + 4) b.resize(pos + 4);
    for (int i = 0; i < 4; i++) b[pos + i] = uint8_t(v >> (24 - 8 * i));
}
// Copies exactly n bytes and adds no terminator. A caller that wants the NUL in the image counts
// it in n, as the 15 for the 14 characters of "T98FDDIMAGE.R0" does. s must have n readable bytes.
inline void putstr(Bytes &b, size_t pos, const char *s, size_t n) {
    if (b.size() < pos + n) b.resize(pos + n);
    memcpy(b.data() + pos, s, n);
}
// Unlike the put functions this does not grow the buffer, so pos + 4 must lie within it. The top
// byte is cast before the shift because a promoted int could not hold it.
inline uint32_t get32(const Bytes &b, size_t pos) {
    return b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) | (uint32_t(b[pos + 3]) << 24);
}

// The byte at offset i of the sector (track, r): different for every sector.
inline uint8_t pattern(unsigned track, unsigned r, unsigned i) {
    // Track 1, r 2, i 3 gives 31 + 14 + 9 + 0 = 54. Since 3 * 256 is a multiple of 256, i * 3
    // alone would repeat every 256 bytes; the i >> 8 term shifts each such block by one, so a read
    // that is off by 256 bytes shows up.
    return uint8_t(track * 31 + r * 7 + i * 3 + (i >> 8));
}
inline Bytes sectordata(unsigned track, unsigned r, size_t len) {
    Bytes d(len);
    for (size_t i = 0; i < len; i++) d[i] = pattern(track, r, unsigned(i));
    return d;
}

// A raw sector image: tracks x sectors x (128 << n) behind `header` bytes.
inline Bytes raw(unsigned tracks, unsigned sectors, unsigned n, size_t header = 0) {
    // The header stays zero here for the caller to fill in. Sectors are numbered from 1, as in the
    // IDs, while tracks count from 0.
    Bytes b(header);
    for (unsigned t = 0; t < tracks; t++) {
        for (unsigned r = 1; r <= sectors; r++) {
            Bytes d = sectordata(t, r, size_t(128) << n);
            b.insert(b.end(), d.begin(), d.end());
        }
    }
    return b;
}

// headersize must be at least 32, or the fields below would overwrite sector data. The data length
// at offset 12 comes from the geometry: 77 cylinders, 8 sectors and n 3 give 1232 << 10 = 1261568
// bytes.
inline Bytes fdi(unsigned fddtype, unsigned cylinders, unsigned sectors, unsigned n, uint32_t headersize = 4096) {
    Bytes b = raw(cylinders * 2, sectors, n, headersize);
    put32(b, 4, fddtype);
    put32(b, 8, headersize);
    put32(b, 12, uint32_t(cylinders * 2 * sectors) << (7 + n));
    put32(b, 16, 128u << n);
    put32(b, 20, sectors);
    put32(b, 24, 2);
    put32(b, 28, cylinders);
    return b;
}

// The first four members must be given; the defaults describe a regular MFM sector. A test changes
// single members to get a sector whose header disagrees with its data.
struct D88Sec {
    uint8_t c, h, r, n;
    uint8_t density = 0x00;     // 00h MFM, 40h FM
    uint8_t status = 0x00;
    uint8_t rpm = 0;
    int datalen = -1;           // -1: 128 << n
    uint16_t count = 0;         // 0: the number of sectors on the track
};

// Tracks are keyed by c * 2 + h. The ordered map makes build() lay them out by rising track
// number, whatever order the test added them in.
struct D88 {
    uint8_t fd_type = 0x20;     // 2HD
    uint8_t protect = 0;
    std::map<unsigned, std::vector<D88Sec>> tracks;

    Bytes build() const {
        // The 688 bytes are 32 bytes of fields and 164 four-byte track offsets, so track keys must
        // stay below 164. A track missing from the map keeps offset 0.
        Bytes b(688);
        memcpy(b.data(), "TESTDISK", 8);
        b[26] = protect;
        b[27] = fd_type;
        for (const auto &[t, secs] : tracks) {
            // The current end of the buffer is where this track will start, so the offset must be
            // stored before its sectors are appended. The first track lands at 688.
            put32(b, 32 + 4 * t, uint32_t(b.size()));
            for (const D88Sec &s : secs) {
                // Only a negative datalen falls back to n; 0 is a real value and gives a sector
                // header with no data behind it.
                size_t len = (s.datalen < 0) ? (size_t(128) << s.n) : size_t(s.datalen);
                size_t pos = b.size();
                b.resize(pos + 16);
                b[pos] = s.c;
                b[pos + 1] = s.h;
                b[pos + 2] = s.r;
                b[pos + 3] = s.n;
                put16(b, pos + 4, s.count ? s.count : secs.size());
                b[pos + 6] = s.density;
                b[pos + 8] = s.status;
                b[pos + 13] = s.rpm;
                put16(b, pos + 14, uint32_t(len));
                Bytes d = sectordata(t, s.r, len);
                b.insert(b.end(), d.begin(), d.end());
            }
        }
        // The total size is known only once every track is appended.
        put32(b, 28, uint32_t(b.size()));
        return b;
    }

    // A regular track of `sectors` sectors of size n on cylinder c, head h.
    void track(unsigned c, unsigned h, unsigned sectors, uint8_t n) {
        // Replaces whatever the track held, including changes a test made to its sectors, so such
        // changes must follow this call.
        auto &v = tracks[c * 2 + h];
        v.clear();
        for (unsigned r = 1; r <= sectors; r++) v.push_back({uint8_t(c), uint8_t(h), uint8_t(r), n});
    }
};

// The offset of track t in a built D88 image.
inline uint32_t d88track(const Bytes &img, unsigned t) {
    return get32(img, 32 + 4 * t);
}

inline Bytes dcp(uint8_t mediatype, unsigned tracks, unsigned sectors, unsigned n, const std::vector<bool> &stored,
                 bool all = false) {
    // Byte 0 is the media type, bytes 1 to 160 flag the stored tracks and byte 161 says that all
    // are stored. tracks can therefore be at most 160, and stored needs an entry for each of them
    // unless all is set.
    Bytes b(162);
    b[0] = mediatype;
    b[161] = all ? 1 : 0;
    for (unsigned t = 0; t < tracks; t++) {
        // A skipped track takes no space, so the tracks behind it move up in the file.
        if (!all && !stored[t]) continue;
        b[1 + t] = 1;
        unsigned len = 128u << n;
        unsigned secs = sectors;
        // For this media type track 0 has sectors of half the length: n 1 gives 128 bytes there
        // and 256 on the other tracks.
        if (t == 0 && mediatype == 0x11) len >>= 1;
        for (unsigned r = 1; r <= secs; r++) {
            Bytes d = sectordata(t, r, len);
            b.insert(b.end(), d.begin(), d.end());
        }
    }
    return b;
}

// The defaults describe an unused slot: an ID of ff bytes and a data offset of -1.
struct VfddId {
    uint8_t C = 0xff, H = 0xff, R = 0xff, N = 0xff, D = 0xe5, DDAM = 0, flMF = 0, flHD = 0;
    int32_t dataPoint = -1;
};

// track() fills the slots and collects the data, and build() writes both out. Between the two
// calls a test can alter single slots in id.
struct Vfdd {
    std::string ver = "VFD1.01";
    uint16_t protect = 0;
    VfddId id[160][26];
    Bytes data;     // appended after the header

    // A regular track: sectors with data stored in order after the header.
    void track(unsigned c, unsigned h, unsigned sectors, uint8_t n, bool hd = true) {
        unsigned t = c * 2 + h;
        for (unsigned s = 0; s < sectors; s++) {
            VfddId &i = id[t][s];
            i.C = uint8_t(c);
            i.H = uint8_t(h);
            i.R = uint8_t(s + 1);
            i.N = n;
            i.flMF = 1;
            i.flHD = hd ? 1 : 0;
            // The offset is absolute in the file, so the header length is added, and it must be
            // taken before this sector's data is appended. Calling track() again for the same
            // track points the slots at new data and leaves the old bytes in place.
            i.dataPoint = int32_t(50172 + data.size());
            Bytes d = sectordata(t, s + 1, size_t(128) << n);
            data.insert(data.end(), d.begin(), d.end());
        }
    }

    Bytes build() const {
        Bytes b(50172);
        // The extra byte copies the terminating NUL of the version string.
        putstr(b, 0, ver.c_str(), ver.size() + 1);
        put16(b, 136, protect);
        for (unsigned t = 0; t < 160; t++) {
            for (unsigned s = 0; s < 26; s++) {
                // Twelve bytes per slot and 26 slots per track: track 1, slot 4 lies at 220 + 30 *
                // 12 = 580. The table ends at 50140, inside the 50172 header bytes.
                size_t p = 220 + (t * 26 + s) * 12;
                const VfddId &i = id[t][s];
                b[p] = i.C;
                b[p + 1] = i.H;
                b[p + 2] = i.R;
                b[p + 3] = i.N;
                b[p + 4] = i.D;
                b[p + 5] = i.DDAM;
                b[p + 6] = i.flMF;
                b[p + 7] = i.flHD;
                put32(b, p + 8, uint32_t(i.dataPoint));
            }
        }
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

struct NfdSec {
    uint8_t C, H, R, N;
    uint8_t status = 0, st0 = 0, st1 = 0, st2 = 0;
    uint8_t pda = 0x90;
    uint8_t retry = 0;

    // The ID and result bytes both revisions share (record offsets 0-9).
    void put(Bytes &b, size_t p) const {
        // Offsets from 10 on are left to the caller, because r0 keeps pda at 10 while r1 keeps
        // retry at 10 and pda at 11.
        b[p] = C;
        b[p + 1] = H;
        b[p + 2] = R;
        b[p + 3] = N;
        b[p + 4] = 1;
        b[p + 6] = status;
        b[p + 7] = st0;
        b[p + 8] = st1;
        b[p + 9] = st2;
    }
};

// r0: 163 x 26 ID slots; data of the non-empty slots in order after the header.
struct Nfd0 {
    // Keyed by c * 2 + h; the position in the vector is the slot number, so at most 26 sectors fit
    // a track.
    std::map<unsigned, std::vector<NfdSec>> tracks;
    uint8_t protect = 0;

    void track(unsigned c, unsigned h, unsigned sectors, uint8_t n, uint8_t pda = 0x90) {
        auto &v = tracks[c * 2 + h];
        v.clear();
        for (unsigned r = 1; r <= sectors; r++) {
            NfdSec s{uint8_t(c), uint8_t(h), uint8_t(r), n};
            s.pda = pda;
            v.push_back(s);
        }
    }

    Bytes build() const {
        // 288 bytes of fields, 163 * 26 slots of 16 bytes and 16 more bytes make 68112.
        Bytes b(68112);
        putstr(b, 0, "T98FDDIMAGE.R0", 15);
        put32(b, 272, 68112);
        b[276] = protect;
        // An ff in the C byte marks a slot as empty; left at zero it would read as cylinder 0.
        // This has to run before the used slots are written.
        for (unsigned t = 0; t < 163; t++)
            for (unsigned s = 0; s < 26; s++) b[288 + (t * 26 + s) * 16] = 0xff;
        for (const auto &[t, secs] : tracks) {
            for (size_t s = 0; s < secs.size(); s++) {
                size_t p = 288 + (t * 26 + s) * 16;
                secs[s].put(b, p);
                b[p + 10] = secs[s].pda;
            }
        }
        for (const auto &[t, secs] : tracks) {
            for (size_t s = 0; s < secs.size(); s++) {
                // The pattern takes the slot index, counted from 0, and not R. Two sectors with
                // the same R thus still hold different data, and a test can tell which one was
                // read.
                Bytes d = sectordata(t, unsigned(s), size_t(128) << secs[s].N);
                b.insert(b.end(), d.begin(), d.end());
            }
        }
        return b;
    }
};

// retry counts the extra copies, so 1 stores the data twice.
struct NfdDiag {
    uint8_t N;
    uint32_t len;
    uint8_t retry = 0;
    uint8_t fill;
};

// r1: a 960-byte header, one ID block per track, then the data of each track
// (sector copies, then diagnostic data) in track order.
struct Nfd1 {
    std::map<unsigned, std::vector<NfdSec>> tracks;
    std::map<unsigned, std::vector<NfdDiag>> diags;

    void track(unsigned c, unsigned h, unsigned sectors, uint8_t n, uint8_t pda = 0x90) {
        auto &v = tracks[c * 2 + h];
        v.clear();
        for (unsigned r = 1; r <= sectors; r++) {
            NfdSec s{uint8_t(c), uint8_t(h), uint8_t(r), n};
            s.pda = pda;
            v.push_back(s);
        }
    }

    // The byte at offset i of copy k of sector s of track t.
    static uint8_t copybyte(unsigned t, unsigned s, unsigned k, unsigned i) {
        // Copy 0 equals sectordata(t, s), and each further copy adds 0x55 to every byte, so no two
        // of the first three copies agree anywhere.
        return uint8_t(pattern(t, s, i) + k * 0x55);
    }

    Bytes build() const {
        Bytes b(68112);     // the reader takes at least this much
        putstr(b, 0, "T98FDDIMAGE.R1", 15);
        size_t idpos = 960;
        for (const auto &[t, secs] : tracks) {
            auto it = diags.find(t);
            size_t nd = (it == diags.end()) ? 0 : it->second.size();
            put32(b, 288 + 4 * t, uint32_t(idpos));
            put16(b, idpos, uint32_t(secs.size()));
            put16(b, idpos + 2, uint32_t(nd));
            for (size_t s = 0; s < secs.size(); s++) {
                // Record 0 of the block holds the two counts, so sectors start at record 1 and
                // diagnostics follow them. With 2 sectors and 2 diagnostics a block at 960 has
                // sectors at 976 and 992, diagnostics at 1008 and 1024, and the next block at
                // 1040.
                size_t p = idpos + 16 * (1 + s);
                secs[s].put(b, p);
                b[p + 10] = secs[s].retry;
                b[p + 11] = secs[s].pda;
            }
            for (size_t d = 0; d < nd; d++) {
                size_t p = idpos + 16 * (1 + secs.size() + d);
                const NfdDiag &g = it->second[d];
                b[p + 4] = g.N;
                b[p + 9] = g.retry;
                put32(b, p + 10, g.len);
            }
            idpos += 16 * (1 + secs.size() + nd);
        }
        // Taken before any data is appended, so the field gives the place where the data of the
        // first track starts.
        put32(b, 272, uint32_t(b.size()));
        for (const auto &[t, secs] : tracks) {
            for (size_t s = 0; s < secs.size(); s++) {
                size_t len = size_t(128) << secs[s].N;
                // A retry of 2 writes three copies in a row, which pushes back everything after
                // this sector.
                for (unsigned k = 0; k <= secs[s].retry; k++)
                    for (size_t i = 0; i < len; i++) b.push_back(copybyte(t, unsigned(s), k, unsigned(i)));
            }
            // Diagnostic data follows all sectors of its own track, ahead of the next track. Copy
            // k is filled with fill + k.
            auto it = diags.find(t);
            if (it != diags.end())
                for (const NfdDiag &g : it->second)
                    for (unsigned k = 0; k <= g.retry; k++) b.insert(b.end(), g.len, uint8_t(g.fill + k));
        }
        return b;
    }
};

// ---- hard disks ----

// A disk whose sector s holds bytes pattern(s, 0, i).
inline Bytes sectors(size_t count, size_t size) {
    // With r fixed at 0 the contents depend on s * 31 modulo 256, so sector 256 looks the same as
    // sector 0.
    Bytes b;
    for (size_t s = 0; s < count; s++) {
        for (size_t i = 0; i < size; i++) b.push_back(pattern(unsigned(s), 0, unsigned(i)));
    }
    return b;
}

// The header stores only the cylinder count; each cylinder is 264 sectors of 256 bytes, so one
// cylinder makes an image of 256 + 67584 = 67840 bytes.
inline Bytes thd(unsigned cylinders) {
    Bytes b(256);
    put16(b, 0, cylinders);
    Bytes d = sectors(size_t(cylinders) * 264, 256);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

inline Bytes hdi(unsigned cyl, unsigned heads, unsigned secs, unsigned size, uint32_t header = 4096) {
    Bytes b(header);
    put32(b, 8, header);
    put32(b, 16, size);
    put32(b, 20, secs);
    put32(b, 24, heads);
    put32(b, 28, cyl);
    Bytes d = sectors(size_t(cyl) * heads * secs, size);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

// header must be at least 286 bytes to hold the fields below, or they would run into the data.
inline Bytes nhd(unsigned cyl, unsigned heads, unsigned secs, unsigned size, uint32_t header = 512) {
    Bytes b(header);
    putstr(b, 0, "T98HDDIMAGE.R0", 15);
    put32(b, 272, header);
    put32(b, 276, cyl);
    put16(b, 280, heads);
    put16(b, 282, secs);
    put16(b, 284, size);
    Bytes d = sectors(size_t(cyl) * heads * secs, size);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

inline Bytes vhd1(unsigned cyl, unsigned heads, unsigned secs, unsigned size) {
    Bytes b(220);
    putstr(b, 0, "VHD1.00", 7);
    put16(b, 142, size);
    // Sectors and heads have one byte each here, so values above 255 are cut; the product at
    // offset 148 is computed from the uncut values.
    b[144] = uint8_t(secs);
    b[145] = uint8_t(heads);
    put16(b, 146, cyl);
    put32(b, 148, cyl * heads * secs);
    Bytes d = sectors(size_t(cyl) * heads * secs, size);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

// A Virtual PC fixed disk: data, then the footer (512 bytes, or 511).
inline Bytes vpc(unsigned cyl, unsigned heads, unsigned secs, const char *creator = "vpc ", uint32_t type = 2,
          unsigned footer = 512, unsigned datacyl = 0) {
    // A nonzero datacyl gives the data another length than the geometry in the footer states, for
    // images whose two sizes disagree.
    Bytes b = sectors(size_t(datacyl ? datacyl : cyl) * heads * secs, 512);
    Bytes f(512);
    putstr(f, 0, "conectix", 8);
    put32be(f, 12, 0x00010000);
    putstr(f, 28, creator, 4);
    f[56] = uint8_t(cyl >> 8);
    f[57] = uint8_t(cyl);
    f[58] = uint8_t(heads);
    f[59] = uint8_t(secs);
    put32be(f, 60, type);
    uint32_t sum = 0;
    // The sum runs while the checksum field is still zero, and its complement is stored
    // afterwards. Byte 511 is zero, so the short footer gets the same checksum as the full one.
    for (unsigned i = 0; i < footer; i++) sum += f[i];
    put32be(f, 64, ~sum);
    // footer cuts the block at its end and can be at most 512.
    b.insert(b.end(), f.begin(), f.begin() + footer);
    return b;
}


}  // namespace imgbuild
