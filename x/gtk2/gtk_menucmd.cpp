// Menu commands: floppy and IDE images, screenshots, machine states,
// reset, MIDI panic and two key sequences.
#include "x/gtk2/gtk_menucmd.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cbus/mpu98ii.h"
#include "debugsnapshot.h"
#include "cbus/pc9861k.h"
#include "cbus/smpu98.h"
#include "common/qolstr.h"
#include "fdd/diskdrv.h"
#include "fdd/newdisk.h"
#include "fdd/sxsi.h"
#include "fdd/sxsihdd_nvl.h"
#include "io/serial.h"
#include "keystat.h"
#include "nevent.h"
#include "pccore.h"
#include "vram/scrnsave.h"
#include "wab/wab.h"
#include "x/fileaccess.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/gtk_main.h"
#include "x/main.h"
#include "x/msgbox.h"
#include "x/oscfg.h"
#include "x/vq7.h"

namespace {

struct FILTERDEF {
    const char *name;
    const char *const *exts;    // null-terminated; null for every file
};

// The extensions in these lists must be lower case, because anycase widens only a to z. The
// closing null ends the loops in addfilter and kindbyext. d88_exts also serves newfd_kinds, where
// its first entry is the extension given to a new image, so the order counts.
const char *const d88_exts[] = {"d88", "88d", "d98", "98d", nullptr};
const char *const fdd_exts[] = {"xdf", "hdm", "tfd", "dup", "2hd", "fdi", "fs", "flp",
                                "nfd", "hd4", "hd5", "hd9", "ffd", "h01", "ndb", "ddb",
                                "dd6", "dcp", "dcu", "bin", "fim", "img", "ima", nullptr};
const char *const ide_exts[] = {"thd", "hdi", "nhd", "vhd", "slh", nullptr};
// read through the outside disk library when it is there
const char *const nvl_exts[] = {"vmdk", "dsk", "vmdx", "vdi", "qcow", "qcow2", "hdd", nullptr};
const char *const cd_exts[] = {"iso", "cue", "ccd", "cdm", "mds", "nrg", nullptr};
const char *const bmp_exts[] = {"bmp", nullptr};

// "*.[dD]88": the extension in any letter case.
std::string anycase(const char *ext)
{
    std::string pattern = "*.";
    for (const char *p = ext; *p; p++) {
        const char c = *p;
        // A lower-case letter becomes a two-letter set, so "hd4" gives "*.[hH][dD]4". Anything
        // else goes in unchanged and matches only itself.
        if (c >= 'a' && c <= 'z') {
            pattern += '[';
            pattern += c;
            pattern += (char)(c - 'a' + 'A');
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// Builds one filter from a null-terminated array of extension lists, so that several lists can
// share a filter, or from "*" when lists is null. The chooser owns the returned filter. Callers
// use it to preselect the filter while the chooser exists.
GtkFileFilter *addfilter(GtkWidget *chooser, const char *name, const char *const *const *lists)
{
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    if (lists == nullptr) {
        gtk_file_filter_add_pattern(filter, "*");
    } else {
        for (; *lists != nullptr; lists++) {
            for (const char *const *e = *lists; *e != nullptr; e++) {
                gtk_file_filter_add_pattern(filter, anycase(*e).c_str());
            }
        }
    }
    // The chooser takes over the floating reference of the new filter, so nothing here or in the
    // callers has to unref it.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    return filter;
}

// Makes the dialog but does not run it. Callers add filters and a starting place, pass it to
// runchooser and then destroy it themselves. The accept button must answer GTK_RESPONSE_OK, the
// one response runchooser takes as a choice.
GtkWidget *newchooser(const char *title, bool save)
{
    GtkWidget *chooser = gtk_file_chooser_dialog_new(
        title, GTK_WINDOW(main_window),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "gtk-cancel",
        GTK_RESPONSE_CANCEL, save ? "gtk-save" : "gtk-open", GTK_RESPONSE_OK, nullptr);
    gui_gtk_dialog_place(chooser);
    gtk_file_chooser_set_show_hidden(GTK_FILE_CHOOSER(chooser), TRUE);
    if (save) {
        // GTK asks only about the name as typed. newimagename therefore has to ask again for a
        // name it has extended.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    }
    return chooser;
}

// Starts the chooser on a remembered file, or inside a remembered folder.
void startat(GtkWidget *chooser, const char *path)
{
    // An empty path has no last character, so the test of path[len - 1] below must not be reached
    // with it.
    if (path[0] == '\0') {
        return;
    }
    const size_t len = std::strlen(path);
    // The trailing slash decides: "/a/b/" opens that folder, while "/a/b/x.d88" opens "/a/b" with
    // x.d88 selected.
    if (path[len - 1] == '/') {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), path);
    } else {
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), path);
    }
}

// The chosen name (in the file system's encoding), or empty when none was
// accepted. A name too long for the program's path buffers is refused.
std::string runchooser(GtkWidget *chooser)
{
    // Runs the dialog in a nested main loop until it is answered. The chooser is left alive, so a
    // caller can still ask it for the selected filter before destroying it.
    std::string result;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_OK) {
        // GTK returns a newly allocated string that has to be freed with g_free, or null when the
        // choice has no local path.
        gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        if (name != nullptr) {
            result = name;
            g_free(name);
        }
    }
    // size() leaves out the terminating null, so the longest accepted path has MAX_PATH - 1 bytes
    // and still fits a buffer of MAX_PATH.
    if (result.size() >= MAX_PATH) {
        gui_gtk_msgbox("File name", "The path is too long.", MBOX_ICONERROR | MBOX_OK);
        result.clear();
    }
    return result;
}

