// The MIDI options dialog: the MPU-PC98II and S-MPU98 boards (enable, I/O
// port, interrupt) and the host end of their MIDI ports.
#include <sys/stat.h>

#include <cstring>

#include "common/qolstr.h"
#include "pccore.h"
#include "x/cmmidi.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/gtk_main.h"
#include "x/oscfg.h"

namespace {

// The position is the upper half of the option byte: the ports rise by 0x400 from C0D0, so C8D0 is
// number 2 and FCD0 number 15.
const char *const mpu98_ioport_str[] = {"C0D0", "C4D0", "C8D0", "CCD0", "D0D0", "D4D0", "D8D0", "DCD0",
                                        "E0D0", "E4D0", "E8D0", "ECD0", "F0D0", "F4D0", "F8D0", "FCD0"};
// The position is the value of the option byte's low two bits, which is why INT5 stands for 3 and
// not for 5.
const char *const mpu98_intr_str[] = {"INT0", "INT1", "INT2", "INT5"};
// "N/C" must stay in both lists: assign_choice falls back to it, and a stored "N/C" is recognised
// by finding it here.
const char *const mpu98_midiout_str[] = {"N/C", cmmidi_midiout_device, cmmidi_morvelle};
const char *const mpu98_midiin_str[] = {"N/C", cmmidi_midiin_device};

// One board's controls and the dialog's copy of its option byte.
struct BOARD {
    GtkWidget *en_checkbutton;
    GtkWidget *ioport_entry;
    GtkWidget *intr_entry;
    // Edited by the changed handlers while the dialog is open and copied to the configuration on
    // OK, so Cancel leaves the stored byte as it was.
    UINT8 opt;
};

// One MIDI port's controls with the records they edit.
struct PORT {
    // Points into vq7oscfg and not at a copy. It must be set before port_frames runs, which fills
    // the controls from it.
    COMCFG *cfg;
    // Two path buffers in a row: [0] for MIDI-OUT and [1] for MIDI-IN, the same order as
    // devname_entry.
    char (*devname)[MAX_PATH];
    GtkWidget *devname_entry[2];
    GtkWidget *midiout_entry;
    GtkWidget *midiin_entry;
    GtkWidget *module_entry;
    GtkWidget *mimpi_def_checkbutton;
    GtkWidget *mimpi_def_entry;
};

// These records have static lifetime because the signal handlers are given their addresses and run
// long after the functions that build the pages have returned.
BOARD mpu98;
BOARD smpu;
GtkWidget *smpu_muteb_checkbutton;
PORT mpu98_port;
PORT smpu_port_a;
PORT smpu_port_b;

// Moves bits 10 to 13 of the port into the upper half of the option byte and keeps the lower half.
// For C8D0, 0xC8D0 >> 6 is 0x323, and masking with 0xf0 leaves 0x20, position 2 in the list.
void ioport_entry_changed(GtkEditable *e, gpointer board)
{
    const char *text = gtk_entry_get_text(GTK_ENTRY(e));
    // A text of fewer than four characters is not a full port number and leaves the byte alone.
    if (strlen(text) >= 4) {
        BOARD *b = static_cast<BOARD *>(board);
        const UINT port = static_cast<UINT>(qolstr_solveHEX(text));
        b->opt = static_cast<UINT8>((b->opt & 0x0f) | ((port >> 6) & 0xf0));
    }
}

// Puts the interrupt's number into the low two bits and keeps the others. INT2 gives 2; INT5 gives
// 5, which is not below 4 and so becomes 3.
void intr_entry_changed(GtkEditable *e, gpointer board)
{
    const char *text = gtk_entry_get_text(GTK_ENTRY(e));
    // The length test also guarantees that text[3], the digit after "INT", exists.
    if (strlen(text) >= 4) {
        BOARD *b = static_cast<BOARD *>(board);
        // The subtraction is unsigned, so a character below '0' wraps to a huge number and falls
        // into the "else 3" case with the other values.
        const UINT n = static_cast<UINT>(text[3] - '0');
        b->opt = static_cast<UINT8>((b->opt & ~3) | (n < 4 ? n : 3));
    }
}

// Sets only the two combos; the option byte follows through their changed handlers. E0D0 is
// position 8 and INT2 is 2, so the byte becomes 0x82 when its bits 2 and 3 are clear.
void default_button_clicked(GtkButton *button, gpointer board)
{
    (void)button;
    BOARD *b = static_cast<BOARD *>(board);
    dlg_combo_set_text(b->ioport_entry, "E0D0");
    dlg_combo_set_text(b->intr_entry, "INT2");
}

// Shows a path kept in the file-name encoding; an empty or unconvertible one
// leaves the entry empty.
void set_path_text(GtkWidget *entry, const char *path)
{
    if (path[0] == '\0') {
        return;
    }
    // GTK entries hold UTF-8, while paths on disk may be in another encoding, so the text is
    // converted here and converted back by entry_path on OK.
    gchar *utf8 = g_filename_to_utf8(path, -1, nullptr, nullptr, nullptr);
    if (utf8 != nullptr) {
        gtk_entry_set_text(GTK_ENTRY(entry), utf8);
        g_free(utf8);
    }
}

// Lets the user pick the definition file and shows it in the port's entry. The configuration is
// not touched until port_ok reads that entry.
void mimpi_def_button_clicked(GtkButton *button, gpointer port)
{
    (void)button;
    PORT *p = static_cast<PORT *>(port);
    GtkWidget *chooser = gtk_file_chooser_dialog_new("Open MIMPI define file", GTK_WINDOW(main_window),
                                                     GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_CANCEL,
                                                     GTK_RESPONSE_CANCEL, GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
    gui_gtk_dialog_place(chooser);
    gtk_file_chooser_set_show_hidden(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    // The conversion serves only as a test that the stored path is valid in the file-name
    // encoding. The chooser is then given the original bytes, since it takes a file name and not
    // UTF-8.
    if (p->cfg->def[0] != '\0') {
        gchar *utf8 = g_filename_to_utf8(p->cfg->def, -1, nullptr, nullptr, nullptr);
        if (utf8 != nullptr) {
            g_free(utf8);
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), p->cfg->def);
        }
    }
    GtkFileFilter *def = gtk_file_filter_new();
    gtk_file_filter_set_name(def, "MIMPI DEF file");
    // GTK filter patterns respect case, so the bracket pairs are needed to accept .def, .DEF and
    // mixtures.
    gtk_file_filter_add_pattern(def, "*.[dD][eE][fF]");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), def);
    GtkFileFilter *all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), all);
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), def);

    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar *path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        struct stat st;
        // Only an existing regular file with its owner-read bit set is taken; for anything else
        // the entry keeps its text. The null test must come first because stat needs a path.
        if (path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR)) {
            set_path_text(p->mimpi_def_entry, path);
        }
        // g_free accepts null, so the case without a path needs no branch.
        g_free(path);
    }
    gtk_widget_destroy(chooser);
}

