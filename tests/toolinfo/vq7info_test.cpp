// Information texts: the text of every key for chosen machine states, and the
// expander's handling of percent signs, unknown keys, line feeds and space.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cbus/gpibio.h"
#include "cbus/ideio.h"
#include "cpucore.h"
#include "generic/vq7info.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "io/pci/pcidev.h"
#include "pccore.h"
#include "sound/fmboard.h"
#include "sound/pcm86.h"
#include "sound/rhythm.h"
#include "sound/soundrom.h"
#include "x/scrnmng.h"

namespace {

// Runs the expander on a buffer of exactly maxlen usable bytes and returns the text up to its
// terminator. Because every test goes through here, each expansion is also checked for writes past
// the end. Without ex, the expander falls back on its own line feed and has no handler for unknown
// keys.
std::string expand(const char *src, int maxlen = 1024, const VQ7INFOEX *ex = nullptr)
{
    // Eight guard bytes follow the usable part. The fill value is not zero, so a stray terminator
    // behind maxlen is noticed as well.
    std::string buf(static_cast<size_t>(maxlen) + 8, '\x7f');
    vq7info(buf.data(), src, maxlen, ex);
    // nothing is written beyond maxlen
    for (size_t i = static_cast<size_t>(maxlen); i < buf.size(); i++) {
        EXPECT_EQ(buf[i], '\x7f') << "byte " << i << " written";
    }
    // Copies up to the first zero, so leftovers behind the terminator don't take part in
    // comparisons.
    return std::string(buf.c_str());
}

// Every record the expander reads, saved and put back around each test.
class Info : public ::testing::Test {
protected:
    // The tests write straight into the emulator's global records. Whatever a test changes must be
    // saved here and restored in TearDown, or it leaks into the tests that run later.
    void SetUp() override
    {
        saved_cpuid = i386cpuid;
        saved_pccore = pccore;
        // Only this memory switch is changed by the tests, so the rest of vq7cfg is left alone.
        saved_memsw2 = vq7cfg.memsw[2];
        saved_grcg = grcg;
        saved_gdc = gdc;
        saved_gdcs = gdcs;
        saved_id = g_nSoundID;
        saved_fifo = g_pcm86.fifo;
        saved_dactrl = g_pcm86.dactrl;
        saved_virbuf = g_pcm86.virbuf;
        saved_fifosize = g_pcm86.fifosize;
        saved_soundrom = soundrom;
        saved_idebios = ideio.bios;
        // Copies the whole array rather than a string, since a name may fill it without a
        // terminator.
        std::memcpy(saved_idename, ideio.biosname, sizeof(saved_idename));
        std::memcpy(saved_pciname, pcidev.biosname, sizeof(saved_pciname));
        saved_gpib = gpib.enable;
        // Copies the record behind the pointer; the pointer itself is never changed.
        saved_scrn = *scrnmngp;
        for (int i = 0; i < RHYTHM_DRUMS; i++) {
            // Only the sample pointers are swapped by the tests, not the sample data.
            saved_samples[i] = rhythmcfg.pcm[i].sample;
        }
    }
    // GoogleTest calls this even after a fatal failure in the test body, so the next test starts
    // from the saved state either way.
    void TearDown() override
    {
        i386cpuid = saved_cpuid;
        pccore = saved_pccore;
        vq7cfg.memsw[2] = saved_memsw2;
        grcg = saved_grcg;
        gdc = saved_gdc;
        gdcs = saved_gdcs;
        g_nSoundID = saved_id;
        g_pcm86.fifo = saved_fifo;
        g_pcm86.dactrl = saved_dactrl;
        g_pcm86.virbuf = saved_virbuf;
        g_pcm86.fifosize = saved_fifosize;
        soundrom = saved_soundrom;
        ideio.bios = saved_idebios;
        std::memcpy(ideio.biosname, saved_idename, sizeof(saved_idename));
        std::memcpy(pcidev.biosname, saved_pciname, sizeof(saved_pciname));
        gpib.enable = saved_gpib;
        *scrnmngp = saved_scrn;
        for (int i = 0; i < RHYTHM_DRUMS; i++) {
            rhythmcfg.pcm[i].sample = saved_samples[i];
        }
    }

