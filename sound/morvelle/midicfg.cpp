// Reader of the timidity.cfg configuration language: search paths, nested
// sources, tone banks, drum sets and their tone lines with options.
#include <cstring>

#include "common/qolstr.h"
#include "common/textfile.h"
#include "sound/morvelle/midimod.h"
#include "x/fileaccess.h"

namespace {

// Stops a file that sources itself, directly or in a circle, and limits how many files are open at
// once.
constexpr int CFG_MAXDEPTH = 16;
constexpr int CFG_MAXTOKENS = 16;
constexpr UINT CFG_LINESIZE = 1024;

// Splits a line in place into at most 16 tokens: blanks separate, '#' outside
// quotes ends the line, a double quote toggles quoting and is dropped.
int cfggettokens(char* line, char** tokens) {
    // The tokens point into line and last only until it is overwritten. Those beyond the sixteenth
    // are still scanned but dropped.
    int n = 0;
    char* p = line;
    for (;;) {
        while (*p && (UINT8)*p <= 0x20) {
            p++;
        }
        if (!*p || *p == '#') {
            break;
        }
        // dst trails p because dropped quotes leave gaps, so writing in place never overtakes the
        // reading: "a b"c becomes the one token a bc. An empty pair of quotes gives an empty token
        // that still counts.
        char* dst = p;
        char* start = p;
        bool quoted = false;
        bool end = false;
        while (*p) {
            const char c = *p;
            if (c == '"') {
                quoted = !quoted;
                p++;
                continue;
            }
            if (!quoted && (UINT8)c <= 0x20) {
                p++;
                break;
            }
            if (!quoted && c == '#') {
                end = true;
                break;
            }
            *dst++ = c;
            p++;
        }
        const bool last = (*p == '\0');
        *dst = '\0';
        if (n < CFG_MAXTOKENS) {
            tokens[n++] = start;
        }
        if (end || last) {
            break;
        }
    }
    return n;
}

// An optionally signed decimal; parsing stops at the first non-digit.
bool cfggetval(const char* str, int* val) {
    int sign = 1;
    if (*str == '+' || *str == '-') {
        sign = (*str == '-') ? -1 : 1;
        str++;
    }
    // An empty string or a lone sign fails and leaves *val untouched.
    if (*str < '0' || *str > '9') {
        return false;
    }
    long v = 0;
    while (*str >= '0' && *str <= '9') {
        // The limit caps the value at 999999999, which fits an int with either sign. Further
        // digits are skipped: 1234567890 gives 123456789.
        if (v < 100000000) {
            v = v * 10 + (*str - '0');
        }
        str++;
    }
    *val = (int)(v * sign);
    return true;
}

bool cmpkey(const char* str, const char* key) {
    return qolutf8_cmp(str, key) == 0;
}

// "${basedir}" at the start becomes the configuration folder; false when the
// result would not fit a path.
bool expandpath(const char* token, char* out, size_t size) {
    static const char prefix[] = "${basedir}";
    const size_t plen = sizeof(prefix) - 1;
    if (std::strlen(token) >= plen && qolutf8_ncmp(token, prefix, (UINT)plen) == 0) {
        char base[MAX_PATH];
        qolutf8_ncpy(base, file_getcd(""), sizeof(base));
        file_cutseparator(base);
        const char* rest = token + plen;
        // Equality is refused as well, because the terminator needs a byte of its own.
        if (std::strlen(base) + std::strlen(rest) >= size) {
            return false;
        }
        qolutf8_ncpy(out, base, (UINT)size);
        qolutf8_ncat(out, rest, (UINT)size);
        return true;
    }
    if (std::strlen(token) >= size) {
        return false;
    }
    qolutf8_ncpy(out, token, (UINT)size);
    return true;
}

// tokens[0] is the tone number, tokens[1] the patch name and the rest key=value options, so the
// caller must pass at least two tokens. A negative set means that no bank line has come yet, and
// the line is ignored.
void settone(MIDIMOD mod, int set, char** tokens, int n) {
    int num;
    if (set < 0 || !cfggetval(tokens[0], &num) || num < 0 || num > 127) {
        return;
    }
    TONECFG cfg = midimod_tonecfg(mod, (UINT)set);
    if (!cfg) {
        return;
    }
    _tonecfg& t = cfg[num];
    char name[MIDIMOD_NAMESIZE];
    qolutf8_ncpy(name, tokens[1], sizeof(name));
    // name is a local buffer, so the tone has to keep the pointer into the module's list instead.
    char* slot = static_cast<char*>(listarray_append(mod->namelist, name));
    if (!slot) {
        return;
    }
    t.name = slot;
    // Every option starts from its default, so a second line for the same tone replaces the first
    // one completely.
    t.amp = TONECFG_AUTOAMP;
    t.pan = TONECFG_VARIABLE;
    const bool drum = (set & 1) != 0;
    // An odd set is a drum set, whose tones sound at a fixed note, their own number by default.
    // 0xff means no fixed note; inst_create tests for a value below 128.
    t.note = drum ? (UINT8)num : 0xff;
    t.flag = drum ? (TONECFG_EXIST | TONECFG_NOLOOP | TONECFG_NOENV) : TONECFG_EXIST;
    for (int i = 2; i < n; i++) {
        char* eq = std::strchr(tokens[i], '=');
        if (!eq) {
            continue;
        }
        *eq = '\0';
        const char* key = tokens[i];
        const char* val = eq + 1;
        int v;
        if (cmpkey(key, "amp")) {
            if (cfggetval(val, &v)) {
                t.amp = v < 0 ? 0 : v > 400 ? 400 : v;
            }
        } else if (cmpkey(key, "note")) {
            if (cfggetval(val, &v) && v >= 0 && v <= 127) {
                t.note = (UINT8)v;
            }
        } else if (cmpkey(key, "pan")) {
            if (cmpkey(val, "left")) {
                t.pan = 0;
            } else if (cmpkey(val, "center")) {
                t.pan = 64;
            } else if (cmpkey(val, "right")) {
                t.pan = 127;
            } else if (cfggetval(val, &v)) {
                v = v < -100 ? -100 : v > 100 ? 100 : v;
                // Maps -100..100 to 0..127: -100 gives 100 / 200 = 0, 0 gives 64 and 100 gives
                // 25500 / 200 = 127.
                t.pan = (UINT8)((v * 127 + 12800) / 200);
            }
        } else if (cmpkey(key, "keep")) {
            if (cmpkey(val, "env")) {
                // Keeping and stripping the envelope exclude each other, so each option clears the
                // flag of the other and the last one wins.
                t.flag = (UINT8)((t.flag & ~TONECFG_NOENV) | TONECFG_KEEPENV);
            } else if (cmpkey(val, "loop")) {
                t.flag &= (UINT8)~TONECFG_NOLOOP;
            }
        } else if (cmpkey(key, "strip")) {
            if (cmpkey(val, "env")) {
                t.flag = (UINT8)((t.flag & ~TONECFG_KEEPENV) | TONECFG_NOENV);
            } else if (cmpkey(val, "loop")) {
                t.flag |= TONECFG_NOLOOP;
            } else if (cmpkey(val, "tail")) {
                t.flag |= TONECFG_NOTAIL;
            }
        }
    }
}

} // namespace