GtkWidget *label_new(const char *text)
{
    GtkWidget *label = gtk_label_new(text);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    return label;
}

// Labels and buttons keep their size; entries take the rest of the row.
void attach(GtkWidget *table, GtkWidget *w, guint left, guint right, guint row, bool expand = true)
{
    const GtkAttachOptions x = expand ? static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL) : GTK_FILL;
    gtk_table_attach(GTK_TABLE(table), w, left, right, row, row + 1, x, GTK_FILL, 0, 0);
}

// The board's rows: enable (with extra beside it), I/O port, interrupt.
void board_rows(GtkWidget *page, BOARD *b, UINT8 enable, UINT8 opt, GtkWidget *extra)
{
    // the copy follows the stored option byte at every opening
    b->opt = opt;
    GtkWidget *table = gtk_table_new(3, 7, FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 3);
    gtk_table_set_col_spacings(GTK_TABLE(table), 3);
    gtk_box_pack_start(GTK_BOX(page), table, FALSE, FALSE, 0);

    b->en_checkbutton = dlg_check_new("Enable", enable != 0);
    attach(table, b->en_checkbutton, 0, 2, 0, false);
    if (extra != nullptr) {
        attach(table, extra, 2, 7, 0, false);
    }
    attach(table, label_new("I/O port"), 0, 1, 1, false);
    b->ioport_entry = dlg_combo_new(mpu98_ioport_str, NELEMENTS(mpu98_ioport_str), 80);
    // The handler is connected before the text is set, so it may run at once. That does no harm
    // because b->opt already holds the stored byte and the text derived from it yields the same
    // bits.
    g_signal_connect(G_OBJECT(dlg_combo_entry(b->ioport_entry)), "changed", G_CALLBACK(ioport_entry_changed), b);
    // A byte shifted by four is 0 to 15 and the list has sixteen names, so no range check is
    // needed; the same holds for the two-bit index into the four interrupts.
    dlg_combo_set_text(b->ioport_entry, mpu98_ioport_str[b->opt >> 4]);
    attach(table, b->ioport_entry, 1, 2, 1, false);

    attach(table, label_new("Interrupt"), 0, 1, 2, false);
    b->intr_entry = dlg_combo_new(mpu98_intr_str, NELEMENTS(mpu98_intr_str), 80);
    g_signal_connect(G_OBJECT(dlg_combo_entry(b->intr_entry)), "changed", G_CALLBACK(intr_entry_changed), b);
    dlg_combo_set_text(b->intr_entry, mpu98_intr_str[b->opt & 3]);
    attach(table, b->intr_entry, 1, 2, 2, false);
    GtkWidget *deflt = gtk_button_new_with_label("Default");
    g_signal_connect(G_OBJECT(deflt), "clicked", G_CALLBACK(default_button_clicked), b);
    attach(table, deflt, 2, 3, 2, false);
}

