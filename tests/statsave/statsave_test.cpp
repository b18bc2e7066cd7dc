// Save-state files: the layout a saved machine has, the checker's findings,
// and crafted files that must be refused without changing the machine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "cpucore.h"
#include "pccore.h"
#include "statsave.h"
#include "cpu386/ia32/paging.h"
#include "diskimage/fddfile.h"
#include "fdd/sxsi.h"
#include "io/dmac.h"
#include "sound/sound.h"
#include "tests/common/statefile.h"
#include "tests/ide/hdimage.h"
#include "tests/statsave/statsave_machine.h"

namespace {

// The path field of the STATPATH record at `at` of a section's data.
void setpath(Bytes &data, size_t at, const std::string &path)
{
    std::memset(&data[at], 0, 4096);
    std::memcpy(&data[at], path.c_str(), path.size());
}

// The sections in which two files differ, by name.
std::string changed(const Bytes &a, const Bytes &b)
{
    const STATEFILE x = split(a);
    const STATEFILE y = split(b);
    std::string names;
    for (size_t i = 0; i < x.sections.size() || i < y.sections.size(); i++) {
        if (i >= x.sections.size() || i >= y.sections.size() || x.sections[i].name != y.sections[i].name ||
            x.sections[i].data != y.sections[i].data) {
            names += (i < x.sections.size() ? x.sections[i].name : y.sections[i].name) + " ";
        }
    }
    return names;
}

// A machine booted from a floppy that runs the round-trip guest.
class StateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testdir();
        image = dir + "/boot.hdm";
        Bytes boot = readbytes(VQ7_GUEST_DIR "/statsave/roundtrip.bin");
        ASSERT_EQ(boot.size(), 1024u);
        boot.resize(77 * 2 * 8 * 1024, 0);
        writebytes(image, boot);

        configure(1);
        // the alternative FM generator's record advances with the host's sound
        // stream, not with the machine: these files are compared byte for byte
        vq7cfg.usealtfm = 0;
        std::snprintf(vq7cfg.fddfile[0], sizeof(vq7cfg.fddfile[0]), "%s", image.c_str());
        pccore_init();
        pccore_reset();
        ASSERT_EQ(fdd_set(0, image.c_str(), FTYPE_NONE, 0), SUCCESS);
        for (int f = 0; f < 60; f++) {
            pccore_exec(TRUE);
        }
        good = dir + "/good.sav";
        ASSERT_EQ(state_save(good), 0);
        file = readbytes(good);
        ASSERT_GT(file.size(), 48u);
    }
    void TearDown() override { pccore_term(); }

    // Saves the running machine again, to compare with before.
    Bytes now()
    {
        const std::string path = dir + "/now.sav";
        EXPECT_EQ(state_save(path), 0);
        return readbytes(path);
    }

    std::string dir;
    std::string image;
    std::string good;
    Bytes file;
};

