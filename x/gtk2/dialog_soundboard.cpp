// The board pages of the sound options dialog: PC-9801-26K, PC-9801-86,
// PC-9801-118, Mate-X PCM, Sound Blaster 16 and Speak board.
#include <cstdio>

#include "pccore.h"
#include "sound/opngen.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialog_sound.h"

namespace {

// Builds the six board pages and turns their controls back into vq7cfg values. Each choice list
// pairs the texts shown in a combo box with the numbers kept in the settings. The create functions
// show the stored values and keep the widgets in file-level variables, the default buttons change
// only those widgets, and soundboard_ok reads them all, stores what differs and adds flags to
// sys_updates. It needs all six pages to have been created and their widgets still to exist.
const char *const port86_str[] = {"0188", "0288"};
const int port86_val[] = {1, 0};
const char *const port26_str[] = {"0188", "0088"};
// The value is bit 4 already in place, so merge26 can use it unshifted; the 26 and SPB pages share
// this list.
const int port26_val[] = {0x10, 0x00};
const char *const port118_str[] = {"0088", "0188", "0288", "0388"};
const int port118_val[] = {0x0088, 0x0188, 0x0288, 0x0388};
const char *const portsb16_str[] = {"20DE", "20DC", "20DA", "20D8", "20D6", "20D4", "20D2"};
// Only the low byte is stored; the leading 20 is fixed text that create_sb16_note puts back, so
// 0xd2 shows as 20D2.
const int portsb16_val[] = {0xde, 0xdc, 0xda, 0xd8, 0xd6, 0xd4, 0xd2};
const char *const intA_str[] = {"INT0", "INT6", "INT4", "INT5"};
// The same number means another line here than in intA_str: 1 is INT6 there and INT4 here, 2 is
// INT4 there and INT6 here. Mixing up the two lists would store the wrong interrupt.
const char *const intB_str[] = {"INT0", "INT4", "INT6", "INT5"};
const int int_val[] = {0, 1, 2, 3};
const char *const intfm_str[] = {"INT0 (IRQ3)", "INT41 (IRQ10)", "INT5 (IRQ12)", "INT6 (IRQ13)"};
const int intfm_val[] = {3, 10, 12, 13};
const char *const intpcm_str[] = {"INT0 (IRQ3)", "INT1 (IRQ5)", "INT41 (IRQ10)", "INT5 (IRQ12)"};
const int intpcm_val[] = {3, 5, 10, 12};
const char *const intmidi_str[] = {"Disable", "INT41 (IRQ10)"};
// Disable is the positive number 0xff, so the sign test in store does not mistake it for a text
// missing from the list.
const int intmidi_val[] = {0xff, 10};
// romaddr_text indexes this array directly, so each position must equal the number in rom_val;
// position 4 is N/C.
const char *const rom_str[] = {"C8000", "CC000", "D0000", "D4000", "N/C"};
const int rom_val[] = {0, 1, 2, 3, 4};
const char *const id86_str[] = {"0x", "1x", "2x", "3x", "4x", "5x", "6x", "7x"};
// The numbers run against the texts: 0x is 7, 4x is 3 and 7x is 0. They fill the top three bits of
// snd86opt.
const int id86_val[] = {7, 6, 5, 4, 3, 2, 1, 0};
const char *const id118_str[] = {"8x", "7x", "6x", "5x", "4x", "3x", "2x", "1x", "0x"};
// Here the number is the ID byte itself, with the shown digit in its high nibble, so 8x is 0x80.
const int id118_val[] = {0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0x00};
const char *const dma118_str[] = {"DMA #0", "DMA #1", "DMA #3"};
const int dma118_val[] = {0, 1, 3};
const char *const dmasb16_str[] = {"DMA #0", "DMA #3"};
const int dmasb16_val[] = {0, 3};

// Text and number are matched by position, so an entry added to one array needs its partner at the
// same place in the other.
const DLG_CHOICE port86 = dlg_choice(port86_str, port86_val);
const DLG_CHOICE port26 = dlg_choice(port26_str, port26_val);
const DLG_CHOICE port118 = dlg_choice(port118_str, port118_val);
const DLG_CHOICE portsb16 = dlg_choice(portsb16_str, portsb16_val);
const DLG_CHOICE intA = dlg_choice(intA_str, int_val);
const DLG_CHOICE intB = dlg_choice(intB_str, int_val);
const DLG_CHOICE intfm = dlg_choice(intfm_str, intfm_val);
const DLG_CHOICE intpcm = dlg_choice(intpcm_str, intpcm_val);
const DLG_CHOICE intmidi = dlg_choice(intmidi_str, intmidi_val);
const DLG_CHOICE romlist = dlg_choice(rom_str, rom_val);
const DLG_CHOICE id86 = dlg_choice(id86_str, id86_val);
const DLG_CHOICE id118 = dlg_choice(id118_str, id118_val);
const DLG_CHOICE dma118 = dlg_choice(dma118_str, dma118_val);
const DLG_CHOICE dmasb16 = dlg_choice(dmasb16_str, dmasb16_val);

GtkWidget *snd26_ioport_entry;
GtkWidget *snd26_int_entry;
GtkWidget *snd26_romaddr_entry;
GtkWidget *snd86_ioport_entry;
GtkWidget *snd86_int_entry;
GtkWidget *snd86_soundid_entry;
GtkWidget *snd86_int_checkbutton;
GtkWidget *snd86_rom_checkbutton;
GtkWidget *snd118_ioport_entry;
GtkWidget *snd118_int_fm_entry;
GtkWidget *snd118_int_pcm_entry;
GtkWidget *snd118_int_midi_entry;
GtkWidget *snd118_soundid_entry;
GtkWidget *snd118_dma_entry;
GtkWidget *snd118_rom_checkbutton;
GtkWidget *matex_pcm_int_entry;
GtkWidget *matex_pcm_soundid_entry;
GtkWidget *matex_pcm_dma_entry;
GtkWidget *sb16_ioport_entry;
GtkWidget *sb16_int_entry;
GtkWidget *sb16_dma_entry;
GtkWidget *spb_ioport_entry;
GtkWidget *spb_int_entry;
GtkWidget *spb_romaddr_entry;
GtkWidget *spb_vr_channel_checkbutton[2];
GtkAdjustment *spb_vr_level_adj;
GtkWidget *spb_reverse_channel_checkbutton;

GtkWidget *combo_new(const DLG_CHOICE &list, const char *text)
{
    return dlg_choice_combo(list, 80, text);
}

void cell(GtkWidget *table, GtkWidget *w, guint col, guint row, guint width = 1)
{
    gtk_table_attach_defaults(GTK_TABLE(table), w, col, col + width, row, row + 1);
}

void label_cell(GtkWidget *table, const char *text, guint col, guint row)
{
    cell(table, gtk_label_new(text), col, row);
}

// A label at (col, row) and right of it the combo box of list showing text.
GtkWidget *combo_cell(GtkWidget *table, const char *label, guint col, guint row, const DLG_CHOICE &list,
                      const char *text, guint width = 1)
{
    label_cell(table, label, col, row);
    GtkWidget *combo = combo_new(list, text);
    cell(table, combo, col + 1, row, width);
    return combo;
}

// Bit 2 overrides the two bits below it: 0x01 gives 1 (CC000), while 0x04 to 0x07 all give 4
// (N/C). The result never exceeds 4, which keeps romaddr_text inside rom_str.
UINT snd26_get_romaddr(UINT8 opt)
{
    return (opt & 0x04) ? 4 : (opt & 0x03);
}

const char *romaddr_text(UINT8 opt)
{
    return rom_str[snd26_get_romaddr(opt)];
}

// Merges the changed sub-fields of a 26-style option byte (port, interrupt,
// ROM); returns the new byte.
UINT8 merge26(UINT8 old, GtkWidget *port, GtkWidget *irq, GtkWidget *rom)
{
    // bits collects the new sub-fields and mask marks which ones to replace, so the rest survives,
    // including bits 3 and 5, which no sub-field here uses. For example, 0x11 is 0188, INT0,
    // CC000; choosing INT5 gives bits 0xc0 and mask 0xc0, and the result is 0xc0 | 0x11 = 0xd1.
    UINT8 bits = 0;
    UINT8 mask = 0;
    const int p = dlg_choice_value(port, port26);
    // A negative value means the text is not in the list; the old bits then stay.
    if (p >= 0 && p != (old & 0x10)) {
        bits |= static_cast<UINT8>(p);
        mask |= 0x10;
    }
    const int i = dlg_choice_value(irq, intA);
    if (i >= 0 && i != (old >> 6)) {
        bits |= static_cast<UINT8>(i << 6);
        mask |= 0xc0;
    }
    const int r = dlg_choice_value(rom, romlist);
    // The comparison uses the decoded address, so a byte with low bits 0x05 that still shows N/C
    // is not rewritten to 0x04.
    if (r >= 0 && static_cast<UINT>(r) != snd26_get_romaddr(old)) {
        bits |= static_cast<UINT8>(r);
        // All three bits are replaced together; leaving bit 2 out would keep an old N/C in force
        // over a newly chosen address.
        mask |= 0x07;
    }
    return static_cast<UINT8>(bits | (old & ~mask));
}

// A listed value (not -1) is stored when it differs.
template <typename T>
bool store(T &field, int value)
{
    // The sign test must come before the cast: -1 cast to UINT8 would be 0xff, which is a real
    // value for the MIDI interrupt.
    return value >= 0 && dlg_store<T>(field, static_cast<T>(value));
}

// ---- 26 ----

void snd26_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    // Only the boxes change here. Each text must be spelled as in its list, because OK looks the
    // number up by text; these three together make 0xd1.
    dlg_combo_set_text(snd26_ioport_entry, "0188");
    dlg_combo_set_text(snd26_int_entry, "INT5");
    dlg_combo_set_text(snd26_romaddr_entry, "CC000");
}

