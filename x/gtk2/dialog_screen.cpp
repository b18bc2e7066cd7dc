// The screen options dialog: LCD and skip-line palettes, display controller
// model, graphic charger, 16-colour board and 256-colour planes, VRAM waits
// and the real-palette timing.
#include "io/gdc.h"
#include "pccore.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/gtk_main.h"

namespace {

// Builds a three-page window from the display settings in vq7cfg and applies the edits when OK is
// pressed. The page builders leave their widgets and adjustments in static variables, and the
// radio groups keep their current index in two static ints. ok_button_clicked compares these with
// the stored values, writes the ones that differ, rebuilds palette tables or asks for a redraw
// where needed, and raises SYS_UPDATECFG in sys_updates. Every page must be built before the
// handler can run, because it reads widgets from all three.
GtkWidget *video_lcd_checkbutton;
GtkWidget *video_lcd_reverse_checkbutton;
GtkWidget *video_skipline_checkbutton;
GtkAdjustment *video_skipline_ratio_adj;
#if !defined(VQ7_I286)
GtkWidget *chip_enable_pegc_plane_mode;
#endif
GtkWidget *chip_enable_color16_checkbutton;
// Slot i belongs to row i of the Timing page and to the byte pair at vq7cfg.wait[i * 2].
GtkAdjustment *timing_waitclock_adj[3];
GtkAdjustment *timing_realpal_adj;

// the last clicked radio button of each group
int chip_uPD72020;
int chip_gc_kind;

void lcd_checkbutton_clicked(GtkButton *b, gpointer reverse)
{
    // Reverse can be changed only while the LCD box is ticked. Greying it out keeps its tick, so
    // the OK handler has to test the LCD box first.
    gtk_widget_set_sensitive(GTK_WIDGET(reverse), dlg_check_active(GTK_WIDGET(b)));
}

void uPD72020_radiobutton_clicked(GtkButton *b, gpointer value)
{
    (void)b;
    // GTK 2 also sends "clicked" to the button that loses the selection, but before this handler
    // runs for the new one, so the new index is what remains.
    chip_uPD72020 = GPOINTER_TO_INT(value);
}

void gc_radiobutton_clicked(GtkButton *b, gpointer value)
{
    (void)b;
    chip_gc_kind = GPOINTER_TO_INT(value);
}

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    bool renewal = false;
    const UINT8 skipline = dlg_check_active(video_skipline_checkbutton) ? 1 : 0;
    const UINT16 skiplight = static_cast<UINT16>(gtk_adjustment_get_value(video_skipline_ratio_adj));
    if (skipline != vq7cfg.skipline) {
        vq7cfg.skipline = skipline;
        // Both values are stored before pal_makeskiptable runs, so the table is built from the new
        // pair. The else branch below covers a change of ratio alone.
        if (skiplight != vq7cfg.skiplight) {
            vq7cfg.skiplight = skiplight;
        }
        pal_makeskiptable();
        renewal = true;
    } else if (skiplight != vq7cfg.skiplight) {
        vq7cfg.skiplight = skiplight;
        pal_makeskiptable();
        renewal = true;
    }

    // Bit 0 is LCD on and bit 1 is reverse, so the results are 0, 1 or 3. A ticked Reverse box is
    // ignored while LCD is off.
    UINT8 mode = 0;
    if (dlg_check_active(video_lcd_checkbutton)) {
        mode = 1;
        if (dlg_check_active(video_lcd_reverse_checkbutton)) {
            mode |= 2;
        }
    }
    // This redraw also serves a skip-line change noted in renewal, so one press of OK asks for at
    // most one full redraw here.
    if (mode != vq7cfg.LCD_MODE) {
        vq7cfg.LCD_MODE = mode;
        pal_makelcdpal();
        sys_updates |= SYS_UPDATECFG;
        scrndraw_redraw();
    } else if (renewal) {
        sys_updates |= SYS_UPDATECFG;
        scrndraw_redraw();
    }

    bool chip = false;
    if (chip_uPD72020 != vq7cfg.uPD72020) {
        vq7cfg.uPD72020 = static_cast<UINT8>(chip_uPD72020);
        // This runs after the new model is in vq7cfg, and the grphdisp flag then marks the
        // graphics for drawing again.
        gdc_restorekacmode();
        gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
        chip = true;
    }
    if (chip_gc_kind != (vq7cfg.grcg & 3)) {
        // Only the low two bits hold the charger kind, and the upper six are kept. For example,
        // 0x05 with EGC (3) chosen becomes 0x04 | 3 = 0x07.
        vq7cfg.grcg = static_cast<UINT8>((vq7cfg.grcg & 0xfc) | chip_gc_kind);
        gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
        chip = true;
    }

