// The new-disk dialogs: the size of a new hard-disk image, the label and
// type of a new D88 floppy. Run to completion inside the menu command.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fdd/newdisk.h"
#include "pccore.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/gtk_main.h"
#include "x/msgbox.h"

namespace {

// Suggestions shared by the kinds that have a free size. Each dialog offers those within its
// limits, and the user may type any other size in the range.
const char *const hddsizestr[] = {"20", "41", "65", "80", "127", "255", "511", "1023", "2047", "4095", "8191"};

// The sizes the size dialog takes, in megabytes, by kind; the HDI kind (2)
// has its own choice.
struct SIZELIMIT {
    UINT min;
    UINT max;
};
// Indexed by kind, so the order must agree with the switch in create_newdisk_hd_dialog. The zero
// row only holds the place of kind 2, which takes the other branch.
const SIZELIMIT sizelimit[] = {
    {5, 8000},      // nhd
    {5, 8000},      // vhd, written as a fixed VirtualPC disk like the ones it reads
    {0, 0},
    {5, 256},       // thd
    {2, 512},       // hdd ("VHD1.00")
    {2, 399},       // hdn
};

// The sizes offered for an HDI image; cnv holds at the same position the type passed to
// newdisk_hdi. The types skip 4, so 20 MB at position 3 gives 3, but 30 MB at position 4 gives 5.
const UINT hddsize[] = {5, 10, 15, 20, 30, 40};
const UINT cnv[] = {0, 1, 2, 3, 5, 6};

struct DISKTYPE {
    const char *label;
    UINT8 type;
};
const DISKTYPE disktype[] = {{"2DD", 0x10}, {"2HD", 0x20}, {"1.44", 0x21}};

// The user's last choices for the rest of the run.
int last = 0;
// One of the type values in disktype; it starts as 2HD.
UINT8 makefdtype = 0x20;

constexpr char HDTITLE[] = "Create new hard disk image";
constexpr char FDTITLE[] = "Create new floppy disk image";

// Creates the dialog without showing it. The callers add their controls, run it and must destroy
// it themselves, since gtk_dialog_run leaves it in place after a response.
GtkWidget *newdialog(const char *title)
{
    GtkWidget *dialog = gtk_dialog_new_with_buttons(title, GTK_WINDOW(main_window),
                                                    static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL |
                                                                                GTK_DIALOG_DESTROY_WITH_PARENT),
                                                    GTK_STOCK_OK, GTK_RESPONSE_OK, GTK_STOCK_CANCEL,
                                                    GTK_RESPONSE_CANCEL, nullptr);
    gui_gtk_dialog_place(dialog);
    return dialog;
}

GtkWidget *content(GtkWidget *dialog)
{
    return gtk_dialog_get_content_area(GTK_DIALOG(dialog));
}

void attach(GtkWidget *table, GtkWidget *w, guint col, guint row, guint ypad)
{
    gtk_table_attach(GTK_TABLE(table), w, col, col + 1, row, row + 1, GTK_FILL, GTK_FILL, 0, ypad);
}

// The writers delete a partial file; the user is told that nothing was made.
void report(BOOL r, const char *title)
{
    if (r != SUCCESS) {
        gui_gtk_msgbox(title, "Couldn't create the disk image file.", MBOX_OK | MBOX_ICONERROR);
    }
}

// Runs the HDI size choice; FALSE when cancelled.
bool hdi_choice(GtkWidget *dialog, UINT *type)
{
    GtkWidget *table = gtk_table_new(4, 2, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    gtk_container_add(GTK_CONTAINER(content(dialog)), table);
    GtkWidget *label = gtk_label_new(" HDD Size");
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
    attach(table, label, 0, 0, 5);
    GtkWidget *buttons[NELEMENTS(hddsize)];
    GSList *group = nullptr;
    for (size_t i = 0; i < NELEMENTS(hddsize); i++) {
        gchar *text = g_strdup_printf("%uMB", hddsize[i]);
        buttons[i] = gtk_radio_button_new_with_label(group, text);
        g_free(text);
        // The group is fetched again after every button because adding one changes the head of the
        // list; the next button must join the current list.
        group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(buttons[i]));
        gtk_widget_set_can_focus(buttons[i], FALSE);
        // Two columns below the label: position 3, 20 MB, goes to column 1, row 2.
        attach(table, buttons[i], static_cast<guint>(i % 2), static_cast<guint>(1 + i / 2), 0);
    }
    if (last < 0 || last >= static_cast<int>(NELEMENTS(hddsize))) {
        last = 0;
    }
    // Emitting the click makes the remembered button active, and the radio group switches off the
    // others.
    g_signal_emit_by_name(G_OBJECT(buttons[last]), "clicked");
    gtk_widget_show_all(dialog);
    if (gtk_dialog_run(GTK_DIALOG(dialog)) != GTK_RESPONSE_OK) {
        return false;
    }
    for (size_t j = 0; j < NELEMENTS(hddsize); j++) {
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(buttons[j]))) {
            // The choice is remembered as soon as OK is pressed, before the image is written, so
            // it stays even if the writing fails.
            last = static_cast<int>(j);
            *type = cnv[j];
            return true;
        }
    }
    return false;
}

