// The PCI dialog: bus on or off, host-bridge chipset, BIOS32 entry.
#if !defined(VQ7_I286)

#include "pccore.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"

namespace {

// Builds a small window from three PCI settings in vq7cfg and writes them back when OK is pressed.
// create_pci_dialog fills the static widget pointers that ok_button_clicked later reads, so the
// handler works on the window built last.
const char *const pci_pcmc_type_str[] = {"Intel 82434LX", "Intel 82441FX", "VLSI Wildcat"};

GtkWidget *enable_checkbutton;
GtkWidget *pcmc_combo;
GtkWidget *bios32_checkbutton;

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    bool changed = false;
    changed |= dlg_store<UINT8>(vq7cfg.usepci, dlg_check_active(enable_checkbutton) ? 1 : 0);
    changed |= dlg_store<UINT8>(vq7cfg.pci_bios32, dlg_check_active(bios32_checkbutton) ? 1 : 0);
    // An entry's position in pci_pcmc_type_str is the number stored, so reordering the list
    // changes what saved settings mean. A negative result leaves the setting as it was.
    const int pcmc = dlg_combo_index(pcmc_combo, pci_pcmc_type_str, NELEMENTS(pci_pcmc_type_str));
    if (pcmc >= 0) {
        changed |= dlg_store<UINT8>(vq7cfg.pci_pcmc, static_cast<UINT8>(pcmc));
    }
    dlg_ok_done(window, changed);
}

}  // namespace

void create_pci_dialog(void)
{
    const DLG_NOTEBOOK d = dlg_notebook_new("PCI option", 0);
    GtkWidget *page = dlg_notebook_column(d, "General");

    enable_checkbutton = dlg_check_new("Enabled", vq7cfg.usepci != 0);
    gtk_box_pack_start(GTK_BOX(page), enable_checkbutton, FALSE, FALSE, 0);

    GtkWidget *row = gtk_hbox_new(FALSE, 3);
    gtk_box_pack_start(GTK_BOX(page), row, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("PCMC"), FALSE, FALSE, 3);
    pcmc_combo = dlg_combo_new(pci_pcmc_type_str, NELEMENTS(pci_pcmc_type_str), 100);
    gtk_box_pack_start(GTK_BOX(row), pcmc_combo, FALSE, FALSE, 0);
    // A stored value of 3 or more would read past the end of the list, so no text is set for it.
    if (vq7cfg.pci_pcmc < NELEMENTS(pci_pcmc_type_str)) {
        dlg_combo_set_text(pcmc_combo, pci_pcmc_type_str[vq7cfg.pci_pcmc]);
    }

    bios32_checkbutton = dlg_check_new("Use BIOS32 (not recommended)", vq7cfg.pci_bios32 != 0);
    gtk_box_pack_start(GTK_BOX(page), bios32_checkbutton, FALSE, FALSE, 0);

    dlg_notebook_show(d, G_CALLBACK(ok_button_clicked));
}

#endif