    const UINT8 color16 = dlg_check_active(chip_enable_color16_checkbutton) ? 1 : 0;
#if !defined(VQ7_I286)
    const UINT8 pegcplane = dlg_check_active(chip_enable_pegc_plane_mode) ? 1 : 0;
#endif
    if (color16 != vq7cfg.color16) {
        vq7cfg.color16 = color16;
#if !defined(VQ7_I286)
        // The plane mode has to be checked here as well, because the else-if below is not reached
        // when the 16-colour setting has changed too.
        if (pegcplane != vq7cfg.usepegcplane) {
            vq7cfg.usepegcplane = pegcplane;
        }
#endif
        sys_updates |= SYS_UPDATECFG;
#if !defined(VQ7_I286)
    } else if (pegcplane != vq7cfg.usepegcplane) {
        vq7cfg.usepegcplane = pegcplane;
        sys_updates |= SYS_UPDATECFG;
#endif
    } else if (chip) {
        sys_updates |= SYS_UPDATECFG;
    }

    bool timing = false;
    for (int i = 0; i < 3; i++) {
        const UINT8 wait = static_cast<UINT8>(gtk_adjustment_get_value(timing_waitclock_adj[i]));
        // Waits lie in pairs: the even byte takes the slider value and the odd byte is set to 1 on
        // a change. A new V-RAM wait (i = 1) goes to wait[2] and sets wait[3].
        if (wait != vq7cfg.wait[i * 2]) {
            vq7cfg.wait[i * 2] = wait;
            vq7cfg.wait[i * 2 + 1] = 1;
            timing = true;
        }
    }
    // The slider runs from -32 to 32 and is stored with 32 added, giving 0 to 64. The cast to int
    // comes first so that the sum is done on a signed number: -5 is stored as 27.
    const UINT8 realpal = static_cast<UINT8>(static_cast<int>(gtk_adjustment_get_value(timing_realpal_adj)) + 32);
    if (realpal != vq7cfg.realpal) {
        vq7cfg.realpal = realpal;
        timing = true;
    }
    if (timing) {
        sys_updates |= SYS_UPDATECFG;
    }
    // The window goes last because the code above still reads its widgets.
    gtk_widget_destroy(GTK_WIDGET(window));
}

GtkWidget *video_note(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 3);

    video_lcd_checkbutton = dlg_check_new("(Old monochrome)Liquid Crystal Display", (vq7cfg.LCD_MODE & 1) != 0);
    gtk_box_pack_start(GTK_BOX(page), video_lcd_checkbutton, FALSE, FALSE, 0);
    video_lcd_reverse_checkbutton = gtk_check_button_new_with_label("Reverse");
    gtk_container_set_border_width(GTK_CONTAINER(video_lcd_reverse_checkbutton), 5);
    gtk_box_pack_start(GTK_BOX(page), video_lcd_reverse_checkbutton, FALSE, FALSE, 0);
    // Bit 1 counts only together with bit 0, so with LCD off the Reverse box starts unticked and
    // greyed out.
    if (vq7cfg.LCD_MODE & 1) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(video_lcd_reverse_checkbutton), (vq7cfg.LCD_MODE & 2) != 0);
    } else {
        gtk_widget_set_sensitive(video_lcd_reverse_checkbutton, FALSE);
    }
    // Connecting after the initial states are set means that the handler answers only later
    // clicks.
    g_signal_connect(G_OBJECT(video_lcd_checkbutton), "clicked", G_CALLBACK(lcd_checkbutton_clicked),
                     video_lcd_reverse_checkbutton);

    video_skipline_checkbutton = dlg_check_new("Use skipline revisions", vq7cfg.skipline != 0);
    gtk_box_pack_start(GTK_BOX(page), video_skipline_checkbutton, FALSE, FALSE, 0);

    GtkWidget *row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page), row, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Ratio"), TRUE, TRUE, 0);
    GtkWidget *ratio = dlg_slider_new(vq7cfg.skiplight, 0, 255);
    video_skipline_ratio_adj = dlg_slider_adj(ratio);
    gtk_box_pack_start(GTK_BOX(row), ratio, TRUE, TRUE, 0);
    return page;
}

