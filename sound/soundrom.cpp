// Sound-board BIOS ROMs: "sound" + name + ".rom" from the BIOS folder, 16 KB.
#include <cstdio>
#include <cstring>

#include "cpucore.h"
#include "pccore.h"
#include "sound/soundrom.h"
#include "x/fileaccess.h"

// Places a sound BIOS image in guest memory and records in soundrom which file was used and where.
// Each load tries the file for the given name first, then plain sound.rom, and finally falls back
// to a nine-byte built-in entry. loadfile does the reading and copying, while loaded and
// loaddefault update the record once the outcome is known.
SOUNDROM soundrom;

namespace {

constexpr UINT ROMSIZE = 0x4000;

// A default entry whose last byte is a far return.
constexpr UINT8 defrom[9] = {0x01, 0x00, 0x00, 0x00, 0xd2, 0x00, 0x08, 0x00, 0xcb};

// snprintf returns the length it wanted, so a name that would be cut short is refused instead of
// opening a different file. With "sound", ".rom" and the terminator, 14 characters remain for name
// and ext together.
bool romname(char (&fname)[24], const char* name, const char* ext) {
    const int n = std::snprintf(fname, sizeof(fname), "sound%s%s.rom", name ? name : "", ext);
    return n > 0 && (size_t)n < sizeof(fname);
}

// Reads the whole file into guest memory at address when it holds exactly
// `size` bytes (or, with `exact` false, up to `size` bytes).
bool loadfile(const char* fname, UINT32 address, UINT size, bool exact) {
    // The sum is taken in 64 bits so that a high address cannot wrap around and pass the test.
    if ((UINT64)address + size > sizeof(mem)) {
        return false;
    }
    char path[MAX_PATH];
    getbiospath(path, fname, sizeof(path));
    FILEH fh = file_open_rb(path);
    if (fh == nullptr) {
        return false;
    }
    UINT8 buf[ROMSIZE];
    const UINT fsize = file_getsize(fh);
    bool ok = false;
    if (!exact || fsize == size) {
        // Without exact, a longer file is cut to size. buf holds ROMSIZE bytes, so size must not
        // exceed that.
        const UINT want = (fsize < size) ? fsize : size;
        const UINT got = file_read(fh, buf, want);
        ok = exact ? (got == size) : (got > 0);
        // Guest memory is touched only after a successful read, so a failed attempt leaves it as
        // it was for the next candidate.
        if (ok) {
            std::memcpy(mem + address, buf, got);
        }
    }
    file_close(fh);
    return ok;
}

void loaded(const char* fname, UINT32 address) {
    std::snprintf(soundrom.name, sizeof(soundrom.name), "%s", fname);
    soundrom.address = address;
    if (address == 0xd0000) {
        CPU_RAM_D0 &= ~0x000f;
    } else if (address == 0xd4000) {
        CPU_RAM_D0 &= ~0x00f0;
    }
}

void loaddefault(UINT32 address) {
    // Only these nine bytes are written; the rest of the 16 KB window keeps its contents.
    std::memcpy(mem + address + 0x2e00, defrom, sizeof(defrom));
    soundrom.name[0] = '\0';
    soundrom.address = address;
}

} // namespace

void soundrom_reset() {
    std::memset(&soundrom, 0, sizeof(soundrom));
}

void soundrom_load(UINT32 address, const char* name) {
    char fname[24];
    if (name && romname(fname, name, "") && loadfile(fname, address, ROMSIZE, true)) {
        loaded(fname, address);
        return;
    }
    if (romname(fname, nullptr, "") && loadfile(fname, address, ROMSIZE, true)) {
        loaded(fname, address);
        return;
    }
    loaddefault(address);
}

void soundrom_loadex(UINT sw, const char* name) {
    if (sw < 4) {
        // Switch values 0 to 3 select C8000, CC000, D0000 and D4000; for example 2 gives 0xc8000 +
        // 0x8000 = 0xd0000.
        soundrom_load(0xc8000 + sw * 0x4000, name);
    } else {
        soundrom_reset();
    }
}

void soundrom_loadsne(const char* name) {
    char fname[24];
    if (name) {
        if (romname(fname, name, "ex")) {
            // The extension image is optional: its result is ignored, and soundrom records only
            // the main ROM.
            loadfile(fname, 0xc4000, ROMSIZE, false);
        }
        if (romname(fname, name, "") && loadfile(fname, 0xcc000, ROMSIZE, true)) {
            loaded(fname, 0xcc000);
            return;
        }
    }
    if (romname(fname, nullptr, "")) {
        loadfile(fname, 0xc4000, ROMSIZE, false);
        if (loadfile(fname, 0xcc000, ROMSIZE, true)) {
            loaded(fname, 0xcc000);
            return;
        }
    }
    loaddefault(0xcc000);
}