GtkWidget *frame_table(GtkWidget *box, const char *title, guint rows)
{
    GtkWidget *frame = gtk_frame_new(title);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    gtk_box_pack_start(GTK_BOX(box), frame, FALSE, FALSE, 0);
    GtkWidget *table = gtk_table_new(rows, 6, FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 3);
    gtk_table_set_col_spacings(GTK_TABLE(table), 3);
    gtk_container_add(GTK_CONTAINER(frame), table);
    return table;
}

// Shows the name of the list that the setting matches; a setting matching
// none shows "N/C" and is cleared at once.
void assign_choice(GtkWidget *combo, const char *const *names, size_t count, char *setting)
{
    for (size_t i = 0; i < count; i++) {
        if (qolstr_extendcmp(setting, names[i]) == 0) {
            dlg_combo_set_text(combo, names[i]);
            return;
        }
    }
    dlg_combo_set_text(combo, "N/C");
    // An already empty setting is not flagged again, so just opening the dialog on an unset port
    // requests no update.
    if (setting[0] != '\0') {
        setting[0] = '\0';
        sys_updates |= SYS_UPDATECFG | SYS_UPDATEMIDI;
    }
}

// Builds the device and assignment frames of one port from p->cfg and p->devname, and leaves each
// control in p for port_ok to read.
void port_frames(GtkWidget *box, PORT *p, const char *device_title, const char *assign_title)
{
    GtkWidget *dev = frame_table(box, device_title, 2);
    const char *const dev_labels[] = {"MIDI-OUT", "MIDI-IN"};
    for (int i = 0; i < 2; i++) {
        attach(dev, label_new(dev_labels[i]), 0, 1, i, false);
        p->devname_entry[i] = gtk_entry_new();
        set_path_text(p->devname_entry[i], p->devname[i]);
        attach(dev, p->devname_entry[i], 1, 6, i);
    }
    // The MIDI-IN device is shown but cannot be edited; port_ok still compares its text like the
    // others.
    gtk_widget_set_sensitive(p->devname_entry[1], FALSE);

    GtkWidget *assign = frame_table(box, assign_title, 5);
    attach(assign, label_new("MIDI-OUT"), 0, 1, 0, false);
    p->midiout_entry = dlg_combo_new(mpu98_midiout_str, NELEMENTS(mpu98_midiout_str), -1);
    assign_choice(p->midiout_entry, mpu98_midiout_str, NELEMENTS(mpu98_midiout_str), p->cfg->mout);
    attach(assign, p->midiout_entry, 1, 6, 0);
    attach(assign, label_new("MIDI-IN"), 0, 1, 1, false);
    p->midiin_entry = dlg_combo_new(mpu98_midiin_str, NELEMENTS(mpu98_midiin_str), -1);
    assign_choice(p->midiin_entry, mpu98_midiin_str, NELEMENTS(mpu98_midiin_str), p->cfg->min);
    gtk_widget_set_sensitive(p->midiin_entry, FALSE);
    attach(assign, p->midiin_entry, 1, 6, 1);
    attach(assign, label_new("Module"), 0, 1, 2, false);
    // MIDI_OTHER serves as the number of module names offered.
    p->module_entry = dlg_combo_new(cmmidi_mdlname, MIDI_OTHER, -1);
    // Unlike the device lists, the module accepts a typed name, so its text is set directly in the
    // entry and need not match a listed one.
    gtk_editable_set_editable(GTK_EDITABLE(dlg_combo_entry(p->module_entry)), TRUE);
    gtk_entry_set_text(GTK_ENTRY(dlg_combo_entry(p->module_entry)), p->cfg->mdl);
    attach(assign, p->module_entry, 1, 6, 2);

    p->mimpi_def_checkbutton = dlg_check_new("Use program define file (MIMPI define)", p->cfg->def_en != 0);
    attach(assign, p->mimpi_def_checkbutton, 0, 6, 3);
    p->mimpi_def_entry = gtk_entry_new();
    // The path can be changed only through the "..." button, so typed text never bypasses the file
    // check made there.
    gtk_editable_set_editable(GTK_EDITABLE(p->mimpi_def_entry), FALSE);
    gtk_widget_set_sensitive(p->mimpi_def_entry, FALSE);
    set_path_text(p->mimpi_def_entry, p->cfg->def);
    attach(assign, p->mimpi_def_entry, 0, 5, 4);
    GtkWidget *browse = gtk_button_new_with_label("...");
    g_signal_connect(G_OBJECT(browse), "clicked", G_CALLBACK(mimpi_def_button_clicked), p);
    attach(assign, browse, 5, 6, 4, false);
}