// An existing regular file that its owner may read; writable tells whether
// the owner may write it.
bool readablefile(const std::string &path, bool *writable)
{
    // stat follows symbolic links, so a link to a regular file passes, while folders, devices and
    // dangling links are refused.
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) || !(sb.st_mode & S_IRUSR)) {
        return false;
    }
    if (writable != nullptr) {
        *writable = (sb.st_mode & S_IWUSR) != 0;
    }
    return true;
}

// The folder of the configuration file stands in for an empty remembered path.
void defaultfolder(char *path)
{
    // The size handed on is fixed, so path must point to a buffer of at least MAX_PATH bytes. A
    // path that is already set stays untouched.
    if (path[0] == '\0') {
        file_cpyname(path, modulefile, MAX_PATH);
        file_cutname(path);
    }
}

// The digit at pos of the action's name, or -1.
int namedigit(GtkAction *action, size_t minlen, size_t pos)
{
    // minlen must be greater than pos, since the length test is what keeps name[pos] inside the
    // string. In "stat07save", position 4 gives 0 and position 5 gives 7. Callers must check for
    // -1 before using the result as a number.
    const char *name = gtk_action_get_name(action);
    if (name == nullptr || std::strlen(name) < minlen || name[pos] < '0' || name[pos] > '9') {
        return -1;
    }
    return name[pos] - '0';
}

// Asks for a hard-disk or CD-ROM image (every file, or the image kinds,
// selected) and puts it in the IDE unit.
void mountsxsi(UINT8 unit, const char *title, const char *filtername,
               const char *const *const *lists)
{
    // The idle process stays out for as long as the dialog and the mounting take. Any way out
    // added below this line must still reach install_idle_process.
    uninstall_idle_process();
    GtkWidget *chooser = newchooser(title, false);
    startat(chooser, hddfolder);
    addfilter(chooser, "All files", nullptr);
    GtkFileFilter *images = addfilter(chooser, filtername, lists);
    // The image filter is the second one added, so it has to be selected explicitly to be the one
    // in force at the start.
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), images);
    const std::string path = runchooser(chooser);
    gtk_widget_destroy(chooser);
    // After a cancel, an overlong path or a file that readablefile refuses, both the unit and the
    // remembered path stay as they were.
    if (!path.empty() && readablefile(path, nullptr)) {
        // The whole file path is remembered, not just its folder, so startat can select the same
        // file next time. The update flag is set along with it.
        qolutf8_ncpy(hddfolder, path.c_str(), sizeof(hddfolder));
        diskdrv_setsxsi(unit, path.c_str());
        sys_updates |= SYS_UPDATEOSCFG;
    }
    install_idle_process();
}

}  // namespace