TEST_F(StateFile, LayoutOfASavedMachine)
{
    const char name[16] = "Vornhallowmarsh";
    const char vername[28] = "create by VQ7.EXE";
    EXPECT_EQ(std::memcmp(file.data(), name, 16), 0);
    EXPECT_EQ(std::memcmp(file.data() + 16, vername, 28), 0);
    EXPECT_EQ(rd32(file, 44), 0x2a62u);

    STATEFILE sf = split(file);
    ASSERT_FALSE(sf.sections.empty());
    EXPECT_EQ(sf.sections.front().name, "PCCORE");
    EXPECT_EQ(sf.sections.front().offset, 48u);
    EXPECT_EQ(sf.sections.front().data.size(), 36u);
    EXPECT_EQ(sf.sections.back().name, "TERMINATE");
    EXPECT_TRUE(sf.sections.back().data.empty());
    EXPECT_EQ(sf.sections.back().offset + 16, file.size());

    // table order, the raw records at their sizes
    const std::vector<std::pair<const char *, size_t>> expect = {
        {"PCCORE", 36}, {"CPU286", 960}, {"CPUID", 244}, {"CPUMSR", 264}, {"CPUTLB", 1024}, {"MEMORY", 0x130000},
        {"EXTMEM", 0x100000}, {"VRAMEX", 0x80000}, {"ARTIC", 8}, {"CGROM", 12}, {"CGWINDOW", 12},
        {"CRTC", 24}, {"CRTC2", 6}, {"DMAC", 348}, {"EGC", 640}, {"FDC", 0x807c}, {"EMSIO", 20},
        {"GDC1", 0x730}, {"GDC2", 7}, {"PIT", 40}, {"MOUSE", 36}, {"NECIO", 2}, {"NMIIO", 4},
        {"VQ7SYSPORT", 48}, {"PIC", 24}, {"RS232C", 20}, {"RS232CFIFO", 4}, {"SYSTEMPORT", 1},
        {"uPD4990", 20}, {"uPD4990HRT", 20}, {"PCI", 0x147b0}, {"VRAMCTRL", 0x114}, {"TEXTRAM", 12},
        {"GAIJI", 8192}, {"CALENDAR", 40}, {"KEYSTAT", 6}, {"PALEVENT", 0x204c}, {"MPU98II", 0x524},
        {"SMPU98", 0xa60}, {"FDD", 4 * 4112}, {"BEEP", 0x83c}, {"IDE", 0x661c}, {"SCSI", 0x14058},
        {"PC9861K", 0x34}, {"WAB", 0x2c}, {"WABCFG", 0x1c}, {"VQ7CLVGA", 0x30}, {"BIOSIOEMU", 172},
        {"PEGC", 0x4c},
    };
    size_t k = 0;
    for (const auto &e : expect) {
        while (k < sf.sections.size() && sf.sections[k].name != e.first) {
            k++;
        }
        ASSERT_LT(k, sf.sections.size()) << e.first << " missing or out of order";
        EXPECT_EQ(sf.sections[k].data.size(), e.second) << e.first;
    }
    // no EPSON section on a machine of another maker; four paths of floppies
    EXPECT_FALSE(sf.has("EPSON"));
    EXPECT_EQ(sf["FDD"].data.size(), 4u * 4112);
    EXPECT_STREQ(reinterpret_cast<const char *>(sf["FDD"].data.data()), image.c_str());
    // a section of one byte is padded with 15 zero bytes
    const SECTION &one = sf["SYSTEMPORT"];
    for (size_t i = 1; i < 16; i++) {
        EXPECT_EQ(file[one.offset + 16 + i], 0) << i;
    }
    // the event list names the timer by its identifier
    const Bytes &ev = sf["EVENT"].data;
    bool timer = false;
    for (size_t i = 0; i < rd32(ev, 0); i++) {
        timer = timer || (std::memcmp(&ev[8 + i * 16], "pit ", 4) == 0 && std::memcmp(&ev[20 + i * 16], "epit", 4) == 0);
    }
    EXPECT_TRUE(timer);
    // without extended memory there is no EXTMEM section
    vq7cfg.EXTMEM = 0;
    pccore_reset();
    EXPECT_FALSE(split(now()).has("EXTMEM"));
}

TEST_F(StateFile, CheckerFindings)
{
    char buf[1024];
    EXPECT_EQ(statsave_check(good.c_str(), buf, sizeof(buf)), STATFLAG_SUCCESS);
    EXPECT_STREQ(buf, "");

    // a machine record of 32 bytes is accepted and its maximum multiple follows the multiple
    STATEFILE sf = split(file);
    sf["PCCORE"].data.resize(32);
    const std::string shortcore = dir + "/shortcore.sav";
    writebytes(shortcore, join(sf));
    EXPECT_EQ(statsave_check(shortcore.c_str(), buf, sizeof(buf)), STATFLAG_SUCCESS);
    EXPECT_EQ(state_load(shortcore), STATFLAG_SUCCESS);
    EXPECT_EQ(pccore.maxmultiple, pccore.multiple);

    // an unknown section is skipped with a warning, by checker and loader
    sf = split(file);
    sf.sections.insert(sf.sections.begin() + 1, SECTION{"NOSUCHSECT", 0, Bytes(5, 1), 0});
    const std::string unknown = dir + "/unknown.sav";
    writebytes(unknown, join(sf));
    EXPECT_EQ(statsave_check(unknown.c_str(), buf, sizeof(buf)), STATFLAG_WARNING);
    EXPECT_EQ(state_load(unknown), STATFLAG_WARNING);

    // a changed floppy image, then a missing one
    struct utimbuf t = {1000000000, 1000000000};
    ASSERT_EQ(utime(image.c_str(), &t), 0);
    EXPECT_EQ(statsave_check(good.c_str(), buf, sizeof(buf)), STATFLAG_DISKCHG);
    EXPECT_EQ(std::string(buf), "FDD1: updated (" + image + ")\n");
    const std::string moved = image + ".moved";
    ASSERT_EQ(std::rename(image.c_str(), moved.c_str()), 0);
    EXPECT_EQ(statsave_check(good.c_str(), buf, sizeof(buf)), STATFLAG_DISKCHG);
    EXPECT_EQ(std::string(buf), "FDD1: not found (" + image + ")\n");
    std::rename(moved.c_str(), image.c_str());

    // any byte of the header, the processor record at any other size
    for (size_t at : {0, 20, 44, 47}) {
        Bytes b = file;
        b[at] ^= 1;
        const std::string path = dir + "/header.sav";
        writebytes(path, b);
        EXPECT_EQ(statsave_check(path.c_str(), buf, sizeof(buf)), STATFLAG_FAILURE) << at;
    }
    sf = split(file);
    sf["CPU286"].data.resize(959);
    writebytes(shortcore, join(sf));
    EXPECT_EQ(statsave_check(shortcore.c_str(), buf, sizeof(buf)), STATFLAG_FAILURE);
}

