/*
 * Plays the guest's side of the redirector interface: requests are laid out as DOS structures in
 * guest memory, triggered by a command written to port 0x7EF, and their results read back from
 * that memory. The machine is created once for the whole program, while mount() resets it and lays
 * the structures out afresh. It therefore has to run before the setters and call(), which rely on
 * the areas and pointers it places. Inputs stay in guest memory between calls, so an open, a read
 * and a close work on one file table entry.
 */
#include "hostdrv_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cpucore.h"
#include "cpumem.h"
#include "headless.h"
#include "io/iocore.h"
#include "keystat.h"
#include "pccore.h"

namespace {

constexpr UINT16 SEG_STACK = 0x1000, OFF_IMAGE = 0x0100;
// The areas share one segment and must not overlap: the 821 bytes of the data area end at 0x335,
// the 88 of the directory structure at 0x458, and the 43 of the file entry at 0x52B.
constexpr UINT16 SEG_DOS = 0x2000, OFF_SDA = 0x0000, OFF_CDS = 0x0400, OFF_SFT = 0x0500, OFF_BLOCK = 0x0600,
                 OFF_REDIR = 0x0700;
constexpr UINT16 SEG_DTA = 0x3000;
// Offsets from the start of the data area. The two names are 128 bytes apart, which is exactly the
// field size putname() writes.
constexpr UINT SDA_FILENAME = 158, SDA_FILENAME2 = 286, SDA_DIRREC = 435, SDA_FCB = 555,
               SDA_FCB2 = 567, SDA_SRCHATTR = 589, SDA_CDSPTR = 642, SDA_ACTION = 733, SDA_MODE = 737;
constexpr UINT8 DRIVE = 7;    // H:

// Lives as long as the machine, since every mount() points biospath at it again.
std::unique_ptr<TestTmpDir> g_bios;

// Runs once around all tests. The configuration is filled in before pccore_init(), and the folder
// goes only after pccore_term().
class MachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_bios = std::make_unique<TestTmpDir>();
        headless_reset();
        vq7cfg = vq7cfg_default;
        std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", g_bios->dir().c_str());
        keystat_initialize();
        pccore_init();
    }
    void TearDown() override {
        pccore_term();
        g_bios.reset();
    }
};

// Registered during static initialization, before the tests are started, so linking this file is
// enough. GoogleTest takes ownership of the object, hence no delete.
const ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// Sends the characters without the closing null.
void port(const char *text) {
    for (; *text; text++) {
        iocore_out8(0x7EF, static_cast<UINT8>(*text));
    }
}

// A zero byte ends the reply. The limit of 16 keeps a port that returns no zero from looping
// forever.
std::string reply(void) {
    std::string r;
    for (int i = 0; i < 16; i++) {
        const UINT8 c = iocore_inp8(0x7EF);
        if (!c) {
            break;
        }
        r += static_cast<char>(c);
    }
    return r;
}

// All 128 bytes are written, so a short name leaves no tail of a longer earlier one. An empty name
// yields the bare "\\HOSTDRV".
void putname(UINT at, const std::string &name) {
    std::string full = "\\\\HOSTDRV" + name;
    char field[128] = {};
    std::memcpy(field, full.data(), std::min<size_t>(full.size(), sizeof(field)));
    memr_writes(SEG_DOS, OFF_SDA + at, field, sizeof(field));
}

}  // namespace

std::string fcbof(const std::string &name) {
    std::string n = name, e;
    const size_t dot = name.rfind('.');
    // A dot in first place does not start an extension. Otherwise the last dot splits: "keep.doc"
    // becomes "KEEP    DOC", and longer parts are cut to 8 and 3.
    if (dot != std::string::npos && dot != 0) {
        n = name.substr(0, dot);
        e = name.substr(dot + 1);
    }
    n.resize(8, ' ');
    e.resize(3, ' ');
    std::string r = n.substr(0, 8) + e.substr(0, 3);
    for (char &c : r) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return r;
}

void HostDrvTest::SetUp() {
    ASSERT_FALSE(tmp.dir().empty());
    std::filesystem::create_directory(share());
    std::filesystem::create_directory(outside());
}

void HostDrvTest::TearDown() {
    port("close_hostdrv");
    vq7cfg = vq7cfg_default;
    pccore_reset();
}

