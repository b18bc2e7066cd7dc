// Debug snapshots: written and read in the configuration folder's
// "debugss"; SHA-1 digests of the mounted images through libcrypto.
#include "debugsnapshot.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "statsave.h"
#include "common/qolstr.h"
#include "common/version.h"
#include "fdd/sxsi.h"
#include "fdd/sxsicd.h"
#include "vram/scrnsave.h"
#include "x/fileaccess.h"
#include "x/main.h"

// Save and load share this one record, and each clears it first, so its contents are those of the
// last call.
VQ7_DebugSnapshot_t tDebugSnapshot;

// The record goes to disk as raw bytes, so these checks pin the file layout: a field added or
// resized before vq7cfg would shift everything behind it in files already written.
static_assert(offsetof(VQ7_DebugSnapshot_t, uFDMount) == 8480);
static_assert(offsetof(VQ7_DebugSnapshot_t, auFDInfo) == 24908);
static_assert(offsetof(VQ7_DebugSnapshot_t, uHDCDMount) == 971852);
static_assert(offsetof(VQ7_DebugSnapshot_t, vq7cfg) == 1021296);
#if defined(VQ7_I286)
static_assert(sizeof(VQ7_DebugSnapshot_t) == 1211172);
#else
static_assert(sizeof(VQ7_DebugSnapshot_t) == 1211180);
#endif