// ---- 86 ----

void snd86_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    // With both check boxes ticked these settings make 0x7f: port 0x01, ROM 0x02, INT5 0x0c,
    // interrupt box 0x10 and 4x 0x60.
    dlg_combo_set_text(snd86_ioport_entry, "0188");
    dlg_combo_set_text(snd86_int_entry, "INT5");
    dlg_combo_set_text(snd86_soundid_entry, "4x");
    dlg_check_click_to(snd86_int_checkbutton, true);
    dlg_check_click_to(snd86_rom_checkbutton, true);
}

// ---- 118 ----

void snd118_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    dlg_combo_set_text(snd118_ioport_entry, "0188");
    dlg_combo_set_text(snd118_int_fm_entry, "INT5 (IRQ12)");
    dlg_combo_set_text(snd118_int_pcm_entry, "INT5 (IRQ12)");
    dlg_combo_set_text(snd118_int_midi_entry, "Disable");
    dlg_combo_set_text(snd118_soundid_entry, "8x");
    dlg_combo_set_text(snd118_dma_entry, "DMA #3");
    dlg_check_click_to(snd118_rom_checkbutton, true);
}

// ---- Mate-X PCM ----

void matex_pcm_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    dlg_combo_set_text(matex_pcm_int_entry, "INT0 (IRQ3)");
    dlg_combo_set_text(matex_pcm_soundid_entry, "7x");
    dlg_combo_set_text(matex_pcm_dma_entry, "DMA #1");
}