// Each class of field that counts, indexes or names something, set out of
// range: refused, and the machine is exactly as before.
TEST_F(StateFile, CraftedFilesAreRefusedWithoutAChange)
{
    const std::string fifo = dir + "/fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct CASE {
        const char *what;
        std::function<void(STATEFILE &)> spoil;
    };
    const CASE cases[] = {
        {"PIC initialisation step", [](STATEFILE &f) { f["PIC"].data[9] = 4; }},
        {"BIOS port-access count", [](STATEFILE &f) { f["BIOSIOEMU"].data[1] = 21; }},
        {"command-port position", [](STATEFILE &f) { wr32(f["VQ7SYSPORT"].data, 32, 16); }},
        {"command-port reply position", [](STATEFILE &f) { wr32(f["VQ7SYSPORT"].data, 36, 0xffffffff); }},
        {"DMA device count", [](STATEFILE &f) { wr32(f["DMAC"].data, 328, 9); }},
        {"calendar bit position", [](STATEFILE &f) { wr32(f["uPD4990"].data, 12, 64); }},
        {"segment index", [](STATEFILE &f) {
             f["CPU286"].data[395] = 1;
             wr32(f["CPU286"].data, 396, 6);
         }},
        {"PCI BIOS routing count", [](STATEFILE &f) { f["PCI"].data[82344] = 33; }},
        {"event count", [](STATEFILE &f) { wr32(f["EVENT"].data, 0, 36); }},
        {"event listed twice", [](STATEFILE &f) {
             Bytes &e = f["EVENT"].data;
             const UINT32 n = rd32(e, 0);
             ASSERT_GE(n, 1u);
             e.insert(e.begin() + 8, e.begin() + 8, e.begin() + 24);
             wr32(e, 0, n + 1);
         }},
        {"EGC shifter offset", [](STATEFILE &f) { wr32(f["EGC"].data, 60, 0x1000); }},
        {"GDC FIFO count", [](STATEFILE &f) { f["GDC1"].data[320] = 33; }},
        {"port state size", [](STATEFILE &f) {
             Bytes blob(32, 0);
             wr32(blob, 0, 4096);
             f.sections.insert(f.sections.end() - 1, SECTION{"CMRS232C", 0, blob, 0});
         }},
        {"extended memory above the reset's limit", [](STATEFILE &f) {
             f["PCCORE"].data[12] = (UINT8)((PCCORE_MAXEXTMEM + 1) & 0xff);
             f["PCCORE"].data[13] = (UINT8)((PCCORE_MAXEXTMEM + 1) >> 8);
         }},
        {"extended memory of another size", [](STATEFILE &f) { f["EXTMEM"].data.resize(0x80000); }},
        {"clock multiple 0", [](STATEFILE &f) { wr32(f["PCCORE"].data, 4, 0); }},
        {"floppy path naming a folder", [&](STATEFILE &f) { setpath(f["FDD"].data, 4112, dir); }},
        {"floppy path naming a FIFO", [&](STATEFILE &f) { setpath(f["FDD"].data, 0, fifo); }},
        {"floppy path naming a device", [](STATEFILE &f) { setpath(f["FDD"].data, 0, "/dev/zero"); }},
        {"CD-ROM path naming a folder", [&](STATEFILE &f) {
             Bytes &d = f["SXSI"].data;
             ASSERT_EQ(d.size(), 12u + 4112) << "one unit, the CD-ROM drive";
             setpath(d, 12, dir);
         }},
        {"floppy path without an end", [](STATEFILE &f) { std::memset(f["FDD"].data.data(), 'a', 4096); }},
        {"storage unit type", [](STATEFILE &f) { f["SXSI"].data[0] = 3; }},
        {"86-PCM record longer than it is", [](STATEFILE &f) {
             Bytes &d = f["FMBOARD"].data;
             const size_t at = d.size() - 65648 - 4;
             ASSERT_EQ(rd32(d, at), 65648u);
             wr32(d, at, 65649);
         }},
        {"section version", [](STATEFILE &f) { f["PIT"].ver = 1; }},
        {"first section not the machine record", [](STATEFILE &f) { std::swap(f.sections[0], f.sections[1]); }},
    };
    const Bytes before = now();
    for (const CASE &c : cases) {
        STATEFILE sf = split(file);
        c.spoil(sf);
        const std::string path = dir + "/crafted.sav";
        writebytes(path, join(sf));
        EXPECT_EQ(state_load(path), STATFLAG_FAILURE) << c.what;
        EXPECT_EQ(changed(before, now()), "") << c.what << ": the machine changed";
    }
    // a file cut short, and a section that claims more than the file holds
    Bytes cut(file.begin(), file.begin() + (long)(file.size() / 2));
    writebytes(dir + "/cut.sav", cut);
    EXPECT_EQ(state_load(dir + "/cut.sav"), STATFLAG_FAILURE);
    Bytes big = file;
    wr32(big, 48 + 12, 0x7fffffff);
    writebytes(dir + "/big.sav", big);
    EXPECT_EQ(state_load(dir + "/big.sav"), STATFLAG_FAILURE);
    EXPECT_TRUE(now() == before);
}

