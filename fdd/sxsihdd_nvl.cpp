#include "fdd/sxsihdd_nvl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <new>
#include <string>

#include "cpucore.h"
#include "fdd/sxsihdd.h"
#include "pccore.h"
#include "x/fileaccess.h"

char nvl_libpath[MAX_PATH];

namespace {

// The library's entry points.
typedef void *(*NVLOPEN)(const char *path, SINT32 flags);
typedef void (*NVLCLOSE)(void *pv);
typedef void (*NVLGEOMETRY)(void *pv, UINT32 *info);
typedef SINT32 (*NVLREAD)(void *pv, SINT64 pos, UINT32 size, void *buf);
typedef SINT32 (*NVLWRITE)(void *pv, SINT64 pos, UINT32 size, const void *buf);
typedef BOOL (*NVLCREATE)(const char *src, const char *dst);

// One open image; it holds its own load of the library.
struct sxsihdd_nvl {
    void *hModule;
    NVLOPEN f1;
    NVLCLOSE f2;
    NVLGEOMETRY f3;
    NVLREAD f4;
    NVLWRITE f5;
    void *pv;
    bool readonly;      // the image file's mode forbids writing
};

constexpr UINT FORMAT_CHUNK = 256;
constexpr UINT32 MAX_CYLINDERS = 65535;

// A load of the library for one call.
class Library {
public:
    Library() {
        // an absolute path only: the loader never searches for the library
        if (nvl_libpath[0] == '/') {
            handle_ = dlopen(nvl_libpath, RTLD_LAZY | RTLD_LOCAL);
        }
    }
    ~Library() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    bool loaded() const { return handle_ != nullptr; }
    template <typename T> T entry(const char *name) const {
        return (handle_ != nullptr) ? reinterpret_cast<T>(dlsym(handle_, name)) : nullptr;
    }
    // Hands the load over to an image record.
    void *release() {
        void *h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    void *handle_ = nullptr;
};

inline sxsihdd_nvl *record(SXSIDEV sxsi) {
    return reinterpret_cast<sxsihdd_nvl *>(sxsi->hdl);
}

// Loads the library and opens the image; null on any failure.
sxsihdd_nvl *nvl_load(const char *fname) {
    Library lib;
    sxsihdd_nvl nvl = {};
    nvl.f1 = lib.entry<NVLOPEN>("_1");
    nvl.f2 = lib.entry<NVLCLOSE>("_2");
    nvl.f3 = lib.entry<NVLGEOMETRY>("_3");
    nvl.f4 = lib.entry<NVLREAD>("_4");
    nvl.f5 = lib.entry<NVLWRITE>("_5");
    if (!nvl.f1 || !nvl.f2 || !nvl.f3 || !nvl.f4 || !nvl.f5) {
        return nullptr;
    }
    nvl.pv = nvl.f1(fname, 0);
    if (nvl.pv == nullptr) {
        return nullptr;
    }
    sxsihdd_nvl *r = new (std::nothrow) sxsihdd_nvl(nvl);
    if (r == nullptr) {
        nvl.f2(nvl.pv);
        return nullptr;
    }
    r->hModule = lib.release();
    // the library may open any file it likes; one whose mode forbids
    // writing stays unwritten, as the built-in formats' files do
    const SINT16 attr = file_attr(fname);
    r->readonly = attr != -1 && (attr & FILEATTR_READONLY);
    return r;
}

void nvl_free(sxsihdd_nvl *nvl) {
    if (nvl->pv != nullptr) {
        nvl->f2(nvl->pv);
    }
    dlclose(nvl->hModule);
    delete nvl;
}

struct NVLGEOM {
    FILELEN totals;
    UINT32 cylinders;
    UINT32 surfaces;
    UINT32 sectors;
    UINT32 size;
};

// The library's geometry, refused unless the units can serve it.
BOOL nvl_geometry(const sxsihdd_nvl *nvl, BOOL scsi, NVLGEOM *g) {
    UINT32 info[4] = {};
    nvl->f3(nvl->pv, info);
    g->totals = info[0];
    g->surfaces = info[1];
    g->sectors = info[2];
    g->size = info[3] & 0xffff;
    if (g->totals == 0 || g->surfaces == 0 || g->sectors == 0) {
        return FAILURE;
    }
    // more cylinders than the 16-bit count holds: the largest count, never a wrapped one
    const UINT64 cylinders = static_cast<UINT64>(info[0]) / (static_cast<UINT64>(g->sectors) * g->surfaces);
    g->cylinders = static_cast<UINT32>(std::min<UINT64>(cylinders, MAX_CYLINDERS));
    return sxsihdd_checkgeom(g->cylinders, g->surfaces, g->sectors, g->size, scsi);
}

BOOL nvl_reopen(SXSIDEV sxsi) {
    sxsihdd_nvl *nvl = nvl_load(sxsi->fname);
    if (nvl == nullptr) {
        return FAILURE;
    }
    // the image behind the unit must still be the disk the controllers know
    NVLGEOM g;
    if (nvl_geometry(nvl, (sxsi->drv & SXSIDRV_SCSI) ? TRUE : FALSE, &g) != SUCCESS || g.totals != sxsi->totals ||
        g.surfaces != sxsi->surfaces || g.sectors != sxsi->sectors || g.size != sxsi->size) {
        nvl_free(nvl);
        return FAILURE;
    }
    sxsi->hdl = reinterpret_cast<intptr_t>(nvl);
    return SUCCESS;
}

// The checks of every transfer; the record, or null with the result code.
sxsihdd_nvl *nvl_prepare(SXSIDEV sxsi, FILEPOS pos, UINT size, bool write, UINT8 *result) {
    if (sxsi_prepare(sxsi) != SUCCESS) {
        *result = SXSIRES_NOTREADY;
        return nullptr;
    }
    // the whole transfer lies within the disk, so the library is never
    // asked for bytes beyond its end
    const SINT64 count = (static_cast<SINT64>(size) + sxsi->size - 1) / sxsi->size;
    if (pos < 0 || pos >= sxsi->totals || count > sxsi->totals - pos) {
        *result = SXSIRES_RANGE;
        return nullptr;
    }
    sxsihdd_nvl *nvl = record(sxsi);
    if (nvl == nullptr) {
        *result = SXSIRES_NOTREADY;
        return nullptr;
    }
    if (write && nvl->readonly) {
        *result = SXSIRES_WRITEFAULT;
        return nullptr;
    }
    *result = SXSIRES_OK;
    return nvl;
}

// Moves the bytes through the library a sector at a time.
template <typename ENTRY, typename BUF>
UINT8 nvl_transfer(SXSIDEV sxsi, FILEPOS pos, BUF *buf, UINT size, ENTRY sxsihdd_nvl::*entry, UINT8 fault) {
    UINT8 r;
    sxsihdd_nvl *nvl = nvl_prepare(sxsi, pos, size, fault == SXSIRES_WRITEFAULT, &r);
    if (nvl == nullptr) {
        return r;
    }
    SINT64 offset = pos * sxsi->size;
    while (size) {
        const UINT chunk = std::min<UINT>(size, sxsi->size);
        CPU_REMAINCLOCK -= static_cast<SINT32>(chunk);
        if ((nvl->*entry)(nvl->pv, offset, chunk, buf) == 0) {
            return fault;
        }
        offset += chunk;
        buf += chunk;
        size -= chunk;
    }
    return SXSIRES_OK;
}

UINT8 nvl_read(SXSIDEV sxsi, FILEPOS pos, UINT8 *buf, UINT size) {
    return nvl_transfer(sxsi, pos, buf, size, &sxsihdd_nvl::f4, SXSIRES_READFAULT);
}

UINT8 nvl_write(SXSIDEV sxsi, FILEPOS pos, const UINT8 *buf, UINT size) {
    return nvl_transfer(sxsi, pos, buf, size, &sxsihdd_nvl::f5, SXSIRES_WRITEFAULT);
}

UINT8 nvl_format(SXSIDEV sxsi, FILEPOS pos) {
    UINT8 r;
    sxsihdd_nvl *nvl = nvl_prepare(sxsi, pos, static_cast<UINT>(sxsi->sectors) * sxsi->size, true, &r);
    if (nvl == nullptr) {
        return r;
    }
    UINT8 work[FORMAT_CHUNK];
    memset(work, 0xe5, sizeof(work));
    SINT64 offset = pos * sxsi->size;
    for (UINT s = 0; s < sxsi->sectors; s++) {
        for (UINT left = sxsi->size; left;) {
            const UINT chunk = std::min<UINT>(left, FORMAT_CHUNK);
            CPU_REMAINCLOCK -= static_cast<SINT32>(chunk);
            if (nvl->f5(nvl->pv, offset, chunk, work) == 0) {
                return SXSIRES_WRITEFAULT;
            }
            offset += chunk;
            left -= chunk;
        }
    }
    return SXSIRES_OK;
}

// The record is gone with the close, so no access can reach it again; the
// next access reopens the image.
void nvl_close(SXSIDEV sxsi) {
    sxsihdd_nvl *nvl = record(sxsi);
    if (nvl != nullptr) {
        nvl_free(nvl);
    }
    sxsi->hdl = 0;
}

// The unit's image must be closed before its file is replaced.
void nvl_flush(SXSIDEV sxsi) {
    if (sxsi->flag & SXSIFLAG_FILEOPENED) {
        sxsi->flag &= ~SXSIFLAG_FILEOPENED;
        sxsi->close(sxsi);
    }
}

// Beside the image, keeping its extension last: "disk.vmdk" gives
// "disk~vq7tmp.vmdk". Empty when the name would not fit.
std::string tempname(const char *fname) {
    char base[MAX_PATH];
    file_cpyname(base, fname, sizeof(base));
    const std::string ext = file_getext(file_getname(base));
    file_cutext(base);
    std::string tmp = std::string(base) + "~vq7tmp";
    if (!ext.empty()) {
        tmp += "." + ext;
    }
    return (tmp.size() < MAX_PATH) ? tmp : std::string();
}

// The snapshot keeps the disk as it was; the unit goes on with a new image
// made from it. The image is renamed back when that fails.
int hdd_state_save(SXSIDEV sxsi, const char *path) {
    nvl_flush(sxsi);
    Library lib;
    NVLCREATE f7 = lib.entry<NVLCREATE>("_7");
    const std::string tmp = tempname(sxsi->fname);
    // an earlier snapshot under the same name is never replaced
    if (f7 == nullptr || tmp.empty() || file_attr(path) != -1) {
        return 1;
    }
    file_delete(tmp.c_str());
    if (file_rename(sxsi->fname, path) != 0) {
        return 1;
    }
    if (f7(path, tmp.c_str()) && file_rename(tmp.c_str(), sxsi->fname) == 0) {
        return 0;
    }
    file_delete(tmp.c_str());
    file_rename(path, sxsi->fname);
    return 1;
}

// The new image replaces the old one only once it is complete.
int hdd_state_load(SXSIDEV sxsi, const char *path) {
    nvl_flush(sxsi);
    Library lib;
    NVLCREATE f7 = lib.entry<NVLCREATE>("_7");
    const std::string tmp = tempname(sxsi->fname);
    if (f7 == nullptr || tmp.empty()) {
        return 1;
    }
    file_delete(tmp.c_str());
    if (f7(path, tmp.c_str()) && file_rename(tmp.c_str(), sxsi->fname) == 0) {
        return 0;
    }
    file_delete(tmp.c_str());
    return 1;
}

}  // namespace

BOOL sxsihdd_nvl_open(SXSIDEV sxsi, const char *fname) {
    if (nvl_libpath[0] == '\0') {
        return FAILURE;
    }
    sxsihdd_nvl *nvl = nvl_load(fname);
    if (nvl == nullptr) {
        return FAILURE;
    }
    NVLGEOM g;
    if (nvl_geometry(nvl, (sxsi->drv & SXSIDRV_SCSI) ? TRUE : FALSE, &g) != SUCCESS) {
        fprintf(stderr, "%s: the disk library reports a geometry the units cannot serve\n", fname);
        nvl_free(nvl);
        return FAILURE;
    }
    sxsi->totals = g.totals;
    sxsi->surfaces = static_cast<UINT8>(g.surfaces);
    sxsi->sectors = static_cast<UINT8>(g.sectors);
    sxsi->size = static_cast<UINT16>(g.size);
    sxsi->cylinders = static_cast<UINT16>(g.cylinders);
    sxsi->headersize = 0;
    sxsi->mediatype = sxsihdd_mediatype(g.sectors, g.surfaces, g.cylinders, g.size);
    sxsi->hdl = reinterpret_cast<intptr_t>(nvl);
    sxsi->reopen = nvl_reopen;
    sxsi->read = nvl_read;
    sxsi->write = nvl_write;
    sxsi->format = nvl_format;
    sxsi->close = nvl_close;
    sxsi->state_save = hdd_state_save;
    sxsi->state_load = hdd_state_load;
    return SUCCESS;
}

BOOL nvl_check(void) {
    Library lib;
    for (const char *name : {"_1", "_2", "_3", "_4", "_5", "_7"}) {
        if (lib.entry<void *>(name) == nullptr) {
            return FALSE;
        }
    }
    return TRUE;
}