// ---- SB16 ----

void sb16_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    dlg_combo_set_text(sb16_ioport_entry, "20D2");
    dlg_combo_set_text(sb16_int_entry, "INT1 (IRQ5)");
    dlg_combo_set_text(sb16_dma_entry, "DMA #3");
}

// ---- SPB ----

void spb_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    dlg_combo_set_text(spb_ioport_entry, "0188");
    dlg_combo_set_text(spb_int_entry, "INT5");
    dlg_combo_set_text(spb_romaddr_entry, "CC000");
    // The VR level and the reversed-channel box keep their current state.
    dlg_check_click_to(spb_vr_channel_checkbutton[0], false);
    dlg_check_click_to(spb_vr_channel_checkbutton[1], false);
}

}  // namespace

GtkWidget *create_pc9801_26_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 2, 4, 5, 5);
    const UINT8 opt = vq7cfg.snd26opt;
    snd26_ioport_entry = combo_cell(table, "I/O port", 0, 0, port26, (opt & 0x10) ? "0188" : "0088");
    snd26_int_entry = combo_cell(table, "Interrupt", 2, 0, intA, intA_str[opt >> 6]);
    snd26_romaddr_entry = combo_cell(table, "ROM", 0, 1, romlist, romaddr_text(opt));
    dlg_default_button(page, G_CALLBACK(snd26_default_button_clicked), nullptr, FALSE);
    return page;
}

