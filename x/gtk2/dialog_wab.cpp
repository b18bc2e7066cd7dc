// The window-accelerator dialog: relay kind, CL-GD54xx emulation and model,
// fake hardware cursor; the accelerator window's modes are shown only.
#include "pccore.h"
#include "wab/wab.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"

namespace {

// Shows the accelerator options in two notebook columns and stores them on OK. create_wab_dialog
// fills the controls from vq7cfg and vq7wabcfg and keeps them in file-level variables;
// ok_button_clicked reads them back, stores what differs and hands the result to dlg_ok_done. The
// board type travels as text: the table turns the stored number into a combo box entry and, on OK,
// the chosen entry back into its number.
struct GD54XXTYPE {
    const char *text;
    UINT16 value;
};

// Each text and each number must stay unique, because lookups run in both directions. The numbers
// do not follow the row order, so they cannot be derived from a position. With VQ7_I286 defined
// the PCI rows are absent, and a stored number such as 0xa0 then matches no row.
const GD54XXTYPE cl_gd54xx_type_str[] = {
    {"PC-9821Bp,Bs,Be,Bf built-in", 0x50},
    {"PC-9821Xe built-in", 0x58},
    {"PC-9821Cb built-in", 0x59},
    {"PC-9821Cf built-in", 0x5a},
    {"PC-9821Xe10,Xa7e,Xb10 built-in", 0x5b},
    {"PC-9821Cb2 built-in", 0x5c},
    {"PC-9821Cx2 built-in", 0x5d},
#if !defined(VQ7_I286)
    {"PC-9821 PCI CL-GD5446 built-in", 0xa0},
#endif
    {"MELCO WAB-S", 0x100},
    {"MELCO WSN-A2F", 0x101},
    {"MELCO WSN-A4F", 0x102},
    {"I-O DATA GA-98NBI/C", 0x200},
    {"I-O DATA GA-98NBII", 0x201},
    {"I-O DATA GA-98NBIV", 0x202},
    {"PC-9801-96(PC-9801B3-E02)", 0x60},
#if !defined(VQ7_I286)
    {"Auto Select(Xe10, GA-98NBI/C), PCI", 0xfff7},
    {"Auto Select(Xe10, GA-98NBII), PCI", 0xfff8},
    {"Auto Select(Xe10, GA-98NBIV), PCI", 0xfff9},
    {"Auto Select(Xe10, WAB-S), PCI", 0xfffa},
    {"Auto Select(Xe10, WSN-A2F), PCI", 0xfffc},
    {"Auto Select(Xe10, WSN-A4F), PCI", 0xfffb},
#endif
    {"Auto Select(Xe10, WAB-S)", 0xfffd},
    {"Auto Select(Xe10, WSN-A2F)", 0xfffe},
    {"Auto Select(Xe10, WSN-A4F)", 0xffff},
};

GtkWidget *wab_useanalogswitchic_checkbutton;
GtkWidget *wab_multiwindow_checkbutton;
GtkWidget *wab_multithread_checkbutton;
GtkWidget *cl_gd54xx_en_checkbutton;
GtkWidget *cl_gd54xx_type_combo;
GtkWidget *cl_gd54xx_usefakehardwarecursor_checkbutton;

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    bool changed = false;
    // |= evaluates each dlg_store even after an earlier change, so no setting is skipped.
    changed |= dlg_store<UINT8>(vq7cfg.wabasw, dlg_check_active(wab_useanalogswitchic_checkbutton) ? 1 : 0);
    // This box and the next are insensitive, so the user cannot click them and they give back the
    // state shown on opening.
    changed |= dlg_store<int>(vq7wabcfg.multiwindow, dlg_check_active(wab_multiwindow_checkbutton) ? 1 : 0);
    changed |= dlg_store<int>(vq7wabcfg.multithread, dlg_check_active(wab_multithread_checkbutton) ? 1 : 0);
    changed |= dlg_store<UINT8>(vq7cfg.usegd5430, dlg_check_active(cl_gd54xx_en_checkbutton) ? 1 : 0);
    changed |= dlg_store<UINT8>(vq7cfg.gd5430fakecur,
                            dlg_check_active(cl_gd54xx_usefakehardwarecursor_checkbutton) ? 1 : 0);
    const char *text = dlg_combo_text(cl_gd54xx_type_combo);
    for (const GD54XXTYPE &t : cl_gd54xx_type_str) {
        // g_strcmp0 accepts a null text, which simply matches no row; the stored type then stays
        // as it is.
        if (g_strcmp0(text, t.text) == 0) {
            changed |= dlg_store<UINT16>(vq7cfg.gd5430type, t.value);
            break;
        }
    }
    dlg_ok_done(window, changed);
}

}  // namespace

