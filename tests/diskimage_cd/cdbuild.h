// Builders of small CD images for the tests: whole sectors with their EDC,
// audio sectors with known samples, and the description files of each format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cdbuild {

typedef std::vector<uint8_t> Bytes;

constexpr size_t RAW = 2352;
constexpr size_t USER = 2048;
constexpr size_t SUB = 2448;

inline void put16le(Bytes &b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32le(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}
inline void put64le(Bytes &b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; i++) b[at + i] = uint8_t(v >> (8 * i));
}
inline void put16be(Bytes &b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
inline void put32be(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
inline void put64be(Bytes &b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; i++) b[at + i] = uint8_t(v >> (56 - 8 * i));
}
inline void append(Bytes &to, const Bytes &b) {
    to.insert(to.end(), b.begin(), b.end());
}
inline Bytes text(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// The CD-ROM EDC computed bit by bit (reflected polynomial D8018001h).
inline uint32_t edc(const uint8_t *p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int b = 0; b < 8; b++) crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
    }
    return crc;
}

// The user-data byte i of disc sector lba.
inline uint8_t userbyte(uint32_t lba, size_t i) {
    return uint8_t(lba * 7 + i * 13 + 1);
}

inline uint8_t bcd(unsigned v) {
    return uint8_t((v / 10) * 16 + v % 10);
}

// A whole Mode 1 sector: sync, header, user data, EDC (ECC left 0).
inline Bytes mode1(uint32_t lba) {
    Bytes s(RAW, 0);
    for (int i = 1; i < 11; i++) s[i] = 0xff;
    uint32_t a = lba + 150;
    s[12] = bcd(a / 4500);
    s[13] = bcd(a / 75 % 60);
    s[14] = bcd(a % 75);
    s[15] = 1;
    for (size_t i = 0; i < USER; i++) s[16 + i] = userbyte(lba, i);
    put32le(s, 2064, edc(s.data(), 2064));
    return s;
}

// A whole Mode 2 Form 1 sector: the subheader before the user data.
inline Bytes mode2form1(uint32_t lba) {
    Bytes s = mode1(lba);
    s[15] = 2;
    for (int i = 16; i < 24; i++) s[i] = 0;
    for (size_t i = 0; i < USER; i++) s[24 + i] = userbyte(lba, i);
    put32le(s, 2072, edc(s.data() + 16, 2056));
    return s;
}

// The left and right samples k (0-587) of audio sector lba.
inline int16_t left(uint32_t lba, unsigned k) {
    return int16_t(uint16_t((lba * 588 + k) * 97 + 3));
}
inline int16_t right(uint32_t lba, unsigned k) {
    return int16_t(~uint16_t(left(lba, k)) + 5);
}
inline Bytes audio(uint32_t lba) {
    Bytes s(RAW);
    for (unsigned k = 0; k < 588; k++) {
        put16le(s, k * 4, uint16_t(left(lba, k)));
        put16le(s, k * 4 + 2, uint16_t(right(lba, k)));
    }
    return s;
}

// Disc sectors first..first+n-1 of one kind, each as stored in the image.
enum Kind { ISO2048, MODE1RAW, MODE2RAW, MODE1SUB, AUDIO };
inline Bytes sectors(Kind kind, uint32_t first, uint32_t n) {
    Bytes out;
    for (uint32_t l = first; l < first + n; l++) {
        switch (kind) {
            case ISO2048: {
                Bytes s = mode1(l);
                out.insert(out.end(), s.begin() + 16, s.begin() + 16 + USER);
                break;
            }
            case MODE1RAW: append(out, mode1(l)); break;
            case MODE2RAW: append(out, mode2form1(l)); break;
            case MODE1SUB: {
                append(out, mode1(l));
                for (size_t i = 0; i < 96; i++) out.push_back(uint8_t(0xc0 + i));
                break;
            }
            case AUDIO: append(out, audio(l)); break;
        }
    }
    return out;
}

