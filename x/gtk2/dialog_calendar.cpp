// The Calendar dialog: host time or a virtual clock, and the virtual time.
#include <cctype>
#include <cstdio>

#include "calendar.h"
#include "pccore.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"

namespace {

// Lets the user choose between host time and a virtual clock and edit the virtual time in six
// two-digit entries. The vircal table ties each entry to its limits, and its order is also the
// byte order of the cbuf arrays exchanged with the calendar module. set_virtual_calendar turns
// those bytes into text, getbcd turns the text back, and ok_button_clicked stores the result.
// Until OK is pressed, changes live only in the widgets and in calendar_kind.
struct VIRCAL {
    GtkWidget *entry;
    UINT8 min;
    UINT8 max;
};

// year, month, day, hour, minute, second; limits as BCD bytes
VIRCAL vircal[6] = {
    {nullptr, 0x00, 0x99}, {nullptr, 0x01, 0x12}, {nullptr, 0x01, 0x31},
    {nullptr, 0x00, 0x23}, {nullptr, 0x00, 0x59}, {nullptr, 0x00, 0x59},
};

// The pending choice in the encoding of vq7cfg.calendar: 1 for real time, 0 for virtual. This is
// the reverse of the radio button index.
UINT8 calendar_kind;
GtkWidget *calendar_radiobutton[2];
GtkWidget *now_button;

void set_virtual_calendar(BOOL virt)
{
    UINT8 cbuf[6];
    if (virt) {
        calendar_getvir(cbuf);
    } else {
        calendar_getreal(cbuf);
    }
    for (int i = 0; i < 6; i++) {
        char work[8];
        // The month is a plain number in the high nibble, not BCD: 0xc0 gives 12. The other bytes
        // are BCD, so printing them in hex gives their decimal digits.
        if (i == 1) {
            snprintf(work, sizeof(work), "%02d", cbuf[1] >> 4);
        } else {
            snprintf(work, sizeof(work), "%02x", cbuf[i]);
        }
        gtk_entry_set_text(GTK_ENTRY(vircal[i].entry), work);
    }
}

// data is the radio button index, 1 for virtual. The entries and the Now button can be used only
// while the virtual clock is chosen.
void calendar_radiobutton_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    const bool virt = GPOINTER_TO_INT(data) != 0;
    calendar_kind = virt ? 0 : 1;
    for (const VIRCAL &v : vircal) {
        gtk_widget_set_sensitive(v.entry, virt);
    }
    gtk_widget_set_sensitive(now_button, virt);
}

void now_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    // Fills the entries from the host clock; the virtual clock itself changes only on OK.
    set_virtual_calendar(FALSE);
}

// One or two decimal digits as a BCD byte within the row's limits.
bool getbcd(const char *str, const VIRCAL &row, UINT8 *out)
{
    // An empty entry stops here, since its first character is the terminator.
    if (!isdigit(static_cast<unsigned char>(str[0]))) {
        return false;
    }
    UINT val = static_cast<UINT>(str[0] - '0');
    if (str[1] != '\0') {
        if (!isdigit(static_cast<unsigned char>(str[1])) || str[2] != '\0') {
            return false;
        }
        // Shifts the first digit into the high nibble: "12" gives 0x12, while a lone "7" stays
        // 0x07.
        val = val * 16 + static_cast<UINT>(str[1] - '0');
    }
    // BCD bytes sort like the numbers they spell, so a plain comparison with the BCD limits works:
    // "13" as a month is 0x13, above 0x12.
    if (val < row.min || val > row.max) {
        return false;
    }
    *out = static_cast<UINT8>(val);
    return true;
}

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(calendar_radiobutton[1]))) {
        UINT8 cbuf[6];
        for (int i = 0; i < 6; i++) {
            if (!getbcd(gtk_entry_get_text(GTK_ENTRY(vircal[i].entry)), vircal[i], &cbuf[i])) {
                // One unusable entry closes the window before calendar_set or vq7cfg is reached,
                // so neither the time nor the clock choice is stored.
                gtk_widget_destroy(GTK_WIDGET(window));
                return;
            }
        }
        // month number in the high nibble, day of the week 0
        cbuf[1] = static_cast<UINT8>((((cbuf[1] >> 4) * 10) + (cbuf[1] & 0x0f)) << 4);
        calendar_set(cbuf);
    }
    if (calendar_kind != vq7cfg.calendar) {
        vq7cfg.calendar = calendar_kind;
        sys_updates |= SYS_UPDATECFG;
    }
    gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