namespace {

#if defined(VQ7_I286)
// A load refuses a file whose stored type differs from this one. The IA-32 record is 8 bytes
// longer, so the IA-32 program turns away the other's file earlier, as too short.
const char programtype[] = "X";
#else
const char programtype[] = "X IA-32";
#endif
constexpr const char *versiontext = vq7_revision;

constexpr UINT SHA1_PIECE = 0x100000;

// D: the configuration folder's "debugss" (with no separator at the end).
void snapfolder(char *path)
{
    file_cpyname(path, modulefile, MAX_PATH);
    file_cutname(path);
    file_setseparator(path, MAX_PATH);
    file_catname(path, "debugss", MAX_PATH);
}

// False when the name does not fit.
bool snapfile(char *out, const char *folder, int num, const char *ext)
{
    // snprintf() returns the length the full name would need, so n at or above MAX_PATH means it
    // was cut. Number 3 with "bmp" ends in debugss_3.bmp.
    const int n = std::snprintf(out, MAX_PATH, "%s%c%s_%d.%s", folder, '/', "debugss", num, ext);
    return n > 0 && (size_t)n < MAX_PATH;
}

bool terminated(const char *text, size_t size)
{
    return std::memchr(text, '\0', size) != nullptr;
}

// Every text of the record ends inside its field.
bool wellformed(const VQ7_DebugSnapshot_t &t)
{
    // The fields come straight from a file and are later printed and compared as C strings; one
    // without a terminator would be read on into the next field. Texts inside the two
    // configuration records are not checked here; see installconfig().
    bool ok = terminated(t.strProgramType, sizeof(t.strProgramType)) &&
              terminated(t.strVersion, sizeof(t.strVersion)) &&
              terminated(t.strStatePath, sizeof(t.strStatePath)) &&
              terminated(t.strBMPPath, sizeof(t.strBMPPath));
    for (const auto &p : t.astrFDImagePath) {
        ok = ok && terminated(p, sizeof(p));
    }
    for (const auto &p : t.astrHDCDImagePath) {
        ok = ok && terminated(p, sizeof(p));
    }
    return ok;
}

// SHA-1 of a CD unit's sectors up to the end of its last track, those that
// can be read; hash is left alone when there is no digest.
void cdhash(SXSIDEV sxsi, UINT8 *hash)
{
    UINT tracks = 0;
    const _CDTRK *trk = sxsicd_gettrk(sxsi, &tracks);
    if (trk == nullptr || tracks == 0) {
        return;
    }
    // With a last track at 1000 of 500 sectors, end is 1500 and sectors 0 to 1499 are read.
    const FILEPOS end = (FILEPOS)trk[tracks - 1].pos + trk[tracks - 1].sectors;
    void *ctx = calc_sha1_begin();
    if (ctx == nullptr) {
        return;
    }
    std::vector<UINT8> buf(SXSICD_HASHMAX);
    for (FILEPOS pos = 0; pos < end; pos++) {
        UINT size = 0;
        // A sector that cannot be read, or reports more than the buffer holds, is left out and the
        // loop goes on. When the update in calc_sha1_add() fails, it has already freed ctx, so
        // returning is all that is left to do.
        if (sxsicd_readraw_forhash(sxsi, pos, buf.data(), &size) == 0 && size <= buf.size() &&
            calc_sha1_add(ctx, buf.data(), size) != 0) {
            return;
        }
    }
    UINT8 digest[20];
    if (calc_sha1_end(ctx, digest) == 0) {
        std::memcpy(hash, digest, sizeof(digest));
    }
}

void printhash(const UINT8 *hash)
{
    std::printf("  SHA-1: \n");
    for (int i = 0; i < 20; i++) {
        std::printf("%02x", hash[i]);
    }
    std::printf("\n");
}

// The stored configuration, without what belongs to this host: folders,
// host-drive root and rights, network device, device and image paths.
void installconfig(const VQ7_DebugSnapshot_t &t)
{
    // Both records are put together in local copies: the host's own values must be taken from the
    // live vq7cfg and vq7oscfg before the assignments overwrite them.
    VQ7CFG cfg;
    std::memcpy(&cfg, &t.vq7cfg, sizeof(cfg));
    std::memcpy(cfg.fddfile, vq7cfg.fddfile, sizeof(cfg.fddfile));
    std::memcpy(cfg.sasihdd, vq7cfg.sasihdd, sizeof(cfg.sasihdd));
    std::memcpy(cfg.scsihdd, vq7cfg.scsihdd, sizeof(cfg.scsihdd));
    std::memcpy(cfg.idecd, vq7cfg.idecd, sizeof(cfg.idecd));
    std::memcpy(cfg.fontfile, vq7cfg.fontfile, sizeof(cfg.fontfile));
    std::memcpy(cfg.biospath, vq7cfg.biospath, sizeof(cfg.biospath));
    std::memcpy(cfg.hdrvroot, vq7cfg.hdrvroot, sizeof(cfg.hdrvroot));
    std::memcpy(cfg.vq7nettap, vq7cfg.vq7nettap, sizeof(cfg.vq7nettap));
    cfg.hdrvacc = vq7cfg.hdrvacc;
    cfg.hdrvenable = vq7cfg.hdrvenable;
    // These texts come from the file and wellformed() does not check them, so the last byte is
    // forced to end each one.
    cfg.model[sizeof(cfg.model) - 1] = '\0';
    cfg.cpu_vendor[sizeof(cfg.cpu_vendor) - 1] = '\0';
    cfg.cpu_brandstring[sizeof(cfg.cpu_brandstring) - 1] = '\0';
    cfg.cpu_vendor_o[sizeof(cfg.cpu_vendor_o) - 1] = '\0';
    cfg.cpu_brandstring_o[sizeof(cfg.cpu_brandstring_o) - 1] = '\0';
    vq7cfg = cfg;

    VQ7OSCFG os;
    std::memcpy(&os, &t.vq7oscfg, sizeof(os));
    std::memcpy(os.JOYDEV, vq7oscfg.JOYDEV, sizeof(os.JOYDEV));
    os.mpu = vq7oscfg.mpu;
    os.smpuA = vq7oscfg.smpuA;
    os.smpuB = vq7oscfg.smpuB;
    std::memcpy(os.com, vq7oscfg.com, sizeof(os.com));
    std::memcpy(os.MIDIDEV, vq7oscfg.MIDIDEV, sizeof(os.MIDIDEV));
    std::memcpy(os.MIDIDEVA, vq7oscfg.MIDIDEVA, sizeof(os.MIDIDEVA));
    std::memcpy(os.MIDIDEVB, vq7oscfg.MIDIDEVB, sizeof(os.MIDIDEVB));
    os.titles[sizeof(os.titles) - 1] = '\0';
    vq7oscfg = os;
}

}  // namespace

void *calc_sha1_begin(void)
{
    // A context returned here belongs to the caller, who gives it up to calc_sha1_end() or
    // calc_sha1_destruct(); one that could not be set up is freed at once and reported as null.
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        ctx = nullptr;
    }
    return ctx;
}

int calc_sha1_add(void *ctx, const void *data, size_t length)
{
    if (ctx == nullptr || data == nullptr) {
        return 1;
    }
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(ctx), data, length) != 1) {
        // The context is gone after this, so the caller must neither use nor destroy it.
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(ctx));
        return 2;
    }
    return 0;
}

int calc_sha1_end(void *ctx, UINT8 *result)
{
    // The context is spent whatever the outcome, and result needs room for 20 bytes.
    // EVP_MD_CTX_free() accepts null, so a missing context can go through calc_sha1_destruct()
    // too.
    if (ctx == nullptr || result == nullptr) {
        calc_sha1_destruct(ctx);
        return 1;
    }
    unsigned int len = 0;
    const int ok = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(ctx), result, &len);
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(ctx));
    return (ok == 1 && len == 20) ? 0 : 2;
}

