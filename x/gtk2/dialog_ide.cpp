// The IDE options dialog: the unit kind at each IDE position, the interrupt
// delays and the IDE BIOS and CD-ROM error-correction switches.
#include <cstdio>
#include <cstdlib>

#include "pccore.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"

namespace {

// The position in this list is the value kept in vq7cfg.idetype: 0 none, 1 hard disk, 2 CD-ROM.
// Reordering the names would change the meaning of stored settings.
const char *const drivetype_str[] = {"None", "HDD", "CD-ROM"};
// Upper bound for both delays, applied to a stored value when the dialog opens and to a typed one
// on OK.
constexpr long delay_max = 100000000;

// primary master, primary slave, secondary master, secondary slave
GtkWidget *drivetype_entry[4];
GtkWidget *interruptdelay_r_entry;
GtkWidget *interruptdelay_w_entry;
GtkWidget *useidebios_checkbutton;
GtkWidget *autoidebios_checkbutton;
GtkWidget *usecdecc_checkbutton;

// Turns the entry's text into a delay from 0 to delay_max. Text without a leading number gives 0,
// "12x" gives 12, and a number too large for long is returned by strtol as the largest long and so
// ends at delay_max.
UINT32 read_delay(GtkWidget *entry)
{
    long value = strtol(gtk_entry_get_text(GTK_ENTRY(entry)), nullptr, 10);
    if (value < 0) {
        value = 0;
    } else if (value > delay_max) {
        value = delay_max;
    }
    return static_cast<UINT32>(value);
}

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    bool changed = false;
    // The loop index is the same position number that create_ide_dialog used to place the combos.
    for (int i = 0; i < 4; i++) {
        const int type = dlg_combo_index(drivetype_entry[i], drivetype_str, NELEMENTS(drivetype_str));
        // A negative index means that no listed name is shown; the stored kind is then kept rather
        // than replaced.
        if (type >= 0) {
            changed |= dlg_store<UINT8>(vq7cfg.idetype[i], static_cast<UINT8>(type));
        }
    }
    // The results are gathered with |=, which evaluates its right side even when changed is
    // already true; a short-circuiting || would skip the remaining stores after the first
    // difference.
    changed |= dlg_store<UINT32>(vq7cfg.iderwait, read_delay(interruptdelay_r_entry));
    changed |= dlg_store<UINT32>(vq7cfg.idewwait, read_delay(interruptdelay_w_entry));
    changed |= dlg_store<UINT8>(vq7cfg.idebios, dlg_check_active(useidebios_checkbutton) ? 1 : 0);
    changed |= dlg_store<UINT8>(vq7cfg.autoidebios, dlg_check_active(autoidebios_checkbutton) ? 1 : 0);
    changed |= dlg_store<UINT8>(vq7cfg.usecdecc, dlg_check_active(usecdecc_checkbutton) ? 1 : 0);
    dlg_ok_done(window, changed);
}

// Adds a labelled entry showing *field and returns it for OK to read later. The field itself is
// passed by pointer because an excessive value is corrected in the configuration, not just on
// screen.
GtkWidget *delay_row(GtkWidget *vbox, const char *label, UINT32 *field)
{
    GtkWidget *row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), row, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(label), FALSE, FALSE, 5);
    GtkWidget *entry = gtk_entry_new();
    gtk_widget_set_size_request(entry, 128, -1);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
    if (*field > delay_max) {
        *field = delay_max;
        // The correction takes effect on opening the dialog, so its update is requested here and
        // does not depend on OK being pressed.
        sys_updates |= SYS_UPDATECFG | SYS_UPDATESBUF;
    }
    // The value is at most 100000000 by now, nine digits and a terminator, which fits.
    char work[16];
    snprintf(work, sizeof(work), "%u", *field);
    gtk_entry_set_text(GTK_ENTRY(entry), work);
    return entry;
}

}  // namespace

void create_ide_dialog(void)
{
    GtkWidget *window = dlg_window_new("IDE Configure", 5);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);

    GtkWidget *table = gtk_table_new(3, 3, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), 5);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    gtk_box_pack_start(GTK_BOX(vbox), table, FALSE, FALSE, 0);
    const char *const heads[] = {"Primary", "Secondary", "Master", "Slave"};
    // Column and row of each heading: Primary and Secondary stand above columns 1 and 2, Master
    // and Slave beside rows 1 and 2, leaving the corner cell empty.
    const guint head_pos[][2] = {{1, 0}, {2, 0}, {0, 1}, {0, 2}};
    for (int i = 0; i < 4; i++) {
        GtkWidget *label = gtk_label_new(heads[i]);
        gtk_table_attach(GTK_TABLE(table), label, head_pos[i][0], head_pos[i][0] + 1, head_pos[i][1],
                         head_pos[i][1] + 1, GTK_FILL, GTK_FILL, 5, 0);
    }
    for (guint i = 0; i < 4; i++) {
        // index: bit 1 secondary, bit 0 slave
        const guint col = 1 + (i >> 1);
        // Index 3, the secondary slave, lands in column 2, row 2; index 1, the primary slave, in
        // column 1, row 2.
        const guint row = 1 + (i & 1);
        drivetype_entry[i] = dlg_combo_new(drivetype_str, NELEMENTS(drivetype_str), 96);
        // The stored byte is checked before it indexes the names; a kind outside the list selects
        // no text.
        if (vq7cfg.idetype[i] < NELEMENTS(drivetype_str)) {
            dlg_combo_set_text(drivetype_entry[i], drivetype_str[vq7cfg.idetype[i]]);
        }
        gtk_table_attach_defaults(GTK_TABLE(table), drivetype_entry[i], col, col + 1, row, row + 1);
    }

    interruptdelay_r_entry = delay_row(vbox, "Interrupt Delay(Read)", &vq7cfg.iderwait);
    interruptdelay_w_entry = delay_row(vbox, "Interrupt Delay(Write)", &vq7cfg.idewwait);

    GtkWidget *checks = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), checks, FALSE, FALSE, 0);
    useidebios_checkbutton = dlg_check_new("Use IDE BIOS", vq7cfg.idebios != 0);
    gtk_box_pack_start(GTK_BOX(checks), useidebios_checkbutton, FALSE, FALSE, 1);
    autoidebios_checkbutton = dlg_check_new("Auto IDE BIOS", vq7cfg.autoidebios != 0);
    gtk_box_pack_start(GTK_BOX(checks), autoidebios_checkbutton, FALSE, FALSE, 1);
    usecdecc_checkbutton = dlg_check_new("Use CD-ROM EDC/ECC Emulation", vq7cfg.usecdecc != 0);
    gtk_box_pack_start(GTK_BOX(checks), usecdecc_checkbutton, FALSE, FALSE, 1);

    GtkWidget *buttons = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), buttons, TRUE, TRUE, 0);
    GtkWidget *ok = dlg_ok_button(window, G_CALLBACK(ok_button_clicked));
    gtk_box_pack_start(GTK_BOX(buttons), ok, TRUE, TRUE, 0);
    // The default button is a property of the window that holds it, so the button is packed into
    // that window first.
    gtk_widget_grab_default(ok);
    gtk_box_pack_start(GTK_BOX(buttons), dlg_cancel_button(window), TRUE, TRUE, 0);

    gtk_widget_show_all(window);
}
