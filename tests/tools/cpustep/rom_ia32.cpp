// A processor test ROM run from the reset vector. The ROM (64 or 128 KB) sits
// at the top of the first megabyte and again at the top of the 4 GB space
// (A20 open, as on a board without the gate); the rest is plain RAM, with the
// whole 4 GB below the top alias backed by a lazily touched block. Port reads
// give FFh; bytes written to the logged ports are printed (cpustep_ports).

#include "rom_ia32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpucore.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/debug.h"
#include "cpustep_ports.h"
#include "headless.h"
#include "pccore.h"

namespace {

constexpr UINT64 kDefaultMax = 100000000;
// extended memory up to the last byte the bus reaches
constexpr UINT32 kExtSize = 0xfff00000;

struct RomOptions {
    const char *rom = nullptr;
    UINT64 max = kDefaultMax;
    std::vector<bool> logged = std::vector<bool>(0x10000, false);
};

void usage(const char *prog) {
    fprintf(stderr, "usage: %s --core ia32 --rom FILE [--max N] [--log-port PORT]...\n", prog);
}

bool parse_number(const char *s, UINT64 limit, UINT64 *out) {
    char *end = nullptr;
    const unsigned long long v = strtoull(s, &end, 0);
    if (!*s || *end || v > limit) return false;
    *out = v;
    return true;
}

bool parse(int argc, char **argv, RomOptions *o) {
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const bool has_value = i + 1 < argc;
        UINT64 v;
        if (!strcmp(a, "--core") && has_value) {
            if (strcmp(argv[++i], "ia32") != 0) {
                fprintf(stderr, "%s: the ROM mode runs on the ia32 core only\n", argv[0]);
                return false;
            }
        } else if (!strcmp(a, "--rom") && has_value) {
            o->rom = argv[++i];
        } else if (!strcmp(a, "--max") && has_value && parse_number(argv[i + 1], ~0ull, &v) && v > 0) {
            o->max = v;
            i++;
        } else if (!strcmp(a, "--log-port") && has_value && parse_number(argv[i + 1], 0xffff, &v)) {
            o->logged[v] = true;
            i++;
        } else {
            fprintf(stderr, "%s: bad option '%s'\n", argv[0], a);
            return false;
        }
    }
    return o->rom != nullptr;
}

bool read_rom(const char *path, std::vector<UINT8> *data) {
    FILE *fp = fopen(path, "rb");
    if (!fp) {
        perror(path);
        return false;
    }
    UINT8 buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fp)) > 0 && data->size() <= 0x20000) data->insert(data->end(), buf, buf + n);
    fclose(fp);
    if (data->size() != 0x10000 && data->size() != 0x20000) {
        fprintf(stderr, "%s: a ROM image is 64 KB or 128 KB\n", path);
        return false;
    }
    return true;
}

// F00000h-FFFFFFh: the bus takes it from its own table; here it is RAM too.
UINT8 *hole(UINT32 a) { return i386core.e.extbase + a; }
UINT8 hole_rd8(UINT32 a) { return *hole(a); }
UINT16 hole_rd16(UINT32 a) {
    UINT16 v;
    memcpy(&v, hole(a), 2);
    return v;
}
UINT32 hole_rd32(UINT32 a) {
    UINT32 v;
    memcpy(&v, hole(a), 4);
    return v;
}
void hole_wr8(UINT32 a, UINT8 v) { *hole(a) = v; }
void hole_wr16(UINT32 a, UINT16 v) { memcpy(hole(a), &v, 2); }
void hole_wr32(UINT32 a, UINT32 v) { memcpy(hole(a), &v, 4); }

bool build_memory(const std::vector<UINT8> &rom) {
    ia32_setextsize(kExtSize);
    if (!i386core.e.ext) {
        fprintf(stderr, "cpustep: cannot reserve the 4 GB address space\n");
        return false;
    }
    memset(mem, 0, 0x110000);
    const UINT32 size = (UINT32)rom.size();
    const int first_rom_page = (int)((0x100000 - size) >> 15);
    for (int p = 0; p < MEMFN0_PAGES; p++) {
        const bool is_rom = p >= first_rom_page && p < 32;
        memfn0.rd8[p] = memmain_rd8;
        memfn0.rd16[p] = memmain_rd16;
        memfn0.rd32[p] = memmain_rd32;
        memfn0.wr8[p] = is_rom ? memnc_wr8 : memmain_wr8;
        memfn0.wr16[p] = is_rom ? memnc_wr16 : memmain_wr16;
        memfn0.wr32[p] = is_rom ? memnc_wr32 : memmain_wr32;
    }
    for (int s = 0; s < 8; s++) {
        memfnf.rd8[s] = hole_rd8;
        memfnf.rd16[s] = hole_rd16;
        memfnf.rd32[s] = hole_rd32;
        memfnf.wr8[s] = hole_wr8;
        memfnf.wr16[s] = hole_wr16;
        memfnf.wr32[s] = hole_wr32;
    }
    memcpy(mem + 0x100000 - size, rom.data(), size);
    memcpy(i386core.e.extbase + (UINT32)(0x100000000ull - size), rom.data(), size);
    return true;
}

bool panicked(size_t before) {
    for (size_t i = before; i < headless.msgboxes.size(); i++) {
        if (headless.msgboxes[i].title == "ia32_panic") return true;
    }
    return false;
}

}  // namespace

bool cpustep_rom_requested(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rom")) return true;
    }
    return false;
}

int cpustep_rom_main(int argc, char **argv) {
    RomOptions o;
    if (!parse(argc, argv, &o)) {
        usage(argv[0]);
        return 2;
    }
    std::vector<UINT8> rom;
    if (!read_rom(o.rom, &rom)) return 2;

    // the machine's own start-up, so that a fatal error can reset it
    pccore_init();
    pccore_reset();
    if (!build_memory(rom)) return 2;
    ia32reset();
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    cpustep_ports_attach();
    cpustep_ports_log(&o.logged);

    // one step per instruction, and per element of a repeated string
    // instruction; a faulting instruction is restarted and counts when it
    // completes
    const size_t before = headless.msgboxes.size();
    UINT64 count = 0;
    int rc = 3;
    while (count < o.max) {
        CPU_REMAINCLOCK = CPU_BASECLOCK = 0;
        ia32_step();
        if (panicked(before)) {
            rc = 1;
            break;
        }
        count++;
        if (CPU_STAT_HLT && !(CPU_EFLAG & I_FLAG)) {
            rc = 0;
            break;
        }
    }
    fflush(stdout);
    if (rc == 1) {
        for (size_t i = before; i < headless.msgboxes.size(); i++) {
            fprintf(stderr, "%s: %s\n", headless.msgboxes[i].title.c_str(), headless.msgboxes[i].text.c_str());
        }
    }
    printf("instructions=%llu %s\n%s\n", (unsigned long long)count,
           rc == 0 ? "halted" : rc == 3 ? "limit" : "fatal", cpu_reg2str());
    return rc;
}