void calc_sha1_destruct(void *ctx)
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(ctx));
}

UINT calc_sha1(UINT8 *result, const char *path)
{
    if (result == nullptr || path == nullptr) {
        return 1;
    }
    if (path[0] == '\0') {
        return 2;
    }
    void *ctx = calc_sha1_begin();
    if (ctx == nullptr) {
        return 3;
    }
    // a FIFO or device in a medium's place must not stall the snapshot
    FILEH fh = file_open_regular(path, FILEREG_READ);
    if (fh == nullptr) {
        calc_sha1_destruct(ctx);
        return 4;
    }
    std::unique_ptr<UINT8[]> buf(new (std::nothrow) UINT8[SHA1_PIECE]);
    if (!buf) {
        file_close(fh);
        calc_sha1_destruct(ctx);
        return 5;
    }
    UINT n;
    // An image of 2.5 MB is added as 1, 1 and 0.5 MB, and the read that returns 0 ends the loop.
    // An empty file gives the digest of no data. After a failed add, only the file is left to
    // close.
    while ((n = file_read(fh, buf.get(), SHA1_PIECE)) > 0) {
        if (calc_sha1_add(ctx, buf.get(), n) != 0) {
            file_close(fh);
            return 6;
        }
    }
    file_close(fh);
    UINT8 digest[20];
    if (calc_sha1_end(ctx, digest) != 0) {
        return 7;
    }
    // result is written only once everything has worked; debugsnapshot_save() relies on this to
    // keep the digest it put there beforehand.
    std::memcpy(result, digest, sizeof(digest));
    return 0;
}

int debugsnapshot_save(int num)
{
    VQ7_DebugSnapshot_t &t = tDebugSnapshot;
    // Empty drives are skipped below, so their entries stay zero in the written file.
    std::memset(&t, 0, sizeof(t));
    qolutf8_ncpy(t.strProgramType, programtype, sizeof(t.strProgramType));

    char folder[MAX_PATH];
    snapfolder(folder);
    SINT16 attr = file_attr(folder);
    if (attr == -1) {
        if (file_dircreate(folder) != 0) {
            std::printf("[debugss] could not create debugss directory.\n");
            return 2;
        }
    } else if (!(attr & FILEATTR_DIRECTORY)) {
        std::printf("[debugss] debugss is not valid directory.\n");
        return 1;
    }
    attr = file_attr(folder);
    if (attr == -1) {
        std::printf("[debugss] could not create debugss file.\n");
        return 4;
    }
    if (attr & FILEATTR_READONLY) {
        std::printf("[debugss] could not create debugss file (read only).\n");
        return 3;
    }
    qolutf8_ncpy(t.strVersion, versiontext, sizeof(t.strVersion));
    char data[MAX_PATH];
    // All three names are settled before the state or the picture is written, so a path that is
    // too long leaves neither behind.
    if (!snapfile(t.strStatePath, folder, num, "state") || !snapfile(t.strBMPPath, folder, num, "bmp") ||
        !snapfile(data, folder, num, "data")) {
        std::printf("[debugss] could not create debugss file.\n");
        return 4;
    }
    statsave_save(t.strStatePath);

    // A picture that cannot be made does not stop the snapshot.
    SCRNSAVE shot = scrnsave_create();
    if (shot != nullptr) {
        scrnsave_writebmp(shot, t.strBMPPath, 0);
    }
    scrnsave_destroy(shot);

    for (UINT d = 0; d < 4; d++) {
        const _FDDFILE &f = fddfile[d];
        if (f.fname[0] == '\0') {
            continue;
        }
        // Bit d marks drive d: drives 0 and 2 mounted give 5.
        t.uFDMount |= 1u << d;
        t.auFDType[d] = f.ftype;
        qolutf8_ncpy(t.astrFDImagePath[d], f.fname, sizeof(t.astrFDImagePath[d]));
        t.auFDRO[d] = (UINT32)f.ro;
        std::memcpy(&t.auFDInfo[d], &f.inf, sizeof(f.inf));
        // The digest kept with the mounted drive goes in first; calc_sha1() replaces it when the
        // image can be read now, and leaves it when not.
        std::memcpy(t.au8FDHash[d], f.hash_sha1, 20);
        calc_sha1(t.au8FDHash[d], f.fname);
    }
    for (UINT u = 0; u < 12; u++) {
        _SXSIDEV &s = sxsi_dev[u];
        if (s.fname[0] == '\0') {
            continue;
        }
        t.uHDCDMount |= 1u << u;
        t.auHDCDType[u] = s.devtype;
        qolutf8_ncpy(t.astrHDCDImagePath[u], s.fname, sizeof(t.astrHDCDImagePath[u]));
        // a host drive (\\.\) is not hashed
        if (s.devtype == SXSIDEV_CDROM && std::strcmp(s.fname, "\\\\.\\") != 0 && vq7cfg.debugss) {
            // This reads the whole disc, so it depends on vq7cfg.debugss; without it the entry
            // stays zero. Hard disk images get no digest in this loop.
            cdhash(&s, t.au8CDHash[u]);
        }
    }
    std::memcpy(&t.vq7cfg, &vq7cfg, sizeof(vq7cfg));
    std::memcpy(&t.vq7oscfg, &vq7oscfg, sizeof(vq7oscfg));

    FILEH fh = file_create(data);
    if (fh == nullptr) {
        std::printf("[debugss] could not create debug data file.\n");
        return 10;
    }
    // After a short write the file stays in place; debugsnapshot_load() refuses it as incomplete.
    const bool ok = file_write(fh, &t, sizeof(t)) == sizeof(t);
    file_close(fh);
    if (!ok) {
        std::printf("[debugss] could not create debug data file.\n");
        return 10;
    }
    return 0;
}