GtkWidget *create_pc9801_86_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 2, 4, 5, 5);
    const UINT8 opt = vq7cfg.snd86opt;
    snd86_ioport_entry = combo_cell(table, "I/O port", 0, 0, port86, (opt & 0x01) ? "0188" : "0288");
    snd86_int_checkbutton = dlg_check_new("Interrupt", (opt & 0x10) != 0);
    cell(table, snd86_int_checkbutton, 2, 0);
    // The line and the check box are separate sub-fields, so the chosen line is kept while the box
    // is off.
    snd86_int_entry = combo_new(intB, intB_str[(opt >> 2) & 3]);
    cell(table, snd86_int_entry, 3, 0);
    // opt >> 5 is 0 to 7 and id86 lists all eight numbers; 0x7f, for example, gives 3 and shows
    // 4x.
    snd86_soundid_entry = combo_cell(table, "Sound ID", 0, 1, id86, dlg_choice_text(id86, opt >> 5, ""));
    snd86_rom_checkbutton = dlg_check_new("ROM", (opt & 0x02) != 0);
    cell(table, snd86_rom_checkbutton, 2, 1);
    dlg_default_button(page, G_CALLBACK(snd86_default_button_clicked), nullptr, FALSE);
    return page;
}

GtkWidget *create_pc9801_118_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 4, 4, 5, 5);
    char work[16];
    // The format must give exactly the spelling in port118_str: 0x188 becomes 0188. If the text
    // matches no entry, soundboard_ok leaves the stored port alone.
    snprintf(work, sizeof(work), "%04X", vq7cfg.snd118io);
    snd118_ioport_entry = combo_cell(table, "I/O port", 0, 0, port118, work);
    // An IRQ missing from the list is shown as INT5, and OK then stores 12 in its place even if
    // the user touched nothing.
    snd118_int_fm_entry = combo_cell(table, "Interrupt(FM)", 2, 0, intfm,
                                     dlg_choice_text(intfm, vq7cfg.snd118irqf, "INT5 (IRQ12)"));
    // The shift drops the low nibble, so 0x80 shows as 8x. An ID of 0x81 would show the same, and
    // OK would then store 0x80.
    snprintf(work, sizeof(work), "%dx", vq7cfg.snd118id >> 4);
    snd118_soundid_entry = combo_cell(table, "Sound ID", 0, 1, id118, work);
    snd118_int_pcm_entry = combo_cell(table, "Interrupt(PCM)", 2, 1, intpcm,
                                      dlg_choice_text(intpcm, vq7cfg.snd118irqp, "INT5 (IRQ12)"));
    snd118_dma_entry = combo_cell(table, "DMA", 0, 2, dma118, dlg_choice_text(dma118, vq7cfg.snd118dma, "DMA #3"));
    // 10 is the one number shown as INT41; other numbers show as Disable and become 0xff on OK.
    snd118_int_midi_entry = combo_cell(table, "Interrupt(MIDI)", 2, 2, intmidi,
                                       vq7cfg.snd118irqm == 10 ? "INT41 (IRQ10)" : "Disable");
    snd118_rom_checkbutton = dlg_check_new("ROM", vq7cfg.snd118rom != 0);
    cell(table, snd118_rom_checkbutton, 2, 3);
    dlg_default_button(page, G_CALLBACK(snd118_default_button_clicked), nullptr, FALSE);
    return page;
}

GtkWidget *create_matex_pcm_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 2, 4, 5, 5);
    char work[16];
    snprintf(work, sizeof(work), "%dx", vq7cfg.sndwssid >> 4);
    matex_pcm_soundid_entry = combo_cell(table, "Sound ID", 0, 0, id118, work);
    matex_pcm_int_entry = combo_cell(table, "Interrupt", 2, 0, intpcm,
                                     dlg_choice_text(intpcm, vq7cfg.sndwssirq, "INT0 (IRQ3)"));
    matex_pcm_dma_entry = combo_cell(table, "DMA", 0, 1, dma118, dlg_choice_text(dma118, vq7cfg.sndwssdma, "DMA #1"));
    dlg_default_button(page, G_CALLBACK(matex_pcm_default_button_clicked), nullptr, FALSE);
    return page;
}