// Each image is reopened from the path the state holds, whatever the
// drives hold: its write protection kept, a missing one named and its drive
// left empty, and anything but a regular file refused by the checker.
TEST_F(StateFile, ImagesComeBackFromTheirPaths)
{
    // a second floppy, inserted write-protected, that no configuration names
    const std::string second = dir + "/second.hdm";
    writebytes(second, Bytes(77 * 2 * 8 * 1024, 0));
    ASSERT_EQ(fdd_set(1, second.c_str(), FTYPE_NONE, 1), SUCCESS);
    const std::string both = dir + "/both.sav";
    ASSERT_EQ(state_save(both), 0);
    auto emptydrives = [] {
        for (UINT d = 0; d < 4; d++) {
            fdd_eject(d);
            vq7cfg.fddfile[d][0] = '\0';
        }
    };
    emptydrives();
    EXPECT_EQ(state_load(both), STATFLAG_SUCCESS);
    EXPECT_STREQ(fdd_diskname(0), image.c_str());
    EXPECT_STREQ(fdd_diskname(1), second.c_str());
    EXPECT_FALSE(fdd_diskprotect(0));
    EXPECT_TRUE(fdd_diskprotect(1));

    // an image made read-only since is protected though the state says not
    ASSERT_EQ(chmod(image.c_str(), 0444), 0);
    emptydrives();
    EXPECT_EQ(state_load(both), STATFLAG_SUCCESS);
    EXPECT_TRUE(fdd_diskprotect(0));
    ASSERT_EQ(chmod(image.c_str(), 0644), 0);

    // a missing image: its line, and its drive stays empty however it was
    ASSERT_EQ(std::rename(second.c_str(), (second + ".moved").c_str()), 0);
    char buf[1024];
    EXPECT_EQ(statsave_check(both.c_str(), buf, sizeof(buf)), STATFLAG_DISKCHG);
    EXPECT_EQ(std::string(buf), "FDD2: not found (" + second + ")\n");
    ASSERT_EQ(fdd_set(1, image.c_str(), FTYPE_NONE, 1), SUCCESS);
    EXPECT_EQ(state_load(both), STATFLAG_DISKCHG);
    EXPECT_TRUE(fdd_diskready(0));
    EXPECT_FALSE(fdd_diskready(1));

    // a folder: refused with its line
    STATEFILE sf = split(readbytes(both));
    setpath(sf["FDD"].data, 4112, dir);
    writebytes(both, join(sf));
    EXPECT_EQ(statsave_check(both.c_str(), buf, sizeof(buf)), STATFLAG_FAILURE);
    EXPECT_EQ(std::string(buf), "FDD2: " + dir + " is not an image file\n");
}

