// The sound options dialog: mixer volumes, PC-9801-14 levels, the board
// pages, the joypad and the host sound driver.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/qolstr.h"
#include "pccore.h"
#include "sound/altfm/opna_flat.h"
#include "sound/fmboard.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialog_sound.h"
#include "x/gtk2/dialogs.h"
#include "x/oscfg.h"

namespace {

// Builds the sound options notebook and stores its settings when OK is pressed.
// create_sound_dialog runs one builder per tab; the builders fill their controls from vq7cfg or
// vq7oscfg and keep what is needed later in file-level variables. The other signal handlers change
// only controls and working copies, while ok_button_clicked compares these with the stored
// settings, writes what differs and raises flags in sys_updates. The pages must therefore be built
// before OK can run, and OK must read them before it destroys the window.
struct MIXERVOL {
    const char *label;
    UINT8 *value;
    double min;
    double max;
    double deflt;
};

// Each row ties a slider to the vq7cfg byte it edits. The row number also selects the entry in
// mixer_adj, and ok_button_clicked recognises some rows by the address in value. Limits must stay
// within 0-255 because the result is cast to UINT8.
const MIXERVOL mixer_vol_tbl[] = {
    {"Master", &vq7cfg.vol_master, 0, 100, 100},
    {"FM", &vq7cfg.vol_fm, 0, 128, 64},
    {"PSG", &vq7cfg.vol_ssg, 0, 128, 25},
    {"ADPCM", &vq7cfg.vol_adpcm, 0, 128, 64},
    {"PCM", &vq7cfg.vol_pcm, 0, 128, 90},
    {"Rhythm", &vq7cfg.vol_rhythm, 0, 128, 64},
    {"CD-DA", &vq7cfg.davolume, 0, 255, 128},
};

struct SND14VOL {
    const char *label;
    double deflt;
};
// Row i belongs to vq7cfg.vol14[i], so reordering the rows would attach labels and defaults to
// other levels. The defaults must lie within the slider's 0-15 range.
const SND14VOL snd14_tbl[] = {{"left", 12}, {"right", 12}, {"f2", 8}, {"f4", 6}, {"f8", 3}, {"f16", 12}};

GtkAdjustment *mixer_adj[NELEMENTS(mixer_vol_tbl)];
GtkAdjustment *snd14_adj[NELEMENTS(snd14_tbl)];

GtkWidget *joypad_use_checkbutton;
GtkWidget *joypad_devlist_combo;
GtkWidget *joypad_axis_combo[2];
GtkWidget *joypad_button_combo[4];

// The host joysticks a joystick manager offers. This front end has none,
// so the list stays empty.
struct JOYPADDEV;
const JOYPADDEV *joypad_devlist;

// Working copies of the mapping (255: not connected) and the device name.
// OK stores them only without the run-time flag that start-up always sets.
UINT8 joypad_axis[2];
UINT8 joypad_button[4];
char joypad_devname[MAX_PATH];

// Number of the radio button last clicked, 0 for None and 1 for SDL. It is only a candidate until
// ok_button_clicked copies it to vq7oscfg.snddrv.
int driver_snddrv;

// Moves the sliders only; vq7cfg keeps its old volumes until OK compares the two.
void mixer_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    for (size_t i = 0; i < NELEMENTS(mixer_vol_tbl); i++) {
        gtk_adjustment_set_value(mixer_adj[i], mixer_vol_tbl[i].deflt);
    }
}

void snd14_default_button_clicked(GtkButton *b, gpointer data)
{
    (void)b;
    (void)data;
    for (size_t i = 0; i < NELEMENTS(snd14_tbl); i++) {
        gtk_adjustment_set_value(snd14_adj[i], snd14_tbl[i].deflt);
    }
}

// The number travels inside the pointer itself, packed with GINT_TO_POINTER when the signal was
// connected, so value must never be dereferenced.
void driver_radiobutton_clicked(GtkButton *b, gpointer value)
{
    (void)b;
    driver_snddrv = GPOINTER_TO_INT(value);
}