int debugsnapshot_load(int num)
{
    VQ7_DebugSnapshot_t &t = tDebugSnapshot;
    std::memset(&t, 0, sizeof(t));
    char folder[MAX_PATH];
    snapfolder(folder);
    if (file_attr(folder) == -1) {
        std::printf("[debugss] not found debug directory.\n");
        return 1;
    }
    char data[MAX_PATH];
    char state[MAX_PATH];
    const bool named = snapfile(data, folder, num, "data") && snapfile(state, folder, num, "state");
    FILEH fh = named ? file_open_rb(data) : nullptr;
    if (fh == nullptr) {
        std::printf("[debugss] could not open debug data file.\n");
        return 3;
    }
    // Nothing of the running machine changes until length, texts, type and version have all
    // passed. A bad file also has the record cleared again, so no partial data stays in
    // tDebugSnapshot.
    const bool whole = file_read(fh, &t, sizeof(t)) == sizeof(t);
    file_close(fh);
    if (!whole || !wellformed(t)) {
        std::memset(&t, 0, sizeof(t));
        std::printf("[debugss] could not open debug data file.\n");
        return 3;
    }
    if (strcasecmp(t.strProgramType, programtype) != 0) {
        std::printf("[debugss] not match program type. : %s\n", t.strProgramType);
        return 3;
    }
    std::printf("[debugss] program type: %s\n", t.strProgramType);
    std::printf("[debugss] Debug data ver: %s\n", t.strVersion);
    std::printf("[debugss] Program ver: %s\n", versiontext);
    // The state and the raw records are taken only from a program with the very same version text.
    if (std::strcmp(t.strVersion, versiontext) != 0) {
        std::printf("[debugss] not match version.\n");
        return 4;
    }
    std::printf("[debugss] FDD mount flag is %X.\n", (unsigned)t.uFDMount);
    // The image lists are printed for comparison with what is mounted; these loops open and mount
    // nothing.
    for (int d = 0; d < 4; d++) {
        if (t.uFDMount & (1u << d)) {
            std::printf("[debugss] FDD %d info.\n", d);
            std::printf("  Type: %d\n", (int)t.auFDType[d]);
            std::printf("  FilePath: %s\n", t.astrFDImagePath[d]);
            std::printf("  ReadOnly: %d\n", (int)t.auFDRO[d]);
            printhash(t.au8FDHash[d]);
        }
    }
    std::printf("[debugss] HDCDD mount flag is %X.\n", (unsigned)t.uHDCDMount);
    for (int u = 0; u < 12; u++) {
        if (t.uHDCDMount & (1u << u)) {
            std::printf("[debugss] HDCDD %d info.\n", u);
            std::printf("  Type: %d\n", (int)t.auHDCDType[u]);
            std::printf("  FilePath: %s\n", t.astrHDCDImagePath[u]);
            if (t.auHDCDType[u] == SXSIDEV_CDROM) {
                printhash(t.au8CDHash[u]);
            }
        }
    }
    // The configuration goes in first, so statsave_load() runs with the snapshot's settings in
    // force.
    installconfig(t);
    // the state of this snapshot, wherever the file says it was written
    statsave_load(state);
    return 0;
}