// Makes one framed radio group in which cb receives the index of the clicked button. current must
// lie between 0 and count - 1, or chosen stays null; both callers ensure this by passing 0 or 1,
// or a value masked with 3.
GtkWidget *radio_frame(GtkWidget *page, const char *title, const char *const *labels, int count,
                       GCallback cb, int current)
{
    GtkWidget *frame = gtk_frame_new(title);
    gtk_box_pack_start(GTK_BOX(page), frame, TRUE, TRUE, 2);
    GtkWidget *hbox = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(hbox), 5);
    gtk_container_add(GTK_CONTAINER(frame), hbox);
    GtkWidget *first = nullptr;
    GtkWidget *chosen = nullptr;
    for (int i = 0; i < count; i++) {
        GtkWidget *radio = first == nullptr
                               ? gtk_radio_button_new_with_label(nullptr, labels[i])
                               : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(first), labels[i]);
        if (first == nullptr) {
            first = radio;
        }
        gtk_box_pack_start(GTK_BOX(hbox), radio, FALSE, FALSE, 0);
        g_signal_connect(G_OBJECT(radio), "clicked", cb, GINT_TO_POINTER(i));
        if (i == current) {
            chosen = radio;
        }
    }
    // Emitting the signal both selects the button and runs cb, so the static index is right even
    // if the user never touches the group. Setting the active state would not do for index 0,
    // since the first button of a group is already active and would send nothing.
    g_signal_emit_by_name(G_OBJECT(chosen), "clicked");
    return frame;
}

GtkWidget *chip_note(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);

    static const char *const gdc_labels[] = {"uPD7220", "uPD72020"};
    radio_frame(page, "Graphic Display Controller", gdc_labels, 2, G_CALLBACK(uPD72020_radiobutton_clicked),
                vq7cfg.uPD72020 ? 1 : 0);
    static const char *const gc_labels[] = {"None", "GRCG", "GRCG+", "EGC"};
    radio_frame(page, "Graphic Charger", gc_labels, 4, G_CALLBACK(gc_radiobutton_clicked), vq7cfg.grcg & 3);

#if !defined(VQ7_I286)
    chip_enable_pegc_plane_mode = dlg_check_new("Enable PEGC plane mode", (vq7cfg.usepegcplane & 1) != 0);
    gtk_box_pack_start(GTK_BOX(page), chip_enable_pegc_plane_mode, FALSE, FALSE, 0);
#endif
    chip_enable_color16_checkbutton = dlg_check_new("Enable 16color (PC-9801-24)", vq7cfg.color16 != 0);
    gtk_box_pack_start(GTK_BOX(page), chip_enable_color16_checkbutton, FALSE, FALSE, 2);
    return page;
}

GtkWidget *timing_note(void)
{
    GtkWidget *table = gtk_table_new(5, 5, FALSE);
    static const char *const labels[] = {"T-RAM", "V-RAM", "GRCG"};
    for (guint i = 0; i < 3; i++) {
        GtkWidget *label = gtk_label_new(labels[i]);
        gtk_table_attach(GTK_TABLE(table), label, 0, 1, i, i + 1, static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                         static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL), 10, 0);
        // Only the even byte of each pair is shown; the odd one has no control.
        GtkWidget *scale = dlg_slider_new(vq7cfg.wait[i * 2], 0, 32);
        timing_waitclock_adj[i] = dlg_slider_adj(scale);
        gtk_table_attach_defaults(GTK_TABLE(table), scale, 1, 4, i, i + 1);
        GtkWidget *clock = gtk_label_new("clock");
        gtk_misc_set_alignment(GTK_MISC(clock), 0.1f, 0.5f);
        gtk_table_attach_defaults(GTK_TABLE(table), clock, 4, 5, i, i + 1);
    }
    GtkWidget *label = gtk_label_new("RealPalettes Adjust");
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 1.0f);
    gtk_table_attach_defaults(GTK_TABLE(table), label, 0, 5, 3, 4);
    // The stored value is unbiased for display, so 32 appears as 0. The page size of 0 lets the
    // slider reach the full 32.
    GtkObject *adj = gtk_adjustment_new(static_cast<int>(vq7cfg.realpal) - 32, -32, 32, 1, 1, 0);
    GtkWidget *scale = gtk_hscale_new(GTK_ADJUSTMENT(adj));
    gtk_scale_set_default_values(GTK_SCALE(scale));
    gtk_scale_set_digits(GTK_SCALE(scale), 0);
    timing_realpal_adj = GTK_ADJUSTMENT(adj);
    gtk_table_attach_defaults(GTK_TABLE(table), scale, 1, 5, 4, 5);
    return table;
}

}  // namespace

void create_screen_dialog(void)
{
    const DLG_NOTEBOOK d = dlg_notebook_new("Screen option", 5);
    dlg_notebook_page(d, video_note(), "Video");
    dlg_notebook_page(d, chip_note(), "Chip");
    dlg_notebook_page(d, timing_note(), "Timing");

    GtkWidget *buttons = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(buttons), 2);
    gtk_box_pack_start(GTK_BOX(d.vbox), buttons, TRUE, TRUE, 0);
    // This window packs its own button row into d.vbox and shows itself, so all pages must be
    // added before this point.
    dlg_ok_cancel(buttons, d.window, G_CALLBACK(ok_button_clicked), 0);
    gtk_widget_show_all(d.window);
}