GtkWidget *page_new(void)
{
    GtkWidget *page = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 5);
    return page;
}

GtkWidget *create_mixer_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 5, 4, 5, 5);
    for (guint i = 0; i < NELEMENTS(mixer_vol_tbl); i++) {
        const MIXERVOL &row = mixer_vol_tbl[i];
        GtkWidget *label = gtk_label_new(row.label);
        gtk_table_attach_defaults(GTK_TABLE(table), label, 0, 1, i, i + 1);
        GtkWidget *scale = dlg_slider_new(*row.value, row.min, row.max);
        mixer_adj[i] = dlg_slider_adj(scale);
        gtk_table_attach_defaults(GTK_TABLE(table), scale, 1, 4, i, i + 1);
    }
    dlg_default_button(page, G_CALLBACK(mixer_default_button_clicked), nullptr, TRUE);
    return page;
}

GtkWidget *create_pc9801_14_note(void)
{
    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 6, 4, 5, 0);
    for (guint i = 0; i < NELEMENTS(snd14_tbl); i++) {
        gtk_table_attach_defaults(GTK_TABLE(table), gtk_label_new(snd14_tbl[i].label), 0, 1, i, i + 1);
        GtkWidget *scale = dlg_slider_new(vq7cfg.vol14[i], 0, 15);
        snd14_adj[i] = dlg_slider_adj(scale);
        gtk_table_attach_defaults(GTK_TABLE(table), scale, 1, 4, i, i + 1);
    }
    dlg_default_button(page, G_CALLBACK(snd14_default_button_clicked), nullptr, TRUE);
    return page;
}

GtkWidget *nc_combo(guint width)
{
    static const char *const nc[] = {"N/C"};
    GtkWidget *combo = dlg_combo_new(nc, 1, static_cast<gint>(width));
    dlg_combo_set_text(combo, "N/C");
    return combo;
}

// Serves the axis and button rows alike: value points at the one byte in joypad_axis or
// joypad_button that the row edits. N/C becomes 255 and other text goes through qolstr_solveINT,
// of whose result only the low eight bits are kept.
void joypad_axis_entry_changed(GtkEditable *entry, gpointer value)
{
    const char *text = gtk_entry_get_text(GTK_ENTRY(entry));
    *static_cast<UINT8 *>(value) =
        (std::strcmp(text, "N/C") == 0) ? 255 : static_cast<UINT8>(qolstr_solveINT(text));
}

// A button maps as an axis does.
constexpr auto joypad_button_entry_changed = joypad_axis_entry_changed;

// create_joypad_note sets joypad_devlist to null before connecting this, so the name copied is "No
// device" whatever text the box holds.
void joypad_device_changed(GtkEditable *entry, gpointer combo)
{
    (void)entry;
    (void)combo;
    if (joypad_devlist == nullptr) {
        qolutf8_ncpy(joypad_devname, "No device", sizeof(joypad_devname));
    }
}