// A hard disk and a CD-ROM that only a state brings back become the
// configured ones, as a menu mount makes them: a machine reset keeps them,
// and the configuration file is to be written with the hard disk.
TEST_F(StateFile, DisksFromAStateAreKeptByAReset)
{
    const std::string disk = dir + "/disk.hdi";
    writebytes(disk, hdimage::hdi(64, 8, 17, 512));
    const std::string disc = dir + "/disc.iso";
    writebytes(disc, Bytes(16 * 2048, 0x5a));
    ASSERT_EQ(vq7cfg.idetype[2], SXSIDEV_CDROM);
    std::snprintf(vq7cfg.sasihdd[0], sizeof(vq7cfg.sasihdd[0]), "%s", disk.c_str());
    std::snprintf(vq7cfg.idecd[2], sizeof(vq7cfg.idecd[2]), "%s", disc.c_str());
    pccore_reset();
    ASSERT_STREQ(sxsi_getfilename(0), disk.c_str());
    ASSERT_STREQ(sxsi_getfilename(2), disc.c_str());
    const std::string withdisks = dir + "/disks.sav";
    ASSERT_EQ(state_save(withdisks), 0);

    vq7cfg.sasihdd[0][0] = '\0';
    vq7cfg.idecd[2][0] = '\0';
    pccore_reset();
    ASSERT_EQ(sxsi_getfilename(0), nullptr);
    ASSERT_EQ(sxsi_getfilename(2), nullptr);
    sys_updates = 0;
    EXPECT_EQ(state_load(withdisks), STATFLAG_SUCCESS);
    EXPECT_STREQ(sxsi_getfilename(0), disk.c_str());
    EXPECT_STREQ(sxsi_getfilename(2), disc.c_str());
    EXPECT_STREQ(vq7cfg.sasihdd[0], disk.c_str());
    EXPECT_EQ(sys_updates & SYS_UPDATECFG, (UINT)SYS_UPDATECFG);
    pccore_cfgupdate();
    pccore_reset();
    EXPECT_STREQ(sxsi_getfilename(0), disk.c_str());
    EXPECT_STREQ(sxsi_getfilename(2), disc.c_str());
}

// The beeper's record holds the stream's clock position while its log is
// empty; one far from the saved clock is not followed.
TEST_F(StateFile, SoundStreamGoesOnFromTheSavedPosition)
{
    STATEFILE sf = split(file);
    Bytes &beep = sf["BEEP"].data;
    ASSERT_EQ(rd32(beep, 56), 0u) << "the beeper's log is not empty";
    const UINT32 saved = rd32(beep, 40);
    for (int f = 0; f < 3; f++) {
        pccore_exec(TRUE);
    }
    EXPECT_EQ(state_load(good), STATFLAG_SUCCESS);
    EXPECT_EQ(soundcfg.lastclock, saved);

    wr32(beep, 40, saved - 0x40000000u);
    writebytes(dir + "/far.sav", join(sf));
    EXPECT_EQ(state_load(dir + "/far.sav"), STATFLAG_SUCCESS);
    EXPECT_EQ(soundcfg.lastclock, (UINT32)CPU_CLOCKCOUNT);
    wr32(beep, 40, saved + 1000);
    writebytes(dir + "/ahead.sav", join(sf));
    EXPECT_EQ(state_load(dir + "/ahead.sav"), STATFLAG_SUCCESS);
    EXPECT_EQ(soundcfg.lastclock, (UINT32)CPU_CLOCKCOUNT);
}

TEST_F(StateFile, UnknownEventCallbackIsNotScheduled)
{
    STATEFILE sf = split(file);
    Bytes &e = sf["EVENT"].data;
    size_t timer = 0;
    for (size_t i = 0; i < rd32(e, 0); i++) {
        if (std::memcmp(&e[8 + i * 16], "pit ", 4) == 0) {
            timer = 8 + i * 16;
        }
    }
    ASSERT_NE(timer, 0u);
    std::memcpy(&e[timer + 12], "none", 4);
    const std::string path = dir + "/event.sav";
    writebytes(path, join(sf));
    // the checker does not read the events; the loader warns of the one it leaves out
    char buf[256];
    EXPECT_EQ(statsave_check(path.c_str(), buf, sizeof(buf)), STATFLAG_SUCCESS);
    EXPECT_EQ(state_load(path), STATFLAG_WARNING);
    EXPECT_FALSE(nevent_iswork(NEVENT_ITIMER));
}

