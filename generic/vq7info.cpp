// Information texts. Every field read here may come from a save state, so
// indexes are masked and names are read no further than their arrays.
#include "generic/vq7info.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cbus/gpibio.h"
#include "cbus/ideio.h"
#include "common/version.h"
#include "cpucore.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "pccore.h"
#include "sound/fmboard.h"
#include "sound/pcm86.h"
#include "sound/rhythm.h"
#include "sound/soundrom.h"
#include "x/scrnmng.h"
#if defined(VQ7_IA32)
#include "io/pci/pcidev.h"
#endif

namespace {

// Output of one expansion: the write position and the bytes left behind it,
// terminator included.
struct INFOOUT {
    // Shared rule for the writers below: left counts the bytes from dst to the end of the buffer,
    // the terminator's byte included, so dst goes up and left goes down together. A left of 1
    // means full.
    char *dst;
    int left;
};

typedef void (*INFOPROCFN)(INFOOUT &out, const VQ7INFOEX &ex);

struct INFOPROC {
    char key[8];
    INFOPROCFN proc;
};

// Appends at most len bytes of str; the output stays terminated.
void put(INFOOUT &out, const char *str, size_t len)
{
    // len is tested before *str is read, so a caller can pass a single character or an
    // unterminated array. Text that does not fit is cut, since the last byte is kept for the
    // terminator.
    while (len > 0 && *str != '\0' && out.left > 1) {
        *out.dst++ = *str++;
        out.left--;
        len--;
    }
    *out.dst = '\0';
}

void put(INFOOUT &out, const char *str)
{
    put(out, str, std::strlen(str));
}

// A name held in a fixed array that a state file may leave unterminated.
template <size_t N>
void putname(INFOOUT &out, const char (&name)[N])
{
    put(out, name, strnlen(name, N));
}

void putf(INFOOUT &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void putf(INFOOUT &out, const char *format, ...)
{
    // Formatted text is cut at 127 characters before it reaches put(), which then applies the
    // limit of the real buffer.
    char work[128];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(work, sizeof(work), format, ap);
    va_end(ap);
    put(out, work);
}

// ---- processor ----------------------------------------------------------------------

void info_ver(INFOOUT &out, const VQ7INFOEX &)
{
    put(out, vq7_revision);
}

void info_cpu(INFOOUT &out, const VQ7INFOEX &)
{
#if defined(VQ7_IA32)
    putname(out, i386cpuid.cpu_brandstring);
    if (i386cpuid.allow_movCS) {
        put(out, " (+MOV CS,xx)");
    }
#else
    put(out, (CPU_TYPE & 1) ? "70116" : "80286");
#endif
}

void info_clock(INFOOUT &out, const VQ7INFOEX &)
{
    // Half of the last printed digit is added so that the truncating divisions round: 9960000
    // becomes 10010000 and prints 10.0MHz, carry included. The sum is 64-bit so that it cannot
    // wrap.
    const UINT64 clock = static_cast<UINT64>(pccore.realclock) + 50000;
    putf(out, "%u.%1uMHz", static_cast<UINT>(clock / 1000000), static_cast<UINT>((clock / 100000) % 10));
}

void info_base(INFOOUT &out, const VQ7INFOEX &)
{
    put(out, (pccore.cpumode & 0x20) ? "8MHz" : "5MHz");
}

void info_fpu(INFOOUT &out, const VQ7INFOEX &)
{
#if defined(VQ7_IA32)
    static const char *const fputype[] = {
        " Berkeley SoftFloat 80bit Extended Precision FPU",
        " 64bit Double Precision FPU",
        " 64bit Double Precision FPU + INT64 Load/Store",
    };
    if (!(i386cpuid.cpu_feature & CPU_FEATURE_FPU)) {
        put(out, " none");
    } else if (i386cpuid.fpu_type < std::size(fputype)) {
        // This index is range-checked rather than masked: three entries are no power of two, and
        // an unknown type gets its own text.
        put(out, fputype[i386cpuid.fpu_type]);
    } else {
        put(out, " unknown");
    }
#else
    put(out, " none");
#endif
}

void info_simd(INFOOUT &out, const VQ7INFOEX &)
{
    // Comes first in both outcomes, so the result reads " MMX SSE " or " none"; the names bring
    // their own trailing space.
    put(out, " ");
#if defined(VQ7_IA32)
    struct SIMDNAME {
        const UINT32 *reg;
        UINT bit;
        const char *name;
    };
    const SIMDNAME names[] = {
        {&i386cpuid.cpu_feature, 23, "MMX "},
        {&i386cpuid.cpu_feature, 25, "SSE "},
        {&i386cpuid.cpu_feature, 26, "SSE2 "},
        {&i386cpuid.cpu_feature_ecx, 0, "SSE3 "},
        {&i386cpuid.cpu_feature_ecx, 9, "SSSE3 "},
        {&i386cpuid.cpu_feature_ecx, 19, "SSE4.1 "},
        {&i386cpuid.cpu_feature_ecx, 20, "SSE4.2 "},
        {&i386cpuid.cpu_feature_ex, 31, "3DNow! "},
        {&i386cpuid.cpu_feature_ex, 30, "Enhanced 3DNow! "},
    };
    bool any = false;
    for (const SIMDNAME &n : names) {
        if (*n.reg & (1u << n.bit)) {
            put(out, n.name);
            any = true;
        }
    }
    if (any) {
        return;
    }
#endif
    put(out, "none");
}

// ---- memory -------------------------------------------------------------------------

UINT convmem(void)
{
    // The low three bits select conventional memory in steps of 128 KB: 2 gives 384, 4 gives 640.
    // Values 6 and 7 are held at 640.
    const UINT sw = vq7cfg.memsw[2] & 7;
    return (sw > 5) ? 640 : (sw + 1) * 128;
}

void info_mem1(INFOOUT &out, const VQ7INFOEX &)
{
    if (pccore.extmem) {
        putf(out, "%3uKB + %uKB", convmem(), pccore.extmem * 1024u);
    } else {
        putf(out, "%3uKB", convmem());
    }
}

void info_mem2(INFOOUT &out, const VQ7INFOEX &)
{
    putf(out, "%3uKB", convmem() + pccore.extmem * 1024u);
}

void info_mem3(INFOOUT &out, const VQ7INFOEX &)
{
    if (pccore.extmem < 2) {
        putf(out, "%3uKB", convmem());
    } else {
        // The digit after the point is the hundreds of the conventional KB, not a rounded
        // fraction: 13 and 640 print 13.6MB.
        putf(out, "%u.%1uMB", static_cast<UINT>(pccore.extmem), convmem() / 100);
    }
}

// ---- display ------------------------------------------------------------------------

void info_gdc(INFOOUT &out, const VQ7INFOEX &)
{
    static const char *const chips[4] = {"", "GRCG ", "GRCG CG-Window ", "EGC CG-Window "};
    put(out, chips[grcg.chip & 3]);
    put(out, (gdc.clock & 0x80) ? "5MHz" : "2.5MHz");
}

void info_gdc2(INFOOUT &out, const VQ7INFOEX &)
{
    const UINT32 h = gdc.hclock;
    const UINT32 v = gdc.vclock;
    // hclock is in Hz and vclock in tenths of Hz: 24830 and 564 print "24.83kHz / 56.4Hz". The .2
    // keeps the leading zero of a fraction, as in 31.05.
    putf(out, "%u.%.2ukHz / %u.%uHz", h / 1000, (h / 10) % 100, v / 10, v % 10);
}

void info_text(INFOOUT &out, const VQ7INFOEX &)
{
    if (gdcs.textdisp & GDCSCRN_ENABLE) {
        putf(out, "width-%u", (gdc.mode1 & 0x04) ? 40u : 80u);
    } else {
        put(out, "disable");
    }
}

void info_grph(INFOOUT &out, const VQ7INFOEX &)
{
    static const char *const kinds[3] = {"Digital", "Analog", "256colors"};
    static const char *const pages[3] = {" page-0", " page-1", " page-all"};
    if (!(gdcs.grphdisp & GDCSCRN_ENABLE)) {
        put(out, "disable");
        return;
    }
    // Bit 1 of analog wins over bit 0; without it, bit 0 picks between the first two names. The
    // index stays within 0 to 2.
    put(out, kinds[(gdc.analog & 2) ? 2 : (gdc.analog & 1)]);
    put(out, pages[((gdc.analog & 6) == 6) ? 2 : (gdcs.access & 1)]);
}

void info_disp(INFOOUT &out, const VQ7INFOEX &)
{
    static const char *const depths[4] = {"256-colors", "65536-colors", "full color", "true color"};
    if (scrnmngp == nullptr) {
        return;
    }
    // 8, 16, 24 and 32 bits per pixel map to 0 to 3. A depth below 8 makes the unsigned
    // subtraction wrap, and the mask brings it back to 3.
    put(out, depths[(scrnmngp->bpp / 8u - 1u) & 3]);
    put(out, (scrnmngp->flag & SCRNFLAG_FULLSCREEN) ? " (fullscreen)" : " (window)");
}

// ---- sound --------------------------------------------------------------------------

struct SOUNDNAME {
    UINT32 id;
    const char *name;
};

// Ids are sparse, so the table is searched by value and not indexed; the order of rows has no
// effect while ids are unique.
constexpr SOUNDNAME soundnames[] = {
    {0, "none"},
    {1, "PC-9801-14"},
    {2, "PC-9801-26"},
    {4, "PC-9801-86"},
    {6, "PC-9801-26 + 86"},
    {8, "PC-9801-118"},
    {20, "PC-9801-86 + Chibi-oto"},
    {32, "Speak board"},
    {34, "LITTLE ORCHESTRA L"},
    {36, "PC-9801-86 + Speak board"},
    {38, "MULTIMEDIA ORCHESTRA"},
    {48, "Otomi-chanx2"},
    {50, "SOUND ORCHESTRA"},
    {64, "Spark board"},
    {65, "Sound Blaster 16"},
    {66, "PC-9801-86 + Mate-X PCM + Sound Blaster 16"},
    {67, "Mate-X PCM + Sound Blaster 16"},
    {68, "PC-9801-86 + Sound Blaster 16"},
    {69, "PC-9801-118 + Sound Blaster 16"},
    {70, "PC-9801-86 + PC-9801-118 + Sound Blaster 16"},
    {80, "Otomi-chanx2 + 86"},
    {96, "Mate-X PCM"},
    {100, "PC-9801-86 + Mate-X PCM"},
    {104, "PC-9801-86 + PC-9801-118"},
    {112, "Wave Star"},
    {128, "AMD-98"},
    {130, "SOUND ORCHESTRA-V"},
};

void info_snd(INFOOUT &out, const VQ7INFOEX &)
{
    for (const SOUNDNAME &s : soundnames) {
        if (s.id == static_cast<UINT32>(g_nSoundID)) {
            put(out, s.name);
            return;
        }
    }
    put(out, "unknown");
}

void info_exsnd(INFOOUT &out, const VQ7INFOEX &ex)
{
    static const char *const channels[4] = {"none", "Mono-R", "Mono-L", "Stereo"};
    info_snd(out, ex);
    // Bit 2 of the sound id decides whether the PCM lines follow: ids 4, 6 and 20 have it, 2 and 8
    // stop after the name.
    if (!(g_nSoundID & 4)) {
        return;
    }
    put(out, ex.cr);
    // The rate table holds eight times the rate in Hz, hence the division. In dactrl, bit 6
    // selects 8-bit samples and bits 4 and 5 the channel text, so 0x30 reads as 16bit Stereo.
    putf(out, "   PCM: %dHz %dbit %s", static_cast<int>(pcm86rate8[g_pcm86.fifo & 7] / 8),
         (g_pcm86.dactrl & 0x40) ? 8 : 16, channels[(g_pcm86.dactrl >> 4) & 3]);
    put(out, ex.cr);
    putf(out, "        %d / %d / 32768", static_cast<int>(g_pcm86.virbuf), static_cast<int>(g_pcm86.fifosize));
}

void info_rhythm(INFOOUT &out, const VQ7INFOEX &)
{
    char work[] = "BSCHTR";
    const UINT caps = rhythm_getcaps();
    for (UINT i = 0; i < 6; i++) {
        // Letter i stands for capability bit i, and a missing one becomes an underscore: caps 0x3d
        // lacks bit 1 and gives "B_CHTR".
        if (!(caps & (1u << i))) {
            work[i] = '_';
        }
    }
    put(out, work);
}

// ---- ROM images ---------------------------------------------------------------------

void info_bios(INFOOUT &out, const VQ7INFOEX &)
{
    bool any = false;
    // Shared by all ROM entries: any records that something was printed, which puts the comma
    // before later names and keeps "not exist" for an empty list.
    auto item = [&](const char *name, size_t len) {
        if (any) {
            put(out, ", ");
        }
        put(out, name, len);
        any = true;
    };
    if (pccore.rom & 1) {
        item("bios.rom", 8);
    }
    if (soundrom.name[0] != '\0') {
        item(soundrom.name, strnlen(soundrom.name, sizeof(soundrom.name)));
    }
    if (ideio.bios) {
        item(ideio.biosname, strnlen(ideio.biosname, sizeof(ideio.biosname)));
    }
#if defined(VQ7_IA32)
    if (pcidev.biosname[0] != '\0') {
        item(pcidev.biosname, strnlen(pcidev.biosname, sizeof(pcidev.biosname)));
    }
#endif
    if (gpib.enable) {
        item("gpib.rom", 8);
    }
    if (!any) {
        put(out, "not exist");
    }
}

// A new key needs a row here and at most seven characters, since key[8] holds its terminator too.
// Lookup ignores case and takes the first match.
const INFOPROC infoproc[] = {
    {"VER", info_ver},     {"CPU", info_cpu},     {"CLOCK", info_clock}, {"BASE", info_base},
    {"MEM1", info_mem1},   {"MEM2", info_mem2},   {"MEM3", info_mem3},   {"FPU", info_fpu},
    {"SIMD", info_simd},   {"GDC", info_gdc},     {"GDC2", info_gdc2},   {"TEXT", info_text},
    {"GRPH", info_grph},   {"SND", info_snd},     {"EXSND", info_exsnd}, {"BIOS", info_bios},
    {"RHYTHM", info_rhythm}, {"DISP", info_disp},
};

BOOL defext(char *dst, const char *key, int maxlen, const VQ7INFOEX *)
{
    INFOOUT out = {dst, maxlen};
    put(out, key);
    return TRUE;
}

// ASCII letters compared without case.
bool samekey(const char *a, const char *b)
{
    for (;; a++, b++) {
        char ca = *a;
        char cb = *b;
        if (ca >= 'a' && ca <= 'z') {
            ca -= 0x20;
        }
        if (cb >= 'a' && cb <= 'z') {
            cb -= 0x20;
        }
        // A key that is only a prefix fails here, because its terminator meets a character of the
        // other: MEM does not match MEM1.
        if (ca != cb) {
            return false;
        }
        if (ca == '\0') {
            return true;
        }
    }
}

// Longer than any key the table can hold, so a key cut to this length cannot turn into a built-in
// one.
constexpr size_t KEYMAX = 11;

}  // namespace

// Walks the template once and offers each key to the table first, then to the external handler, so
// a handler cannot replace a built-in key. Null pointers or no room leave dst untouched.
void vq7info(char *dst, const char *src, int maxlen, const VQ7INFOEX *ex)
{
    if (dst == nullptr || src == nullptr || maxlen < 1) {
        return;
    }
    VQ7INFOEX own = {"\n", nullptr};
    if (ex) {
        // A private copy lets the last byte be forced to the terminator, so cr carries three
        // characters at most, whatever the caller stored.
        std::memcpy(own.cr, ex->cr, sizeof(own.cr));
        own.cr[sizeof(own.cr) - 1] = '\0';
        own.ext = ex->ext;
    }
    if (own.ext == nullptr) {
        own.ext = defext;
    }
    INFOOUT out = {dst, maxlen};
    *dst = '\0';
    while (*src != '\0' && out.left > 1) {
        const char c = *src++;
        if (c == '\n') {
            put(out, own.cr);
            continue;
        }
        if (c != '%') {
            put(out, &c, 1);
            continue;
        }
        if (*src == '%') {
            src++;
            put(out, "%");
            continue;
        }
        char key[KEYMAX + 1];
        size_t len = 0;
        // Characters beyond KEYMAX are still consumed, otherwise the rest of a long key would
        // appear as text. Without a closing percent sign the key runs to the end of the template.
        while (*src != '\0' && *src != '%') {
            if (len < KEYMAX) {
                key[len++] = *src;
            }
            src++;
        }
        key[len] = '\0';
        if (*src == '%') {
            src++;
        }
        const INFOPROC *row = nullptr;
        for (const INFOPROC &p : infoproc) {
            if (samekey(p.key, key)) {
                row = &p;
                break;
            }
        }
        if (row) {
            row->proc(out, own);
        } else if (own.ext(out.dst, key, out.left, &own)) {
            // the handler wrote inside the space left: find its end
            const size_t n = strnlen(out.dst, static_cast<size_t>(out.left) - 1);
            // The search stopped at left - 1, so even a handler that filled the space without a
            // terminator leaves one byte for it.
            out.dst += n;
            out.left -= static_cast<int>(n);
            *out.dst = '\0';
        } else {
            // nothing written: whatever the handler left there is not output
            *out.dst = '\0';
        }
    }
}
