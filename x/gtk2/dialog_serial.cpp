// The serial options dialog: the built-in RS-232C's memory-switch settings,
// the PC-9861K board's switches and the host side of the three channels.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/qolstr.h"
#include "pccore.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"
#include "x/oscfg.h"

namespace {

// Builds the serial window and stores its choices in two places: the board settings in vq7cfg and
// the host settings in vq7oscfg. Static text and value lists translate between combo entries and
// bit fields, and ch1_int_fields drives both the display and the saving of the built-in port. The
// widget pointers kept in ch1_int_entry, ext and ch23 link the page builders to ok_button_clicked,
// so all pages must exist before it runs. Its helpers store_bits and external_ok report whether
// something changed, and from that the handler sets separate update flags for the two
// configurations.
const char *const ch1_int_speed_str[] = {"Disable", "75", "150", "300", "600", "1200", "2400", "4800", "9600"};
const int ch1_int_speed_val[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const char *const ch1_int_datasize_str[] = {"7", "8"};
// Each value is already shifted to its place in the byte, so it can be compared with the masked
// byte directly. This holds for the other bit-field lists too.
const int ch1_int_datasize_val[] = {0x08, 0x0c};
const char *const ch1_int_parity_str[] = {"None", "Odd", "Even"};
const int ch1_int_parity_val[] = {0x00, 0x10, 0x30};
const char *const ch1_int_stopbit_str[] = {"1", "1.5", "2"};
const int ch1_int_stopbit_val[] = {0x40, 0x80, 0xc0};
const char *const ch1_int_flowctrl_str[] = {"Disable", "Enable"};
const int bit0_val[] = {0x00, 0x01};
const char *const ch1_int_duplex_str[] = {"Full", "Half"};
const int bit1_val[] = {0x00, 0x02};
const int bit4_val[] = {0x00, 0x10};
const int bit5_val[] = {0x00, 0x20};
const int bit6_val[] = {0x00, 0x40};
const int bit7_val[] = {0x00, 0x80};
const char *const ch1_int_sendnl_str[] = {"CR", "CR+LF"};
const char *const ch1_int_jscode_str[] = {"KI:1B4Bh KO:1B48h", "KI:1A70h KO:1A71h"};
const char *const ch1_int_rcvdel_str[] = {"Process", "Ignore"};

// The host speed is stored as the number itself and not as an index, so this list has no matching
// value array.
const char *const ext_speed_str[] = {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
const char *const ext_datasize_str[] = {"5", "6", "7", "8"};
const int ext_datasize_val[] = {0x00, 0x04, 0x08, 0x0c};
const int ext_parity_val[] = {0x00, 0x10, 0x30};
// One stop bit is 0x00 here but 0x40 in the memory switches, so the two value lists cannot be
// shared although the texts are.
const int ext_stopbit_val[] = {0x00, 0x80, 0xc0};

const char *const ch23_int_mode_str[] = {"Sync(ST1)", "Sync(ST2)", "Async(TimeCount)", "Async(StartStop)"};
const int ch23_int_mode_val[] = {0, 1, 2, 3};
const char *const ch23_int_speed_str[] = {"75", "150", "300", "600", "1200", "2400", "4800", "9600", "19200"};
const char *const ch2_int_int_str[] = {"0", "1", "2", "3"};
const char *const ch3_int_int_str[] = {"0", "4", "5", "6"};
// Entries pair with the texts by position, and the middle two codes are swapped: the second text
// stands for 2 and the third for 1. On Ch.2, "1" is stored as 2 and "2" as 1.
const int ch23_int_int_val[] = {0, 2, 1, 3};

// The built-in RS-232C's fields: memory-switch byte, mask, list and label.
struct MEMSWFIELD {
    const char *label;
    // Index into vq7cfg.memsw.
    int byte;
    // The values in list must lie inside this mask, or saving the field would disturb its
    // neighbours in the same byte.
    UINT8 mask;
    DLG_CHOICE list;
    bool always;    // a choice is always written and flagged
};

// Masks within one byte do not overlap, so the fields can be saved in any order. create_ch1_note
// picks its special display cases by mask alone, so a new field with mask 0x0f, 0x0c or 0xc0 would
// fall under them as well.
const MEMSWFIELD ch1_int_fields[] = {
    {"Speed", 1, 0x0f, dlg_choice(ch1_int_speed_str, ch1_int_speed_val), false},
    {"DataSize", 0, 0x0c, dlg_choice(ch1_int_datasize_str, ch1_int_datasize_val), true},
    {"Parity", 0, 0x30, dlg_choice(ch1_int_parity_str, ch1_int_parity_val), false},
    {"StopBit", 0, 0xc0, dlg_choice(ch1_int_stopbit_str, ch1_int_stopbit_val), true},
    {"Flow Control", 0, 0x01, dlg_choice(ch1_int_flowctrl_str, bit0_val), false},
    {"Duplex", 0, 0x02, dlg_choice(ch1_int_duplex_str, bit1_val), false},
    {"7bit Kana", 1, 0x80, dlg_choice(ch1_int_flowctrl_str, bit7_val), false},
    {"Send NewLine", 1, 0x40, dlg_choice(ch1_int_sendnl_str, bit6_val), false},
    {"Receive NewLine", 1, 0x20, dlg_choice(ch1_int_sendnl_str, bit5_val), false},
    {"Japanese Shift Code", 1, 0x10, dlg_choice(ch1_int_jscode_str, bit4_val), false},
    {"Receive Del", 2, 0x80, dlg_choice(ch1_int_rcvdel_str, bit7_val), false},
};

// Entry i belongs to ch1_int_fields[i].
GtkWidget *ch1_int_entry[NELEMENTS(ch1_int_fields)];

// One channel's host side.
struct EXTERNAL {
    GtkWidget *mout_entry;
    GtkWidget *direct_checkbutton;
    GtkWidget *speed_combo;
    GtkWidget *datasize_combo;
    GtkWidget *parity_combo;
    GtkWidget *stopbit_combo;
};
// Indexed like vq7oscfg.com, with 0 for Ch.1. Elements are passed as signal data, and static
// storage keeps those pointers valid while a window is open.
EXTERNAL ext[3];

// A PC-9861K channel: its switch byte and its interrupt bits in byte 1.
struct CH23 {
    // Index into vq7cfg.pc9861sw, where byte 0 serves Ch.2 and byte 2 serves Ch.3. Byte 1 is
    // shared by both for their interrupts.
    int sw;
    // Position of the two interrupt bits: 0 puts Ch.2 in bits 0 and 1, and 2 puts Ch.3 in bits 2
    // and 3.
    int intshift;
    DLG_CHOICE intlist;
    GtkWidget *speed_entry;
    GtkWidget *int_entry;
    GtkWidget *mode_entry;
};
CH23 ch23[2] = {
    {0, 0, dlg_choice(ch2_int_int_str, ch23_int_int_val), nullptr, nullptr, nullptr},
    {2, 2, dlg_choice(ch3_int_int_str, ch23_int_int_val), nullptr, nullptr, nullptr},
};
GtkWidget *ch2_int_enable_checkbutton;

GtkWidget *combo_new(const char *const *items, size_t count, gint width, const char *text)
{
    GtkWidget *combo = dlg_combo_new(items, count, width);
    dlg_combo_set_text(combo, text);
    return combo;
}

void row(GtkWidget *table, guint r, const char *label, GtkWidget *control)
{
    GtkWidget *l = gtk_label_new(label);
    gtk_misc_set_alignment(GTK_MISC(l), 1.0f, 0.5f);
    gtk_table_attach(GTK_TABLE(table), l, 0, 1, r, r + 1, GTK_FILL, GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), control, 1, 2, r, r + 1, GTK_FILL, GTK_FILL, 0, 0);
}

// Returns the inner table, so callers can fill it, and not the frame that has to be packed. The
// frame is remembered on the table and fetched with frame_of.
GtkWidget *frame_table(const char *title, guint rows, guint cols)
{
    GtkWidget *table = gtk_table_new(rows, cols, FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 3);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    GtkWidget *frame = gtk_frame_new(title);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    gtk_container_add(GTK_CONTAINER(frame), table);
    // This stores a plain pointer without a reference. The frame already holds the table as its
    // child, so a reference back would make a cycle.
    g_object_set_data(G_OBJECT(table), "frame", frame);
    return table;
}

GtkWidget *frame_of(GtkWidget *table)
{
    return GTK_WIDGET(g_object_get_data(G_OBJECT(table), "frame"));
}

// Direct mode greys out the four line settings. They keep their contents, and external_ok still
// reads and stores them.
void direct_checkbutton_clicked(GtkButton *b, gpointer channel)
{
    const EXTERNAL *e = static_cast<EXTERNAL *>(channel);
    const gboolean usable = dlg_check_active(GTK_WIDGET(b)) ? FALSE : TRUE;
    gtk_widget_set_sensitive(e->speed_combo, usable);
    gtk_widget_set_sensitive(e->datasize_combo, usable);
    gtk_widget_set_sensitive(e->parity_combo, usable);
    gtk_widget_set_sensitive(e->stopbit_combo, usable);
}

// Fills e with new widgets showing cfg. The address of e is also handed to the click handler, so e
// must outlive the window.
GtkWidget *external_frame(EXTERNAL *e, const COMCFG &cfg)
{
    GtkWidget *table = frame_table("External", 6, 3);
    e->mout_entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(e->mout_entry), cfg.mout);
    row(table, 0, "Output", e->mout_entry);
    e->direct_checkbutton = dlg_check_new("Direct", cfg.direct != 0);
    gtk_table_attach(GTK_TABLE(table), e->direct_checkbutton, 2, 3, 0, 1, GTK_FILL, GTK_FILL, 0, 0);
    // Sixteen bytes are ample, as a 32-bit number needs at most ten digits and the terminator.
    char work[16];
    snprintf(work, sizeof(work), "%u", cfg.speed);
    e->speed_combo = combo_new(ext_speed_str, NELEMENTS(ext_speed_str), 80, work);
    row(table, 1, "Speed", e->speed_combo);
    const DLG_CHOICE datasize = dlg_choice(ext_datasize_str, ext_datasize_val);
    const DLG_CHOICE parity = dlg_choice(ch1_int_parity_str, ext_parity_val);
    const DLG_CHOICE stopbit = dlg_choice(ch1_int_stopbit_str, ext_stopbit_val);
    // The param byte holds data size in bits 2-3, parity in bits 4-5 and stop bits in bits 6-7.
    // For example, 0x9c shows as 8, Odd and 1.5.
    e->datasize_combo = combo_new(datasize.text, datasize.count, 40, dlg_choice_text(datasize, cfg.param & 0x0c, ""));
    row(table, 2, "DataSize", e->datasize_combo);
    e->parity_combo = combo_new(parity.text, parity.count, 80, dlg_choice_text(parity, cfg.param & 0x30, ""));
    row(table, 3, "Parity", e->parity_combo);
    e->stopbit_combo = combo_new(stopbit.text, stopbit.count, 40, dlg_choice_text(stopbit, cfg.param & 0xc0, ""));
    row(table, 4, "StopBit", e->stopbit_combo);
    // The handler is not connected yet, so it is called by hand to grey out the combos. That must
    // wait until all four exist.
    if (cfg.direct) {
        direct_checkbutton_clicked(GTK_BUTTON(e->direct_checkbutton), e);
    }
    g_signal_connect(G_OBJECT(e->direct_checkbutton), "clicked", G_CALLBACK(direct_checkbutton_clicked), e);
    return frame_of(table);
}

GtkWidget *create_ch1_note(void)
{
    GtkWidget *page = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    GtkWidget *table = frame_table("Internal", NELEMENTS(ch1_int_fields), 2);
    for (size_t i = 0; i < NELEMENTS(ch1_int_fields); i++) {
        const MEMSWFIELD &f = ch1_int_fields[i];
        const int bits = vq7cfg.memsw[f.byte] & f.mask;
        const char *text;
        // Codes 1 to 8 serve directly as list indexes. Code 0 and codes 9 to 15 show as "Disable",
        // which also keeps the index inside the list.
        if (f.mask == 0x0f) {
            text = (bits >= 1 && bits <= 8) ? ch1_int_speed_str[bits] : "Disable";
        } else if (f.mask == 0x0c) {
            // Only 0x0c counts as 8 bits, so 0x00 and 0x04, which are not in the list, show as 7
            // like 0x08 does.
            text = bits == 0x0c ? "8" : "7";
        } else if (f.mask == 0xc0 && bits == 0) {
            // Zero is not among the listed stop-bit values and is shown as 1, the text that
            // belongs to 0x40.
            text = "1";
        } else {
            text = dlg_choice_text(f.list, bits, "");
        }
        // The width is chosen by the last text in the list. Only the shift-code list ends in one
        // longer than 8 characters and gets -1 in place of 80.
        const gint width = strlen(f.list.text[f.list.count - 1]) > 8 ? -1 : 80;
        ch1_int_entry[i] = combo_new(f.list.text, f.list.count, width, text);
        row(table, static_cast<guint>(i), f.label, ch1_int_entry[i]);
    }
    gtk_box_pack_start(GTK_BOX(page), frame_of(table), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page), external_frame(&ext[0], vq7oscfg.com[0]), FALSE, FALSE, 0);
    return page;
}

