// Configuration file: every row of the main table survives a write and a
// read, limits and masks hold on reading, the text forms of the item types,
// and write failures are reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/bmsio.h"
#include "pccore.h"
#include "x/ini.h"
#include "x/main.h"
#include "x/oscfg.h"

namespace {

// The tests write small configuration files, read them into the global settings through the
// iniitem table, and compare fields or the text written back. The table rows point straight at
// vq7cfg, vq7oscfg and other globals, so a read changes program state that the fixture must
// restore before each test. These two copies, taken at program start, are the source for that, as
// vq7cfg_default is for vq7cfg. fieldsize and setvalue interpret a row's type for the round trip
// over the whole table, while the remaining tests pin down single rules.
const VQ7OSCFG oscfg_initial = vq7oscfg;
const _BMSIOCFG bmsiocfg_initial = bmsiocfg;

// Gives each test default settings, cleared read flags and a temporary folder of its own, which
// TearDown deletes with everything in it. It does not restore fddfolder, modulefile or the working
// directory; a test that depends on one of these sets it itself.
class Ini : public ::testing::Test {
protected:
    void SetUp() override
    {
        vq7cfg = vq7cfg_default;
        vq7oscfg = oscfg_initial;
        bmsiocfg = bmsiocfg_initial;
        // The flags are global. One left over from an earlier test would make ini_write put out a
        // read-only row that this test never read.
        std::memset(iniread_flag, 0, sizeof(BOOL) * iniitem_count);
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vq7initest.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/vq7rc";
    }