GtkWidget *create_sb16_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 2, 4, 5, 5);
    char work[16];
    snprintf(work, sizeof(work), "20%02X", vq7cfg.sndsb16io);
    sb16_ioport_entry = combo_cell(table, "I/O port", 0, 0, portsb16, work);
    sb16_int_entry = combo_cell(table, "Interrupt", 2, 0, intpcm,
                                dlg_choice_text(intpcm, vq7cfg.sndsb16irq, "INT1 (IRQ5)"));
    // 0 is the one number shown as DMA #0; other numbers show as DMA #3 and become 3 on OK.
    sb16_dma_entry = combo_cell(table, "DMA", 0, 1, dmasb16, vq7cfg.sndsb16dma == 0 ? "DMA #0" : "DMA #3");
    dlg_default_button(page, G_CALLBACK(sb16_default_button_clicked), nullptr, FALSE);
    return page;
}

GtkWidget *create_spb_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 4, 7, 5, 5);
    // The byte has the layout of snd26opt, which is why romaddr_text, intA and merge26 serve both.
    const UINT8 opt = vq7cfg.spbopt;
    spb_ioport_entry = combo_cell(table, "I/O port", 0, 0, port26, (opt & 0x10) ? "0188" : "0088", 2);
    spb_int_entry = combo_cell(table, "Interrupt", 3, 0, intA, intA_str[opt >> 6], 2);
    spb_romaddr_entry = combo_cell(table, "ROM", 0, 1, romlist, romaddr_text(opt), 2);
    label_cell(table, "VR", 0, 2);
    // Bit 0 of spb_vrc is L and bit 1 is R; soundboard_ok puts them together the same way.
    spb_vr_channel_checkbutton[0] = dlg_check_new("L", (vq7cfg.spb_vrc & 1) != 0);
    cell(table, spb_vr_channel_checkbutton[0], 1, 2);
    spb_vr_channel_checkbutton[1] = dlg_check_new("R", (vq7cfg.spb_vrc & 2) != 0);
    cell(table, spb_vr_channel_checkbutton[1], 2, 2);
    label_cell(table, "level", 3, 2);
    GtkWidget *level = dlg_slider_new(vq7cfg.spb_vrl, 0, 24);
    gtk_scale_set_draw_value(GTK_SCALE(level), FALSE);
    spb_vr_level_adj = dlg_slider_adj(level);
    cell(table, level, 4, 2, 2);
    spb_reverse_channel_checkbutton = dlg_check_new("Reversed channel (SPB default)", vq7cfg.spb_x != 0);
    cell(table, spb_reverse_channel_checkbutton, 0, 3, 7);
    dlg_default_button(page, G_CALLBACK(spb_default_button_clicked), nullptr, FALSE);
    return page;
}