    I386CPUID saved_cpuid;
    PCCORE saved_pccore;
    UINT8 saved_memsw2;
    _GRCG saved_grcg;
    _GDC saved_gdc;
    _GDCS saved_gdcs;
    SOUNDID saved_id;
    UINT8 saved_fifo, saved_dactrl;
    SINT32 saved_virbuf, saved_fifosize;
    SOUNDROM saved_soundrom;
    UINT8 saved_idebios;
    // Sized from the live array, so the memcpy calls in SetUp and TearDown cover all of it even if
    // its length changes.
    char saved_idename[sizeof(ideio.biosname)];
    char saved_pciname[sizeof(pcidev.biosname)];
    UINT8 saved_gpib;
    SCRNMNG saved_scrn;
    SINT16 *saved_samples[RHYTHM_DRUMS];
};

TEST_F(Info, VersionIsTheRevisionText)
{
    EXPECT_EQ(expand("%VER%"), "rev.22");
}

TEST_F(Info, ProcessorNameAndMovCsNote)
{
    // Clears the array first so that nothing of a longer earlier name remains behind the new one.
    std::memset(i386cpuid.cpu_brandstring, 0, sizeof(i386cpuid.cpu_brandstring));
    std::strcpy(i386cpuid.cpu_brandstring, "Test CPU 486");
    i386cpuid.allow_movCS = 0;
    EXPECT_EQ(expand("%CPU%"), "Test CPU 486");
    i386cpuid.allow_movCS = 1;
    // The lower-case key shows that keys are matched without regard to case.
    EXPECT_EQ(expand("%cpu%"), "Test CPU 486 (+MOV CS,xx)");
    // a brand text without terminator is read no further than its array
    std::memset(i386cpuid.cpu_brandstring, 'x', sizeof(i386cpuid.cpu_brandstring));
    i386cpuid.allow_movCS = 0;
    // The array is full, so the text must be exactly as long as the array; reading on into the
    // next field would make it longer.
    EXPECT_EQ(expand("%CPU%"), std::string(sizeof(i386cpuid.cpu_brandstring), 'x'));
}

TEST_F(Info, ClocksRoundToATenthOfAMegahertz)
{
    // Rounding goes to the nearest tenth: 24949999 is just below 24.95 MHz and gives 24.9, one
    // hertz more gives 25.0. The largest clock guards against overflow, because adding half a
    // tenth (50000) in 32 bits would wrap to a tiny value.
    const struct {
        UINT32 clock;
        const char *text;
    } cases[] = {
        {33333333, "33.3MHz"}, {19968000, "20.0MHz"}, {24949999, "24.9MHz"},
        {24950000, "25.0MHz"}, {4294967295u, "4295.0MHz"},
    };
    for (const auto &c : cases) {
        pccore.realclock = c.clock;
        EXPECT_EQ(expand("%CLOCK%"), c.text) << c.clock;
    }
    // Bit 5 alone selects the 8 MHz base clock. DFh has every bit but that one set and must give 5
    // MHz.
    pccore.cpumode = 0x20;
    EXPECT_EQ(expand("%BASE%"), "8MHz");
    pccore.cpumode = 0xdf;
    EXPECT_EQ(expand("%BASE%"), "5MHz");
}

TEST_F(Info, MemorySizes)
{
    // The low three bits of the switch give the main memory: values 0 to 5 mean (n + 1) * 128 KB,
    // so 2 is 384 KB, while 6 and 7 give 640 KB. E7h shows that the upper bits are ignored. extmem
    // counts megabytes: 13 adds 13312 KB, which makes 13952 KB in all, or 13.6MB when the tenth is
    // cut from 13.625.
    const struct {
        UINT8 memsw;
        UINT16 extmem;
        const char *mem1, *mem2, *mem3;
    } cases[] = {
        {0xe7, 0, "640KB", "640KB", "640KB"},
        {0x06, 0, "640KB", "640KB", "640KB"},
        {0x05, 1, "768KB + 1024KB", "1792KB", "768KB"},
        {0x02, 0, "384KB", "384KB", "384KB"},
        {0x00, 0, "128KB", "128KB", "128KB"},
        {0x07, 13, "640KB + 13312KB", "13952KB", "13.6MB"},
        {0x03, 2, "512KB + 2048KB", "2560KB", "2.5MB"},
    };
    for (const auto &c : cases) {
        vq7cfg.memsw[2] = c.memsw;
        pccore.extmem = c.extmem;
        // All three keys are expanded in one template, which also checks that adjacent keys don't
        // disturb each other.
        EXPECT_EQ(expand("%MEM1%|%MEM2%|%MEM3%"), std::string(c.mem1) + "|" + c.mem2 + "|" + c.mem3)
            << int(c.memsw) << " " << c.extmem;
    }
}

TEST_F(Info, FpuAndSimdExtensions)
{
    // Bit 0 of the feature word says whether there is an FPU; without it the type is not looked
    // at.
    i386cpuid.cpu_feature = 0;
    EXPECT_EQ(expand("%FPU%"), " none");
    i386cpuid.cpu_feature = 1;
    // Indexed by fpu_type. The fourth entry is the first value without a name, and the check with
    // FFh below covers the far end of the range.
    const char *types[] = {" Berkeley SoftFloat 80bit Extended Precision FPU", " 64bit Double Precision FPU",
                           " 64bit Double Precision FPU + INT64 Load/Store", " unknown"};
    for (UINT8 t = 0; t < 4; t++) {
        i386cpuid.fpu_type = t;
        EXPECT_EQ(expand("%FPU%"), types[t]);
    }
    i386cpuid.fpu_type = 0xff;
    EXPECT_EQ(expand("%FPU%"), " unknown");

    // "none" appears only when none of the three feature words contributes a name.
    i386cpuid.cpu_feature = 0;
    i386cpuid.cpu_feature_ecx = 0;
    i386cpuid.cpu_feature_ex = 0;
    EXPECT_EQ(expand("%SIMD%"), " none");
    // Bits 23 and 26 are MMX and SSE2; in the ECX word bits 9 and 20 are SSSE3 and SSE4.2. This
    // set and the next share no bit, so a name tied to a neighbouring bit would show up in the
    // wrong text.
    i386cpuid.cpu_feature = (1u << 23) | (1u << 26);
    i386cpuid.cpu_feature_ecx = (1u << 20) | (1u << 9);
    // The order of the names is fixed, not that of the bits, and each name is followed by a space,
    // the last one too.
    EXPECT_EQ(expand("%SIMD%"), " MMX SSE2 SSSE3 SSE4.2 ");
    i386cpuid.cpu_feature = 1u << 25;
    i386cpuid.cpu_feature_ecx = (1u << 0) | (1u << 19);
    // Bits 31 and 30 of the extended word are 3DNow! and its enhanced form.
    i386cpuid.cpu_feature_ex = 0xc0000000u;
    EXPECT_EQ(expand("%SIMD%"), " SSE SSE3 SSE4.1 3DNow! Enhanced 3DNow! ");
}

TEST_F(Info, DisplayControllers)
{
    // The low two bits of chip select the name and bit 7 of clock selects 5 MHz. FDh has low bits
    // 01 and so reads as GRCG; 7Fh has every clock bit but the top one and stays at 2.5 MHz. The
    // trailing underscore keeps the table from hiding the global gdcs.
    const struct {
        UINT8 chip, clock;
        const char *text;
    } gdcs_[] = {{0, 0, "2.5MHz"}, {1, 0x80, "GRCG 5MHz"}, {2, 0x7f, "GRCG CG-Window 2.5MHz"},
                 {3, 0xff, "EGC CG-Window 5MHz"}, {0xfd, 0, "GRCG 2.5MHz"}};
    for (const auto &c : gdcs_) {
        grcg.chip = c.chip;
        gdc.clock = c.clock;
        EXPECT_EQ(expand("%GDC%"), c.text);
    }
    // hclock is in hertz and vclock in tenths of a hertz. Decimals are cut, not rounded: 31008
    // gives 31.00 below, where rounding would give 31.01.
    gdc.hclock = 24830;
    gdc.vclock = 564;
    EXPECT_EQ(expand("%GDC2%"), "24.83kHz / 56.4Hz");
    gdc.hclock = 31008;
    gdc.vclock = 700;
    EXPECT_EQ(expand("%GDC2%"), "31.00kHz / 70.0Hz");

    // Bit 7 of textdisp turns the text screen on, and bit 2 of mode1 selects 40 columns. FBh has
    // all bits except that one.
    gdcs.textdisp = 0x80;
    gdc.mode1 = 0x04;
    EXPECT_EQ(expand("%TEXT%"), "width-40");
    gdc.mode1 = 0xfb;
    EXPECT_EQ(expand("%TEXT%"), "width-80");
    // With bit 7 clear the width is not shown, whatever mode1 holds.
    gdcs.textdisp = 0x7f;
    EXPECT_EQ(expand("%TEXT%"), "disable");
}

TEST_F(Info, GraphicModeAndPage)
{
    // Bit 1 of analog selects 256 colours and takes precedence over bit 0, which tells analog from
    // digital. Bit 2 means all pages, but only together with 256 colours: 6 gives page-all, while
    // 4 alone is still Digital page-0. The page comes from bit 0 of access, so FFh reads as page
    // 1.
    const struct {
        UINT8 disp;
        SINT32 analog;
        UINT8 access;
        const char *text;
    } cases[] = {
        {0x80, 0, 1, "Digital page-1"},
        {0x80, 1, 0, "Analog page-0"},
        {0x80, 2, 1, "256colors page-1"},
        {0x80, 6, 0, "256colors page-all"},
        {0x80, 4, 0, "Digital page-0"},
        {0x80, 0, 0xff, "Digital page-1"},     // a state file's stray value stays inside the list
        {0x7f, 6, 0, "disable"},
    };
    for (const auto &c : cases) {
        gdcs.grphdisp = c.disp;
        gdc.analog = c.analog;
        gdcs.access = c.access;
        EXPECT_EQ(expand("%GRPH%"), c.text) << c.analog << " " << int(c.access);
    }
}

TEST_F(Info, SoundBoards)
{
    const struct {
        UINT32 id;
        const char *name;
    } cases[] = {{0, "none"}, {0x04, "PC-9801-86"}, {0x14, "PC-9801-86 + Chibi-oto"},
                 {0x41, "Sound Blaster 16"}, {0x46, "PC-9801-86 + PC-9801-118 + Sound Blaster 16"},
                 {0x82, "SOUND ORCHESTRA-V"}, {0x03, "unknown"}, {0xff, "unknown"}};
    for (const auto &c : cases) {
        // The cast lets the table hold numbers that belong to no board, such as 03h, which must
        // give "unknown".
        g_nSoundID = static_cast<SOUNDID>(c.id);
        EXPECT_EQ(expand("%SND%"), c.name);
    }

    // A board without the 86-type PCM part yields its name alone, with no status lines.
    g_nSoundID = SOUNDID_PC_9801_26K;
    EXPECT_EQ(expand("%EXSND%"), "PC-9801-26");
    g_nSoundID = SOUNDID_PC_9801_86;
    g_pcm86.fifo = 0x84;        // rate index 4: 11025 Hz
    // Bits 4 and 5 enable one channel each, so 30h is stereo and 50h is Mono-R. Bit 6 chooses 8
    // instead of 16 bits.
    g_pcm86.dactrl = 0x30;
    g_pcm86.virbuf = 100;
    g_pcm86.fifosize = 128;
    const VQ7INFOEX crlf = {"\r\n", nullptr};
    // The line feed text given by the caller is also used inside the value, not only for line
    // feeds in the template.
    EXPECT_EQ(expand("%EXSND%", 1024, &crlf),
              "PC-9801-86\r\n   PCM: 11025Hz 16bit Stereo\r\n        100 / 128 / 32768");
    g_nSoundID = SOUNDID_PC_9801_86_WSS;
    // The low three bits of fifo are the rate index; 7 is the slowest rate here, 4134 Hz.
    g_pcm86.fifo = 0x07;
    g_pcm86.dactrl = 0x50;
    EXPECT_EQ(expand("%EXSND%"), "PC-9801-86 + Mate-X PCM\n   PCM: 4134Hz 8bit Mono-R\n        100 / 128 / 32768");
    g_pcm86.dactrl = 0x20;
    // The name takes 23 characters and the line feed one, so position 24 begins the PCM line. The
    // 24 characters compared end just before the channel letter.
    EXPECT_EQ(expand("%EXSND%").substr(24, 24), "   PCM: 4134Hz 16bit Mon");
}

TEST_F(Info, RomImagesAndRhythmSamples)
{
    pccore.rom = 0;
    std::memset(&soundrom, 0, sizeof(soundrom));
    ideio.bios = 0;
    // The name is set while ideio.bios is 0, so "not exist" proves that the flag decides and not
    // the name.
    std::strcpy(ideio.biosname, "ide.rom");
    std::memset(pcidev.biosname, 0, sizeof(pcidev.biosname));
    gpib.enable = 0;
    EXPECT_EQ(expand("%BIOS%"), "not exist");
    gpib.enable = 1;
    EXPECT_EQ(expand("%BIOS%"), "gpib.rom");
    pccore.rom = 1;
    std::strcpy(soundrom.name, "sound26.rom");
    ideio.bios = 1;
    std::strcpy(pcidev.biosname, "pci.rom");
    // Entries keep a fixed order and are separated by commas, with none in front or behind.
    EXPECT_EQ(expand("%BIOS%"), "bios.rom, sound26.rom, ide.rom, pci.rom, gpib.rom");
    // names without terminator end at their arrays
    std::memset(soundrom.name, 's', sizeof(soundrom.name));
    // The other images are switched off so that only the unterminated name is left in the text.
    pccore.rom = 0;
    ideio.bios = 0;
    pcidev.biosname[0] = '\0';
    gpib.enable = 0;
    EXPECT_EQ(expand("%BIOS%"), std::string(sizeof(soundrom.name), 's'));

    // Only whether the pointer is null matters for this key, so one shared element will do for all
    // drums.
    static SINT16 dummy[1];
    for (int i = 0; i < RHYTHM_DRUMS; i++) {
        rhythmcfg.pcm[i].sample = (i == 1 || i == 4) ? nullptr : dummy;
    }
    // Each drum has a fixed place, and a missing sample turns its letter into an underscore: here
    // places 1 and 4, counted from 0.
    EXPECT_EQ(expand("%RHYTHM%"), "B_CH_R");
    for (int i = 0; i < RHYTHM_DRUMS; i++) {
        rhythmcfg.pcm[i].sample = nullptr;
    }
    EXPECT_EQ(expand("%RHYTHM%"), "______");
}

TEST_F(Info, HostDisplay)
{
    // Bit 0 of flag means full screen. The values with 80h show that another bit has no influence.
    const struct {
        UINT8 bpp, flag;
        const char *text;
    } cases[] = {{8, 0, "256-colors (window)"}, {16, 0x80, "65536-colors (window)"},
                 {24, 1, "full color (fullscreen)"}, {32, 0x81, "true color (fullscreen)"}};
    for (const auto &c : cases) {
        scrnmngp->bpp = c.bpp;
        scrnmngp->flag = c.flag;
        EXPECT_EQ(expand("%DISP%"), c.text);
    }
}

// Handler for keys the expander doesn't know. Returning FALSE says that nothing was produced, so
// the key vanishes from the text.
BOOL bracket(char *dst, const char *key, int maxlen, const VQ7INFOEX *)
{
    if (std::strcmp(key, "NONE") == 0) {
        return FALSE;
    }
    // snprintf cuts the text to the room left, terminator included.
    std::snprintf(dst, static_cast<size_t>(maxlen), "<%s>", key);
    // a handler may leave bytes behind and still report that it wrote nothing
    return std::strcmp(key, "SCRATCH") != 0;
}

TEST_F(Info, TemplateMechanics)
{
    // Fixes the base clock at 5 MHz, because %BASE% serves as the known key throughout this test.
    pccore.cpumode = 0;
    EXPECT_EQ(expand("100%% %BASE%"), "100% 5MHz");
    // Without a handler an unknown key is replaced by its own name.
    EXPECT_EQ(expand("%FOO% and %base%"), "FOO and 5MHz");
    // only the first 11 characters of a key count
    EXPECT_EQ(expand("%BASEXXXXXXXXXXXX%!"), "BASEXXXXXXX!");
    // A lone percent sign at the end disappears.
    EXPECT_EQ(expand("a%"), "a");
    // The end of the template closes an open key.
    EXPECT_EQ(expand("x%BASE"), "x5MHz");
    EXPECT_EQ(expand("one\ntwo"), "one\ntwo");
    const VQ7INFOEX crlf = {"\r\n", nullptr};
    EXPECT_EQ(expand("one\ntwo", 64, &crlf), "one\r\ntwo");
    const VQ7INFOEX ext = {"|", bracket};
    // The handler is asked only for unknown keys: FOO gets brackets, NONE gives nothing, and BASE
    // keeps its built-in text.
    EXPECT_EQ(expand("%FOO%%NONE%%BASE%\n", 64, &ext), "<FOO>5MHz|");
    // The bytes left behind by the handler must be cut off even if no further character overwrites
    // them; the next check has such a character.
    EXPECT_EQ(expand("a%SCRATCH%", 64, &ext), "a");
    EXPECT_EQ(expand("a%SCRATCH%b", 64, &ext), "ab");
}

TEST_F(Info, OutputStaysInsideTheBuffer)
{
    // maxlen includes the terminator, so 3 leaves room for two characters.
    EXPECT_EQ(expand("abc", 3), "ab");
    EXPECT_EQ(expand("abc", 1), "");
    pccore.cpumode = 0x20;
    // The value itself is cut, and the rest of the template finds no room.
    EXPECT_EQ(expand("%BASE%xyz", 3), "8M");
    EXPECT_EQ(expand("%FOOBAR%", 4), "FOO");
    const VQ7INFOEX crlf = {"\r\n", nullptr};
    // A two-character line feed may be split at the end of the buffer.
    EXPECT_EQ(expand("a\nb", 3, &crlf), "a\r");
    const VQ7INFOEX ext = {"", bracket};
    EXPECT_EQ(expand("%LONGKEY%", 5, &ext), "<LON");

    // Has no terminator, so any write by the three refused calls would show: no template, no room,
    // no destination.
    char buf[4] = {'q', 'q', 'q', 'q'};
    vq7info(buf, nullptr, 4, nullptr);
    vq7info(buf, "abc", 0, nullptr);
    vq7info(nullptr, "abc", 4, nullptr);
    EXPECT_EQ(std::string(buf, 4), "qqqq");
}

}  // namespace