    void TearDown() override
    {
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Replaces the whole file. Binary mode keeps line ends and UTF-8 bytes exactly as given.
    void writefile(const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    // A file that cannot be opened gives an empty string, so a search for expected text in it
    // fails.
    std::string readfile(const std::string &name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The main section of a file holding these key lines.
    void readmain(const std::string &lines)
    {
        writefile(std::string("[") + ini_title + "]\n" + lines);
        // Settings are not reset first: a key absent from the lines keeps the value it had before
        // the call.
        ini_read(path.c_str(), ini_title, iniitem, iniitem_count);
    }

    // Saves the main section with TRUE, which starts the file afresh, and returns its text. The
    // check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    std::string writemain(void)
    {
        EXPECT_EQ(ini_write(path.c_str(), ini_title, iniitem, iniitem_count, TRUE), SUCCESS);
        return readfile(path);
    }

    // Looks a row up by its exact, case-sensitive key. A missing key is recorded as a test failure
    // and gives null, so keys listed in a test must exist in the table.
    const INITBL *row(const char *key)
    {
        for (UINT i = 0; i < iniitem_count; i++) {
            if (std::strcmp(iniitem[i].item, key) == 0) {
                return &iniitem[i];
            }
        }
        ADD_FAILURE() << "no row " << key;
        return nullptr;
    }

    std::string dir;
    std::string path;
};

// The size in bytes of the field a row writes and reads.
size_t fieldsize(const INITBL &p)
{
    // The mask strips flags such as INIFLAG_MAX, which share the word with the type.
    switch (p.itemtype & INITYPE_MASK) {
        case INITYPE_STR:
            return p.arg;
        // Here arg counts elements and not bytes: a list of 8 numbers takes 32 bytes.
        case INITYPE_ARGU32:
            return 4 * p.arg;
        case INITYPE_ARGH8:
            return p.arg;
        case INITYPE_SINT16:
        case INITYPE_UINT16:
        case INITYPE_HEX16:
            return 2;
        case INITYPE_SINT32:
        case INITYPE_UINT32:
        case INITYPE_HEX32:
            return 4;
        default:
            return 1;
    }
}

// A value for row i unlike the default, inside the row's limit and mask.
void setvalue(const INITBL &p, UINT i)
{
    void *v = p.value;
    // The factor spreads the values, so neighbouring rows differ and a value stored in the wrong
    // row shows up.
    UINT32 n = 0x5a17u * (i + 1);
    if (p.itemtype & INIFLAG_MAX) {
        // The limit itself is allowed, hence the + 1. For row 0 and a limit of 32, 23063 % 33
        // gives 29.
        n %= p.arg + 1;
    }
    if (p.itemtype & INIFLAG_AND) {
        n &= p.arg;
    }
    switch (p.itemtype & INITYPE_MASK) {
        case INITYPE_STR: {
            // UTF-8 folder names and now and then a quote; short fields ASCII
            std::string s = "/home/ユーザー/dir" + std::to_string(i);
            if (i % 3 == 0) {
                s += " \"q\"";
            }
            // The length counts UTF-8 bytes, and one byte must remain for the terminator. The
            // short form is plain ASCII, so cutting it cannot split a character.
            if (s.size() >= p.arg) {
                s = ("m" + std::to_string(i)).substr(0, p.arg - 1);
            }
            // The round trip compares all arg bytes, not only those up to the terminator, so the
            // rest of the field needs a known value.
            std::memset(v, 0, p.arg);
            std::memcpy(v, s.data(), s.size());
            break;
        }
        case INITYPE_BOOL:
            *static_cast<UINT8 *>(v) = (*static_cast<UINT8 *>(v) == 0) ? 1 : 0;
            break;
        case INITYPE_BITMAP:
            // Flips only the row's own bit: arg 10 means byte 1, bit 2.
            static_cast<UINT8 *>(v)[p.arg >> 3] ^= (UINT8)(1 << (p.arg & 7));
            break;
        case INITYPE_ARGU32:
            for (UINT k = 0; k < p.arg; k++) {
                // Odd elements are negative, so the sign is tested too: row 2 gets 2, -1002, 2002
                // and so on.
                static_cast<SINT32 *>(v)[k] = (SINT32)(k * 1000 + i) * ((k & 1) ? -1 : 1);
            }
            break;
        case INITYPE_ARGH8:
            for (UINT k = 0; k < p.arg; k++) {
                static_cast<UINT8 *>(v)[k] = (UINT8)(i * 7 + k * 31);
            }
            break;
        case INITYPE_SINT16:
        case INITYPE_UINT16:
        case INITYPE_HEX16:
            *static_cast<UINT16 *>(v) = (UINT16)n;
            break;
        case INITYPE_SINT32:
        case INITYPE_UINT32:
        case INITYPE_HEX32:
            std::memcpy(v, &n, 4);
            break;
        // The keyboard, sound driver and interpolation rows are stored as words, so each needs a
        // number that has one: 1 is a US keyboard, 0 no sound, 3 the hyper filter.
        case INITYPE_KB:
            *static_cast<UINT8 *>(v) = 1;
            break;
        case INITYPE_SNDDRV:
            *static_cast<UINT8 *>(v) = 0;
            break;
        case INITYPE_INTERP:
            *static_cast<UINT8 *>(v) = 3;
            break;
        default:
            *static_cast<UINT8 *>(v) = (UINT8)n;
            break;
    }
}

TEST_F(Ini, EveryRowOfTheMainTableSurvivesWriteAndRead)
{
    for (UINT i = 0; i < iniitem_count; i++) {
        setvalue(iniitem[i], i);
        iniread_flag[i] = TRUE;     // read-only rows are written too
    }
    // The snapshot waits until all rows are set, so that it includes any byte a later row has
    // changed as well.
    std::vector<std::vector<UINT8>> want;
    for (UINT i = 0; i < iniitem_count; i++) {
        const UINT8 *v = static_cast<const UINT8 *>(iniitem[i].value);
        want.emplace_back(v, v + fieldsize(iniitem[i]));
    }
    const VQ7CFG cfgwritten = vq7cfg;
    writemain();

    // Without going back to the defaults, a row that the reader skipped would still hold the
    // written value and pass.
    vq7cfg = vq7cfg_default;
    vq7oscfg = oscfg_initial;
    bmsiocfg = bmsiocfg_initial;
    ini_read(path.c_str(), ini_title, iniitem, iniitem_count);
    for (UINT i = 0; i < iniitem_count; i++) {
        const UINT8 *v = static_cast<const UINT8 *>(iniitem[i].value);
        EXPECT_EQ(std::vector<UINT8>(v, v + fieldsize(iniitem[i])), want[i]) << iniitem[i].item;
    }
    EXPECT_EQ(std::memcmp(&vq7cfg.fddequip, &cfgwritten.fddequip, 1), 0);
}

TEST_F(Ini, ReadingAppliesLimitsAndMasks)
{
    struct Case {
        const char *line;
        const char *key;
        UINT32 want;
    };
    // Numbers beyond a limit are clamped to the nearest end, so 99 becomes 32 and -5 becomes 0.
    // BG_COLOR is masked instead: hexadecimal 12345678 loses its top byte and leaves 345678h.
    // BMS_Port shows that a full 32-bit value passes unchanged.
    const Case cases[] = {
        {"paddingx = 99", "paddingx", 32},
        {"paddingy = -5", "paddingy", 0},
        {"BEEP_vol = 7", "BEEP_vol", 3},
        {"optSPBVL = 30", "optSPBVL", 24},
        {"volume_F = 200", "volume_F", 128},
        {"DAVOLUME = 255", "DAVOLUME", 128},
        {"Seek_Vol = 101", "Seek_Vol", 100},
        {"RPal_tim = 65", "RPal_tim", 64},
        {"com2port = 9", "com2port", 5},
        {"DspClock = 7", "DspClock", 3},
        {"GRCG_EGC = 6", "GRCG_EGC", 2},
        {"LCD_MODE = 5", "LCD_MODE", 1},
        {"BG_COLOR = 12345678", "BG_COLOR", 0x345678},
        {"BMS_Port = 123400ec", "BMS_Port", 0x123400ec},
    };
    std::string lines;
    for (const Case &c : cases) {
        lines += std::string(c.line) + "\n";
    }
    readmain(lines);
    for (const Case &c : cases) {
        const INITBL *p = row(c.key);
        UINT32 got = 0;
        // Copies only the field's own bytes into a zeroed number, so on a little-endian host
        // one-byte and four-byte fields compare alike.
        std::memcpy(&got, p->value, fieldsize(*p));
        EXPECT_EQ(got, c.want) << c.line;
    }
}

TEST_F(Ini, ListsOfNumbersAndBytes)
{
    // These three values are markers: they must survive, because the lists below end before
    // reaching them.
    vq7cfg.vf1_param[0][0][2] = 77;
    vq7cfg.dipsw[1] = 0x11;
    vq7cfg.dipsw[2] = 0x22;
    readmain("Joy1_btn = 1 2 5 6\n"
             "DIPswtch = 3e zz 7b\n"
             "vf1_p0_p0 = 5, -3\n");
    EXPECT_EQ(std::vector<UINT8>(vq7oscfg.JOY1BTN, vq7oscfg.JOY1BTN + 4), (std::vector<UINT8>{1, 2, 5, 6}));
    // the token without a hexadecimal digit ends the list
    EXPECT_EQ(vq7cfg.dipsw[0], 0x3e);
    EXPECT_EQ(vq7cfg.dipsw[1], 0x11);
    EXPECT_EQ(vq7cfg.dipsw[2], 0x22);
    // a shorter list sets its elements only
    EXPECT_EQ(vq7cfg.vf1_param[0][0][0], 5u);
    EXPECT_EQ((SINT32)vq7cfg.vf1_param[0][0][1], -3);
    EXPECT_EQ(vq7cfg.vf1_param[0][0][2], 77u);

    const std::string text = writemain();
    // Byte lists are written as two hexadecimal digits and a space each, including after the last;
    // number lists use commas and print every element, so the untouched 77 appears.
    EXPECT_NE(text.find("\nJoy1_btn = 01 02 05 06 \n"), std::string::npos);
    EXPECT_NE(text.find("\nvf1_p0_p0 = 5,-3,77,0,0,0,0,0\n"), std::string::npos);
}

TEST_F(Ini, KeywordsOfTheKeyboardInterpolationAndSoundDriver)
{
    struct Case {
        const char *value;
        UINT8 before;
        UINT8 want;
    };
    // For the recognised words the value before is the opposite of the one wanted, so passing
    // proves a store. The unknown word is tried from both sides and must change nothing.
    const Case keyboards[] = {
        {"DOS/V", 1, 0}, {"jis", 1, 0}, {"PCAT", 1, 0}, {"KEY101-US", 0, 1}, {"us", 0, 1},
        {"101", 0, 1}, {"xyz", 1, 1}, {"xyz", 0, 0},
    };
    for (const Case &c : keyboards) {
        vq7oscfg.KEYBOARD = c.before;
        readmain(std::string("keyboard = ") + c.value + "\n");
        EXPECT_EQ(vq7oscfg.KEYBOARD, c.want) << c.value;
    }
    const Case interps[] = {{"NEAREST", 9, 0}, {"tiles", 9, 1}, {"HYPER", 9, 3}, {"BILINEAR", 9, 2},
                            {"linear", 9, 2}};
    for (const Case &c : interps) {
        readmain(std::string("dinterp_ = ") + c.value + "\n");
        EXPECT_EQ(vq7oscfg.drawinterp, c.want) << c.value;
    }
    // The order matters: sdl sets 1 first, so the 0 after nosound is a real change.
    readmain("sounddrv = sdl\n");
    EXPECT_EQ(vq7oscfg.snddrv, 1);
    readmain("sounddrv = nosound\n");
    EXPECT_EQ(vq7oscfg.snddrv, 0);
}

TEST_F(Ini, AFileWithoutTheDriverKeyKeepsSdl)
{
    // The sample rate is there to prove that the section was read at all.
    readmain("SampleHz = 22050\n");
    EXPECT_EQ(vq7oscfg.snddrv, 1);
    EXPECT_EQ(vq7cfg.samplingrate, 22050u);
}

TEST_F(Ini, TheLaterLineWinsAndOtherSectionsAreSkipped)
{
    // Four different rates tell the possible mistakes apart: 11025 or 96000 would mean a foreign
    // section was used, 22050 that the first line won or that key case mattered.
    writefile(std::string("[other]\nSampleHz = 11025\n[") + ini_title + "]\nSampleHz = 22050\n"
              "samplehz = 48000\n[VQ7 keydisp]\nSampleHz = 96000\n");
    ini_read(path.c_str(), ini_title, iniitem, iniitem_count);
    EXPECT_EQ(vq7cfg.samplingrate, 48000u);
}

TEST_F(Ini, StringsAreQuotedWhereTheReaderWouldLoseBytes)
{
    struct Case {
        const char *value;
        const char *line;
    };
    // Quotes are added for a blank at either end and for a quote inside, which is also doubled.
    // Plain UTF-8 and the empty string are written bare.
    const Case cases[] = {
        {" lead", "FDfolder = \" lead\"\n"},
        {"trail ", "FDfolder = \"trail \"\n"},
        {"a\"b", "FDfolder = \"a\"\"b\"\n"},
        {"/home/ユーザー/disk.d88", "FDfolder = /home/ユーザー/disk.d88\n"},
        {"", "FDfolder = \n"},
    };
    for (const Case &c : cases) {
        std::strcpy(fddfolder, c.value);
        const std::string text = writemain();
        EXPECT_NE(text.find(std::string("\n") + c.line), std::string::npos) << c.value;
    }
    // read back unchanged, however often it is saved
    std::strcpy(fddfolder, "a\"b");
    // Two rounds catch quoting that is not fully undone, since the string would then grow with
    // each save. Clearing the field makes sure the result comes from the file.
    for (int n = 0; n < 2; n++) {
        writemain();
        fddfolder[0] = '\0';
        ini_read(path.c_str(), ini_title, iniitem, iniitem_count);
        EXPECT_STREQ(fddfolder, "a\"b");
    }
}

TEST_F(Ini, LongPathsAreWrittenWholeAndTooLongValuesRefused)
{
    // 1 + 598 + 1 makes 600 characters, which must come out on one line without being cut.
    const std::string longpath = "/" + std::string(598, 'p') + "/";
    std::strcpy(fddfolder, longpath.c_str());
    const std::string text = writemain();
    EXPECT_NE(text.find("\nFDfolder = " + longpath + "\n"), std::string::npos);

    // pc_model holds 7 bytes: a longer value leaves the field as it was
    std::strcpy(vq7cfg.model, "VX");
    readmain("pc_model = EPSONXYZ\n");
    EXPECT_STREQ(vq7cfg.model, "VX");
    readmain("pc_model = EPSON\n");
    EXPECT_STREQ(vq7cfg.model, "EPSON");
}

TEST_F(Ini, ReadOnlyRowsAreWrittenOnlyWhenTheyWereRead)
{
    // Changing the setting in memory does not raise the row's read flag, so the row stays out of
    // the file, while the ordinary HDD1FILE row is written regardless.
    std::strcpy(vq7cfg.sasihdd[2], "/changed/in/a/dialog.hdi");
    std::string text = writemain();
    EXPECT_EQ(text.find("HDD3FILE"), std::string::npos);
    EXPECT_NE(text.find("\nHDD1FILE = "), std::string::npos);

    readmain("HDD3FILE = /disk3.hdi\nREADONLY = true\n");
    text = writemain();
    EXPECT_NE(text.find("\nHDD3FILE = /disk3.hdi\n"), std::string::npos);
    EXPECT_NE(text.find("\nREADONLY = true\n"), std::string::npos);
}

// A hard-disk image named relatively is the file in the folder the program
// was started in, wherever it is used later; one that would not fit when
// made absolute is refused like any value too long for its field.
TEST_F(Ini, ImagePathsAreReadAsAbsolutePaths)
{
    char before[MAX_PATH];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char cwd[MAX_PATH];
    // The folder's name is asked for again because /tmp may be a symbolic link, and then getcwd
    // reports a different path from dir.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    const std::string here = cwd;

    readmain("HDD1FILE = rel.hdi\nHDD2FILE = /abs/two.nhd\nHDD3FILE = sub/three.thd\nHDD4FILE = \n");
    EXPECT_EQ(std::string(vq7cfg.sasihdd[0]), here + "/rel.hdi");
    EXPECT_STREQ(vq7cfg.sasihdd[1], "/abs/two.nhd");
    EXPECT_EQ(std::string(vq7cfg.sasihdd[2]), here + "/sub/three.thd");
    EXPECT_STREQ(vq7cfg.sasihdd[3], "");
    const std::string text = writemain();
    EXPECT_NE(text.find("\nHDD1FILE = " + here + "/rel.hdi\n"), std::string::npos);

    // With a folder of 22 characters the name has MAX_PATH - 23; folder, slash and name then make
    // exactly MAX_PATH, leaving no byte for the terminator.
    const std::string fits = std::string(MAX_PATH - here.size() - 1, 'n');  // one byte too many with the folder
    readmain("HDD1FILE = " + fits + "\n");
    EXPECT_EQ(std::string(vq7cfg.sasihdd[0]), here + "/rel.hdi");
    // Goes back before TearDown removes the folder, so that later tests do not run in a deleted
    // directory.
    ASSERT_EQ(chdir(before), 0);
}

TEST_F(Ini, TheSecondBeepFieldHasAKeyOfItsOwn)
{
    // Both keys are in one file with different values, so one landing in the other's field would
    // be noticed.
    readmain("SBEEPLEN = 5\nSBEEPADJ = true\n");
    EXPECT_EQ(vq7cfg.sbeeplen, 5);
    EXPECT_EQ(vq7cfg.sbeepadj, 1);
}

TEST_F(Ini, AppendedSectionsFollowTheMainSection)
{
    writemain();
    // Any 32-bit field will do here; paddingx is borrowed, and its initial value gives the 0
    // expected below.
    const INITBL extra[] = {{"WindposX", INITYPE_SINT32, &vq7oscfg.paddingx, 0}};
    EXPECT_EQ(ini_write(path.c_str(), "VQ7 keydisp", extra, 1, FALSE), SUCCESS);
    const std::string text = readfile(path);
    // rfind with position 0 tests whether the text starts with the main section, which shows that
    // FALSE appended and did not replace.
    EXPECT_EQ(text.rfind(std::string("[") + ini_title + "]\n", 0), 0u);
    EXPECT_NE(text.find("\n[VQ7 keydisp]\nWindposX = 0\n"), std::string::npos);
}

TEST_F(Ini, WriteFailuresAreReported)
{
    EXPECT_EQ(ini_write((dir + "/no/such/folder/rc").c_str(), ini_title, iniitem, iniitem_count, TRUE),
              FAILURE);
    // On Linux this device can be opened but refuses the data, so the error appears only while
    // writing or closing, unlike the missing folder above.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(ini_write("/dev/full", ini_title, iniitem, iniitem_count, TRUE), FAILURE);
    }
}

TEST_F(Ini, SavingReplacesTheFileOnlyWhenComplete)
{
    // initsave takes its target from this global and not from an argument.
    std::strcpy(modulefile, path.c_str());
    writefile("old contents\n");
    vq7cfg.samplingrate = 96000;
    ASSERT_EQ(initsave(), SUCCESS);
    const std::string text = readfile(path);
    EXPECT_NE(text.find("\nSampleHz = 96000\n"), std::string::npos);
    // The temporary file must be gone after a successful save.
    EXPECT_NE(access((path + ".new").c_str(), F_OK), 0);

    // a folder that cannot take the temporary file: the old file stays
    if (geteuid() != 0) {
        chmod(dir.c_str(), 0500);
        EXPECT_EQ(initsave(), FAILURE);
        // Write permission has to return before TearDown, which could not delete the contents
        // otherwise.
        chmod(dir.c_str(), 0700);
        EXPECT_EQ(readfile(path), text);
    }
    modulefile[0] = '\0';
}

TEST_F(Ini, InitloadKeepsTheHostDefaults)
{
    std::strcpy(modulefile, path.c_str());
    writefile(std::string("[") + ini_title + "]\ns_NOWAIT = true\n");
    // Loading may change the live settings only; the table of defaults must still say 0
    // afterwards.
    initload();
    EXPECT_EQ(vq7oscfg.NOWAIT, 1);
    EXPECT_EQ(vq7oscfg_default.NOWAIT, 0);
    modulefile[0] = '\0';
}

}  // namespace
