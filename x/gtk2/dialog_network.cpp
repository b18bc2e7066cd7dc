// The network options dialog: the bridge's power management and the LGY-98
// board's enable, I/O port and interrupt.
#include <cctype>
#include <cstdio>

#include "pccore.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"

namespace {

// shown in reverse order
const char *const lgy98_ioport_str[] = {"70D0", "60D0", "50D0", "40D0", "30D0", "20D0", "10D0", "00D0"};
// Runs parallel to lgy98_irq: the position of the chosen name selects the interrupt number, so
// INT0 stores 3 and INT5 stores 12. A change to one list needs the same change in the other.
const char *const lgy98_intr_str[] = {"INT0", "INT1", "INT2", "INT5"};
constexpr UINT8 lgy98_irq[] = {3, 5, 6, 12};

GtkWidget *powmng_checkbutton;
GtkWidget *lgy98_en_checkbutton;
GtkWidget *lgy98_ioport_entry;
GtkWidget *lgy98_int_entry;

// The hexadecimal digits among the first four characters.
UINT16 port_of(const char *text)
{
    UINT value = 0;
    for (int i = 0; i < 4 && text[i] != '\0'; i++) {
        // The cast keeps bytes of 0x80 and above from reaching toupper as negative values, for
        // which it is undefined.
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<UINT>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            value = value * 16 + static_cast<UINT>(c - 'A' + 10);
        }
    }
    return static_cast<UINT16>(value);
}

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    bool changed = false;
    // With |= every store runs, whatever the earlier ones returned.
    changed |= dlg_store<UINT8>(vq7cfg.vq7netpmm, dlg_check_active(powmng_checkbutton) ? 1 : 0);
    changed |= dlg_store<UINT8>(vq7cfg.uselgy98, dlg_check_active(lgy98_en_checkbutton) ? 1 : 0);
    changed |= dlg_store<UINT16>(vq7cfg.lgy98io, port_of(dlg_combo_text(lgy98_ioport_entry)));
    const int irq = dlg_combo_index(lgy98_int_entry, lgy98_intr_str, NELEMENTS(lgy98_intr_str));
    // A negative index means the entry matches no listed interrupt, and the stored number is kept.
    // That is how an unlisted value survives OK.
    if (irq >= 0) {
        changed |= dlg_store<UINT8>(vq7cfg.lgy98irq, lgy98_irq[irq]);
    }
    dlg_ok_done(window, changed);
}

GtkWidget *general_note(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    GtkWidget *table = gtk_table_new(1, 1, FALSE);
    gtk_box_pack_start(GTK_BOX(page), table, FALSE, FALSE, 0);
    powmng_checkbutton = gtk_check_button_new_with_label("Enable Power Management");
    gtk_table_attach_defaults(GTK_TABLE(table), powmng_checkbutton, 0, 1, 0, 1);
    // The button starts unchecked and is brought to the stored state after it has been created.
    dlg_check_click_to(powmng_checkbutton, vq7cfg.vq7netpmm != 0);
    return page;
}

GtkWidget *lgy98_note(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    lgy98_en_checkbutton = dlg_check_new("Enable", vq7cfg.uselgy98 != 0);
    gtk_box_pack_start(GTK_BOX(page), lgy98_en_checkbutton, FALSE, FALSE, 0);

    GtkWidget *table = gtk_table_new(2, 5, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    gtk_box_pack_start(GTK_BOX(page), table, FALSE, FALSE, 0);
    gtk_table_attach_defaults(GTK_TABLE(table), gtk_label_new("I/O port"), 0, 1, 0, 1);
    lgy98_ioport_entry = dlg_combo_new(lgy98_ioport_str, NELEMENTS(lgy98_ioport_str), 80);
    char work[16];
    // Four padded capital digits match the spelling of the list: port 0xD0 becomes "00D0", not
    // "D0".
    snprintf(work, sizeof(work), "%04X", vq7cfg.lgy98io);
    dlg_combo_set_text(lgy98_ioport_entry, work);
    gtk_table_attach_defaults(GTK_TABLE(table), lgy98_ioport_entry, 1, 2, 0, 1);
    gtk_table_attach_defaults(GTK_TABLE(table), gtk_label_new("Interrupt"), 2, 3, 0, 1);
    lgy98_int_entry = dlg_combo_new(lgy98_intr_str, NELEMENTS(lgy98_intr_str), 80);
    // another interrupt (hand-edited file) leaves the entry empty
    for (size_t i = 0; i < NELEMENTS(lgy98_irq); i++) {
        // The search goes from number to name, the reverse of what OK does: a stored 6 is found at
        // position 2 and shows INT2.
        if (lgy98_irq[i] == vq7cfg.lgy98irq) {
            dlg_combo_set_text(lgy98_int_entry, lgy98_intr_str[i]);
        }
    }
    gtk_table_attach_defaults(GTK_TABLE(table), lgy98_int_entry, 3, 4, 0, 1);
    return page;
}

}  // namespace

// Both pages are built before the window is shown, and one OK handler stores the settings of both,
// whichever page is in front.
void create_network_dialog(void)
{
    const DLG_NOTEBOOK d = dlg_notebook_new("Network option", 0);
    dlg_notebook_page(d, general_note(), "General");
    dlg_notebook_page(d, lgy98_note(), "LGY-98");
    dlg_notebook_show(d, G_CALLBACK(ok_button_clicked));
}