GtkWidget *create_joypad_note(void)
{
    joypad_devlist = nullptr;

    GtkWidget *page;
    GtkWidget *table = dlg_page_table(&page, 3, 8, 3, 5);

    joypad_use_checkbutton = gtk_check_button_new_with_label("Use JoyPad-1");
    gtk_table_attach_defaults(GTK_TABLE(table), joypad_use_checkbutton, 0, 4, 0, 1);

    gtk_table_attach_defaults(GTK_TABLE(table), gtk_label_new("Device"), 0, 1, 1, 2);
    static const char *const nodevice[] = {"No device"};
    joypad_devlist_combo = dlg_combo_new(nodevice, 1, -1);
    gtk_table_attach_defaults(GTK_TABLE(table), joypad_devlist_combo, 1, 4, 1, 2);
    g_signal_connect(G_OBJECT(dlg_combo_entry(joypad_devlist_combo)), "changed",
                     G_CALLBACK(joypad_device_changed), joypad_devlist_combo);

    for (guint i = 0; i < 2; i++) {
        char label[32];
        snprintf(label, sizeof(label), "%c axis", "XY"[i]);
        gtk_table_attach_defaults(GTK_TABLE(table), gtk_label_new(label), 0, 1, 2 + i, 3 + i);
        joypad_axis_combo[i] = nc_combo(48);
        gtk_table_attach_defaults(GTK_TABLE(table), joypad_axis_combo[i], 1, 2, 2 + i, 3 + i);
        g_signal_connect(G_OBJECT(dlg_combo_entry(joypad_axis_combo[i])), "changed",
                         G_CALLBACK(joypad_axis_entry_changed), &joypad_axis[i]);
    }
    for (guint i = 0; i < 4; i++) {
        char label[32];
        // i & 1 repeats the button number for the second pair: rows 0 to 3 read Button0, Button1,
        // Rapid Button0 and Rapid Button1.
        snprintf(label, sizeof(label), "%sButton%d", i < 2 ? "" : "Rapid ", i & 1);
        gtk_table_attach_defaults(GTK_TABLE(table), gtk_label_new(label), 0, 1, 4 + i, 5 + i);
        joypad_button_combo[i] = nc_combo(48);
        gtk_table_attach_defaults(GTK_TABLE(table), joypad_button_combo[i], 1, 2, 4 + i, 5 + i);
        g_signal_connect(G_OBJECT(dlg_combo_entry(joypad_button_combo[i])), "changed",
                         G_CALLBACK(joypad_button_entry_changed), &joypad_button[i]);
    }

    // No device list: nothing to choose while the run-time flag is set.
    if (vq7oscfg.JOYPAD1 & 2) {
        gtk_widget_set_sensitive(joypad_use_checkbutton, FALSE);
        gtk_widget_set_sensitive(joypad_devlist_combo, FALSE);
        for (GtkWidget *w : joypad_axis_combo) {
            gtk_widget_set_sensitive(w, FALSE);
        }
        for (GtkWidget *w : joypad_button_combo) {
            gtk_widget_set_sensitive(w, FALSE);
        }
    }
    // Set after the handler is connected, so that a change of text here also runs
    // joypad_device_changed and fills joypad_devname.
    dlg_combo_set_text(joypad_devlist_combo, "No device");
    if (vq7oscfg.JOYPAD1 & 1) {
        // Bit 0 holds the on state. A new check button starts off, so one emitted click turns it
        // on, even if the widget was made insensitive above.
        g_signal_emit_by_name(G_OBJECT(joypad_use_checkbutton), "clicked");
    }
    return page;
}

GtkWidget *create_driver_note(void)
{
    GtkWidget *page = page_new();
    GtkWidget *frame = gtk_frame_new("Sound driver");
    gtk_box_pack_start(GTK_BOX(page), frame, TRUE, TRUE, 0);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(vbox), 5);
    gtk_container_add(GTK_CONTAINER(frame), vbox);
    GtkWidget *none = gtk_radio_button_new_with_label(nullptr, "None");
    GtkWidget *sdl = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none), "SDL");
    GtkWidget *radio[2] = {none, sdl};
    // The loop index is both the stored driver number and the index into radio, so the two must
    // keep the same order.
    for (int i = 0; i < 2; i++) {
        gtk_box_pack_start(GTK_BOX(vbox), radio[i], TRUE, TRUE, 0);
        g_signal_connect(G_OBJECT(radio[i]), "clicked", G_CALLBACK(driver_radiobutton_clicked), GINT_TO_POINTER(i));
    }
    if (vq7oscfg.snddrv < 2) {
        // The handlers are already connected, so this click marks the button and also loads
        // driver_snddrv. Without it OK could compare a choice left from an earlier dialog with the
        // stored one.
        g_signal_emit_by_name(G_OBJECT(radio[vq7oscfg.snddrv]), "clicked");
    } else {
        // A number of 2 or more would index past radio. It is reset to 0, matching None, which GTK
        // makes active as the first button of its group, and the change is flagged at once instead
        // of waiting for OK.
        vq7oscfg.snddrv = 0;
        sys_updates |= SYS_UPDATEOSCFG;
    }
    GtkWidget *empty = gtk_hbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(empty), 5);
    gtk_box_pack_start(GTK_BOX(page), empty, FALSE, FALSE, 0);
    return page;
}