// The entry's text in the file-name encoding; null when it does not convert.
gchar *entry_path(GtkWidget *entry)
{
    return g_filename_from_utf8(gtk_entry_get_text(GTK_ENTRY(entry)), -1, nullptr, nullptr, nullptr);
}

// NAME compares without regard to case, for device and module names; PATH compares exactly, since
// paths may differ by case alone.
enum class COMPARE { NAME, PATH };

// Stores the entry's text when it differs: names ignoring case, paths exactly.
bool store_text(char *field, UINT size, GtkWidget *entry, COMPARE how)
{
    gchar *text = entry_path(entry);
    // A text that does not convert leaves the field alone and counts as unchanged.
    if (text == nullptr) {
        return false;
    }
    const bool differs = how == COMPARE::NAME ? qolutf8_cmp(field, text) != 0 : strcmp(field, text) != 0;
    if (differs) {
        // The size of the destination is passed because the entry's text can be longer than the
        // field.
        qolutf8_ncpy(field, text, size);
    }
    g_free(text);
    return differs;
}

bool store_flag(UINT8 &field, GtkWidget *check)
{
    return dlg_store<UINT8>(field, dlg_check_active(check) ? 1 : 0);
}

// Stores one port's controls and returns the update flags they call for, without touching
// sys_updates. The assignment names need the configuration and MIDI flags; the definition file and
// the device paths need SYS_UPDATEOSCFG.
UINT port_ok(PORT *p)
{
    UINT update = 0;
    bool assign = false;
    // Each result is joined with |= so that all the fields are stored even after an earlier one
    // has changed.
    assign |= store_text(p->cfg->mout, sizeof(p->cfg->mout), dlg_combo_entry(p->midiout_entry), COMPARE::NAME);
    assign |= store_text(p->cfg->min, sizeof(p->cfg->min), dlg_combo_entry(p->midiin_entry), COMPARE::NAME);
    assign |= store_text(p->cfg->mdl, sizeof(p->cfg->mdl), dlg_combo_entry(p->module_entry), COMPARE::NAME);
    if (assign) {
        update |= SYS_UPDATECFG | SYS_UPDATEMIDI;
    }
    bool host = store_flag(p->cfg->def_en, p->mimpi_def_checkbutton);
    host |= store_text(p->cfg->def, sizeof(p->cfg->def), p->mimpi_def_entry, COMPARE::PATH);
    host |= store_text(p->devname[0], MAX_PATH, p->devname_entry[0], COMPARE::PATH);
    host |= store_text(p->devname[1], MAX_PATH, p->devname_entry[1], COMPARE::PATH);
    if (host) {
        update |= SYS_UPDATEOSCFG;
    }
    return update;
}