void create_calendar_dialog(void)
{
    GtkWidget *window = dlg_window_new("Calendar", 5);

    GtkWidget *table = gtk_table_new(4, 6, FALSE);
    gtk_container_add(GTK_CONTAINER(window), table);

    calendar_radiobutton[0] = gtk_radio_button_new_with_label(nullptr, "Real (localtime)");
    calendar_radiobutton[1] = gtk_radio_button_new_with_label_from_widget(
        GTK_RADIO_BUTTON(calendar_radiobutton[0]), "Virtual Calendar");
    for (int i = 0; i < 2; i++) {
        gtk_widget_set_can_focus(calendar_radiobutton[i], FALSE);
        gtk_table_attach_defaults(GTK_TABLE(table), calendar_radiobutton[i], 0, 4, i, i + 1);
        g_signal_connect(G_OBJECT(calendar_radiobutton[i]), "clicked",
                         G_CALLBACK(calendar_radiobutton_clicked), GINT_TO_POINTER(i));
    }

    GtkWidget *inner = gtk_table_new(2, 6, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(inner), 5);
    gtk_table_set_col_spacings(GTK_TABLE(inner), 3);
    gtk_container_set_border_width(GTK_CONTAINER(inner), 2);
    gtk_table_attach_defaults(GTK_TABLE(table), inner, 0, 4, 2, 4);
    for (int i = 0; i < 6; i++) {
        const int row = i / 3;
        const int col = (i % 3) * 2;
        vircal[i].entry = gtk_entry_new();
        gtk_entry_set_max_length(GTK_ENTRY(vircal[i].entry), 2);
        gtk_widget_set_size_request(vircal[i].entry, 24, -1);
        gtk_table_attach_defaults(GTK_TABLE(inner), vircal[i].entry, col, col + 1, row, row + 1);
        if (i % 3 != 2) {
            GtkWidget *sep = gtk_label_new(row == 0 ? "/" : ":");
            gtk_table_attach_defaults(GTK_TABLE(inner), sep, col + 1, col + 2, row, row + 1);
        }
    }
    now_button = gtk_button_new_with_label("Now");
    gtk_container_set_border_width(GTK_CONTAINER(now_button), 5);
    // Column 5 is free in this row because the seconds entry in column 4 has no separator after
    // it.
    gtk_table_attach_defaults(GTK_TABLE(inner), now_button, 5, 6, 1, 2);
    g_signal_connect(G_OBJECT(now_button), "clicked", G_CALLBACK(now_button_clicked), nullptr);

    GtkWidget *ok = dlg_ok_button(window, G_CALLBACK(ok_button_clicked));
    gtk_container_set_border_width(GTK_CONTAINER(ok), 2);
    gtk_table_attach_defaults(GTK_TABLE(table), ok, 4, 6, 0, 1);
    gtk_widget_grab_default(ok);
    GtkWidget *cancel = dlg_cancel_button(window);
    gtk_container_set_border_width(GTK_CONTAINER(cancel), 3);
    gtk_table_attach_defaults(GTK_TABLE(table), cancel, 4, 6, 1, 2);

    set_virtual_calendar(TRUE);
    // Emitting the signal runs the handler even when the button is already active, which sets
    // calendar_kind and the sensitivity to match the configuration. The entries and now_button
    // must exist by then, as the handler uses them.
    g_signal_emit_by_name(G_OBJECT(calendar_radiobutton[vq7cfg.calendar ? 0 : 1]), "clicked");

    gtk_widget_show_all(window);
}