// A size in megabytes: decimal digits and nothing else ("10abc" is no size).
bool parse_size(const char *text, UINT *size)
{
    UINT v = 0;
    for (const char *p = text; *p != '\0'; p++) {
        // The bound is tested before the multiplication, so v never exceeds 999999 and cannot
        // overflow: "100000" still passes, while a seventh digit after it is refused.
        if (*p < '0' || *p > '9' || v > 99999) {
            return false;
        }
        v = v * 10 + static_cast<UINT>(*p - '0');
    }
    *size = v;
    // An empty text passes the loop without an error and is turned down here.
    return text[0] != '\0';
}

}  // namespace

// Adds the size controls to a dialog made by the caller, runs it until it has an answer and
// returns the megabytes, or 0 on Cancel. The caller destroys the dialog. kind indexes the limits
// unchecked here, so it must be in range; the free-size kinds have a minimum above 0, which keeps
// 0 free to mean Cancel.
UINT t98_newdisk_dialog(GtkWidget *dialog, int kind)
{
    const SIZELIMIT &lim = sizelimit[kind];
    GtkWidget *table = gtk_table_new(2, 3, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    gtk_container_add(GTK_CONTAINER(content(dialog)), table);
    attach(table, gtk_label_new(" HDD Size"), 0, 0, 0);
    GtkWidget *hbox = gtk_hbox_new(FALSE, 0);
    attach(table, hbox, 1, 0, 0);
    GtkWidget *combo = gtk_combo_box_text_new_with_entry();
    // only the suggestions this kind takes
    for (const char *s : hddsizestr) {
        const UINT mb = static_cast<UINT>(std::strtoul(s, nullptr, 10));
        // With the limits 5 to 256 the suggestions are 20, 41, 65, 80, 127 and 255; with 5 to 8000
        // only 8191 is left out.
        if (mb >= lim.min && mb <= lim.max) {
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), s);
        }
    }
    gtk_widget_set_size_request(combo, 70, -1);
    GtkWidget *entry = gtk_bin_get_child(GTK_BIN(combo));
    // Four characters are enough for the largest limit, 8000.
    gtk_entry_set_max_length(GTK_ENTRY(entry), 4);
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    gtk_box_pack_start(GTK_BOX(hbox), combo, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(hbox), gtk_label_new("MB"), FALSE, FALSE, 0);
    gchar *range = g_strdup_printf("(%u-%uMB)", lim.min, lim.max);
    attach(table, gtk_label_new(range), 1, 1, 0);
    g_free(range);
    gtk_widget_show_all(dialog);

    for (;;) {
        const gint r = gtk_dialog_run(GTK_DIALOG(dialog));
        if (r == GTK_RESPONSE_CANCEL) {
            return 0;
        }
        // Responses other than OK and Cancel, such as closing the window, run the dialog again.
        if (r != GTK_RESPONSE_OK) {
            continue;
        }
        const char *text = gtk_entry_get_text(GTK_ENTRY(entry));
        // OK on an empty entry simply waits on, without a message.
        if (text[0] == '\0') {
            continue;
        }
        UINT size = 0;
        // Parsing must succeed before size is compared, which the order of the && ensures.
        if (parse_size(text, &size) && size >= lim.min && size <= lim.max) {
            return size;
        }
        gchar *msg = g_strdup_printf("The size must be %u to %u MB.", lim.min, lim.max);
        gui_gtk_msgbox(HDTITLE, msg, MBOX_OK | MBOX_ICONWARNING);
        g_free(msg);
        // The entry is cleared after the message and the loop asks again.
        gtk_entry_set_text(GTK_ENTRY(entry), "");
    }
}

