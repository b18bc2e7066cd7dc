// Program entry: command line, configuration folder and file, start-up of
// the host managers and the machine, the GTK main loop, and shutdown.
#include "x/main.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include "common/parts.h"
#include "common/qolstr.h"
#include "fdd/diskdrv.h"
#include "keystat.h"
#include "pccore.h"
#include "statsave.h"
#include "sound/s98.h"
#include "vram/scrndraw.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"
#include "x/wabwinini.h"
#include "x/commng.h"
#include "x/fileaccess.h"
#include "x/fontmng.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/gtk_main.h"
#include "x/ini.h"
#include "x/kbdmng.h"
#include "x/kdispwin.h"
#include "x/mousemng.h"
#include "x/oscfg.h"
#include "x/scrnmng.h"
#include "x/skbdwin.h"
#include "x/soundmng.h"
#include "x/sysmng.h"
#include "x/taskmng.h"
#include "x/vq7.h"
#include "x/wabwnd.h"

namespace {

// Takes the program from command line to exit. main first settles the paths of the configuration,
// state, font and timidity files, then loads the configuration sections, hands over to run, and
// saves the configuration if it changed or had no file. run starts the host managers and then the
// machine, stays in the GTK loop until that ends, and shuts them down. The path helpers end the
// process on failure, whereas run returns a status, so that main can still save and clean up.
const char *progname;

const struct option longopts[] = {
    {"config", required_argument, nullptr, 'c'},
    {"timidity-config", required_argument, nullptr, 'C'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void usage(void)
{
    std::fprintf(stderr, "Usage: %s [options] [[FD1 image] [[FD2 image] [[FD3 image] [FD4 image]]]]\n\n",
                 progname);
    std::fprintf(stderr, "options:\n");
    std::fprintf(stderr, "\t--help            [-h]        : print this message\n");
    std::fprintf(stderr, "\t--config          [-c] <file> : specify config file\n");
    std::fprintf(stderr, "\t--timidity-config [-C] <file> : specify timidity config file\n");
    std::exit(1);
}

// fmt is used as a printf format, so it must contain exactly one %s for arg to fill. The same
// holds for the notregular texts that checkfile passes on.
[[noreturn]] void fail(const char *fmt, const char *arg)
{
    std::fprintf(stderr, fmt, arg);
    std::exit(1);
}

// Copies src whole into a path buffer; a path that does not fit ends the run.
void setpath(char *dst, const char *src)
{
    // Equality is refused too, because the terminator needs a byte: the longest path that fits has
    // MAX_PATH - 1 characters.
    if (std::strlen(src) >= MAX_PATH) {
        fail("%s: path too long.\n", src);
    }
    qolutf8_ncpy(dst, src, MAX_PATH);
}

// Appends to a path buffer; a path that does not fit ends the run.
void catpath(char *dst, const char *name)
{
    if (std::strlen(dst) + std::strlen(name) >= MAX_PATH) {
        std::fprintf(stderr, "%s%s: path too long.\n", dst, name);
        std::exit(1);
    }
    file_catname(dst, name, MAX_PATH);
}

// A named file for -c or -C: it must exist and be a regular file.
void checkfile(const char *path, const char *notregular)
{
    struct stat sb;
    if (stat(path, &sb) != 0) {
        fail("Can't access %s.\n", path);
    }
    if (!S_ISREG(sb.st_mode)) {
        fail(notregular, path);
    }
}

// The missing folders of path, made with mode 0700.
bool makefolders(const char *path)
{
    char work[MAX_PATH];
    qolutf8_ncpy(work, path, sizeof(work));
    // Starts at the second character, so that a leading slash is not cut to an empty name. For
    // "/a/b/c" the loop makes "/a" and "/a/b" where missing, and the final mkdir makes "/a/b/c".
    // That last call fails on an existing folder, so the caller checks with stat first.
    for (char *p = work + 1; *p != '\0'; p++) {
        if (*p != '/') {
            continue;
        }
        *p = '\0';
        struct stat sb;
        if (stat(work, &sb) != 0 && mkdir(work, 0700) != 0) {
            return false;
        }
        *p = '/';
    }
    return mkdir(work, 0700) == 0;
}

void configfolder(void)
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    // The 64 extra bytes let an over-long path reach setpath with MAX_PATH or more characters and
    // be refused there, instead of being cut to a shorter, wrong path.
    char folder[MAX_PATH + 64];
    if (xdg != nullptr) {
        std::snprintf(folder, sizeof(folder), "%s/%s", xdg, appname);
    } else if (home != nullptr) {
        std::snprintf(folder, sizeof(folder), "%s/.config/%s", home, appname);
    } else {
        std::fprintf(stderr, "$XDG_CONFIG_HOME or $HOME isn't defined.\n");
        std::exit(1);
    }
    setpath(modulefile, folder);

    struct stat sb;
    if (stat(modulefile, &sb) == 0) {
        if (!S_ISDIR(sb.st_mode)) {
            fail("%s isn't directory.\n", modulefile);
        }
        if (access(modulefile, R_OK | W_OK) != 0) {
            fail("Can't RW access. %s\n", modulefile);
        }
    } else if (!makefolders(modulefile)) {
        fail("Can't mkdir. %s\n", modulefile);
    }

    // modulefile now turns from the folder into the file inside it: folder, slash, appname, "rc".
    // The file may be missing, in which case main writes it at exit.
    catpath(modulefile, "/");
    catpath(modulefile, appname);
    catpath(modulefile, "rc");
    if (stat(modulefile, &sb) == 0) {
        if (!S_ISREG(sb.st_mode)) {
            fail("%s isn't regular file.\n", modulefile);
        }
        if (access(modulefile, R_OK | W_OK) != 0) {
            fail("Can't RW access. %s\n", modulefile);
        }
    }
}

void savefolder(const char *folder)
{
    // folder must be empty or end in a slash, as "sav/" is joined on directly. The directory is
    // checked or made before appname is added, because only the part up to "sav/" is a directory.
    setpath(statpath, folder);
    catpath(statpath, "sav/");
    struct stat sb;
    if (stat(statpath, &sb) != 0) {
        if (mkdir(statpath, 0700) != 0) {
            std::perror(statpath);
            std::exit(1);
        }
    } else if (!S_ISDIR(sb.st_mode)) {
        fail("%s isn't directory.\n", statpath);
    }
    catpath(statpath, appname);
}

void effectsound(UINT num, const char *name, const char *fallback)
{
    // The fallback is tried only when the first file does not load. If neither loads, the volume
    // is left unset and start-up goes on.
    if (soundmng_pcmload(num, file_getcd(name)) == SUCCESS || soundmng_pcmload(num, fallback) == SUCCESS) {
        soundmng_pcmvolume(num, vq7cfg.MOTORVOL);
    }
}

void sighandler(int signo)
{
    (void)signo;
    // Only lowers a flag and leaves the shutdown to the normal path in run, since few functions
    // may be called from within a signal handler.
    vq7running = 0;
}

void setup_signal(int signo)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = sighandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(signo, &sa, nullptr);
}

// Runs the machine; the exit status of the run.
int run(int argc, char **argv)
{
    if (fontmng_init() != SUCCESS) {
        return 1;
    }
    kdispwin_initialize();
    skbdwin_initialize();
    gui_gtk_widget_create();
    scrnmng_initialize();
    kbdmng_init();
    keystat_initialize();

    scrnmode = vq7cfg.RASTER ? SCRNMODE_HIGHCOLOR : 0;
    if (scrnmng_create(scrnmode) != SUCCESS) {
        return 1;
    }

    if (soundmng_initialize() == 0) {
        effectsound(SOUND_PCMSEEK, "fddseek.wav", "resources/fddseek.wav");
        effectsound(SOUND_PCMSEEK1, "fddseek1.wav", "resources/fddseek1.wav");
        effectsound(SOUND_RELAY1, "relay1.wav", "resources/relay1.wav");
    }

    // Bit 1 is set for the length of the run and cleared after the main loop, before main can save
    // the "Joystick" key. A setting of 1 becomes 3 here and 1 again at the end.
    vq7oscfg.JOYPAD1 |= 2;
    mousemng_initialize();
    if (vq7oscfg.MOUSE_SW) {
        mouse_running(0x80);
    }

    commng_initialize();
    // Drops changes flagged during start-up so far, so that they do not cause a save at exit.
    sys_updates = 0;
    taskmng_initialize();

    pccore_init();
    S98_init();
    vq7wab_init();
    pc98_cirrus_vga_init();

    gui_gtk_widget_show();
    scrndraw_redraw();
    pccore_reset();
    if (vq7oscfg.keydisp) {
        kdispwin_create();
    }
    if (vq7oscfg.softkbd) {
        skbdwin_create();
    }

    // Comes after pccore_reset, as a reset following the load would undo the restored state, and
    // before the command-line images, so that those go into the restored machine.
    if (vq7oscfg.resume) {
        flagload(vq7resumeext, "Resume", FALSE);
    }
    sysmng_workclockreset();

    for (int i = 0; i < argc && i < 4; i++) {
        // absolute, so that a state and the configuration name this file
        // whatever folder they are used from
        char image[MAX_PATH];
        if (file_abspath(image, argv[i], sizeof(image)) != SUCCESS) {
            std::fprintf(stderr, "%s: cannot be made an absolute path.\n", argv[i]);
            continue;
        }
        diskdrv_readyfddex((UINT)i, image, 0, 0);
    }

    setup_signal(SIGINT);
    setup_signal(SIGTERM);
    // A port device whose reader went away (a MIDI FIFO, a closed pty) must
    // fail the write and fall back to the null device, not end the program.
    signal(SIGPIPE, SIG_IGN);

    gui_gtk_widget_mainloop();

    kdispwin_destroy();
    skbdwin_destroy();
    wabwnd_destroy();
    pccore_cfgupdate();
    mouse_running(0x00);
    vq7oscfg.JOYPAD1 &= (UINT8)~2;
    S98_trash();
    // The state is saved ahead of the shutdown calls below, while the machine is still up. With
    // resume off the old resume state is deleted, so that turning resume on later cannot bring it
    // back.
    if (vq7oscfg.resume) {
        // the main loop has ended: write the requested state now
        if (flagsave(vq7resumeext) == 0 && g_u8ControlState == 1) {
            g_u8ControlState = 0;
            statsave_save_d();
        }
    } else {
        flagdelete(vq7resumeext);
    }
    pc98_cirrus_vga_shutdown();
    vq7wab_shutdown();
    pccore_term();
    soundmng_deinitialize();
    scrnmng_destroy();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    progname = argv[0];
    // the usage text and the command-line errors need no display
    const bool display = gui_gtk_arginit(&argc, &argv) == SUCCESS;

    bool haveconfig = false;
    bool havetimidity = false;
    int ch;
    while ((ch = getopt_long(argc, argv, "c:C:t:vh", longopts, nullptr)) != -1) {
        switch (ch) {
            case 'c':
                checkfile(optarg, "%s isn't regular file.\n");
                setpath(modulefile, optarg);
                haveconfig = true;
                break;
            case 'C':
                checkfile(optarg, "%s.isn't regular file.\n");
                setpath(timidity_cfgfile_path, optarg);
                havetimidity = true;
                break;
            case 'v':
                break;
            // -h has no case of its own and ends here, as do unknown options and missing
            // arguments, for which getopt_long returns '?'. The exit status is 1 for them all.
            default:
                usage();
        }
    }
    // From here argv[0] is the first disk image, which run puts into drive 0.
    argc -= optind;
    argv += optind;
    if (!display) {
        const char *name = gdk_get_display_arg_name();
        if (name == nullptr) {
            name = std::getenv("DISPLAY");
        }
        fail("cannot open display: %s\n", name != nullptr ? name : "");
    }

    if (!haveconfig) {
        configfolder();
    }

    char folder[MAX_PATH];
    qolutf8_ncpy(folder, modulefile, sizeof(folder));
    file_cutname(folder);
    {
        char path[MAX_PATH];
        setpath(path, folder);
        catpath(path, "default.ttf");
        FILEH fh = file_open_rb(path);
        if (fh != nullptr) {
            file_close(fh);
            fontmng_setdeffontname(path);
        } else {
            std::fprintf(stderr,
                         "%s not found: without font ROM images, text is drawn from a Japanese "
                         "TrueType font put there (e.g. ln -s "
                         "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf %s)\n",
                         path, path);
        }
        // Set before initload, so that this is only a default and a "fontfile" key can replace it.
        setpath(vq7cfg.fontfile, folder);
        catpath(vq7cfg.fontfile, "font.bmp");
    }
    savefolder(folder);
    flagcleanup();
    if (!havetimidity) {
        setpath(timidity_cfgfile_path, folder);
        catpath(timidity_cfgfile_path, "timidity.cfg");
    }

    dosio_init();
    file_setcd(modulefile);
    initload();
    kdispwin_readini();
    skbdwin_readini();
    hostdrv_readini();
    wabwin_readini();

    bool createfile = false;
    FILEH fh = file_open_rb(modulefile);
    if (fh != nullptr) {
        file_close(fh);
    } else {
        createfile = true;
    }

    rand_setseed((SINT32)time(nullptr));
    SDL_Init(0);

    int status = run(argc, argv);

    // A configuration file that was missing before the run is written even if nothing changed or
    // readonly is set. Otherwise a save needs a raised update flag and readonly off.
    if ((!vq7oscfg.readonly && (sys_updates & (SYS_UPDATECFG | SYS_UPDATEOSCFG))) || createfile) {
        // Has to come first: it replaces the whole file, and sections appended before it would be
        // lost. If it fails, the others are skipped, since the old file is still in place and may
        // already hold those sections.
        if (initsave() != SUCCESS) {
            status = 1;
        } else {
            kdispwin_writeini();
            skbdwin_writeini();
            hostdrv_writeini();
            wabwin_writeini();
        }
    }
    skbdwin_deinitialize();
    SDL_Quit();
    dosio_term();
    return status;
}