// The drive digit in the action's name runs from 1 to 4, while diskdrv counts from 0, so digit 2
// opens drive 1. Other names, including those for which namedigit gives -1, are ignored before the
// idle process is touched.
void cb_diskopen(GtkAction *action, gpointer data)
{
    (void)data;
    const int drv = namedigit(action, 5, 4);
    if (drv < 1 || drv > 4) {
        return;
    }
    uninstall_idle_process();
    static const char *const *const d88[] = {d88_exts, nullptr};
    static const char *const *const fdd[] = {fdd_exts, nullptr};
    // Joins both lists in one filter, which is the one preselected below.
    static const char *const *const all[] = {d88_exts, fdd_exts, nullptr};
    GtkWidget *chooser = newchooser("Open a floppy disk image", false);
    startat(chooser, fddfolder);
    addfilter(chooser, "D88 floppy image files", d88);
    addfilter(chooser, "Floppy disk image files", fdd);
    GtkFileFilter *supported = addfilter(chooser, "All supported files", all);
    addfilter(chooser, "All files", nullptr);
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), supported);
    const std::string path = runchooser(chooser);
    gtk_widget_destroy(chooser);
    bool writable = false;
    if (!path.empty() && readablefile(path, &writable)) {
        qolutf8_ncpy(fddfolder, path.c_str(), sizeof(fddfolder));
        // The last argument is 1 for an image whose owner may not write it, and 0 otherwise.
        diskdrv_setfddex((UINT)(drv - 1), path.c_str(), 0, writable ? 0 : 1);
        sys_updates |= SYS_UPDATEOSCFG;
    }
    install_idle_process();
}

// Uses the same digit and range as cb_diskopen, but passes null in place of a path. No dialog is
// shown, so the idle process stays installed.
void cb_diskeject(GtkAction *action, gpointer data)
{
    (void)data;
    const int drv = namedigit(action, 5, 4);
    if (drv >= 1 && drv <= 4) {
        diskdrv_setfddex((UINT)(drv - 1), nullptr, 0, 0);
    }
}

// The fourth character of the action's name is the channel and the fifth the unit. Just channel 0
// with unit 0 or 1 is accepted, and a missing digit, read as -1, fails the same test.
void cb_ataopen(GtkAction *action, gpointer data)
{
    (void)data;
    const int channel = namedigit(action, 5, 3);
    const int unit = namedigit(action, 5, 4);
    if (channel != 0 || unit < 0 || unit > 1) {
        return;
    }
    static const char *const *const ide[] = {ide_exts, nullptr};
    static const char *const *const idenvl[] = {ide_exts, nvl_exts, nullptr};
    // The library is looked for at each call, so the nvl_exts patterns join the filter only when
    // nvl_check succeeds at that moment.
    mountsxsi((UINT8)unit, "Open a IDE disk image", "IDE disk image files", nvl_check() ? idenvl : ide);
}

void cb_ataremove(GtkAction *action, gpointer data)
{
    (void)data;
    const int channel = namedigit(action, 5, 3);
    const int unit = namedigit(action, 5, 4);
    if (channel == 0 && unit >= 0 && unit <= 1) {
        diskdrv_setsxsi((UINT8)unit, nullptr);
    }
}

// The CD-ROM has the fixed unit 2, after hard-disk units 0 and 1, so no digit is read from the
// name. It shares hddfolder with the hard disks through mountsxsi.
void cb_atapiopen(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    static const char *const *const cd[] = {cd_exts, nullptr};
    mountsxsi(2, "Open a ATAPI CD-ROM image", "CD-ROM image files", cd);
}

void cb_atapiremove(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    sxsi_devclose(2);
}