// The speed list index shown for switch byte sw.
const char *ch23_speed_text(UINT8 sw)
{
    const int n = (sw >> 2) & 0x0f;
    // With bit 1 of the switch set, the index is 12 minus the code in bits 2-5, so code 12 gives
    // "75" and code 4 gives "19200". Codes outside 4 to 12 give an index outside the list, which
    // the check below turns into an empty text.
    const int l = (sw & 2) ? 12 - n : 1 + ((~n) & 7);
    return (l >= 0 && l < static_cast<int>(NELEMENTS(ch23_int_speed_str))) ? ch23_int_speed_str[l] : "";
}

GtkWidget *pc9861k_note(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    GtkWidget *frame = gtk_frame_new("Internal");
    gtk_box_pack_start(GTK_BOX(page), frame, FALSE, FALSE, 0);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(vbox), 5);
    gtk_container_add(GTK_CONTAINER(frame), vbox);
    ch2_int_enable_checkbutton = dlg_check_new("Enable", vq7cfg.pc9861enable != 0);
    gtk_box_pack_start(GTK_BOX(vbox), ch2_int_enable_checkbutton, FALSE, FALSE, 0);

    // Attaching the INT combo in column 4 makes GTK widen the table beyond the four columns asked
    // for.
    GtkWidget *table = gtk_table_new(4, 4, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), 5);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    gtk_box_pack_start(GTK_BOX(vbox), table, FALSE, FALSE, 0);
    const char *const names[] = {"Ch.2", "Ch.3"};
    for (guint c = 0; c < 2; c++) {
        CH23 &ch = ch23[c];
        const UINT8 sw = vq7cfg.pc9861sw[ch.sw];
        // Each channel takes two rows: speed and interrupt on the first, mode on the second.
        const guint r = c * 2;
        gtk_table_attach(GTK_TABLE(table), gtk_label_new(names[c]), 0, 1, r, r + 1, GTK_FILL, GTK_FILL, 0, 0);
        gtk_table_attach(GTK_TABLE(table), gtk_label_new("Speed"), 1, 2, r, r + 1, GTK_FILL, GTK_FILL, 0, 0);
        ch.speed_entry = combo_new(ch23_int_speed_str, NELEMENTS(ch23_int_speed_str), 80, ch23_speed_text(sw));
        gtk_table_attach(GTK_TABLE(table), ch.speed_entry, 2, 3, r, r + 1, GTK_FILL, GTK_FILL, 0, 0);
        gtk_table_attach(GTK_TABLE(table), gtk_label_new("INT"), 3, 4, r, r + 1, GTK_FILL, GTK_FILL, 0, 0);
        // Both channels read byte 1. A value of 0x09 gives Ch.2 the bits 1, shown as "2", and Ch.3
        // the bits 2, shown as "4".
        const int intbits = (vq7cfg.pc9861sw[1] >> ch.intshift) & 3;
        ch.int_entry = combo_new(ch.intlist.text, ch.intlist.count, 40, dlg_choice_text(ch.intlist, intbits, ""));
        gtk_table_attach(GTK_TABLE(table), ch.int_entry, 4, 5, r, r + 1, GTK_FILL, GTK_FILL, 0, 0);
        gtk_table_attach(GTK_TABLE(table), gtk_label_new("Mode"), 1, 2, r + 1, r + 2, GTK_FILL, GTK_FILL, 0, 0);
        // The masked value is 0 to 3 and the list is in value order, so it can be used as the
        // index without a check.
        ch.mode_entry = combo_new(ch23_int_mode_str, NELEMENTS(ch23_int_mode_str), -1, ch23_int_mode_str[sw & 3]);
        gtk_table_attach(GTK_TABLE(table), ch.mode_entry, 2, 5, r + 1, r + 2, GTK_FILL, GTK_FILL, 0, 0);
    }
    return page;
}

