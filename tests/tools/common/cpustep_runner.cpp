// The single-step sample runner: options, cases, comparison and report.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpustep_core.h"
#include "cpustep_json.h"

namespace {

// RAM a case may name: the first megabyte and the 64 KB above it.
constexpr UINT32 kRamLimit = 0x110000;

// The defaults compare all 16 flag bits, run one instruction per case and leave core null, which
// selects the first core. The strings point into argv.
struct Options {
    const char *core = nullptr;
    UINT16 flagsmask = 0xffff;
    bool until_hlt = false;
    bool verbose = false;
    std::vector<const char *> files;
};

// The order must match the slots in reg_slot, since both are read with the same index; run_case
// also relies on flags being number 13.
const char *const kRegNames[14] = {"ax", "bx", "cx", "dx", "cs", "ss", "ds",
                                   "es", "sp", "bp", "si", "di", "ip", "flags"};

// The table of pointers is rebuilt on each call, but the result points into r itself, so callers
// can read or write the register through it.
UINT16 *reg_slot(CpuStepRegs &r, int i) {
    UINT16 *slots[14] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.cs, &r.ss, &r.ds,
                         &r.es, &r.sp, &r.bp, &r.si, &r.di, &r.ip, &r.flags};
    return slots[i];
}

// Accepts whole numbers from 0 to 65535. The range is tested before the conversion to UINT32,
// which is undefined for values that do not fit; 1.5 converts to 1, differs and is refused.
bool as_u16(const JsonValue &v, UINT16 *out) {
    if (v.kind != JsonValue::NUMBER || v.num < 0 || v.num > 0xffff || v.num != (double)(UINT32)v.num) return false;
    *out = (UINT16)v.num;
    return true;
}

// Registers of a state; missing ones keep the values already in *r.
bool read_regs(const JsonValue *state, CpuStepRegs *r) {
    const JsonValue *regs = state ? state->get("regs") : nullptr;
    if (!regs || regs->kind != JsonValue::OBJECT) return false;
    for (int i = 0; i < 14; i++) {
        const JsonValue *v = regs->get(kRegNames[i]);
        // An absent register is skipped, but a bad value fails the whole state, with the registers
        // before it already stored.
        if (v && !as_u16(*v, reg_slot(*r, i))) return false;
    }
    return true;
}

struct RamByte {
    UINT32 addr;
    UINT8 value;
};

// A state without "ram" is valid and adds no bytes. Otherwise each entry must be an [address,
// value] pair; [1114111, 255] is the highest one accepted.
bool read_ram(const JsonValue *state, std::vector<RamByte> *out) {
    const JsonValue *ram = state ? state->get("ram") : nullptr;
    if (!ram) return true;
    if (ram->kind != JsonValue::ARRAY) return false;
    for (const JsonValue &pair : ram->arr) {
        if (pair.kind != JsonValue::ARRAY || pair.arr.size() != 2) return false;
        const JsonValue &a = pair.arr[0];
        const JsonValue &b = pair.arr[1];
        if (a.kind != JsonValue::NUMBER || b.kind != JsonValue::NUMBER) return false;
        if (a.num < 0 || a.num >= kRamLimit || b.num < 0 || b.num > 255) return false;
        out->push_back({(UINT32)a.num, (UINT8)b.num});
    }
    return true;
}

void usage(const char *prog) {
    fprintf(stderr,
            "usage: %s --core NAME [--flags-mask HEX] [--until-hlt] [-v] FILE.json[.gz]...\n", prog);
}

// False makes the caller print the usage text. An option that lacks its value, such as a final
// --core, fails the i + 1 test, falls through to the '-' branch and is refused there.
bool parse_options(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!strcmp(a, "--core") && i + 1 < argc) {
            o->core = argv[++i];
        } else if (!strcmp(a, "--flags-mask") && i + 1 < argc) {
            char *end = nullptr;
            const unsigned long m = strtoul(argv[++i], &end, 16);
            // *end is nonzero when characters are left over, so "ffz" is refused rather than read
            // as ff.
            if (!end || *end || m > 0xffff) return false;
            o->flagsmask = (UINT16)m;
        } else if (!strcmp(a, "--until-hlt")) {
            o->until_hlt = true;
        } else if (!strcmp(a, "-v")) {
            o->verbose = true;
        } else if (a[0] == '-') {
            return false;
        } else {
            o->files.push_back(a);
        }
    }
    return !o->files.empty();
}