namespace {

// A kind of new image: its filter and extensions; the first extension is
// appended to a name that has none of them.
struct NEWKIND {
    const char *filter;
    const char *const *exts;
};

const char *const hdm_exts[] = {"hdm", nullptr};
const char *const hd4_exts[] = {"hd4", nullptr};
// The position in this table is the kind that cb_newfdisk switches on, so a change of order must
// be made there too. The first entry is the filter preselected in the dialog.
const NEWKIND newfd_kinds[] = {
    {"D88 image files (*.d88,*.d98,*.88d,*.98d)", d88_exts},
    {"1.25MB raw image file (*.hdm)", hdm_exts},
    {"1.44MB raw image file (*.hd4)", hd4_exts},
};

const char *const nhd_exts[] = {"nhd", nullptr};
const char *const vhd_exts[] = {"vhd", nullptr};
const char *const hdi_exts[] = {"hdi", nullptr};
const char *const thd_exts[] = {"thd", nullptr};
const char *const hdd_exts[] = {"hdd", nullptr};
const char *const hdn_exts[] = {"hdn", nullptr};
// The position in this table is handed to create_newdisk_hd_dialog as the kind, so the order must
// agree with what that dialog expects.
const NEWKIND newhd_kinds[] = {
    {"T98-Next harddisk image files (*.nhd)", nhd_exts},
    {"VirtualPC harddisk image files (*.vhd)", vhd_exts},
    {"Anex86 harddisk image files (*.hdi)", hdi_exts},
    {"T98 harddisk image files (*.thd)", thd_exts},
    {"Virtual98 harddisk image files (*.hdd)", hdd_exts},
    {"RaSCSI harddisk image files (*.hdn)", hdn_exts},
};

// Returns the position of the first kind that lists the path's extension, or -1. With newfd_kinds,
// "a.98d" gives 0 through the last entry of d88_exts, "a.hd4" gives 2 and a plain "a" gives -1.
int kindbyext(const char *path, const NEWKIND *kinds, size_t count)
{
    const char *ext = file_getext(file_getname(path));
    for (size_t i = 0; i < count; i++) {
        for (const char *const *e = kinds[i].exts; *e != nullptr; e++) {
            if (file_cmpname(ext, *e) == 0) {
                return (int)i;
            }
        }
    }
    return -1;
}

// Asks for the name of a new image. kind is the kind of the name's
// extension, else that of the selected filter, whose extension is then
// appended; -1 (and an empty name) when nothing is to be made.
std::string newimagename(const char *title, const NEWKIND *kinds, size_t count, int *kind)
{
    *kind = -1;
    // Hard-disk images start from fddfolder as well. The path chosen here is not stored back into
    // it.
    defaultfolder(fddfolder);
    GtkWidget *chooser = newchooser(title, true);
    char folder[MAX_PATH];
    // The name is cut from a copy, so the file remembered in fddfolder survives.
    file_cpyname(folder, fddfolder, sizeof(folder));
    file_cutname(folder);
    if (folder[0] != '\0') {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder);
    }
    // The suggested name has no extension, so accepting it unchanged takes the extension of the
    // filter: "newdisk" becomes "newdisk.d88" under the first floppy filter.
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "newdisk");
    std::vector<GtkFileFilter *> filters;
    for (size_t i = 0; i < count; i++) {
        const char *const *lists[] = {kinds[i].exts, nullptr};
        filters.push_back(addfilter(chooser, kinds[i].filter, lists));
    }
    // Needs at least one kind in the table.
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filters[0]);
    std::string path = runchooser(chooser);
    // The filter must be asked for before the chooser is destroyed. Afterwards the saved pointers
    // are only compared with each other, not followed, as the filters may be gone.
    GtkFileFilter *selected = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    gtk_widget_destroy(chooser);
    if (path.empty()) {
        return path;
    }
    *kind = kindbyext(path.c_str(), kinds, count);
    // A known extension in the typed name wins over the selected filter: "x.hdm" under the D88
    // filter is kind 1.
    if (*kind >= 0) {
        return path;
    }
    for (size_t i = 0; i < count; i++) {
        if (filters[i] == selected) {
            // An unknown extension is kept and added to, so "x.v2" under the D88 filter becomes
            // "x.v2.d88".
            path += '.';
            path += kinds[i].exts[0];
            *kind = (int)i;
        }
    }
    // Reached with -1 when no filter of the table was the selected one. The path is emptied so
    // that it agrees with the kind.
    if (*kind < 0) {
        path.clear();
    } else if (path.size() >= MAX_PATH) {
        // The length is tested again because the extension was added after runchooser's test:
        // MAX_PATH - 2 bytes pass there, but ".d88" makes them MAX_PATH + 2.
        gui_gtk_msgbox(title, "The path is too long.", MBOX_ICONERROR | MBOX_OK);
        *kind = -1;
        path.clear();
    } else if (access(path.c_str(), F_OK) == 0 &&
               gui_gtk_msgbox(title, "The file already exists.\nOverwrite it?",
                              MBOX_YESNO | MBOX_ICONQUESTION) != MBOX_YES) {
        // the chooser asked only about the name as typed
        *kind = -1;
        path.clear();
    }
    return path;
}

}  // namespace