void soundboard_ok(void)
{
    UINT update = 0;

    // 26
    const UINT8 opt26 = merge26(vq7cfg.snd26opt, snd26_ioport_entry, snd26_int_entry, snd26_romaddr_entry);
    if (opt26 != vq7cfg.snd26opt) {
        vq7cfg.snd26opt = opt26;
        update |= SYS_UPDATECFG;
    }

    // 86
    {
        // snd86opt uses all eight bits: 0 port, 1 ROM, 2-3 interrupt line, 4 interrupt box, 5-7
        // sound ID. The sub-fields are compared with this copy, and the byte is written once at
        // the end.
        const UINT8 old = vq7cfg.snd86opt;
        UINT8 bits = 0;
        UINT8 mask = 0;
        const int port = dlg_choice_value(snd86_ioport_entry, port86);
        if (port >= 0 && port != (old & 0x01)) {
            bits |= static_cast<UINT8>(port);
            mask |= 0x01;
        }
        const int irq = dlg_choice_value(snd86_int_entry, intB);
        if (irq >= 0 && irq != ((old >> 2) & 3)) {
            bits |= static_cast<UINT8>(irq << 2);
            mask |= 0x0c;
        }
        const int id = dlg_choice_value(snd86_soundid_entry, id86);
        if (id >= 0 && id != (old >> 5)) {
            bits |= static_cast<UINT8>(id << 5);
            mask |= 0xe0;
        }
        const UINT8 intbit = dlg_check_active(snd86_int_checkbutton) ? 0x10 : 0x00;
        if (intbit != (old & 0x10)) {
            bits |= intbit;
            mask |= 0x10;
        }
        const UINT8 rombit = dlg_check_active(snd86_rom_checkbutton) ? 0x02 : 0x00;
        if (rombit != (old & 0x02)) {
            bits |= rombit;
            mask |= 0x02;
        }
        // mask has to decide, not bits: unticking ROM on 0x7f leaves bits at 0 and sets mask to
        // 0x02, and the new byte is 0x7f & 0xfd = 0x7d.
        if (mask) {
            vq7cfg.snd86opt = static_cast<UINT8>(bits | (old & ~mask));
            update |= SYS_UPDATECFG;
        }
    }

    // 118
    bool changed = false;
    // |= always evaluates its right side, so each field is stored; a short-circuit || would skip
    // the rest after the first change. The port needs UINT16 because 0x0388 does not fit in a
    // byte.
    changed |= store<UINT16>(vq7cfg.snd118io, dlg_choice_value(snd118_ioport_entry, port118));
    changed |= store<UINT8>(vq7cfg.snd118irqf, dlg_choice_value(snd118_int_fm_entry, intfm));
    changed |= store<UINT8>(vq7cfg.snd118irqp, dlg_choice_value(snd118_int_pcm_entry, intpcm));
    changed |= store<UINT8>(vq7cfg.snd118irqm, dlg_choice_value(snd118_int_midi_entry, intmidi));
    changed |= store<UINT8>(vq7cfg.snd118id, dlg_choice_value(snd118_soundid_entry, id118));
    changed |= store<UINT8>(vq7cfg.snd118dma, dlg_choice_value(snd118_dma_entry, dma118));
    changed |= store<UINT8>(vq7cfg.snd118rom, dlg_check_active(snd118_rom_checkbutton) ? 1 : 0);

    // Mate-X PCM
    changed |= store<UINT8>(vq7cfg.sndwssirq, dlg_choice_value(matex_pcm_int_entry, intpcm));
    changed |= store<UINT8>(vq7cfg.sndwssid, dlg_choice_value(matex_pcm_soundid_entry, id118));
    changed |= store<UINT8>(vq7cfg.sndwssdma, dlg_choice_value(matex_pcm_dma_entry, dma118));

    // SB16
    changed |= store<UINT8>(vq7cfg.sndsb16io, dlg_choice_value(sb16_ioport_entry, portsb16));
    changed |= store<UINT8>(vq7cfg.sndsb16irq, dlg_choice_value(sb16_int_entry, intpcm));
    changed |= store<UINT8>(vq7cfg.sndsb16dma, dlg_choice_value(sb16_dma_entry, dmasb16));
    if (changed) {
        update |= SYS_UPDATECFG;
    }

    // SPB
    const UINT8 optspb = merge26(vq7cfg.spbopt, spb_ioport_entry, spb_int_entry, spb_romaddr_entry);
    const UINT8 vrc = static_cast<UINT8>((dlg_check_active(spb_vr_channel_checkbutton[0]) ? 1 : 0) |
                                         (dlg_check_active(spb_vr_channel_checkbutton[1]) ? 2 : 0));
    const UINT8 vrl = static_cast<UINT8>(gtk_adjustment_get_value(spb_vr_level_adj));
    const UINT8 x = dlg_check_active(spb_reverse_channel_checkbutton) ? 1 : 0;
    if (optspb != vq7cfg.spbopt || vrc != vq7cfg.spb_vrc || vrl != vq7cfg.spb_vrl || x != vq7cfg.spb_x) {
        vq7cfg.spbopt = optspb;
        vq7cfg.spb_vrc = vrc;
        vq7cfg.spb_vrl = vrl;
        vq7cfg.spb_x = x;
        // Runs after the fields are stored because it takes its arguments from them. It is called
        // when any of the four values changes, the port byte included.
        opngen_setVR(vq7cfg.spb_vrc, vq7cfg.spb_vrl);
        update |= SYS_UPDATEOSCFG;
    }
    sys_updates |= update;
}