// Settings go in before pccore_reset() and the guest structures after it, so that the reset acts
// on the new settings and cannot disturb the structures. The reply is returned unchecked, because
// some tests expect a refusal.
std::string HostDrvTest::mount(UINT acc) {
    headless_reset();
    vq7cfg = vq7cfg_default;
    std::snprintf(vq7cfg.biospath, sizeof(vq7cfg.biospath), "%s", g_bios->dir().c_str());
    std::snprintf(vq7cfg.hdrvroot, sizeof(vq7cfg.hdrvroot), "%s", share().c_str());
    vq7cfg.hdrvacc = static_cast<UINT8>(acc);
    vq7cfg.hdrvenable = 1;
    keystat_initialize();
    pccore_reset();
    // Drive number first; the last four bytes are the far pointer to the data area, offset before
    // segment, low bytes first.
    const UINT8 block[7] = {DRIVE, 5, 0, OFF_SDA & 0xFF, OFF_SDA >> 8, SEG_DOS & 0xFF, SEG_DOS >> 8};
    memr_writes(SEG_DOS, OFF_BLOCK, block, sizeof(block));
    // Far pointer at 0000:0600 through which the block is found.
    memr_write16(0, 0x600, OFF_BLOCK);
    memr_write16(0, 0x602, SEG_DOS);
    // Wipes names, search attribute and open modes that an earlier test left behind.
    std::vector<UINT8> zero(821);
    memr_writes(SEG_DOS, OFF_SDA, zero.data(), static_cast<UINT>(zero.size()));
    memr_write16(SEG_DOS, OFF_SDA + SDA_CDSPTR, OFF_CDS);
    memr_write16(SEG_DOS, OFF_SDA + SDA_CDSPTR + 2, SEG_DOS);
    memr_write16(SEG_DOS, OFF_SDA + 12, 0);    // transfer address 3000:0000
    memr_write16(SEG_DOS, OFF_SDA + 14, SEG_DTA);
    UINT8 cds[88] = {};
    std::memcpy(cds, "\\\\HOSTDRV\\", 10);
    // Index of the backslash that closes "\\HOSTDRV\": two backslashes and seven letters come
    // before it.
    cds[79] = 9;
    memr_writes(SEG_DOS, OFF_CDS, cds, sizeof(cds));
    port("open_hostdrv");
    return reply();
}

std::string HostDrvTest::ask(const char *command) {
    port(command);
    return reply();
}

// Registers travel in a 28-byte image on the guest stack, which SS:BP points to. The request
// changes the image in place, and the reply is taken from there.
HDRVREPLY HostDrvTest::call(UINT al, UINT16 cx, UINT16 dx, UINT16 bx) {
    UINT8 img[28] = {};
    auto w = [&img](UINT o, UINT v) {
        img[o] = static_cast<UINT8>(v);
        img[o + 1] = static_cast<UINT8>(v >> 8);
    };
    w(0, SEG_DOS);       // ES:DI file table entry
    w(4, OFF_SFT);
    w(2, SEG_DOS);       // DS:SI
    w(6, OFF_REDIR);
    w(12, bx);
    w(14, dx);
    w(16, cx);
    // AH is 0x11 and AL the function, so 0x16 is sent as 0x1116; al must stay below 0x100 or it
    // would alter AH.
    w(18, 0x1100 | al);
    // The flags word starts with carry clear, so a carry found in it afterwards was set by the
    // request.
    w(24, 0x0002);
    w(26, 0);
    memr_writes(SEG_STACK, OFF_IMAGE, img, sizeof(img));
    CPU_SS = SEG_STACK;
    CPU_BP = OFF_IMAGE;
    // This is the CPU's live carry, separate from the one in the image that reports an error.
    CPU_FLAG |= C_FLAG;    // a block-device request
    port("intr_hostdrv");
    HDRVREPLY r;
    // Whether the request was taken shows in the live zero flag, unlike the error, which is read
    // from the image.
    r.handled = (CPU_FLAG & Z_FLAG) != 0;
    memr_reads(SEG_STACK, OFF_IMAGE, img, 26);
    auto rd = [&img](UINT o) { return static_cast<UINT16>(img[o] | img[o + 1] << 8); };
    r.cf = (rd(24) & C_FLAG) != 0;
    r.ax = rd(18);
    r.bx = rd(12);
    r.cx = rd(16);
    r.dx = rd(14);
    return r;
}

// Fills the FCB fields too, derived from the last path component. A test that wants other FCB
// contents has to call setfcb() after this.
void HostDrvTest::setname(const std::string &name, const std::string &name2) {
    putname(SDA_FILENAME, name);
    putname(SDA_FILENAME2, name2);
    const size_t bs = name.rfind('\\');
    // For a second name without a backslash, rfind() gives npos and adding 1 wraps to 0, so the
    // whole name is used.
    setfcb(fcbof(bs == std::string::npos ? name : name.substr(bs + 1)),
           name2.empty() ? std::string(11, ' ') : fcbof(name2.substr(name2.rfind('\\') + 1)));
}