// n selects both the widget set and the host configuration. Ch.1 does not come through here,
// because its External frame shares a page with the internal settings.
GtkWidget *channel_note(int n)
{
    GtkWidget *page = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    gtk_box_pack_start(GTK_BOX(page), external_frame(&ext[n], vq7oscfg.com[n]), FALSE, FALSE, 0);
    return page;
}

// Replaces the masked bits and tells whether the byte changed. Negative bits mean that there is no
// choice to store. Otherwise they must lie within mask: byte 0x4c with mask 0x30 and bits 0x10
// becomes 0x5c.
bool store_bits(UINT8 &byte, UINT8 mask, int bits)
{
    if (bits < 0 || (byte & mask) == bits) {
        return false;
    }
    byte = static_cast<UINT8>((byte & ~mask) | bits);
    return true;
}

bool external_ok(const EXTERNAL &e, COMCFG &cfg)
{
    bool changed = false;
    // The text belongs to the entry and must not be freed; it is copied into cfg below.
    const char *mout = gtk_entry_get_text(GTK_ENTRY(e.mout_entry));
    if (strcmp(mout, cfg.mout) != 0) {
        qolutf8_ncpy(cfg.mout, mout, sizeof(cfg.mout));
        changed = true;
    }
    const UINT8 direct = dlg_check_active(e.direct_checkbutton) ? 1 : 0;
    if (direct != cfg.direct) {
        cfg.direct = direct;
        changed = true;
    }
    // The text is parsed as a decimal number, and text that does not begin with one gives 0.
    const UINT32 speed = static_cast<UINT32>(strtol(dlg_combo_text(e.speed_combo), nullptr, 10));
    if (speed != cfg.speed) {
        cfg.speed = speed;
        changed = true;
    }
    // Each store_bits call stands on the right of |=, which does not short-circuit, so all three
    // fields are stored even when something has already changed.
    changed |= store_bits(cfg.param, 0x0c, dlg_choice_value(e.datasize_combo, dlg_choice(ext_datasize_str, ext_datasize_val)));
    changed |= store_bits(cfg.param, 0x30, dlg_choice_value(e.parity_combo, dlg_choice(ch1_int_parity_str, ext_parity_val)));
    changed |= store_bits(cfg.param, 0xc0, dlg_choice_value(e.stopbit_combo, dlg_choice(ch1_int_stopbit_str, ext_stopbit_val)));
    return changed;
}

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    UINT update = 0;
    for (size_t i = 0; i < NELEMENTS(ch1_int_fields); i++) {
        const MEMSWFIELD &f = ch1_int_fields[i];
        const int bits = dlg_choice_value(ch1_int_entry[i], f.list);
        // An entry without a matching value leaves its bits alone, even for the fields marked
        // always.
        if (bits < 0) {
            continue;
        }
        UINT8 &byte = vq7cfg.memsw[f.byte];
        if (f.always) {
            byte = static_cast<UINT8>((byte & ~f.mask) | bits);
            // Data size and stop bits come through here, so OK normally flags the configuration
            // even if nothing was edited. It also turns codes shown by fallback into listed ones:
            // a data size of 0x00, shown as 7, is saved as 0x08.
            update |= SYS_UPDATECFG;
        } else if (store_bits(byte, f.mask, bits)) {
            update |= SYS_UPDATECFG;
        }
    }
    // The host side lives in vq7oscfg and has its own flag, so a change here does not by itself
    // mark vq7cfg.
    if (external_ok(ext[0], vq7oscfg.com[0])) {
        update |= SYS_UPDATEOSCFG;
    }

    bool board = false;
    const UINT8 enable = dlg_check_active(ch2_int_enable_checkbutton) ? 1 : 0;
    if (enable != vq7cfg.pc9861enable) {
        vq7cfg.pc9861enable = enable;
        board = true;
    }
    for (const CH23 &ch : ch23) {
        UINT8 &sw = vq7cfg.pc9861sw[ch.sw];
        // sw is a reference, so the new mode is in the byte before the speed code is worked out
        // below. Moving this after the speed would encode it for the old mode.
        board |= store_bits(sw, 0x03, dlg_choice_value(ch.mode_entry, dlg_choice(ch23_int_mode_str, ch23_int_mode_val)));
        const int l = dlg_combo_index(ch.speed_entry, ch23_int_speed_str, NELEMENTS(ch23_int_speed_str));
        if (l >= 0) {
            // the channel's own mode, as just stored, decides the code
            const int n = (sw & 2) ? 12 - l : (l == 8 ? 8 : 15 - l);
            // The code stays between 4 and 15, so once shifted it fits the mask 0x3c. In an async
            // mode "19200" is index 8, giving code 4 and the bits 0x10.
            board |= store_bits(sw, 0x3c, n << 2);
        }
        const int irq = dlg_choice_value(ch.int_entry, ch.intlist);
        // The -1 is passed on unshifted so that store_bits still sees a negative number and skips
        // the field. For Ch.3, "5" has the value 1 and is written as 0x04 under mask 0x0c.
        board |= store_bits(vq7cfg.pc9861sw[1], static_cast<UINT8>(3 << ch.intshift),
                            irq < 0 ? -1 : irq << ch.intshift);
    }
    if (board) {
        update |= SYS_UPDATECFG;
    }
    // Starts at 1 because Ch.1 was saved above.
    for (int n = 1; n < 3; n++) {
        if (external_ok(ext[n], vq7oscfg.com[n])) {
            update |= SYS_UPDATEOSCFG;
        }
    }
    // The flags are added to the shared sys_updates so that those already pending are kept. The
    // window is destroyed only after this, when no widget is needed any more.
    sys_updates |= update;
    gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

void create_serial_dialog(void)
{
    const DLG_NOTEBOOK d = dlg_notebook_new("Serial option", 0);
    dlg_notebook_page(d, create_ch1_note(), "Ch.1");
    dlg_notebook_page(d, pc9861k_note(), "PC-9861K");
    // The argument is the index into ext and vq7oscfg.com, one less than the channel number on the
    // tab.
    dlg_notebook_page(d, channel_note(1), "Ch.2");
    dlg_notebook_page(d, channel_note(2), "Ch.3");
    dlg_notebook_show(d, G_CALLBACK(ok_button_clicked));
}
