// Runs the machine without a display for a number of frames.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "statsave.h"
#include "diskimage/fddfile.h"
#include "fdd/diskdrv.h"
#include "io/iocore.h"
#include "sound/sound.h"
#include "vram/scrnsave.h"
#include "vram/textdump.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"
#include "vq7_tickcount.h"
#include "x/commng.h"
#include "x/fileaccess.h"
#include "x/ini.h"
#include "x/soundmng.h"

namespace {

#if defined(VQ7_I286)
// The --program value that this build accepts for itself. otherprogram hands the run to
// otherbinary, and any other value ends with an error.
const char thisprogram[] = "i286";
const char otherprogram[] = "ia32";
const char otherbinary[] = "vq7headless";
#else
const char thisprogram[] = "ia32";
const char otherprogram[] = "i286";
const char otherbinary[] = "vq7headless286_i286";
#endif

const char usage[] =
    "usage: vq7headless [--program ia32|i286] [--config FILE] [--bios-dir DIR]\n"
    "                   [--fdd IMAGE]... [--scsi IMAGE]... [--frames N] [--log-port 0xNNN]...\n"
    "                   [--screenshot FILE.bmp] [--text FILE]\n"
    "                   [--load-state FILE] [--save-state FILE] [--then N] [--record FILE]\n"
    "                   [--wave FILE.wav] [--final-state FILE]\n";

// What the command line asked for. The char pointers point into argv, which lives as long as the
// process, and nullptr means the option was not given.
struct OPTIONS {
    const char *config = nullptr;
    const char *biosdir = nullptr;
    std::vector<std::string> fdd;       // absolute, as the program stores them
    // The position in this list is the SCSI ID, so the first --scsi becomes ID 0.
    std::vector<std::string> scsi;      // SCSI IDs 0-3
    unsigned long frames = 1;
    std::vector<UINT> logports;
    const char *screenshot = nullptr;
    const char *text = nullptr;
    const char *loadstate = nullptr;    // loaded before the first frame
    const char *savestate = nullptr;    // saved after --frames frames
    // With 0 the second run is skipped, and then neither record nor wave is opened.
    unsigned long then = 0;             // frames run after the save
    const char *record = nullptr;       // one line per frame of those
    const char *wave = nullptr;         // their sound as a WAVE file
    const char *finalstate = nullptr;   // saved after those
};

// Base 0 lets the prefix choose the notation: "0x188" gives 392, "010" gives 8 and "12" gives 12.
// *out is written only on success, so a caller's default survives a bad argument.
bool parse_number(const char *text, unsigned long max, unsigned long *out)
{
    // strtoul would take a sign (and "-1" as the largest number) or spaces
    if (*text < '0' || *text > '9') {
        return false;
    }
    char *end = nullptr;
    // strtoul sets errno only on failure, so an old value has to be cleared for the overflow check
    // below to mean anything.
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 0);
    // Text left over after the number is an error: "08" stops at the 8, which is no octal digit,
    // and "12x" stops at the x.
    if (errno != 0 || end == text || *end != '\0' || v > max) {
        return false;
    }
    *out = v;
    return true;
}

// Every write to a logged port passes through here on its way to the
// handler that was attached there.
std::map<std::pair<IOFUNC, UINT>, IOOUT> s_hooked;
// Filled by main before the machine starts, then read by hook_ports and logout.
std::vector<UINT> s_logports;

// Finds the handler that logout displaced, first by the exact page and then by the low port byte
// alone.
IOOUT hooked_handler(IOFUNC page, UINT low)
{
    const auto it = s_hooked.find({page, low});
    if (it != s_hooked.end()) {
        return it->second;
    }
    // a private copy made after hooking carries the hook of its original
    for (const auto &h : s_hooked) {
        // A copied page has an address that was not recorded, so the low byte is all that can be
        // matched.
        if (h.first.second == low) {
            return h.second;
        }
    }
    // With no handler known, logout prints the write and passes it to nobody.
    return nullptr;
}

// Sits in the ioout slot of every logged port. It prints before forwarding, so the clock shown is
// the one before the real handler runs.
void logout(UINT port, UINT8 dat)
{
    // The slot is chosen by page and low byte only. If a page serves several high bytes, writes to
    // the other ports arrive here too and are forwarded without a line.
    for (UINT p : s_logports) {
        if (p == port) {
            std::printf("port=0x%04X value=0x%02X clock=%u\n", port, dat,
                        (unsigned)CPU_CLOCKCOUNT);
            // A port given twice on the command line is still logged once per write.
            break;
        }
    }
    // The page is looked up at the time of the write, because the table may have changed since the
    // hook was set.
    const IOOUT next = hooked_handler(iocore.base[(port >> 8) & 0xff], port & 0xff);
    if (next != nullptr) {
        next(port, dat);
    }
}