// Collects the flags of both boards and all three ports, then raises them in one step before
// closing. The same board variable is reused, so it is assigned afresh for the second board.
void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    UINT update = 0;
    bool board = store_flag(vq7cfg.mpuenable, mpu98.en_checkbutton);
    board |= dlg_store<UINT8>(vq7cfg.mpuopt, mpu98.opt);
    if (board) {
        update |= SYS_UPDATECFG | SYS_UPDATEMIDI;
    }
    update |= port_ok(&mpu98_port);

    board = store_flag(vq7cfg.smpuenable, smpu.en_checkbutton);
    board |= store_flag(vq7cfg.smpumuteB, smpu_muteb_checkbutton);
    board |= dlg_store<UINT8>(vq7cfg.smpuopt, smpu.opt);
    if (board) {
        update |= SYS_UPDATECFG | SYS_UPDATEMIDI;
    }
    update |= port_ok(&smpu_port_a);
    update |= port_ok(&smpu_port_b);
    sys_updates |= update;
    gtk_widget_destroy(GTK_WIDGET(window));
}

GtkWidget *mpu98_note(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    board_rows(page, &mpu98, vq7cfg.mpuenable, vq7cfg.mpuopt, nullptr);
    // The record is bound to its configuration before port_frames reads through it.
    mpu98_port.cfg = &vq7oscfg.mpu;
    mpu98_port.devname = vq7oscfg.MIDIDEV;
    port_frames(page, &mpu98_port, "Device", "Assign");
    return page;
}

GtkWidget *smpu_note(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    smpu_muteb_checkbutton = dlg_check_new("Mute Port B during MPU-401 mode", vq7cfg.smpumuteB != 0);
    board_rows(page, &smpu, vq7cfg.smpuenable, vq7cfg.smpuopt, smpu_muteb_checkbutton);
    // The equal-size box gives ports A and B the same width side by side.
    GtkWidget *ports = gtk_hbox_new(TRUE, 0);
    gtk_box_pack_start(GTK_BOX(page), ports, FALSE, FALSE, 0);
    GtkWidget *a = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(ports), a, TRUE, TRUE, 0);
    smpu_port_a.cfg = &vq7oscfg.smpuA;
    smpu_port_a.devname = vq7oscfg.MIDIDEVA;
    port_frames(a, &smpu_port_a, "Device Port A", "Assign Port A");
    GtkWidget *b = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(ports), b, TRUE, TRUE, 0);
    smpu_port_b.cfg = &vq7oscfg.smpuB;
    smpu_port_b.devname = vq7oscfg.MIDIDEVB;
    port_frames(b, &smpu_port_b, "Device Port B", "Assign Port B");
    return page;
}

}  // namespace

void create_midi_dialog(void)
{
    const DLG_NOTEBOOK d = dlg_notebook_new("MPU-PC98II", 0);
    dlg_notebook_page(d, mpu98_note(), "MPU-PC98II");
    dlg_notebook_page(d, smpu_note(), "S-MPU");
    dlg_notebook_show(d, G_CALLBACK(ok_button_clicked));
}
