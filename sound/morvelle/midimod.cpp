// The synthesizer module: creation from the configuration file, search paths,
// holds, and loading of the configured instruments.
#include <cstdlib>
#include <cstring>

#include "common/qolstr.h"
#include "sound/morvelle/midimod.h"
#include "x/fileaccess.h"
#include "x/main.h"

namespace {

// The module, the instrument arrays of sets 0 and 1 and their configuration
// arrays form one block.
struct MODBLOCK {
    // Must stay the first member: freemodule frees the whole block through the module's address.
    _midimodule mod;
    INSTRUMENT tone[2][128];
    _tonecfg tonecfg[2][128];
};

// Relinks the whole table, putting later items in front, so the path added last is searched first.
void pathlist_rebuild(MIDIMOD mod) {
    mod->pathlist = nullptr;
    const UINT n = listarray_getitems(mod->pathtbl);
    for (UINT i = 0; i < n; i++) {
        PATHLIST p = static_cast<PATHLIST>(listarray_getitem(mod->pathtbl, i));
        p->next = mod->pathlist;
        mod->pathlist = p;
    }
}

void freemodule(MIDIMOD mod) {
    for (UINT s = 0; s < 256; s++) {
        inst_bankfree(mod, s);
    }
    // The configurations of sets 0 and 1 lie inside the module's own block and must not be freed
    // singly. Sets without a configuration hold null, which free accepts.
    for (UINT s = 2; s < 256; s++) {
        std::free(mod->tonecfg[s]);
    }
    listarray_destroy(mod->pathtbl);
    listarray_destroy(mod->namelist);
    std::free(mod);
}

} // namespace

UINT midimod_addpath(MIDIMOD mod, const char* path) {
    _pathlist item;
    std::memset(&item, 0, sizeof(item));
    qolutf8_ncpy(item.path, path, sizeof(item.path));
    // An empty path stays empty, so that midimod_getfile tries the file name just as given.
    if (item.path[0]) {
        file_setseparator(item.path, sizeof(item.path));
    }
    // A path already known counts as success and keeps its place in the search order.
    for (PATHLIST p = mod->pathlist; p; p = p->next) {
        if (!std::strcmp(p->path, item.path)) {
            return SUCCESS;
        }
    }
    if (!listarray_append(mod->pathtbl, &item)) {
        return FAILURE;
    }
    pathlist_rebuild(mod);
    return SUCCESS;
}

TONECFG midimod_tonecfg(MIDIMOD mod, UINT set) {
    set &= 0xff;
    // The 128 zeroed entries are allocated on first use. If that fails the result is null, and a
    // later call tries again.
    if (!mod->tonecfg[set]) {
        mod->tonecfg[set] = static_cast<TONECFG>(std::calloc(128, sizeof(_tonecfg)));
    }
    return mod->tonecfg[set];
}

UINT midimod_getfile(MIDIMOD mod, const char* filename, char* path, int size) {
    if (!mod || !filename || !filename[0] || !path || size <= 0) {
        return FAILURE;
    }
    for (PATHLIST p = mod->pathlist; p; p = p->next) {
        // Equality is refused as well, to leave room for the terminator: 7 + 5 characters need a
        // size of 13.
        if (std::strlen(p->path) + std::strlen(filename) >= (size_t)size) {
            continue;   // the name would not fit: never a shortened one
        }
        qolutf8_ncpy(path, p->path, (UINT)size);
        qolutf8_ncat(path, filename, (UINT)size);
        // The caller's buffer serves as the work area, so after a failure it may hold the last
        // name tried.
        if (file_attr(path) != -1) {
            return SUCCESS;
        }
    }
    return FAILURE;
}

MIDIMOD midimod_create(UINT samprate) {
    MODBLOCK* blk = static_cast<MODBLOCK*>(std::calloc(1, sizeof(MODBLOCK)));
    if (!blk) {
        return nullptr;
    }
    MIDIMOD mod = &blk->mod;
    mod->samprate = samprate;
    for (int i = 0; i < 2; i++) {
        mod->tone[i] = blk->tone[i];
        mod->tonecfg[i] = blk->tonecfg[i];
    }
    mod->pathtbl = listarray_new((sizeof(_pathlist) + 3) & ~3u, 16);
    mod->namelist = listarray_new(MIDIMOD_NAMESIZE, 128);
    // The empty path goes in first and the current directory second, so the current directory is
    // searched before the bare name.
    if (!mod->pathtbl || !mod->namelist || midimod_addpath(mod, "") != SUCCESS ||
        midimod_addpath(mod, file_getcd("")) != SUCCESS) {
        freemodule(mod);
        return nullptr;
    }
    if (cfgfile_load(mod, "timidity.cfg", 0) != SUCCESS &&
        cfgfile_load(mod, timidity_cfgfile_path, 0) != SUCCESS) {
        // The lock count is still 0 here, and midimod_unlock would return without freeing, hence
        // the direct call.
        freemodule(mod);
        return nullptr;
    }
    // This is the creator's own reference, given back by midimod_destroy.
    mod->lockcount = 1;
    return mod;
}

// Drops one reference. Outputs made by midiout_create hold their own, so the module lives on until
// the last of them is destroyed.
void midimod_destroy(MIDIMOD mod) {
    if (mod) {
        midimod_unlock(mod);
    }
}

void midimod_lock(MIDIMOD mod) {
    mod->lockcount++;
}

void midimod_unlock(MIDIMOD mod) {
    // Keeps the unsigned count from wrapping below zero.
    if (!mod->lockcount) {
        return;
    }
    if (--mod->lockcount == 0) {
        freemodule(mod);
    }
}

UINT midimod_cfgload(MIDIMOD mod, const char* filename) {
    return cfgfile_load(mod, filename, 0);
}

void midimod_loadall(MIDIMOD mod) {
    for (UINT s = 0; s < 256; s++) {
        inst_bankload(mod, s);
    }
}

int midimod_loadallex(MIDIMOD mod, FNMIDIOUTLAEXCB cb, void* userdata) {
    MIDIMODLOADPARAM param;
    std::memset(&param, 0, sizeof(param));
    param.userdata = userdata;
    // Counted in a pass of its own, so that the total is complete before the first callback.
    for (UINT s = 0; s < 256; s++) {
        param.totaltones += inst_gettones(mod, s);
    }
    for (UINT s = 0; s < 256; s++) {
        param.bank = s;
        const int r = inst_bankloadex(mod, s, cb, &param);
        // Other results, failures included, do not stop the loading of the remaining sets.
        if (r == MIDIOUT_ABORT) {
            return r;
        }
    }
    return MIDIOUT_SUCCESS;
}

void midimod_loadgm(MIDIMOD mod) {
    inst_bankload(mod, 0);
    inst_bankload(mod, 1);
}

// Bits 8 to 14 of num are the bank, the low 7 bits the program: 0x0305 loads program 5 from set 6.
// If that fails, the same program is loaded from set 0.
void midimod_loadprogram(MIDIMOD mod, UINT num) {
    const UINT bank = (num >> 8) & 0x7f;
    if (inst_singleload(mod, bank * 2, num & 0x7f) != MIDIOUT_SUCCESS) {
        inst_singleload(mod, 0, num & 0x7f);
    }
}

// As for programs, but in the odd sets: 0x0123 loads key 35 from set 3, or else from set 1.
void midimod_loadrhythm(MIDIMOD mod, UINT num) {
    const UINT bank = (num >> 8) & 0x7f;
    if (inst_singleload(mod, bank * 2 + 1, num & 0x7f) != MIDIOUT_SUCCESS) {
        inst_singleload(mod, 1, num & 0x7f);
    }
}