// Pages are rebuilt at every machine reset: hook again whatever is new.
void hook_ports(void)
{
    for (UINT port : s_logports) {
        // The high byte selects the page and the low byte the slot: port 0x0188 is slot 0x88 of
        // page 1.
        const IOFUNC page = iocore.base[(port >> 8) & 0xff];
        IOOUT &slot = page->ioout[port & 0xff];
        // A slot that already holds logout must not be saved as the original handler, or logout
        // would end up calling itself.
        if (slot != logout) {
            s_hooked[{page, port & 0xff}] = slot;
            slot = logout;
        } else if (s_hooked.find({page, port & 0xff}) == s_hooked.end()) {
            // The slot was copied along with its page. Recording the handler under the new page
            // makes later lookups exact.
            s_hooked[{page, port & 0xff}] = hooked_handler(page, port & 0xff);
        }
    }
}

// An input the machine reads must be a regular file: a FIFO or a device
// would hang the run or feed it without end.
bool input_file(const char *what, const char *path)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before its type
    // could be examined.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "vq7headless: %s '%s': %s\n", what, path, std::strerror(errno));
        return false;
    }
    struct stat st;
    // st holds valid data only if fstat succeeded, hence the order of the two tests.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular) {
        std::fprintf(stderr, "vq7headless: %s '%s' is not a regular file\n", what, path);
    }
    return regular;
}

// The configuration's machine section, as the program reads it.
bool read_config(const char *path)
{
    if (!input_file("configuration", path)) {
        return false;
    }
    if (ini_read(path, ini_title, iniitem, iniitem_count) != 0) {
        std::fprintf(stderr, "vq7headless: '%s' holds values that do not fit\n", path);
        return false;
    }
    // An empty entry means no disk. The key is built only for the error message, with numbers
    // starting at 1: entry 0 is reported as HDD1FILE.
    for (size_t i = 0; i < NELEMENTS(vq7cfg.sasihdd); i++) {
        const std::string key = "HDD" + std::to_string(i + 1) + "FILE";
        if (vq7cfg.sasihdd[i][0] != '\0' && !input_file(key.c_str(), vq7cfg.sasihdd[i])) {
            return false;
        }
    }
    return true;
}

// An image named on the command line, made absolute: a state then names
// that file from any folder.
bool image_arg(const char *arg, std::vector<std::string> &list)
{
    char path[MAX_PATH];
    if (file_abspath(path, arg, sizeof(path)) != SUCCESS) {
        std::fprintf(stderr, "vq7headless: image '%s': path too long\n", arg);
        return false;
    }
    list.push_back(path);
    return true;
}

// Looks for a processor panic among the message boxes collected so far and copies its text to
// stderr. The boxes stay in the list; run_frames asks after each frame and stops at the first hit.
bool fatal_error(void)
{
    for (const HEADLESSMSG &m : headless.msgboxes) {
        if (m.title == "ia32_panic" || m.title == "i286_panic") {
            std::fprintf(stderr, "%s\n", m.text.c_str());
            return true;
        }
    }
    return false;
}

// The other processor's machine is its own program next to this one.
int run_other(char **argv)
{
    // Returns only on failure, since a successful execv replaces the process.
    char self[4096];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        std::fputs("vq7headless: cannot locate the program folder\n", stderr);
        return 1;
    }
    self[n] = '\0';
    std::string path(self);
    // Keeps everything up to and including the last slash: /opt/t/vq7headless leads to /opt/t/
    // plus the other binary's name.
    path = path.substr(0, path.rfind('/') + 1) + otherbinary;
    // argv is passed on whole, --program included. The other build finds its own name there and
    // carries on parsing. path has to live until execv, because argv[0] points into it.
    argv[0] = const_cast<char *>(path.c_str());
    execv(path.c_str(), argv);
    std::fprintf(stderr, "vq7headless: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}

// The 64-bit FNV-1a hash: xor first, then multiply, wrapping modulo 2 to the 64th. An empty buffer
// yields the starting value.
UINT64 fnv1a(const UINT8 *p, size_t n)
{
    UINT64 h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; i++) {
        h = (h ^ p[i]) * 0x100000001b3ull;
    }
    return h;
}