// Asks for the size, closes the dialog and only then writes the image and reports a failure. An
// unknown kind returns before a dialog is made, which also protects the index into sizelimit.
void create_newdisk_hd_dialog(const char *filename, int kind)
{
    if (kind < 0 || kind >= static_cast<int>(NELEMENTS(sizelimit))) {
        return;
    }
    GtkWidget *dialog = newdialog(HDTITLE);
    if (kind == 2) {
        UINT type;
        // type has no initial value; it is read only on the path where hdi_choice has set it.
        if (hdi_choice(dialog, &type)) {
            gtk_widget_destroy(dialog);
            report(newdisk_hdi(filename, type), HDTITLE);
            return;
        }
        gtk_widget_destroy(dialog);
        return;
    }
    const UINT size = t98_newdisk_dialog(dialog, kind);
    gtk_widget_destroy(dialog);
    if (size == 0) {
        return;
    }
    // Starting from FAILURE means that a kind added to the table but not to the switch is reported
    // as an error rather than passing silently.
    BOOL r = FAILURE;
    switch (kind) {
        case 0:
            r = newdisk_nhd(filename, size);
            break;
        case 1:
            r = newdisk_vpcvhd(filename, size);
            break;
        case 3:
            r = newdisk_thd(filename, size);
            break;
        case 4:
            r = newdisk_vhd(filename, size);
            break;
        case 5:
            r = newdisk_hdn(filename, size);
            break;
    }
    report(r, HDTITLE);
}

// Asks for label and type in one run of the dialog. Any answer but OK closes it without writing a
// file.
void create_newdisk_fd_dialog(const char *filename)
{
    GtkWidget *dialog = newdialog(FDTITLE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 10);

    GtkWidget *table = gtk_table_new(2, 3, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    gtk_container_add(GTK_CONTAINER(content(dialog)), table);
    attach(table, gtk_label_new(" Disk Label"), 0, 0, 0);
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(entry), 16);
    gtk_editable_set_editable(GTK_EDITABLE(entry), TRUE);
    attach(table, entry, 1, 0, 0);

    attach(table, gtk_label_new(" Disk Type"), 0, 1, 0);
    GtkWidget *hbox = gtk_hbox_new(FALSE, 3);
    attach(table, hbox, 1, 1, 0);
    // The 1.44 type is last in disktype, so leaving it out only shortens the loops; its slot in
    // buttons then stays null and must not be used.
    const size_t count = vq7cfg.usefd144 ? 3 : 2;
    GtkWidget *buttons[NELEMENTS(disktype)] = {};
    GSList *group = nullptr;
    for (size_t i = 0; i < count; i++) {
        buttons[i] = gtk_radio_button_new_with_label(group, disktype[i].label);
        group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(buttons[i]));
        gtk_box_pack_start(GTK_BOX(hbox), buttons[i], FALSE, FALSE, 0);
    }
    // 2HD is the fallback. A remembered 0x21 selects the third button only when that button
    // exists, so with usefd144 off the dialog opens on 2HD.
    size_t initial = 1;
    if (makefdtype == 0x10) {
        initial = 0;
    } else if (makefdtype == 0x21 && count == 3) {
        initial = 2;
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(buttons[initial]), TRUE);
    gtk_widget_show_all(dialog);

    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        UINT8 type = 0;
        for (size_t i = 0; i < count; i++) {
            if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(buttons[i]))) {
                type = disktype[i].type;
                break;
            }
        }
        // Zero marks that no button was found active; none of the listed types has that value.
        if (type != 0) {
            makefdtype = type;
            // the entry's text is taken before the dialog goes
            const std::string label = gtk_entry_get_text(GTK_ENTRY(entry));
            gtk_widget_destroy(dialog);
            report(newdisk_fdd(filename, type, label.c_str()), FDTITLE);
            return;
        }
    }
    gtk_widget_destroy(dialog);
}

// Gives callers outside this file the same failure message under the floppy title; a successful
// result shows nothing.
void newdisk_report(BOOL r)
{
    report(r, FDTITLE);
}
