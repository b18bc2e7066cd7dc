// Screenshots as GIF87a: global colour table and one LZW-packed image.
#include <cstring>
#include <vector>

#include "vram/scrnsave_data.h"

namespace {

constexpr UINT LZW_MAXBITS = 12;
constexpr UINT LZW_CODES = 1u << LZW_MAXBITS;
constexpr UINT LZW_HASHSIZE = 5003;   // a prime above the 4096 codes

// Variable-width codes packed from bit 0 up, cut into data blocks of at
// most 255 bytes, each after its length byte.
class GifCodes {
public:
    explicit GifCodes(std::vector<UINT8> &out) : out_(out) {}

    void put(UINT code, UINT bits) {
        acc_ |= (UINT32)code << fill_;
        fill_ += bits;
        while (fill_ >= 8) {
            byte((UINT8)acc_);
            acc_ >>= 8;
            fill_ -= 8;
        }
    }

    // The last partial byte, the last block and the zero block.
    void finish() {
        if (fill_) {
            byte((UINT8)acc_);
        }
        flush();
        out_.push_back(0);
    }

private:
    void byte(UINT8 b) {
        block_[len_++] = b;
        if (len_ == 255) {
            flush();
        }
    }

    void flush() {
        if (len_) {
            out_.push_back((UINT8)len_);
            out_.insert(out_.end(), block_, block_ + len_);
            len_ = 0;
        }
    }

    std::vector<UINT8> &out_;
    UINT32 acc_ = 0;
    UINT fill_ = 0;
    UINT8 block_[255];
    UINT len_ = 0;
};

// String table of (prefix code, next index) pairs, looked up by an open
// hash with a second probe step.
class GifTable {
public:
    void clear() { std::memset(keys_, 0xff, sizeof(keys_)); }

    // The slot of the pair: holding its code, or empty.
    UINT find(UINT prefix, UINT index) const {
        const UINT32 key = ((UINT32)index << LZW_MAXBITS) | prefix;
        UINT slot = key % LZW_HASHSIZE;
        const UINT step = slot ? LZW_HASHSIZE - slot : 1;
        while (keys_[slot] != key && keys_[slot] != EMPTY) {
            slot = (slot >= step) ? slot - step : slot + LZW_HASHSIZE - step;
        }
        return slot;
    }
    bool found(UINT slot) const { return keys_[slot] != EMPTY; }
    UINT code(UINT slot) const { return codes_[slot]; }
    void add(UINT slot, UINT prefix, UINT index, UINT code) {
        keys_[slot] = ((UINT32)index << LZW_MAXBITS) | prefix;
        codes_[slot] = (UINT16)code;
    }

private:
    static constexpr UINT32 EMPTY = 0xffffffff;
    UINT32 keys_[LZW_HASHSIZE];
    UINT16 codes_[LZW_HASHSIZE];
};

void le16(std::vector<UINT8> &out, UINT v) {
    out.push_back((UINT8)v);
    out.push_back((UINT8)(v >> 8));
}

// The dots row after row; a new table (after a clear code) whenever all
// 4096 codes are taken.
void gifimage(std::vector<UINT8> &out, const SCRNDATA *sd, UINT bits) {
    const UINT mincode = (bits < 2) ? 2 : bits;
    const UINT clear = 1u << mincode;
    const UINT mask = (1u << bits) - 1;
    out.push_back((UINT8)mincode);
    GifCodes codes(out);
    GifTable table;
    table.clear();
    UINT next = clear + 2;
    UINT width = mincode + 1;
    codes.put(clear, width);
    UINT prefix = LZW_CODES;   // none yet
    for (int y = 0; y < sd->pub.height; y++) {
        const UINT32 *row = sd->dat + (size_t)y * SURFACE_WIDTH;
        for (int x = 0; x < sd->pub.width; x++) {
            const UINT index = row[x] & mask;
            if (prefix == LZW_CODES) {
                prefix = index;
                continue;
            }
            const UINT slot = table.find(prefix, index);
            if (table.found(slot)) {
                prefix = table.code(slot);
                continue;
            }
            codes.put(prefix, width);
            if (next < LZW_CODES) {
                table.add(slot, prefix, index, next++);
                if (next > (1u << width) && width < LZW_MAXBITS) {
                    width++;
                }
            } else {
                codes.put(clear, width);
                table.clear();
                next = clear + 2;
                width = mincode + 1;
            }
            prefix = index;
        }
    }
    if (prefix != LZW_CODES) {
        codes.put(prefix, width);
    }
    codes.put(clear + 1, width);
    codes.finish();
}

}  // namespace

int scrnsave_writegif(SCRNSAVE hdl, const char *filename, UINT flag) {
    (void)flag;
    if (!hdl || !filename || hdl->pals > 256) {
        return 1;
    }
    const SCRNDATA *sd = reinterpret_cast<const SCRNDATA *>(hdl);
    UINT bits = 1;
    while ((1u << bits) < hdl->pals) {
        bits++;
    }
    std::vector<UINT8> out = {'G', 'I', 'F', '8', '7', 'a'};
    le16(out, (UINT)hdl->width);
    le16(out, (UINT)hdl->height);
    // a global table of 2^bits entries, colour resolution of as many bits
    out.push_back((UINT8)(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.push_back(0);   // background colour
    out.push_back(0);   // no aspect ratio given
    for (UINT i = 0; i < (1u << bits); i++) {
        out.push_back(sd->pal[i].p.r);
        out.push_back(sd->pal[i].p.g);
        out.push_back(sd->pal[i].p.b);
    }
    out.push_back(0x2c);
    le16(out, 0);
    le16(out, 0);
    le16(out, (UINT)hdl->width);
    le16(out, (UINT)hdl->height);
    out.push_back(0);   // no local table, not interlaced
    gifimage(out, sd, bits);
    out.push_back(0x3b);
    const SCRNPIECE piece = {out.data(), (UINT)out.size()};
    return scrnsave_putfile(filename, &piece, 1) ? 0 : 1;
}