void HostDrvTest::setfcb(const std::string &fcb11, const std::string &fcb2) {
    std::string a = fcb11, b = fcb2.empty() ? std::string(11, ' ') : fcb2;
    // Both strings must be 11 bytes long, as that many are copied whatever the caller passed.
    a.resize(11, ' ');
    b.resize(11, ' ');
    memr_writes(SEG_DOS, OFF_SDA + SDA_FCB, a.data(), 11);
    memr_writes(SEG_DOS, OFF_SDA + SDA_FCB2, b.data(), 11);
}

void HostDrvTest::setsrchattr(UINT8 attr) {
    memr_write8(SEG_DOS, OFF_SDA + SDA_SRCHATTR, attr);
}

void HostDrvTest::setext(UINT16 action, UINT16 mode) {
    memr_write16(SEG_DOS, OFF_SDA + SDA_ACTION, action);
    memr_write16(SEG_DOS, OFF_SDA + SDA_MODE, mode);
}

// Starts from a zeroed entry, so size (offset 17) and position (21) are 0 until an open fills them
// in. The open mode goes in at offset 2.
void HostDrvTest::newsft(UINT16 openmode) {
    UINT8 sft[43] = {};
    sft[0] = 1;
    sft[2] = static_cast<UINT8>(openmode);
    sft[3] = static_cast<UINT8>(openmode >> 8);
    memr_writes(SEG_DOS, OFF_SFT, sft, sizeof(sft));
}

UINT16 HostDrvTest::sft16(UINT off) {
    return memr_read16(SEG_DOS, OFF_SFT + off);
}

UINT32 HostDrvTest::sft32(UINT off) {
    // Put together from two words, low one first; 17 and 21 are odd offsets.
    return sft16(off) | static_cast<UINT32>(sft16(off + 2)) << 16;
}

void HostDrvTest::setsft32(UINT off, UINT32 v) {
    memr_write16(SEG_DOS, OFF_SFT + off, v & 0xFFFF);
    memr_write16(SEG_DOS, OFF_SFT + off + 2, v >> 16);
}

std::string HostDrvTest::dirrecname(void) {
    char n[11];
    memr_reads(SEG_DOS, OFF_SDA + SDA_DIRREC, n, 11);
    // The field is padded with blanks and has no terminator, so the length is given explicitly.
    return std::string(n, 11);
}

UINT8 HostDrvTest::dirrecattr(void) {
    return memr_read8(SEG_DOS, OFF_SDA + SDA_DIRREC + 11);
}

UINT32 HostDrvTest::dirrecsize(void) {
    return memr_read16(SEG_DOS, OFF_SDA + SDA_DIRREC + 28) |
           static_cast<UINT32>(memr_read16(SEG_DOS, OFF_SDA + SDA_DIRREC + 30)) << 16;
}

std::string HostDrvTest::cdspath(void) {
    char p[68] = {};
    // One byte less than the buffer is read, which leaves the final zero as terminator.
    memr_reads(SEG_DOS, OFF_CDS, p, 67);
    return p;
}

void HostDrvTest::setdta(const std::string &bytes) {
    memr_writes(SEG_DTA, 0, bytes.data(), static_cast<UINT>(bytes.size()));
}

std::string HostDrvTest::dta(UINT len) {
    std::string r(len, '\0');
    memr_reads(SEG_DTA, 0, r.data(), len);
    return r;
}

std::string HostDrvTest::share(const std::string &rel) const {
    // Without rel there is no trailing slash, so the result can name the folder itself in a rename
    // or as a link.
    return tmp.path("share") + (rel.empty() ? "" : "/" + rel);
}

std::string HostDrvTest::outside(const std::string &rel) const {
    return tmp.path("outside") + (rel.empty() ? "" : "/" + rel);
}

std::string readhostfile(const std::string &path) {
    std::string r;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Keeps a missing file apart from an empty one, which gives "".
        return "<missing>";
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
        r.append(buf, n);
    }
    std::fclose(f);
    return r;
}

void writehostfile(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    // A failure here leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void HostDrvTest::hostwrite(const std::string &path, const std::string &bytes) {
    writehostfile(path, bytes);
}

std::string HostDrvTest::hostread(const std::string &path) {
    return readhostfile(path);
}

std::vector<std::string> HostDrvTest::snapshot(const std::string &dir) {
    std::vector<std::string> r;
    namespace fs = std::filesystem;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        std::string line = e.path().string();
        // Links are tested first because is_regular_file() follows them and would report the
        // target's contents instead.
        if (e.is_symlink()) {
            line += " -> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            line += " = " + hostread(e.path().string());
        } else {
            line += "/";
        }
        r.push_back(line);
    }
    // Directory order is unspecified, so snapshots are comparable only when sorted.
    std::sort(r.begin(), r.end());
    return r;
}