// Media Descriptor: header, one session, track blocks (with non-track blocks
// mixed in) and the 8-byte extra blocks.
struct MdsTrack {
    uint8_t mode;       // A9h, AAh: a track; others are skipped
    uint8_t adr_ctl;
    uint8_t point;
    uint32_t msf;       // disc address incl. the 150-sector lead-in
    uint16_t sector_size;
    uint32_t start_sector;
    uint64_t start_offset;
    bool extra;         // has an extra block
    uint32_t pregap;
    uint32_t length;
};
inline Bytes mds(const std::vector<MdsTrack> &tracks) {
    const size_t blocks = 88 + 24;
    const size_t extras = blocks + 80 * tracks.size();
    Bytes b(extras + 8 * tracks.size(), 0);
    const char sig[] = "MEDIA DESCRIPTOR";
    for (int i = 0; i < 16; i++) b[i] = uint8_t(sig[i]);
    b[16] = 1;
    b[17] = 5;
    put16le(b, 20, 1);
    put32le(b, 80, 88);
    put32le(b, 88 + 0, uint32_t(-150));
    b[88 + 10] = uint8_t(tracks.size());
    put16le(b, 88 + 12, 1);
    put32le(b, 88 + 20, uint32_t(blocks));
    for (size_t i = 0; i < tracks.size(); i++) {
        const MdsTrack &t = tracks[i];
        size_t o = blocks + 80 * i;
        b[o] = t.mode;
        b[o + 2] = t.adr_ctl;
        b[o + 4] = t.point;
        b[o + 9] = uint8_t(t.msf / 4500);
        b[o + 10] = uint8_t(t.msf / 75 % 60);
        b[o + 11] = uint8_t(t.msf % 75);
        if (t.extra) put32le(b, o + 12, uint32_t(extras + 8 * i));
        put16le(b, o + 16, t.sector_size);
        put32le(b, o + 36, t.start_sector);
        put64le(b, o + 40, t.start_offset);
        b[o + 48] = 1;
        put32le(b, extras + 8 * i, t.pregap);
        put32le(b, extras + 8 * i + 4, t.length);
    }
    return b;
}

// Nero: the data, a cue chunk, a disc-at-once chunk, an END! chunk and the
// footer; newstyle gives CUEX/DAOX/NER5, else CUES/DAOI/NERO.
struct NrgCue {
    uint8_t adr_ctl;    // as the disc has it (stored with its nibbles swapped)
    uint8_t track;
    uint8_t index;
    uint32_t sector;
};
struct NrgDao {
    uint16_t sector_size;
    uint64_t pregap_offset;
    uint64_t start_offset;
    uint64_t end_offset;
};
inline Bytes nrg(const Bytes &data, const std::vector<NrgCue> &cues, const std::vector<NrgDao> &daos,
                 bool newstyle, uint64_t offsethigh = 0) {
    Bytes b = data;
    Bytes c(8 + 8 * cues.size(), 0);
    const char *cid = newstyle ? "CUEX" : "CUES";
    for (int i = 0; i < 4; i++) c[i] = uint8_t(cid[i]);
    put32be(c, 4, uint32_t(8 * cues.size()));
    for (size_t i = 0; i < cues.size(); i++) {
        c[8 + 8 * i] = uint8_t((cues[i].adr_ctl << 4) | (cues[i].adr_ctl >> 4));
        c[8 + 8 * i + 1] = cues[i].track;
        c[8 + 8 * i + 2] = cues[i].index;
        put32be(c, 8 + 8 * i + 4, cues[i].sector);
    }
    append(b, c);
    const size_t bs = newstyle ? 42 : 30;
    Bytes d(8 + 22 + bs * daos.size(), 0);
    const char *did = newstyle ? "DAOX" : "DAOI";
    for (int i = 0; i < 4; i++) d[i] = uint8_t(did[i]);
    put32be(d, 4, uint32_t(22 + bs * daos.size()));
    d[8 + 20] = 1;
    d[8 + 21] = uint8_t(daos.size());
    for (size_t i = 0; i < daos.size(); i++) {
        size_t o = 8 + 22 + bs * i;
        put16be(d, o + 12, daos[i].sector_size);
        if (newstyle) {
            put64be(d, o + 18, daos[i].pregap_offset);
            put64be(d, o + 26, daos[i].start_offset);
            put64be(d, o + 34, daos[i].end_offset);
        } else {
            put32be(d, o + 18, uint32_t(daos[i].pregap_offset));
            put32be(d, o + 22, uint32_t(daos[i].start_offset));
            put32be(d, o + 26, uint32_t(daos[i].end_offset));
        }
    }
    append(b, d);
    append(b, Bytes{'E', 'N', 'D', '!', 0, 0, 0, 0});
    if (newstyle) {
        Bytes f(12, 0);
        f[0] = 'N', f[1] = 'E', f[2] = 'R', f[3] = '5';
        put64be(f, 4, (offsethigh << 32) | data.size());
        append(b, f);
    } else {
        Bytes f(8, 0);
        f[0] = 'N', f[1] = 'E', f[2] = 'R', f[3] = 'O';
        put32be(f, 4, uint32_t(data.size()));
        append(b, f);
    }
    return b;
}

}  // namespace cdbuild