TEST_F(StateFile, FailedSaveKeepsThePreviousFile)
{
    // a DMA callback without an identifier cannot be written, once the
    // memory before it is already out
    const DMAOUT keep = dmac.dmach[0].proc.outproc;
    dmac.dmach[0].proc.outproc = [](UINT8) {};
    const std::vector<std::string> before = entries(dir);
    EXPECT_EQ(state_save(good), STATFLAG_FAILURE);
    dmac.dmach[0].proc.outproc = keep;
    EXPECT_TRUE(readbytes(good) == file);
    EXPECT_EQ(entries(dir), before);
    // nor can a file in a folder that does not exist
    EXPECT_EQ(state_save(dir + "/no/such/folder/x.sav"), STATFLAG_FAILURE);
}

// Real saves as the seeds of the state reader's fuzzer.
TEST_F(StateFile, FuzzCorpus)
{
    const char *corpus = std::getenv("VQ7_FUZZ_CORPUS");
    if (corpus == nullptr || corpus[0] == '\0') {
        GTEST_SKIP() << "VQ7_FUZZ_CORPUS names no folder";
    }
    mkdir(corpus, 0755);
    writebytes(std::string(corpus) + "/running.sav", file);
    vq7cfg.EXTMEM = 0;
    pccore_reset();
    ASSERT_EQ(state_save(std::string(corpus) + "/reset.sav"), 0);
}

TEST_F(StateFile, LoadRestoresTheSavedMachine)
{
    for (int f = 0; f < 30; f++) {
        pccore_exec(TRUE);
    }
    ASSERT_FALSE(now() == file);
    EXPECT_EQ(state_load(good), STATFLAG_SUCCESS);
    EXPECT_TRUE(now() == file);

    // the x87 registers come back as saved, not as a reset leaves them
    i386core.s.fpu_regs.control = 0x0262;
    i386core.s.fpu_regs.status = 0x3801;
    const std::string x87 = dir + "/x87.sav";
    ASSERT_EQ(state_save(x87), 0);
    pccore_reset();
    ASSERT_NE(i386core.s.fpu_regs.control, 0x0262);
    EXPECT_EQ(state_load(x87), STATFLAG_SUCCESS);
    EXPECT_EQ(i386core.s.fpu_regs.control, 0x0262);
    EXPECT_EQ(i386core.s.fpu_regs.status, 0x3801);
}

// A file of the table that has no row for the TLB loads; the TLB is as the
// processor reset leaves it.
TEST_F(StateFile, FileWithoutTheTLBLoads)
{
    STATEFILE sf = split(file);
    const Bytes &saved = sf["CPUTLB"].data;
    bool valid = false;
    for (size_t e = 0; e + 8 <= saved.size(); e += 8) {
        valid = valid || (rd32(saved, e) & TLB_ENTRY_TAG_VALID) != 0;
    }
    ASSERT_TRUE(valid) << "the guest has no translation in the TLB";
    sf.sections.erase(std::find_if(sf.sections.begin(), sf.sections.end(),
                                   [](const SECTION &x) { return x.name == "CPUTLB"; }));
    const std::string path = dir + "/notlb.sav";
    writebytes(path, join(sf));
    EXPECT_EQ(state_load(path), STATFLAG_SUCCESS);
    for (const tlb_t &set : tlb) {
        for (const tlb_entry &e : set.entry) {
            EXPECT_EQ(e.tag & TLB_ENTRY_TAG_VALID, 0u);
        }
    }
}

// Save, load into a fresh machine, save again; the two run on alike.
struct ROUNDTRIP {
    const char *program;
    const char *guest;
    const char *section;
};

// The headless machine booting the guest from a floppy, as a command line
// to which the run's options are added.
void headless(const ROUNDTRIP &p, const std::string &base, std::string *common)
{
    const std::string tool = std::string(VQ7_BINARY_DIR) + "/bin/vq7headless";
    Bytes boot = readbytes(std::string(VQ7_GUEST_DIR) + "/statsave/" + p.guest);
    ASSERT_EQ(boot.size(), 1024u);
    boot.resize(77 * 2 * 8 * 1024, 0);
    writebytes(base + ".hdm", boot);
    // the alternative FM generator (the default) carries its whole state in
    // the file; the built-in generators keep only their registers there
    const std::string cfg = std::string("[") + p.section + "]\nITF_WORK=false\ncalendar=false\nUSEALTFM=true\n";
    writebytes(base + ".cfg", Bytes(cfg.begin(), cfg.end()));
    *common = tool + " --program " + p.program + " --config " + base + ".cfg --fdd " + base + ".hdm";
}