void create_wab_dialog(void)
{
    const DLG_NOTEBOOK d = dlg_notebook_new("Window Accelerator board option", 0);

    GtkWidget *general = dlg_notebook_column(d, "General");
    wab_useanalogswitchic_checkbutton = dlg_check_new("Use Analog Switch IC (No relay sound)", vq7cfg.wabasw != 0);
    gtk_box_pack_start(GTK_BOX(general), wab_useanalogswitchic_checkbutton, FALSE, FALSE, 0);
    wab_multiwindow_checkbutton = dlg_check_new("Multi Window Mode", vq7wabcfg.multiwindow != 0);
    gtk_widget_set_sensitive(wab_multiwindow_checkbutton, FALSE);
    gtk_box_pack_start(GTK_BOX(general), wab_multiwindow_checkbutton, FALSE, FALSE, 0);
    wab_multithread_checkbutton = dlg_check_new("Multi Thread Mode", vq7wabcfg.multithread != 0);
    gtk_widget_set_sensitive(wab_multithread_checkbutton, FALSE);
    gtk_box_pack_start(GTK_BOX(general), wab_multithread_checkbutton, FALSE, FALSE, 0);

    GtkWidget *gd = dlg_notebook_column(d, "CL-GD54xx");
    cl_gd54xx_en_checkbutton = dlg_check_new("Enabled", vq7cfg.usegd5430 != 0);
    gtk_box_pack_start(GTK_BOX(gd), cl_gd54xx_en_checkbutton, FALSE, FALSE, 0);
    GtkWidget *row = gtk_hbox_new(FALSE, 3);
    gtk_box_pack_start(GTK_BOX(gd), row, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Type"), FALSE, FALSE, 3);
    const char *texts[NELEMENTS(cl_gd54xx_type_str)];
    for (size_t i = 0; i < NELEMENTS(cl_gd54xx_type_str); i++) {
        // Gathered in table order, so the list in the combo box follows the rows above.
        texts[i] = cl_gd54xx_type_str[i].text;
    }
    cl_gd54xx_type_combo = dlg_combo_new(texts, NELEMENTS(texts), 300);
    gtk_box_pack_start(GTK_BOX(row), cl_gd54xx_type_combo, FALSE, FALSE, 0);
    for (const GD54XXTYPE &t : cl_gd54xx_type_str) {
        // At most one row can match, so the loop needs no break. When no row has the stored
        // number, no text is set here.
        if (t.value == vq7cfg.gd5430type) {
            dlg_combo_set_text(cl_gd54xx_type_combo, t.text);
        }
    }
    cl_gd54xx_usefakehardwarecursor_checkbutton = dlg_check_new("Use Fake Hardware Cursor", vq7cfg.gd5430fakecur != 0);
    gtk_box_pack_start(GTK_BOX(gd), cl_gd54xx_usefakehardwarecursor_checkbutton, FALSE, FALSE, 0);

    // Comes last, so that the controls OK reads exist before its handler can run.
    dlg_notebook_show(d, G_CALLBACK(ok_button_clicked));
}
