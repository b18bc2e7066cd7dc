// A stand-in outside disk library for the tests. Its image file is a 24-byte
// header (8 bytes "\0\0NVSTUB", then total sectors, heads, sectors per track
// and bytes per sector as little-endian 32-bit words) followed by the sectors.
// It counts its calls in nvlstub_state so that the tests can see how the
// program uses it; handles are never reused, so a use after close shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

namespace {

constexpr char MAGIC[8] = {'\0', '\0', 'N', 'V', 'S', 'T', 'U', 'B'};
constexpr long HEADER = 24;
constexpr int SLOTS = 256;

struct Slot {
    FILE *fp;
    bool open;
    uint32_t geometry[4];
};
Slot slots[SLOTS];
int nextslot;

}  // namespace

struct NvlStubState {
    int opens;          // handles given out
    int closes;
    int live;           // open now
    int misuse;         // calls with a handle that is not open
    int creates;        // calls of "_7"
    int liveatcreate;   // handles open during the last "_7"
    int64_t lastoffset;
};

extern "C" {

NvlStubState nvlstub_state;

namespace {

Slot *slotof(void *h) {
    for (Slot &s : slots) {
        if (&s == h) {
            if (s.open) {
                return &s;
            }
            break;
        }
    }
    nvlstub_state.misuse++;
    return nullptr;
}

}  // namespace

void *_1(const char *path, int32_t flags) {
    if (flags != 0 || nextslot >= SLOTS) {
        return nullptr;
    }
    FILE *fp = fopen(path, "r+b");
    if (fp == nullptr) {
        fp = fopen(path, "rb");
    }
    if (fp == nullptr) {
        return nullptr;
    }
    unsigned char head[HEADER];
    if (fread(head, 1, sizeof(head), fp) != sizeof(head) || memcmp(head, MAGIC, sizeof(MAGIC)) != 0) {
        fclose(fp);
        return nullptr;
    }
    Slot &s = slots[nextslot++];
    s.fp = fp;
    s.open = true;
    for (int i = 0; i < 4; i++) {
        const unsigned char *p = head + 8 + 4 * i;
        s.geometry[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    }
    nvlstub_state.opens++;
    nvlstub_state.live++;
    return &s;
}

void _2(void *h) {
    Slot *s = slotof(h);
    if (s != nullptr) {
        fclose(s->fp);
        s->open = false;
        nvlstub_state.closes++;
        nvlstub_state.live--;
    }
}

void _3(void *h, uint32_t *info) {
    Slot *s = slotof(h);
    if (s != nullptr) {
        memcpy(info, s->geometry, sizeof(s->geometry));
    }
}

int32_t _4(void *h, int64_t pos, uint32_t size, void *buf) {
    Slot *s = slotof(h);
    nvlstub_state.lastoffset = pos;
    if (s == nullptr || pos < 0 || fseeko(s->fp, HEADER + pos, SEEK_SET) != 0) {
        return 0;
    }
    return fread(buf, 1, size, s->fp) == size;
}

// Fails while NVLSTUB_FAIL5 is set, as a full host disk would.
int32_t _5(void *h, int64_t pos, uint32_t size, const void *buf) {
    Slot *s = slotof(h);
    nvlstub_state.lastoffset = pos;
    if (s == nullptr || pos < 0 || getenv("NVLSTUB_FAIL5") != nullptr || fseeko(s->fp, HEADER + pos, SEEK_SET) != 0) {
        return 0;
    }
    return fwrite(buf, 1, size, s->fp) == size && fflush(s->fp) == 0;
}

#if !defined(NVLSTUB_NO7)
// A full copy of the image; fails while NVLSTUB_FAIL7 is set (after making
// part of the file, as a failing library may).
uint8_t _7(const char *src, const char *dst) {
    nvlstub_state.creates++;
    nvlstub_state.liveatcreate = nvlstub_state.live;
    FILE *in = fopen(src, "rb");
    if (in == nullptr) {
        return 0;
    }
    FILE *out = fopen(dst, "wb");
    if (out == nullptr) {
        fclose(in);
        return 0;
    }
    bool ok = true;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), in)) > 0) {
        if (fwrite(buf, 1, n, out) != n) {
            ok = false;
            break;
        }
        if (getenv("NVLSTUB_FAIL7") != nullptr) {
            ok = false;
            break;
        }
    }
    fclose(in);
    ok = (fclose(out) == 0) && ok;
    return ok ? 1 : 0;
}
#endif

}  // extern "C"