void roundtrip(const ROUNDTRIP &p)
{
    const std::string base = testdir() + "/" + p.program;
    std::string common;
    ASSERT_NO_FATAL_FAILURE(headless(p, base, &common));
    ASSERT_EQ(std::system((common + " --frames 200 --save-state " + base + "1.sav --then 600 --record " + base +
                           "a.txt --wave " + base + "a.wav --final-state " + base + "3.sav").c_str()), 0);
    ASSERT_EQ(std::system((common + " --frames 0 --load-state " + base + "1.sav --save-state " + base +
                           "2.sav --then 600 --record " + base + "b.txt --wave " + base + "b.wav --final-state " +
                           base + "4.sav").c_str()), 0);
    const Bytes first = readbytes(base + "1.sav");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == readbytes(base + "2.sav")) << "the second save differs";

    // the guest is where the test wants it: FM and SSG keyed on, timer pending
    STATEFILE sf = split(first);
    const Bytes &ev = sf["EVENT"].data;
    bool timer = false;
    for (size_t i = 0; i < rd32(ev, 0); i++) {
        timer = timer || std::memcmp(&ev[8 + i * 16], "pit ", 4) == 0;
    }
    EXPECT_TRUE(timer);
    EXPECT_TRUE(sf.has("FMBOARD"));
    // the 80286 program's table: a smaller machine record and processor
    // record, no rows for what it has not got
    const bool i286 = std::string(p.program) == "i286";
    EXPECT_EQ(sf["PCCORE"].data.size(), i286 ? 32u : 36u);
    EXPECT_EQ(sf["CPU286"].data.size(), i286 ? 112u : 960u);
    for (const char *name : {"CPUID", "CPUMSR", "CPUTLB", "VRAMEX", "PCI", "PEGC"}) {
        EXPECT_EQ(sf.has(name), !i286) << name;
    }

    // every frame's picture alike
    const Bytes a = readbytes(base + "a.txt");
    const Bytes b = readbytes(base + "b.txt");
    ASSERT_FALSE(a.empty());
    std::string sa(a.begin(), a.end());
    std::string sb(b.begin(), b.end());
    size_t lines = 0;
    for (size_t pa = 0, pb = 0; pa < sa.size() && pb < sb.size(); lines++) {
        const size_t ea = sa.find('\n', pa);
        const size_t eb = sb.find('\n', pb);
        const std::string la = sa.substr(pa, sa.find(" sound", pa) - pa);
        const std::string lb = sb.substr(pb, sb.find(" sound", pb) - pb);
        ASSERT_EQ(la, lb);
        pa = ea + 1;
        pb = eb + 1;
    }
    EXPECT_EQ(lines, 600u);

    // and every sample of their sound: the stream goes on from the saved
    // clock position, the generator from its saved record
    const Bytes wa = readbytes(base + "a.wav");
    const Bytes wb = readbytes(base + "b.wav");
    ASSERT_GT(wa.size(), 44u + 600u * 700u * 4u);
    size_t loud = 0;
    for (size_t i = 44; i + 1 < wa.size(); i += 2) {
        loud += (wa[i] | wa[i + 1]) != 0;
    }
    EXPECT_GT(loud, (wa.size() - 44) / 4) << "the guest's sound does not play";
    ASSERT_EQ(wa.size(), wb.size());
    size_t differ = 0;
    while (differ < wa.size() && wa[differ] == wb[differ]) {
        differ++;
    }
    EXPECT_EQ(differ, wa.size()) << "sound differs from sample " << (differ - 44) / 4;

    // after 600 frames both machines hold the same state, the sound
    // generators and the timers included
    samemachine(base + "3.sav", base + "4.sav");
}