void cb_newfdisk(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    uninstall_idle_process();
    // newimagename sets kind before anything else, so it has a value on each return. A refused or
    // cancelled name arrives as -1 and falls to the default case.
    int kind;
    const std::string path =
        newimagename("Create new floppy disk image file", newfd_kinds, NELEMENTS(newfd_kinds), &kind);
    switch (kind) {
        // A D88 image needs further choices, so a dialog takes over the path. The two raw kinds
        // are made at once and their result goes to newdisk_report.
        case 0:
            create_newdisk_fd_dialog(path.c_str());
            break;
        case 1:
            newdisk_report(newdisk_123mb_fdd(path.c_str()));
            break;
        case 2:
            newdisk_report(newdisk_144mb_fdd(path.c_str()));
            break;
        default:
            break;
    }
    install_idle_process();
}

void cb_newhdisk(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    uninstall_idle_process();
    int kind;
    const std::string path =
        newimagename("Create new hard disk image file", newhd_kinds, NELEMENTS(newhd_kinds), &kind);
    // Testing kind is enough, since newimagename returns a negative kind together with an empty
    // path.
    if (kind >= 0) {
        create_newdisk_hd_dialog(path.c_str(), kind);
    }
    install_idle_process();
}

void cb_bmpsave(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    uninstall_idle_process();
    // Created before the dialog opens. From here on each way out must destroy it, even when the
    // dialog is cancelled or the relay branch writes the picture without it.
    SCRNSAVE bmp = scrnsave_create();
    if (bmp == nullptr) {
        // The idle process was already taken out, so this early return has to put it back.
        install_idle_process();
        return;
    }
    defaultfolder(bmpfilefolder);
    static const char *const *const bmp_list[] = {bmp_exts, nullptr};
    GtkWidget *chooser = newchooser("Save as bitmap file", true);
    startat(chooser, bmpfilefolder);
    GtkFileFilter *bmpfilter = addfilter(chooser, "BMP Files", bmp_list);
    addfilter(chooser, "All files", nullptr);
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), bmpfilter);
    std::string path = runchooser(chooser);
    gtk_widget_destroy(chooser);
    if (!path.empty()) {
        const char *ext = file_getext(path.c_str());
        // A name stays as typed only if its extension is bmp; otherwise ".bmp" is added: "shot"
        // becomes "shot.bmp" and "shot.png" becomes "shot.png.bmp".
        if (std::strlen(ext) != 3 || file_cmpname(ext, "bmp") != 0) {
            path += ".bmp";
        }
        // The added extension can push a path that passed runchooser over the limit, so it is
        // measured again before being copied or written.
        if (path.size() >= MAX_PATH) {
            gui_gtk_msgbox("Save as bitmap file", "The path is too long.", MBOX_ICONERROR | MBOX_OK);
        } else {
            // The path is remembered before the write is tried, so it is where the next dialog
            // starts even if the write fails.
            qolutf8_ncpy(bmpfilefolder, path.c_str(), sizeof(bmpfilefolder));
            sys_updates |= SYS_UPDATEOSCFG;
            // the monitor shows the accelerator while the relay is switched to it
            const int result = vq7wab.relay ? vq7wab_writebmp(path.c_str())
                                            : scrnsave_writebmp(bmp, path.c_str(), 0);
            if (result != SUCCESS) {
                gui_gtk_msgbox("Save as bitmap file", "Couldn't write the bitmap file.",
                               MBOX_ICONERROR | MBOX_OK);
            }
        }
    }
    scrnsave_destroy(bmp);
    install_idle_process();
}

