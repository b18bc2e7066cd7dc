// The Configure dialog: processor clock and identity, model, 16-bit I/O
// addressing, host sound rate and buffer, resume.
#include <cstdio>
#include <cstring>

#include "common/qolstr.h"
#include "pccore.h"
#include "x/gtk2/dialog_common.h"
#include "x/gtk2/dialogs.h"
#include "x/oscfg.h"

namespace {

// Shows the machine and sound settings and writes them back on OK. create_configure_dialog lets
// cpu_frame, arch_frame and sound_frame each build a part of the window and keep the widgets in
// file-level variables, from which ok_button_clicked later reads the choices. Some stored values
// outside the offered range are replaced in the configuration while the frames are built, so
// Cancel does not bring those back. Changes are reported to the rest of the program through bits
// in sys_updates and, for sound, through soundrenewal.
const char *const baseclock_str[] = {"1.9968MHz", "2.4576MHz"};

const char *const clockmult_str[] = {
    "1", "2", "4", "5", "6", "8", "10", "12", "16", "20", "24",
    "30", "32", "34", "36", "40", "42", "52", "64", "76", "88", "100",
};
// is_multiplier searches this table for the number parsed from the chosen text, so a text without
// its number here could be picked but would be ignored on OK.
constexpr UINT clockmult[] = {1, 2, 4, 5, 6, 8, 10, 12, 16, 20, 24, 30, 32, 34, 36, 40, 42, 52, 64, 76, 88, 100};
// Checks only that the lengths agree; the values have to be kept in step by hand.
static_assert(NELEMENTS(clockmult) == NELEMENTS(clockmult_str));

#if !defined(VQ7_I286)
// The first row stands for an identity that matches no other row. cpu_frame falls back to index 0,
// so it has to stay first.
const char *const cputype_str[] = {
    "(custom)", "Intel 80386", "Intel i486SX", "Intel i486DX", "Intel Pentium",
    "Intel MMX Pentium", "Intel Pentium Pro", "Intel Pentium II", "Intel Pentium III",
    "Intel Pentium M", "Intel Pentium 4", "AMD K6-2", "AMD K6-III", "AMD K7 Athlon",
    "AMD K7 Athlon XP", "Vorn Processor II",
};
// identity index of SetCpuTypeIndex for each name
constexpr UINT cputype_id[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 255};
// The name's position selects the identity, so a name added without an index must not compile.
static_assert(NELEMENTS(cputype_id) == NELEMENTS(cputype_str));
#endif

// label is what the radio button shows; model is the string kept in vq7cfg.model and compared with
// strcmp.
struct ARCH {
    const char *label;
    const char *model;
};
// arch_frame selects row 1 when the stored model is unknown, so "VX" must stay the second row.
const ARCH architecture[] = {
    {"PC-9801VM", "VM"},
    {"PC-9801VX", "VX"},
    {"PC-286", "EPSON"},
};

const char *const samplingrate_str[] = {"11025", "22050", "44100", "48000", "88200", "96000", "176400", "192000"};
// Paired by position with samplingrate_str: sound_frame shows text i for rate i, so extend both
// tables together.
constexpr UINT32 samplingrate[] = {11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000};

// The widgets are kept here because the OK handler receives only the window. They are valid from
// the building of the dialog until its window is destroyed.
GtkWidget *baseclock_combo;
GtkWidget *clockmult_combo;
#if !defined(VQ7_I286)
GtkWidget *cputype_combo;
int cputype_shown;    // the name shown when the window opened
#endif
GtkWidget *io16_checkbutton;
GtkWidget *rate_combo;
GtkWidget *buffer_entry;
GtkWidget *resume_checkbutton;
// Points at the model string of the radio button clicked last; ok_button_clicked turns it into the
// stored model.
const char *arch;

// Takes an int so that a negative parse result is compared as such and matches nothing.
bool is_multiplier(int mult)
{
    for (UINT m : clockmult) {
        if (static_cast<int>(m) == mult) {
            return true;
        }
    }
    return false;
}

// Recomputes the label from both combo boxes, whichever of them changed, so both must exist and
// hold a text before it runs.
void clock_changed(GtkEditable *e, gpointer label)
{
    (void)e;
    const char *base = dlg_combo_text(baseclock_combo);
    // The first character is enough to tell the two base clocks apart.
    const UINT64 clock = static_cast<UINT64>(base[0] == '1' ? PCBASECLOCK20 : PCBASECLOCK25) *
                         static_cast<UINT64>(qolstr_solveINT(dlg_combo_text(clockmult_combo)));
    char work[32];
    // Whole megahertz and three decimals, cut off rather than rounded: 9830400 gives " 9.830 MHz".
    snprintf(work, sizeof(work), "%2d.%03d MHz", static_cast<int>(clock / 1000000),
             static_cast<int>((clock / 1000) % 1000));
    gtk_label_set_text(GTK_LABEL(label), work);
}

void arch_radiobutton_clicked(GtkButton *b, gpointer model)
{
    (void)b;
    // Keeps the pointer without copying; it refers to a string literal of the architecture table,
    // so it outlives the window.
    arch = static_cast<const char *>(model);
}

// Compares each setting with the stored one, apart from the model, and collects the matching
// update bits in a local variable. These are published in one go at the end, after the values they
// announce are in place.
void ok_button_clicked(GtkButton *b, gpointer window)
{
    (void)b;
    UINT update = 0;

    const UINT base = strcmp(dlg_combo_text(baseclock_combo), "1.9968MHz") == 0 ? PCBASECLOCK20 : PCBASECLOCK25;
    if (base != vq7cfg.baseclock) {
        vq7cfg.baseclock = base;
        update |= SYS_UPDATECFG | SYS_UPDATECLOCK;
    }
    const int mult = qolstr_solveINT(dlg_combo_text(clockmult_combo));
    // A number outside the table leaves the stored multiplier alone.
    if (is_multiplier(mult) && static_cast<UINT>(mult) != vq7cfg.multiple) {
        vq7cfg.multiple = static_cast<UINT>(mult);
        update |= SYS_UPDATECFG | SYS_UPDATECLOCK;
    }
#if !defined(VQ7_I286)
    // only a newly chosen identity is written: the preset may differ from the
    // stored identity in fields it does not compare (such as the brand id)
    const int type = dlg_combo_index(cputype_combo, cputype_str, NELEMENTS(cputype_str));
    if (type >= 0 && type != cputype_shown) {
        SetCpuTypeIndex(cputype_id[type]);
    }
#endif
    // Used when arch is null or matches no row, so only a model from the table is ever stored
    // here.
    const char *model = "VX";
    for (const ARCH &a : architecture) {
        if (arch != nullptr && strcmp(arch, a.model) == 0) {
            model = a.model;
        }
    }
    qolutf8_ncpy(vq7cfg.model, model, sizeof(vq7cfg.model));
    // The model is copied without a comparison, so each OK marks the configuration for writing.
    update |= SYS_UPDATECFG;

    // The mask takes just two values here. Any other stored mask is shown as unchecked and becomes
    // 0x0000 on OK unless the box is ticked.
    const UINT16 iomask = dlg_check_active(io16_checkbutton) ? 0xff00 : 0x0000;
    if (iomask != vq7cfg.sysiomsk) {
        vq7cfg.sysiomsk = iomask;
        update |= SYS_UPDATECFG;
    }
    const int rate = qolstr_solveINT(dlg_combo_text(rate_combo));
    for (UINT32 r : samplingrate) {
        // Only a listed rate that differs from the current one is taken; otherwise the sound setup
        // is left as it is.
        if (static_cast<int>(r) == rate && r != vq7cfg.samplingrate) {
            vq7cfg.samplingrate = r;
            soundrenewal = 1;
            update |= SYS_UPDATECFG | SYS_UPDATERATE;
        }
    }
    int ms = qolstr_solveINT(gtk_entry_get_text(GTK_ENTRY(buffer_entry)));
    // Brings the buffer length into 20 to 1000 ms: 5 becomes 20, 5000 becomes 1000, and a negative
    // number also becomes 1000.
    if (ms >= 1000 || ms < 0) {
        ms = 1000;
    } else if (ms < 20) {
        ms = 20;
    }
    // The cast loses nothing, as ms lies between 20 and 1000 by now.
    if (static_cast<UINT16>(ms) != vq7cfg.delayms) {
        vq7cfg.delayms = static_cast<UINT16>(ms);
        soundrenewal = 1;
        update |= SYS_UPDATECFG | SYS_UPDATESBUF;
    }
    const UINT8 resume = dlg_check_active(resume_checkbutton) ? 1 : 0;
    if (resume != vq7oscfg.resume) {
        vq7oscfg.resume = resume;
        // Resume is part of vq7oscfg, which has an update bit of its own.
        update |= SYS_UPDATEOSCFG;
    }
    // Or-ed in so that the bits set while the frames were built are not lost.
    sys_updates |= update;
    // Has to come last, because the code above still reads the widgets that go away with the
    // window.
    gtk_widget_destroy(GTK_WIDGET(window));
}

// A frame holding a column (spacing 2, 5 pixels around it), given through *vbox.
GtkWidget *framed_column(const char *title, GtkWidget **vbox)
{
    GtkWidget *frame = gtk_frame_new(title);
    *vbox = gtk_vbox_new(FALSE, 2);
    gtk_container_set_border_width(GTK_CONTAINER(*vbox), 5);
    gtk_container_add(GTK_CONTAINER(frame), *vbox);
    return frame;
}

// A row at the end of vbox, led by label when there is one.
GtkWidget *row(GtkWidget *vbox, const char *label = nullptr)
{
    GtkWidget *hbox = gtk_hbox_new(FALSE, 3);
    gtk_box_pack_start(GTK_BOX(vbox), hbox, FALSE, FALSE, 0);
    if (label != nullptr) {
        gtk_box_pack_start(GTK_BOX(hbox), gtk_label_new(label), FALSE, FALSE, 3);
    }
    return hbox;
}

// Sets the texts of both clock combo boxes before connecting clock_changed, then calls it once by
// hand to fill in the label.
GtkWidget *cpu_frame(void)
{
    GtkWidget *vbox;
    GtkWidget *frame = framed_column("CPU", &vbox);

    GtkWidget *hbox = row(vbox);
    baseclock_combo = dlg_combo_new(baseclock_str, NELEMENTS(baseclock_str), 128);
    gtk_box_pack_start(GTK_BOX(hbox), baseclock_combo, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(hbox), gtk_label_new("x"), FALSE, FALSE, 5);
    clockmult_combo = dlg_combo_new(clockmult_str, NELEMENTS(clockmult_str), 64);
    gtk_box_pack_start(GTK_BOX(hbox), clockmult_combo, FALSE, FALSE, 0);

    GtkWidget *clock_label = gtk_label_new("MHz");
    gtk_misc_set_alignment(GTK_MISC(clock_label), 1.0, 0.5);
    gtk_box_pack_start(GTK_BOX(vbox), clock_label, FALSE, FALSE, 2);

    if (vq7cfg.baseclock == PCBASECLOCK20) {
        dlg_combo_set_text(baseclock_combo, "1.9968MHz");
    } else {
        // A stored base clock that is neither of the two is replaced at once, not on OK, so that
        // the setting agrees with what is shown.
        if (vq7cfg.baseclock != PCBASECLOCK25) {
            vq7cfg.baseclock = PCBASECLOCK25;
            sys_updates |= SYS_UPDATECFG | SYS_UPDATECLOCK;
        }
        dlg_combo_set_text(baseclock_combo, "2.4576MHz");
    }
    char work[32];
    if (is_multiplier(static_cast<int>(vq7cfg.multiple))) {
        snprintf(work, sizeof(work), "%u", vq7cfg.multiple);
    } else {
        // Here only the display falls back: vq7cfg.multiple keeps its value until OK, which then
        // stores 4 unless another multiplier was chosen.
        snprintf(work, sizeof(work), "4");
    }
    dlg_combo_set_text(clockmult_combo, work);
    g_signal_connect(G_OBJECT(dlg_combo_entry(baseclock_combo)), "changed", G_CALLBACK(clock_changed), clock_label);
    g_signal_connect(G_OBJECT(dlg_combo_entry(clockmult_combo)), "changed", G_CALLBACK(clock_changed), clock_label);
    clock_changed(nullptr, clock_label);

#if !defined(VQ7_I286)
    GtkWidget *tbox = row(vbox, "Type");
    cputype_combo = dlg_combo_new(cputype_str, NELEMENTS(cputype_str), 192);
    gtk_box_pack_start(GTK_BOX(tbox), cputype_combo, FALSE, FALSE, 0);
    const int id = GetCpuTypeIndex();
    size_t name = 0;
    // Starts at 1 so that an identity found in no row leaves name at 0, the "(custom)" row.
    for (size_t i = 1; i < NELEMENTS(cputype_id); i++) {
        if (static_cast<int>(cputype_id[i]) == id) {
            name = i;
        }
    }
    dlg_combo_set_text(cputype_combo, cputype_str[name]);
    // Remembered so that OK can tell a new choice from the name that was merely displayed.
    cputype_shown = static_cast<int>(name);
#endif
    return frame;
}

GtkWidget *arch_frame(void)
{
    GtkWidget *vbox;
    GtkWidget *frame = framed_column("Architecture", &vbox);
    GtkWidget *hbox = row(vbox);

    // The table size serves as "not found", since no row has that index.
    size_t chosen = NELEMENTS(architecture);
    for (size_t i = 0; i < NELEMENTS(architecture); i++) {
        if (strcmp(vq7cfg.model, architecture[i].model) == 0) {
            chosen = i;
        }
    }
    if (chosen == NELEMENTS(architecture)) {
        qolutf8_ncpy(vq7cfg.model, "VX", sizeof(vq7cfg.model));
        sys_updates |= SYS_UPDATECFG;
        // The row of "VX", matching the model just written.
        chosen = 1;
    }
    GtkWidget *radio[NELEMENTS(architecture)];
    for (size_t i = 0; i < NELEMENTS(architecture); i++) {
        // The first button opens the group and the others join it through radio[0], which makes
        // them exclude each other.
        radio[i] = i == 0 ? gtk_radio_button_new_with_label(nullptr, architecture[i].label)
                          : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(radio[0]),
                                                                        architecture[i].label);
        gtk_box_pack_start(GTK_BOX(hbox), radio[i], FALSE, FALSE, 0);
        // The cast only satisfies the gpointer parameter; the handler turns the pointer back into
        // a const string.
        g_signal_connect(G_OBJECT(radio[i]), "clicked", G_CALLBACK(arch_radiobutton_clicked),
                         const_cast<char *>(architecture[i].model));
    }
    // Runs the handler even for the button that is already active. Without it, arch would stay
    // null or keep the choice of an earlier window until the user clicked.
    g_signal_emit_by_name(G_OBJECT(radio[chosen]), "clicked");