// A guest in the way of a DOS extender's program (protected mode, with paging
// where the processor has it; the vertical-sync interrupt counted; a main
// loop that never halts; a pager aging a page without a flush; the
// high-resolution timer's interrupt open), saved at frames in a row and each
// state loaded into a fresh machine: 60 frames later the loaded machine is
// the one that was never saved, to the clock.
void continuation(const ROUNDTRIP &p)
{
    const std::string base = testdir() + "/" + p.program;
    std::string common;
    ASSERT_NO_FATAL_FAILURE(headless(p, base, &common));
    bool between = false;
    std::string last;
    for (int frame = 100; frame < 103; frame++) {
        const std::string at = base + std::to_string(frame);
        ASSERT_EQ(std::system((common + " --frames " + std::to_string(frame) + " --save-state " + at +
                               ".sav --then 60 --final-state " + at + "a.sav").c_str()), 0);
        ASSERT_EQ(std::system((common + " --frames 0 --load-state " + at + ".sav --then 60 --final-state " + at +
                               "b.sav").c_str()), 0);
        samemachine(at + "a.sav", at + "b.sav");
        // events of the timer since the reset: an odd count falls between
        // the two events of one BIOS count
        between = between || (rd32(split(readbytes(at + ".sav"))["uPD4990HRT"].data, 16) & 1) != 0;
        last = at + "a.sav";
    }
    EXPECT_TRUE(between) << "no save fell between the two timer events of a BIOS count";

    // the guest is where the test wants it
    STATEFILE end = split(readbytes(last));
    const Bytes &cpu = end["CPU286"].data;
    const bool i286 = std::string(p.program) == "i286";
    if (i286) {
        EXPECT_EQ(cpu[70] & 1, 1) << "not in protected mode";
    } else {
        EXPECT_EQ(cpu[372], 1) << "not in protected mode";
        EXPECT_EQ(cpu[373], 1) << "paging is off";
    }
    // the ring of one entry a frame at 90000h: the loop count, the BIOS time
    // counter, the timer interrupts so far and the aged page's table entry
    const Bytes &m = end["MEMORY"].data;
    size_t frames = 0;
    size_t aged = 0;
    UINT32 ticks[2] = {0xffffffff, 0};
    UINT32 hrt[2] = {0xffffffff, 0};
    for (size_t e = 0x90000; e < 0x91000; e += 16) {
        if (rd32(m, e) == 0) {
            continue;
        }
        frames++;
        ticks[0] = std::min(ticks[0], rd32(m, e + 4));
        ticks[1] = std::max(ticks[1], rd32(m, e + 4));
        hrt[0] = std::min(hrt[0], rd32(m, e + 8));
        hrt[1] = std::max(hrt[1], rd32(m, e + 8));
        // kept clear by the TLB, which does not walk the tables again
        aged += (rd32(m, e + 12) & 0x21) == 0x01;
    }
    EXPECT_GE(frames, 60u) << "the vertical-sync interrupt is not counted";
    EXPECT_GT(ticks[1], ticks[0]) << "the BIOS time counter does not advance";
    EXPECT_GT(hrt[1], hrt[0]) << "the timer's interrupt does not come";
    if (!i286) {
        EXPECT_GE(aged, 60u) << "the pager does not age its page";
    }
}

TEST(StateContinuation, IA32ProtectedModeWithPaging)
{
    continuation({"ia32", "vsync.bin", "Vornhallowmarzel_IA32"});
}

TEST(StateContinuation, I286ProtectedMode)
{
    continuation({"i286", "vsync286.bin", "Vornhallowmarzel"});
}

// The two programs share the header; the processor record tells them apart.
TEST(StateRoundTrip, OtherProgramsFileIsRefused)
{
    const std::string tool = std::string(VQ7_BINARY_DIR) + "/bin/vq7headless";
    const std::string base = testdir() + "/cross";
    for (const char *p : {"ia32", "i286"}) {
        ASSERT_EQ(std::system((tool + " --program " + p + " --frames 5 --save-state " + base + p + ".sav").c_str()), 0);
    }
    EXPECT_NE(std::system((tool + " --program ia32 --load-state " + base + "i286.sav").c_str()), 0);
    EXPECT_NE(std::system((tool + " --program i286 --load-state " + base + "ia32.sav").c_str()), 0);
    EXPECT_EQ(std::system((tool + " --program ia32 --load-state " + base + "ia32.sav").c_str()), 0);
    EXPECT_EQ(std::system((tool + " --program i286 --load-state " + base + "i286.sav").c_str()), 0);
}

TEST(StateRoundTrip, IA32Program)
{
    roundtrip({"ia32", "roundtrip.bin", "Vornhallowmarzel_IA32"});
}

TEST(StateRoundTrip, I286Program)
{
    roundtrip({"i286", "roundtrip286.bin", "Vornhallowmarzel"});
}

}  // namespace