// Runs one case; returns true when it passed. Differences go to *diff.
bool run_case(const CpuStepCore &core, const Options &o, const JsonValue &c, std::string *diff) {
    const JsonValue *initial = c.get("initial");
    const JsonValue *final = c.get("final");
    // Zeroed first, so a register that the initial state does not name starts at 0.
    CpuStepRegs init{};
    std::vector<RamByte> iram, fram;
    if (!read_regs(initial, &init) || !read_ram(initial, &iram) || !final || !read_ram(final, &fram)) {
        *diff = "  malformed case\n";
        return false;
    }
    // Registers that the final state does not name are expected to be unchanged: with ax = 5
    // initially and only ip in final, ax must still be 5.
    CpuStepRegs expect = init;
    if (final->get("regs") && !read_regs(final, &expect)) {
        *diff = "  malformed case\n";
        return false;
    }

    // The reset clears memory and registers, so it has to come before both are loaded.
    core.reset();
    core.setregs(init);
    for (const RamByte &b : iram) core.write8(b.addr, b.value);
    const CpuStepResult result = core.run(o.until_hlt);

    bool ok = true;
    char line[160];
    // The comparison below still runs after a timeout or fatal error, so the report also shows the
    // state the core stopped in.
    if (result != CpuStepResult::OK) {
        *diff += result == CpuStepResult::TIMEOUT ? "  no HLT reached\n" : "  fatal error in the core\n";
        ok = false;
    }
    CpuStepRegs got{};
    core.getregs(got);
    for (int i = 0; i < 14; i++) {
        UINT16 e = *reg_slot(expect, i);
        UINT16 g = *reg_slot(got, i);
        // Both sides are masked, so ignored bits cannot differ: with mask F7FF, 0802 and 0002 both
        // become 0002.
        if (i == 13) {
            e &= o.flagsmask;
            g &= o.flagsmask;
        }
        if (e != g) {
            snprintf(line, sizeof(line), "  %s: expected %04X, got %04X\n", kRegNames[i], e, g);
            *diff += line;
            ok = false;
        }
    }
    // Only the addresses listed in the final state are read back.
    for (const RamByte &b : fram) {
        const UINT8 g = core.read8(b.addr);
        if (g != b.value) {
            snprintf(line, sizeof(line), "  ram[%06X]: expected %02X, got %02X\n", b.addr, b.value, g);
            *diff += line;
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int cpustep_main(int argc, char **argv, const CpuStepCore *cores, int ncores) {
    Options o;
    if (!parse_options(argc, argv, &o)) {
        usage(argv[0]);
        return 2;
    }
    // The caller must supply at least one core, as the first is the default.
    const CpuStepCore *core = &cores[0];
    if (o.core) {
        core = nullptr;
        for (int i = 0; i < ncores; i++) {
            if (!strcmp(cores[i].name, o.core)) core = &cores[i];
        }
        if (!core) {
            fprintf(stderr, "%s: unknown core '%s'\n", argv[0], o.core);
            return 2;
        }
    }
    // Runs once, after the options are accepted and before the first case, because each case
    // relies on reset alone.
    core->init();

    int status = 0;
    unsigned long total_pass = 0, total_fail = 0;
    for (const char *path : o.files) {
        std::string text, error;
        JsonValue doc;
        if (!cpustep_readfile(path, &text, &error) || !json_parse(text, &doc, &error)) {
            fprintf(stderr, "%s: %s\n", path, error.c_str());
            // A file that cannot be read or parsed does not stop the run; the remaining files are
            // still tested.
            status = 2;
            continue;
        }
        if (doc.kind != JsonValue::ARRAY) {
            fprintf(stderr, "%s: not an array of cases\n", path);
            status = 2;
            continue;
        }
        unsigned long pass = 0, fail = 0;
        for (const JsonValue &c : doc.arr) {
            std::string diff;
            // An entry that is not an object counts as a failure without reaching run_case; get
            // returns null for it, so it is printed as (unnamed).
            if (c.kind == JsonValue::OBJECT && run_case(*core, o, c, &diff)) {
                pass++;
                continue;
            }
            fail++;
            const JsonValue *name = c.get("name");
            printf("FAIL %s\n", name && name->kind == JsonValue::STRING ? name->str.c_str() : "(unnamed)");
            if (o.verbose) fputs(diff.c_str(), stdout);
        }
        printf("%s: %lu passed, %lu failed\n", path, pass, fail);
        total_pass += pass;
        total_fail += fail;
    }
    printf("total: %lu passed, %lu failed\n", total_pass, total_fail);
    // A file error outranks failed cases: one unreadable file and three failures give 2, not 1.
    if (status == 0 && total_fail) status = 1;
    return status;
}