    io16_checkbutton = dlg_check_new("Always use 16bit I/O port addressing (PC-9821)", vq7cfg.sysiomsk == 0xff00);
    gtk_box_pack_start(GTK_BOX(vbox), io16_checkbutton, FALSE, FALSE, 2);
    return frame;
}

GtkWidget *sound_frame(void)
{
    GtkWidget *vbox;
    GtkWidget *frame = framed_column("Sound", &vbox);

    GtkWidget *rbox = row(vbox, "Sampling Rate");
    rate_combo = dlg_combo_new(samplingrate_str, NELEMENTS(samplingrate_str), 96);
    gtk_box_pack_start(GTK_BOX(rbox), rate_combo, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(rbox), gtk_label_new("kHz"), FALSE, FALSE, 3);
    bool shown = false;
    for (size_t i = 0; i < NELEMENTS(samplingrate); i++) {
        if (samplingrate[i] == vq7cfg.samplingrate) {
            dlg_combo_set_text(rate_combo, samplingrate_str[i]);
            shown = true;
        }
    }
    if (!shown) {
        vq7cfg.samplingrate = 44100;
        sys_updates |= SYS_UPDATECFG | SYS_UPDATECLOCK;
    }

    GtkWidget *bbox = row(vbox, "Buffer");
    buffer_entry = gtk_entry_new();
    gtk_widget_set_size_request(buffer_entry, 48, -1);
    gtk_box_pack_start(GTK_BOX(bbox), buffer_entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bbox), gtk_label_new(" ms"), FALSE, FALSE, 0);
    // The same limits that OK enforces. A stored length outside them is replaced by 500 ms right
    // away, and the sound renewal is requested without waiting for OK.
    if (vq7cfg.delayms < 20 || vq7cfg.delayms > 1000) {
        vq7cfg.delayms = 500;
        sys_updates |= SYS_UPDATECFG | SYS_UPDATESBUF;
        soundrenewal = 1;
    }
    char work[16];
    snprintf(work, sizeof(work), "%u", vq7cfg.delayms);
    gtk_entry_set_text(GTK_ENTRY(buffer_entry), work);
    return frame;
}

}  // namespace

void create_configure_dialog(void)
{
    GtkWidget *window = dlg_window_new("Configure", 5);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(window), vbox);

    GtkWidget *top = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(vbox), top, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), cpu_frame(), TRUE, TRUE, 0);
    GtkWidget *buttons = gtk_vbutton_box_new();
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_box_pack_start(GTK_BOX(top), buttons, FALSE, FALSE, 0);
    GtkWidget *ok = dlg_ok_button(window, G_CALLBACK(ok_button_clicked));
    gtk_container_add(GTK_CONTAINER(buttons), ok);
    gtk_container_add(GTK_CONTAINER(buttons), dlg_cancel_button(window));
    // Done after the button has been added to the box inside the window, as GTK looks up the
    // enclosing window to set its default.
    gtk_widget_grab_default(ok);

    gtk_box_pack_start(GTK_BOX(vbox), arch_frame(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), sound_frame(), FALSE, FALSE, 0);

    resume_checkbutton = dlg_check_new("Resume", vq7oscfg.resume != 0);
    gtk_box_pack_start(GTK_BOX(vbox), resume_checkbutton, FALSE, FALSE, 0);

    // Everything is shown together at the end, so the window appears with its contents complete.
    gtk_widget_show_all(window);
}