// Runs frames; with rec, one line per frame: the picture's and the sound
// stream's digests so far.
int run_frames(unsigned long count, FILE *rec)
{
    // The sample count starts over with each run, so the recorded counts are relative to the first
    // frame of that run.
    headless.soundsamples = 0;
    for (unsigned long f = 0; f < count; f++) {
        // A reset during a frame can bring in fresh pages, so the hooks are renewed before every
        // frame.
        hook_ports();
        pccore_exec(TRUE);
        // A panic ends the run with status 2, and the frame it happened in gets no record line.
        if (fatal_error()) {
            return 2;
        }
        if (rec != nullptr) {
            int width;
            int height;
            int yalign;
            const UINT8 *surf = headless_surface(&width, &height, &yalign);
            // The digest covers yalign bytes for each row, including whatever padding a row has.
            std::fprintf(rec, "%lu screen %016llx sound %016llx %llu\n", f,
                         (unsigned long long)fnv1a(surf, (size_t)yalign * height),
                         (unsigned long long)headless.soundhash,
                         (unsigned long long)headless.soundsamples);
        }
    }
    return 0;
}

}  // namespace

// Parses the options, checks the inputs, starts the machine, runs the frames and writes the
// requested outputs. The result is 0 on success, 1 for a bad argument or a failed file and 2 for a
// panic.
int main(int argc, char **argv)
{
    // the port log is read while the machine runs
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    OPTIONS opt;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // An option that lacks its value matches none of the branches below and ends in the usage
        // text.
        const bool hasvalue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--program" && hasvalue) {
            const std::string p = argv[++i];
            if (p == otherprogram) {
                // Options parsed so far are dropped here; the other program reads them again from
                // argv.
                return run_other(argv);
            }
            if (p != thisprogram) {
                std::fprintf(stderr, "vq7headless: unknown program '%s'\n", p.c_str());
                return 1;
            }
        } else if (a == "--config" && hasvalue) {
            opt.config = argv[++i];
        } else if (a == "--bios-dir" && hasvalue) {
            opt.biosdir = argv[++i];
        } else if (a == "--fdd" && hasvalue) {
            if (opt.fdd.size() >= 4) {
                std::fputs("vq7headless: at most four --fdd images\n", stderr);
                return 1;
            }
            if (!image_arg(argv[++i], opt.fdd)) {
                return 1;
            }
        } else if (a == "--scsi" && hasvalue) {
            if (opt.scsi.size() >= NELEMENTS(vq7cfg.scsihdd)) {
                std::fputs("vq7headless: at most four --scsi images\n", stderr);
                return 1;
            }
            if (!image_arg(argv[++i], opt.scsi)) {
                return 1;
            }
        } else if ((a == "--frames" || a == "--then") && hasvalue) {
            // Both counts share one branch. Zero is accepted, and for --frames it means that no
            // frame runs before the save.
            unsigned long *count = (a == "--frames") ? &opt.frames : &opt.then;
            if (!parse_number(argv[++i], ULONG_MAX, count)) {
                std::fprintf(stderr, "vq7headless: bad frame count '%s'\n", argv[i]);
                return 1;
            }
        } else if (a == "--screenshot" && hasvalue) {
            opt.screenshot = argv[++i];
        } else if (a == "--load-state" && hasvalue) {
            opt.loadstate = argv[++i];
        } else if (a == "--save-state" && hasvalue) {
            opt.savestate = argv[++i];
        } else if (a == "--final-state" && hasvalue) {
            opt.finalstate = argv[++i];
        } else if (a == "--wave" && hasvalue) {
            opt.wave = argv[++i];
        } else if (a == "--record" && hasvalue) {
            opt.record = argv[++i];
        } else if (a == "--text" && hasvalue) {
            opt.text = argv[++i];
        } else if (a == "--log-port" && hasvalue) {
            unsigned long port;
            if (!parse_number(argv[++i], 0xffff, &port)) {
                std::fprintf(stderr, "vq7headless: bad port '%s'\n", argv[i]);
                return 1;
            }
            opt.logports.push_back((UINT)port);
        } else {
            std::fputs(usage, stderr);
            return 1;
        }
    }

    // The configuration is read first so that --bios-dir and --scsi, applied to vq7cfg afterwards,
    // override it.
    if (opt.config != nullptr && !read_config(opt.config)) {
        return 1;
    }
    if (opt.biosdir != nullptr) {
        // A length equal to the buffer size is refused too, as the terminator needs a byte.
        if (std::strlen(opt.biosdir) >= sizeof(vq7cfg.biospath)) {
            std::fputs("vq7headless: BIOS folder path too long\n", stderr);
            return 1;
        }
        std::strcpy(vq7cfg.biospath, opt.biosdir);
    }
    // Checked before the machine starts, although the images are inserted only after its reset.
    for (const std::string &image : opt.fdd) {
        if (!input_file("floppy image", image.c_str())) {
            return 1;
        }
    }
    if (opt.loadstate != nullptr && !input_file("state", opt.loadstate)) {
        return 1;
    }
    s_logports = opt.logports;
    for (size_t id = 0; id < opt.scsi.size(); id++) {
        if (!input_file("SCSI image", opt.scsi[id].c_str())) {
            return 1;
        }
        // Must be in vq7cfg before pccore_init and pccore_reset bring the machine up.
        std::strcpy(vq7cfg.scsihdd[id], opt.scsi[id].c_str());
    }

    VQ7_TickCount_Initialize();
    commng_initialize();
    soundmng_initialize();
    keystat_initialize();
    pccore_init();
    vq7wab_init();
    pc98_cirrus_vga_init();
    pccore_reset();
    // Images go into the drives in command line order, the first into drive 0.
    for (size_t drv = 0; drv < opt.fdd.size(); drv++) {
        diskdrv_readyfddex((UINT)drv, opt.fdd[drv].c_str(), FTYPE_NONE, 0);
    }

    if (opt.loadstate != nullptr) {
        statsave_load(opt.loadstate);
        g_u8ControlState = 0;
        // Success is judged by this second call; the saves further down use the same sequence of
        // three steps.
        if (statsave_load_d() < 0) {
            std::fprintf(stderr, "vq7headless: cannot load '%s'\n", opt.loadstate);
            pccore_term();
            return 1;
        }
    }
    // A status other than 0 skips each later output, but the shutdown at the end still runs.
    int status = run_frames(opt.frames, nullptr);
    if (status == 0 && opt.savestate != nullptr) {
        statsave_save(opt.savestate);
        g_u8ControlState = 0;
        if (statsave_save_d() < 0) {
            std::fprintf(stderr, "vq7headless: cannot save '%s'\n", opt.savestate);
            status = 1;
        }
    }
    if (status == 0 && opt.then != 0) {
        FILE *rec = nullptr;
        if (opt.record != nullptr && (rec = std::fopen(opt.record, "w")) == nullptr) {
            std::fprintf(stderr, "vq7headless: cannot write '%s'\n", opt.record);
            status = 1;
        } else {
            if (opt.wave != nullptr && sound_recstart(opt.wave) != SUCCESS) {
                std::fprintf(stderr, "vq7headless: cannot write '%s'\n", opt.wave);
                status = 1;
            } else {
                status = run_frames(opt.then, rec);
                if (sound_recstop() != SUCCESS) {
                    std::fprintf(stderr, "vq7headless: cannot write '%s'\n", opt.wave);
                    status = 1;
                }
            }
            // The error flag has to be read before fclose, after which the stream is gone. fclose
            // can fail as well, when the last buffered lines cannot be written.
            const bool lost = rec != nullptr && std::ferror(rec) != 0;
            if (rec != nullptr && (std::fclose(rec) != 0 || lost)) {
                std::fprintf(stderr, "vq7headless: cannot write '%s'\n", opt.record);
                status = 1;
            }
        }
    }
    if (status == 0 && opt.finalstate != nullptr) {
        statsave_save(opt.finalstate);
        g_u8ControlState = 0;
        if (statsave_save_d() < 0) {
            std::fprintf(stderr, "vq7headless: cannot save '%s'\n", opt.finalstate);
            status = 1;
        }
    }
    std::fflush(stdout);
    if (status == 0 && opt.screenshot != nullptr) {
        bool ok;
        if (vq7wab.relay & 3) {
            // the monitor shows the accelerator's picture
            ok = vq7wab_writebmp(opt.screenshot) == 0;
        } else {
            SCRNSAVE shot = scrnsave_create();
            ok = shot != nullptr && scrnsave_writebmp(shot, opt.screenshot, 0) == 0;
            scrnsave_destroy(shot);
        }
        if (!ok) {
            std::fprintf(stderr, "vq7headless: cannot write '%s'\n", opt.screenshot);
            status = 1;
        }
    }
    if (status == 0 && opt.text != nullptr && textdump_write(opt.text) != 0) {
        std::fprintf(stderr, "vq7headless: cannot write '%s'\n", opt.text);
        status = 1;
    }
    // Reached after failed runs and failed outputs too, so the machine is shut down before the
    // status is returned.
    pccore_term();
    pc98_cirrus_vga_shutdown();
    vq7wab_shutdown();
    return status;
}
