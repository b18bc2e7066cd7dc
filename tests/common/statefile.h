// Save-state files taken apart by the file format's layout alone: a 48-byte
// head, then sections of a 16-byte header (name, version, size) and their
// data padded to 16 bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pccore.h"
#include "statsave.h"
#include "tests/common/filebytes.h"

// A file as its sections, read with the layout of the file format alone.
struct SECTION {
    std::string name;
    UINT16 ver;
    Bytes data;
    size_t offset;      // of the header in the file
};

struct STATEFILE {
    Bytes head;
    std::vector<SECTION> sections;

    SECTION &operator[](const char *name)
    {
        for (SECTION &s : sections) {
            if (s.name == name) {
                return s;
            }
        }
        ADD_FAILURE() << "no section " << name;
        return sections.back();
    }
    bool has(const char *name) const
    {
        for (const SECTION &s : sections) {
            if (s.name == name) {
                return true;
            }
        }
        return false;
    }
};

inline STATEFILE split(const Bytes &f)
{
    STATEFILE sf;
    sf.head.assign(f.begin(), f.begin() + 48);
    size_t pos = 48;
    while (pos + 16 <= f.size()) {
        SECTION s;
        s.offset = pos;
        s.name.assign(reinterpret_cast<const char *>(&f[pos]), strnlen(reinterpret_cast<const char *>(&f[pos]), 10));
        s.ver = (UINT16)(f[pos + 10] | (f[pos + 11] << 8));
        const UINT32 size = rd32(f, pos + 12);
        s.data.assign(f.begin() + pos + 16, f.begin() + pos + 16 + size);
        pos += 16 + ((size + 15) & ~15u);
        sf.sections.push_back(s);
        if (s.name == "TERMINATE") {
            break;
        }
    }
    return sf;
}

// The sections put together again, each padded to 16 bytes.
inline Bytes join(const STATEFILE &sf)
{
    Bytes f = sf.head;
    for (const SECTION &s : sf.sections) {
        Bytes h(16, 0);
        std::memcpy(h.data(), s.name.data(), std::min<size_t>(s.name.size(), 10));
        h[10] = (UINT8)s.ver;
        h[11] = (UINT8)(s.ver >> 8);
        wr32(h, 12, (UINT32)s.data.size());
        f.insert(f.end(), h.begin(), h.end());
        f.insert(f.end(), s.data.begin(), s.data.end());
        f.resize((f.size() + 15) & ~(size_t)15, 0);
    }
    return f;
}

// A save and a load as the menu commands run them: the request, then the
// work; the result flags.
inline int state_save(const std::string &path)
{
    statsave_save(path.c_str());
    g_u8ControlState = 0;
    return statsave_save_d();
}

inline int state_load(const std::string &path)
{
    statsave_load(path.c_str());
    g_u8ControlState = 0;
    return statsave_load_d();
}

// Two saves of machines that must be alike, section by section. The
// accelerator's palette flag and the size of its last rendered frame (taken
// from the presented size on loading) follow the host's picture, not the
// machine.
inline void samemachine(const std::string &a, const std::string &b)
{
    STATEFILE ea = split(readbytes(a));
    STATEFILE eb = split(readbytes(b));
    ASSERT_FALSE(ea.sections.empty());
    ASSERT_EQ(ea.sections.size(), eb.sections.size());
    for (size_t i = 0; i < ea.sections.size(); i++) {
        SECTION &x = ea.sections[i];
        SECTION &y = eb.sections[i];
        if (x.name == "WAB" && x.data.size() >= 12) {
            x.data[1] = y.data[1] = 0;
            std::fill(x.data.begin() + 4, x.data.begin() + 12, 0);
            std::fill(y.data.begin() + 4, y.data.begin() + 12, 0);
        }
        EXPECT_EQ(x.name, y.name);
        EXPECT_TRUE(x.data == y.data) << x.name << " of " << b;
    }
}