namespace {

// The file extension "sNN" of the slot of "statNNsave"/"statNNload";
// false for another name.
bool slotext(GtkAction *action, char (&ext)[4])
{
    // Both digits are needed, hence the minimum length of 6 for positions 4 and 5.
    const int hi = namedigit(action, 6, 4);
    const int lo = namedigit(action, 6, 5);
    if (hi < 0 || lo < 0) {
        return false;
    }
    // The letter, two digits and the null fill the four bytes exactly: "stat07save" gives "s07".
    // Taking ext as a reference to an array keeps sizeof at 4; a plain pointer parameter would
    // give the pointer's size.
    std::snprintf(ext, sizeof(ext), "s%d%d", hi, lo);
    return true;
}

}  // namespace

void cb_statsave(GtkAction *action, gpointer data)
{
    (void)data;
    char ext[4];
    if (slotext(action, ext)) {
        flagsave(ext);
    }
}

void cb_statload(GtkAction *action, gpointer data)
{
    (void)data;
    char ext[4];
    // Load and save derive the extension through the same slotext, so a slot's two actions meet at
    // the same file extension.
    if (slotext(action, ext)) {
        flagload(ext, "Status Load", FALSE);
    }
}

// The snapshot number in positions 4 and 5 of the action's name.
void cb_dbss(GtkAction *action, int (*fn)(int))
{
    // Digits 1 and 2 give snapshot 12, so the range is 0 to 99. Unless both are digits, fn is not
    // called.
    const int hi = namedigit(action, 6, 4);
    const int lo = namedigit(action, 6, 5);
    if (hi >= 0 && lo >= 0) {
        fn(hi * 10 + lo);
    }
}

void cb_dbsssave(GtkAction *action, gpointer data)
{
    (void)data;
    cb_dbss(action, debugsnapshot_save);
}

void cb_dbssload(GtkAction *action, gpointer data)
{
    (void)data;
    cb_dbss(action, debugsnapshot_load);
}

void cb_reset(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    // The configuration is updated first, so that the reset below runs with the new settings.
    pccore_cfgupdate();
    // A CDWAIT event that is still pending is executed now, ahead of the reset, instead of being
    // left waiting for its time.
    if (nevent_iswork(NEVENT_CDWAIT)) {
        nevent_forceexecute(NEVENT_CDWAIT);
    }
    pccore_reset();
}

void cb_midipanic(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    // The panic goes to all four of these interfaces in turn, without asking which of them is in
    // use.
    rs232c_midipanic();
    mpu98ii_midipanic();
    smpu98_midipanic();
    pc9861k_midipanic();
}

void cb_sndus(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    // The second half repeats the first in the same order with 0x80 added: 0x70 and 0x33 return as
    // 0xf0 and 0xb3. A code added to one half needs its partner in the other.
    static const UINT8 keys[] = {0x70, 0x33, 0xf0, 0xb3};
    for (UINT8 key : keys) {
        keystat_senddata(key);
    }
}

void cb_sndcad(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    // Built like the table in cb_sndus, here with three codes: 0x73, 0x74 and 0x39 come back as
    // 0xf3, 0xf4 and 0xb9. The loop sends them strictly in this order.
    static const UINT8 keys[] = {0x73, 0x74, 0x39, 0xf3, 0xf4, 0xb9};
    for (UINT8 key : keys) {
        keystat_senddata(key);
    }
}
