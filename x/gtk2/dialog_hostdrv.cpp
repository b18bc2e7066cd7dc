// The host-drive dialog: sharing on or off, the shared folder and the
// guest's rights; and the history of shared folders kept in its own section
// of the configuration file.
#include <cstring>
#include <initializer_list>

#include "generic/hostdrvhist.h"
#include "pccore.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/gtk_main.h"
#include "x/ini.h"
#include "x/main.h"
#include "x/msgbox.h"
#include "x/oscfg.h"

namespace {

constexpr char TITLE[] = "Hostdrv option";

const char s_hostdrvapp[] = "VQ7 hostdrv";

// The # operator turns the slot number into part of the key, so row 3 is kept under HOSTDRV3 and
// points straight at s_hostdrvdir[3], with MAX_PATH as its size.
#define HISTORYROW(n) {"HOSTDRV" #n, INITYPE_STR, s_hostdrvdir[n], MAX_PATH}
const INITBL s_hostdrvini[] = {
    HISTORYROW(0), HISTORYROW(1), HISTORYROW(2), HISTORYROW(3), HISTORYROW(4),
    HISTORYROW(5), HISTORYROW(6), HISTORYROW(7), HISTORYROW(8), HISTORYROW(9),
};
#undef HISTORYROW
// The rows are written out by hand, so a change of HOSTDRV_HISTORY without matching rows stops the
// build here.
static_assert(NELEMENTS(s_hostdrvini) == HOSTDRV_HISTORY);

// These pointers are set anew at each opening and mean something only while that window exists;
// the callbacks reach the controls through them.
GtkWidget *enabled_check;
GtkWidget *dir_entry;
GtkWidget *read_check;
GtkWidget *write_check;
GtkWidget *delete_check;

// Puts the chosen folder into the entry and nowhere else: the configuration changes only when OK
// reads the entry, so Cancel still drops the choice.
void directory_browse_button_clicked(GtkButton *button, gpointer window)
{
    (void)button;
    GtkWidget *chooser = gtk_file_chooser_dialog_new("Open File", GTK_WINDOW(window),
                                                     GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                     GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gui_gtk_dialog_place(chooser);
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        // GTK returns null when the choice has no local file name; the entry then keeps its text.
        if (name != nullptr) {
            gtk_entry_set_text(GTK_ENTRY(dir_entry), name);
            g_free(name);
        }
    }
    gtk_widget_destroy(chooser);
}

void ok_button_clicked(GtkButton *button, gpointer window)
{
    (void)button;
    // The string belongs to the entry, so it must be used up before the window is destroyed at the
    // end.
    const char *dir = gtk_entry_get_text(GTK_ENTRY(dir_entry));
    // a cut path would name another folder: refused, the dialog stays open
    if (std::strlen(dir) >= sizeof(vq7cfg.hdrvroot)) {
        gui_gtk_msgbox(TITLE, "The folder path is too long.", MBOX_OK | MBOX_ICONERROR);
        return;
    }
    bool changed = false;
    const UINT8 enable = dlg_check_active(enabled_check) ? 1 : 0;
    if (enable != vq7cfg.hdrvenable) {
        vq7cfg.hdrvenable = enable;
        changed = true;
    }
    // The rights are packed as bit 0 read, bit 1 write and bit 2 delete: Read and Delete without
    // Write give 1 | 4 = 5. The dialog unpacks the same bits when it is built.
    const UINT8 acc = (dlg_check_active(read_check) ? 1 : 0) | (dlg_check_active(write_check) ? 2 : 0) |
                      (dlg_check_active(delete_check) ? 4 : 0);
    if (acc != vq7cfg.hdrvacc) {
        vq7cfg.hdrvacc = acc;
        changed = true;
    }
    // Only a path that differs is copied and passed to hostdrv_setcurrentpath, so OK on an
    // unchanged folder does neither. The copy takes the terminator along, and the length check
    // above guarantees the room.
    if (std::strcmp(dir, vq7cfg.hdrvroot) != 0) {
        std::memcpy(vq7cfg.hdrvroot, dir, std::strlen(dir) + 1);
        hostdrv_setcurrentpath(dir);
        changed = true;
    }
    // The flag is raised only for a real difference; pressing OK without an edit requests no
    // configuration update.
    if (changed) {
        sys_updates |= SYS_UPDATECFG;
    }
    gtk_widget_destroy(GTK_WIDGET(window));
}

GtkWidget *padded_label(const char *text)
{
    GtkWidget *label = gtk_label_new(text);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
    gtk_misc_set_padding(GTK_MISC(label), 5, 0);
    return label;
}

}  // namespace

void create_hostdrv_dialog(void)
{
    GtkWidget *window = dlg_window_new(TITLE, 5);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(window), vbox);

    enabled_check = dlg_check_new("Enabled", false);
    dlg_check_click_to(enabled_check, vq7cfg.hdrvenable != 0);
    gtk_box_pack_start(GTK_BOX(vbox), enabled_check, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(vbox), padded_label("Shared Directory"), FALSE, FALSE, 0);
    GtkWidget *row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), row, FALSE, FALSE, 0);
    dir_entry = gtk_entry_new();
    gtk_widget_set_size_request(dir_entry, 256, -1);
    gtk_entry_set_text(GTK_ENTRY(dir_entry), vq7cfg.hdrvroot);
    // The entry takes the spare width of the row, while the button packed from the other end keeps
    // its own size.
    gtk_box_pack_start(GTK_BOX(row), dir_entry, TRUE, TRUE, 0);
    GtkWidget *browse = gtk_button_new_with_label("Browse...");
    gtk_box_pack_end(GTK_BOX(row), browse, FALSE, FALSE, 5);
    g_signal_connect(G_OBJECT(browse), "clicked", G_CALLBACK(directory_browse_button_clicked), window);

    gtk_box_pack_start(GTK_BOX(vbox), padded_label("Permission"), FALSE, FALSE, 0);
    read_check = dlg_check_new("Read", (vq7cfg.hdrvacc & 1) != 0);
    write_check = dlg_check_new("Write", (vq7cfg.hdrvacc & 2) != 0);
    delete_check = dlg_check_new("Delete", (vq7cfg.hdrvacc & 4) != 0);
    for (GtkWidget *check : {read_check, write_check, delete_check}) {
        gtk_box_pack_start(GTK_BOX(vbox), check, FALSE, FALSE, 0);
    }

    GtkWidget *buttons = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(vbox), buttons, FALSE, FALSE, 5);
    dlg_ok_cancel(buttons, window, G_CALLBACK(ok_button_clicked), 0);

    gtk_widget_show_all(window);
}

void hostdrv_readini(void)
{
    // Clearing first keeps folders from an earlier state out of any slot that the read does not
    // fill.
    std::memset(s_hostdrvdir, 0, sizeof(s_hostdrvdir));
    ini_read(modulefile, s_hostdrvapp, s_hostdrvini, NELEMENTS(s_hostdrvini));
}

void hostdrv_writeini(void)
{
    // In read-only mode the history lives in memory only and the file is left alone.
    if (!vq7oscfg.readonly) {
        ini_write(modulefile, s_hostdrvapp, s_hostdrvini, NELEMENTS(s_hostdrvini), FALSE);
    }
}