UINT cfgfile_load(MIDIMOD mod, const char* filename, int depth) {
    if (depth >= CFG_MAXDEPTH) {
        return FAILURE;
    }
    char path[MAX_PATH];
    if (midimod_getfile(mod, filename, path, sizeof(path)) != SUCCESS) {
        return FAILURE;
    }
    TEXTFILEH tfh = textfile_open(path, 0x1000);
    if (!tfh) {
        return FAILURE;
    }
    // The current set is local to each file: a sourced file starts without one and cannot change
    // that of the file that named it.
    int set = -1;
    char line[CFG_LINESIZE];
    char* tokens[CFG_MAXTOKENS];
    while (textfile_read(tfh, line, sizeof(line)) == 0) {
        const int n = cfggettokens(line, tokens);
        // settone reads tokens[1] unchecked, so this test protects it too.
        if (n < 2) {
            continue;
        }
        if (cmpkey(tokens[0], "dir")) {
            for (int i = 1; i < n; i++) {
                char dir[MAX_PATH];
                if (expandpath(tokens[i], dir, sizeof(dir))) {
                    midimod_addpath(mod, dir);
                }
            }
        } else if (cmpkey(tokens[0], "source")) {
            for (int i = 1; i < n; i++) {
                // The result is ignored, so a nested file that is absent or too deep does not stop
                // the rest of this one.
                cfgfile_load(mod, tokens[i], depth + 1);
            }
        } else if (cmpkey(tokens[0], "default")) {
            continue;
        } else if (cmpkey(tokens[0], "bank") || cmpkey(tokens[0], "drumset")) {
            int v;
            if (cfggetval(tokens[1], &v) && v >= 0 && v <= 127) {
                // Banks take the even sets and drum sets the odd ones: bank 5 is set 10, drumset 5
                // is set 11. With an invalid number the previous set stays current.
                set = v * 2 + (cmpkey(tokens[0], "drumset") ? 1 : 0);
            }
        } else {
            // Unknown keywords end up here as well and are dropped, because their first token is
            // not a number.
            settone(mod, set, tokens, n);
        }
    }
    textfile_close(tfh);
    return SUCCESS;
}