// The alternative generator's level for a linear volume 0-128.
int altfm_level(UINT8 v)
{
    // The curve is steep near zero and flat near the top: 0 gives -192, 64 gives about 3.08 and so
    // 3, and 128 gives 20. The cast drops the fraction toward zero, so about -17.73, for volume
    // 25, becomes -17.
    return static_cast<int>(std::pow(static_cast<double>(v) / 128.0, 0.12) * 212.0 - 192.0);
}

void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    UINT update = 0;
    for (size_t i = 0; i < NELEMENTS(mixer_vol_tbl); i++) {
        const MIXERVOL &row = mixer_vol_tbl[i];
        const UINT8 v = static_cast<UINT8>(gtk_adjustment_get_value(mixer_adj[i]));
        if (v == *row.value) {
            continue;
        }
        *row.value = v;
        update |= SYS_UPDATECFG;
        // With no alternative generator the new volume is still stored; only the immediate update
        // below is skipped.
        void *altfm = g_opna[0].altfm;
        if (altfm == nullptr) {
            continue;
        }
        // Rows are recognised by the address they edit, not by label or position, so the table can
        // be reordered without touching this chain. Volumes without a branch are only stored and
        // flagged.
        if (row.value == &vq7cfg.vol_fm) {
            OPNA_SetVolumeFM(altfm, altfm_level(v));
        } else if (row.value == &vq7cfg.vol_ssg) {
            OPNA_SetVolumePSG(altfm, altfm_level(v));
        } else if (row.value == &vq7cfg.vol_pcm) {
            OPNA_SetVolumeADPCM(altfm, altfm_level(v));
        } else if (row.value == &vq7cfg.vol_rhythm) {
            OPNA_SetVolumeRhythmTotal(altfm, altfm_level(v));
        }
    }
    for (size_t i = 0; i < NELEMENTS(snd14_tbl); i++) {
        const UINT8 v = static_cast<UINT8>(gtk_adjustment_get_value(snd14_adj[i]));
        if (v != vq7cfg.vol14[i]) {
            vq7cfg.vol14[i] = v;
            update |= SYS_UPDATECFG;
        }
    }
    sys_updates |= update;
    // Must come before the window is destroyed, since it reads the board pages' widgets; it adds
    // its own flags to sys_updates.
    soundboard_ok();
    // the joypad settings stay: start-up's run-time flag is always set
    if (driver_snddrv != vq7oscfg.snddrv) {
        vq7oscfg.snddrv = static_cast<UINT8>(driver_snddrv);
        sys_updates |= SYS_UPDATEOSCFG;
        soundrenewal = 1;
    }
    gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

void create_sound_dialog(void)
{
    const DLG_NOTEBOOK d = dlg_notebook_new("Sound option", 0);

    struct PAGE {
        const char *tab;
        GtkWidget *(*create)(void);
    };
    // Row order is tab order. The board pages must stay in the list because soundboard_ok reads
    // their widgets without checking that they were built, even for tabs the user never opened.
    static const PAGE pages[] = {
        {"Mixer", create_mixer_note},       {"PC-9801-14", create_pc9801_14_note},
        {"26", create_pc9801_26_note},      {"86", create_pc9801_86_note},
        {"118", create_pc9801_118_note},    {"Mate-X PCM", create_matex_pcm_note},
        {"SB16", create_sb16_note},         {"SPB", create_spb_note},
        {"JoyPad", create_joypad_note},     {"Driver", create_driver_note},
    };
    for (const PAGE &p : pages) {
        dlg_notebook_page(d, p.create(), p.tab);
    }
    dlg_notebook_show(d, G_CALLBACK(ok_button_clicked));
}
