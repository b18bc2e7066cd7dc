// The menu bar: plain commands, on/off toggles and groups of exclusive
// choices over the configuration records, and its hiding in full screen.
#include "x/gtk2/gtk_menu.h"

#include <cstdio>
#include <initializer_list>

#include "keystat.h"
#include "pccore.h"
#include "font/font.h"
#include "sound/beep.h"
#include "sound/s98.h"
#include "vram/videofilter.h"
#include "common/qolstr.h"
#include "x/fileaccess.h"
#include "x/gtk2/dialogs.h"
#include "x/gtk2/gtk_main.h"
#include "x/gtk2/gtk_menucmd.h"
#include "x/kbdmng.h"
#include "x/kdispwin.h"
#include "x/main.h"
#include "x/mousemng.h"
#include "x/oscfg.h"
#include "x/scrnmng.h"
#include "x/skbdwin.h"
#include "x/sysmng.h"
#include "x/vq7.h"

namespace {

// Turns tables of actions into the menu bar and keeps its check marks in step with the
// configuration. create_menu registers the actions, builds the layout, adds the items that depend
// on the configuration, then sets the marks by activating actions. A click and a change from code,
// such as a function key, take that same path: the action's callback compares the new state with
// the stored one and acts if they differ. This comparison makes the start-up pass harmless to the
// settings. In full screen a timer hides the bar after the pointer leaves it.
_MENU_HDL menu_hdl;
GtkWidget *menubar;
// Non-zero exactly while a hide of the bar is pending; remove_timeout relies on this.
guint menubar_timerid;
// Kept for this run alone: it is not part of the configuration records, so logging starts off.
BOOL s98logging;
// Number of logs started in this run; it supplies the number in the file name.
int s98log_count;

// Lets callers outside pass null for the one menu bar.
MENU_HDL handle(MENU_HDL hdl)
{
    return (hdl != nullptr) ? hdl : &menu_hdl;
}

// The fixed part of the layout. Each action attribute must name an entry of the tables below. Stat
// and FDD are empty here because create_menu fills them according to the configuration, and it
// finds them by the name attributes, as in /MainMenu/FDD, so these must not change alone.
const char ui_info[] =
    "<ui>"
    " <menubar name='MainMenu'>"
    "  <menu name='Emulate' action='EmulateMenu'>"
    "   <menuitem action='reset'/>"
    "   <separator/>"
    "   <menuitem action='configure'/>"
    "   <menu name='NewDisk' action='NewDiskMenu'>"
    "    <menuitem action='newfdisk'/>"
    "    <menuitem action='newhdisk'/>"
    "   </menu>"
    "   <separator/>"
    "   <menuitem action='exit'/>"
    "  </menu>"
    "  <menu name='Stat' action='StatMenu'>"
    "  </menu>"
    "  <menu name='FDD' action='FDDMenu'>"
    "  </menu>"
    "  <menu name='HardDisk' action='HardDiskMenu'>"
    "   <menu name='ATA00' action='ATA00Menu'>"
    "    <menuitem action='ata00open'/>"
    "    <menuitem action='ata00remove'/>"
    "   </menu>"
    "   <menu name='ATA01' action='ATA01Menu'>"
    "    <menuitem action='ata01open'/>"
    "    <menuitem action='ata01remove'/>"
    "   </menu>"
    "   <menu name='ATAPI' action='ATAPIMenu'>"
    "    <menuitem action='atapiopen'/>"
    "    <menuitem action='atapiremove'/>"
    "   </menu>"
    "   <separator/>"
    "   <menuitem action='ideopt'/>"
    "  </menu>"
    "  <menu name='Screen' action='ScreenMenu'>"
    "   <menuitem action='fullscreen'/>"
    "   <menuitem action='windowmode'/>"
    "   <separator/>"
    "   <menuitem action='normal'/>"
    "   <menuitem action='leftrotate'/>"
    "   <menuitem action='rightrotate'/>"
    "   <separator/>"
    "   <menuitem action='dispvsync'/>"
    "   <menuitem action='realpalettes'/>"
    "   <menuitem action='nowait'/>"
    "   <menuitem action='autoframe'/>"
    "   <menuitem action='fullframe'/>"
    "   <menuitem action='1/2 frame'/>"
    "   <menuitem action='1/3 frame'/>"
    "   <menuitem action='1/4 frame'/>"
    "   <separator/>"
    "   <menu name='Size' action='ScrnSizeMenu'>"
    "    <menuitem action='320x200'/>"
    "    <menuitem action='480x300'/>"
    "    <menuitem action='640x400'/>"
    "    <menuitem action='800x500'/>"
    "    <menuitem action='960x600'/>"
    "    <menuitem action='1280x800'/>"
    "   </menu>"
    "   <separator/>"
    "   <menu name='Video filter' action='VF1Menu'>"
    "    <menuitem action='vf1en'/>"
    "    <separator/>"
    "    <menuitem action='vf1p0'/>"
    "    <menuitem action='vf1p1'/>"
    "    <menuitem action='vf1p2'/>"
    "    <separator/>"
    "    <menuitem action='vf1bo'/>"
    "   </menu>"
    "   <separator/>"
    "   <menuitem action='screenopt'/>"
    "  </menu>"
    "  <menu name='Device' action='DeviceMenu'>"
    "   <menu name='Keyboard' action='KeyboardMenu'>"
    "    <menuitem action='kb106'/>"
    "    <menuitem action='kb101'/>"
    "    <separator/>"
    "    <menuitem action='keyboard'/>"
    "    <menuitem action='joykey1'/>"
    "    <menuitem action='joykey2'/>"
    "    <separator/>"
    "    <menuitem action='xshiftkey'/>"
    "    <menuitem action='xctrlkey'/>"
    "    <menuitem action='xgrphkey'/>"
    "    <menuitem action='xrollkey'/>"
    "    <separator/>"
    "    <menuitem action='f11none'/>"
    "    <menuitem action='f11menu'/>"
    "    <menuitem action='f11fscr'/>"
    "    <separator/>"
    "    <menuitem action='f12mouse'/>"
    "    <menuitem action='f12copy'/>"
    "    <menuitem action='f12stop'/>"
    "    <menuitem action='f12help'/>"
    "    <menuitem action='f12equal'/>"
    "    <menuitem action='f12comma'/>"
    "    <separator/>"
    "    <menuitem action='sndus'/>"
    "    <menuitem action='sndcad'/>"
    "   </menu>"
    "   <menu name='Sound' action='SoundMenu'>"
    "    <menuitem action='beepoff'/>"
    "    <menuitem action='beeplow'/>"
    "    <menuitem action='beepmid'/>"
    "    <menuitem action='beephigh'/>"
    "    <separator/>"
    "    <menuitem action='disableboards'/>"
    "    <menuitem action='pc-9801-14'/>"
    "    <menuitem action='pc-9801-26k'/>"
    "    <menuitem action='pc-9801-86'/>"
    "    <menuitem action='pc-9801-26k-86'/>"
    "    <menuitem action='pc-9801-86-cb'/>"
    "    <menuitem action='pc-9801-118'/>"
    "    <menuitem action='pc-9801-86-mx'/>"
    "    <menuitem action='pc-9801-86-118'/>"
    "    <menuitem action='pc-9801-mx'/>"
    "    <menuitem action='speakboard'/>"
    "    <menuitem action='speakboard86'/>"
    "    <menuitem action='sparkboard'/>"
    "    <menuitem action='sndorchestra'/>"
    "    <menuitem action='sndorchestrav'/>"
    "    <menuitem action='littleorchestral'/>"
    "    <menuitem action='multiorchestra'/>"
    "    <menuitem action='sb16'/>"
    "    <menuitem action='pc-9801-86-sb16'/>"
    "    <menuitem action='pc-9801-mx-sb16'/>"
    "    <menuitem action='pc-9801-118-sb16'/>"
    "    <menuitem action='pc-9801-86-mx-sb16'/>"
    "    <menuitem action='pc-9801-86-118-sb16'/>"
    "    <menuitem action='amd98'/>"
    "    <menuitem action='wavestar'/>"
    "    <menuitem action='px1'/>"
    "    <menuitem action='px2'/>"
    "    <separator/>"
    "    <menuitem action='jastsound'/>"
    "    <separator/>"
    "    <menuitem action='altfm'/>"
    "    <separator/>"
    "    <menuitem action='seeksound'/>"
    "   </menu>"
    "   <menu name='Memory' action='MemoryMenu'>"
    "    <menuitem action='640kb'/>"
    "    <menuitem action='1.6mb'/>"
    "    <menuitem action='3.6mb'/>"
    "    <menuitem action='5.6mb'/>"
    "    <menuitem action='7.6mb'/>"
    "    <menuitem action='9.6mb'/>"
    "    <menuitem action='13.6mb'/>"
#if !defined(VQ7_I286)
    "    <menuitem action='16.6mb'/>"
    "    <menuitem action='32.6mb'/>"
    "    <menuitem action='64.6mb'/>"
    "    <menuitem action='120.6mb'/>"
    "    <menuitem action='230.6mb'/>"
    "    <menuitem action='512.6mb'/>"
    "    <menuitem action='1024.6mb'/>"
#endif
    "   </menu>"
    "   <menu name='FPU' action='FPUMenu'>"
    "    <menuitem action='fpu80'/>"
    "    <menuitem action='fpu64'/>"
    "    <menuitem action='fpuINT64'/>"
    "   </menu>"
    "   <menuitem action='mousemode'/>"
    "   <separator/>"
    "   <menuitem action='serialopt'/>"
    "   <separator/>"
    "   <menuitem action='midiopt'/>"
    "   <menuitem action='midipanic'/>"
    "   <separator/>"
    "   <menuitem action='soundopt'/>"
    "   <separator/>"
    "   <menuitem action='networkopt'/>"
    "   <separator/>"
    "   <menuitem action='wabopt'/>"
#if !defined(VQ7_I286)
    "   <separator/>"
    "   <menuitem action='pciopt'/>"
#endif
    "   <separator/>"
    "   <menuitem action='hostdrvopt'/>"
    "  </menu>"
    "  <menu name='Other' action='OtherMenu'>"
    "   <menuitem action='bmpsave'/>"
    "   <menuitem action='hf_enable'/>"
    "   <menuitem action='s98logging'/>"
    "   <menuitem action='calendar'/>"
    "   <menuitem action='clockdisp'/>"
    "   <menuitem action='framedisp'/>"
    "   <menuitem action='joyreverse'/>"
    "   <menuitem action='joyrapid'/>"
    "   <menuitem action='mouserapid'/>"
    "   <menuitem action='itfwork'/>"
    "   <menuitem action='fastmemchk'/>"
    "   <menuitem action='en_dbss'/>"
    "   <separator/>"
    "   <menuitem action='toolwindow'/>"
    "   <menuitem action='keydisplay'/>"
    "   <menuitem action='softkeyboard'/>"
    "   <separator/>"
    "   <menuitem action='about'/>"
    "  </menu>"
    "  <menu name='DebugSS' action='DebugSSMenu'>"
    "   <menuitem action='dbss00save'/>"
    "   <menuitem action='dbss01save'/>"
    "   <menuitem action='dbss02save'/>"
    "   <menuitem action='dbss03save'/>"
    "   <menuitem action='dbss00load'/>"
    "   <menuitem action='dbss01load'/>"
    "   <menuitem action='dbss02load'/>"
    "   <menuitem action='dbss03load'/>"
    "  </menu>"
    " </menubar>"
    "</ui>";

void cb_exit(GtkAction *action, gpointer data)
{
    (void)action;
    (void)data;
    // Leaves the main loop without destroying the window; the handler registered in the main loop
    // then drops full screen.
    gtk_main_quit();
}

// Ties the name of a menu action to the builder of its dialog, so that one callback serves all the
// dialog commands.
struct DIALOG {
    const char *name;
    void (*create)(void);
};

// Looked up ignoring case, in this order.
const DIALOG dialogs[] = {
    {"configure", create_configure_dialog},
    {"hostdrvopt", create_hostdrv_dialog},
    {"ideopt", create_ide_dialog},
    {"soundopt", create_sound_dialog},
    {"wabopt", create_wab_dialog},
#if !defined(VQ7_I286)
    {"pciopt", create_pci_dialog},
#endif
    {"networkopt", create_network_dialog},
    {"screenopt", create_screen_dialog},
    {"midiopt", create_midi_dialog},
    {"serialopt", create_serial_dialog},
    {"calendar", create_calendar_dialog},
    {"about", create_about_dialog},
};

// Uses the action's own name as the key into dialogs. A new dialog needs a row there, a COMMAND
// row with this callback, and an item in the layout; a name without a row does nothing.
void cb_dialog(GtkAction *action, gpointer data)
{
    (void)data;
    const char *name = gtk_action_get_name(action);
    for (const DIALOG &d : dialogs) {
        if (g_ascii_strcasecmp(name, d.name) == 0) {
            d.create();
            return;
        }
    }
}

// The columns follow GtkActionEntry: name, stock id, label, accelerator, tooltip, callback. A
// submenu has no callback since it merely opens.
#define SUBMENU(name, label) {name, nullptr, label, nullptr, nullptr, nullptr}
#define COMMAND(name, label, cb) {name, nullptr, label, nullptr, nullptr, G_CALLBACK(cb)}

// The drive and snapshot rows are found through names put together in create_menu, such as
// disk2open or stat07save, so their spelling and zero padding must match the formats used there.
// Rows that differ by a number share one callback, which receives the action and with it the name.
// Underscores in the labels mark the mnemonic letter.
const GtkActionEntry menu_entries[] = {
    SUBMENU("EmulateMenu", "Emulate"),
    SUBMENU("FDDMenu", "FDD"),
    SUBMENU("HardDiskMenu", "HardDisk"),
    SUBMENU("ScreenMenu", "Screen"),
    SUBMENU("DeviceMenu", "Device"),
    SUBMENU("OtherMenu", "Other"),
    SUBMENU("StatMenu", "Stat"),
    SUBMENU("DebugSSMenu", "DebugSS"),
    SUBMENU("NewDiskMenu", "_New disk"),
    SUBMENU("Drive1Menu", "Drive_1"),
    SUBMENU("Drive2Menu", "Drive_2"),
    SUBMENU("Drive3Menu", "Drive_3"),
    SUBMENU("Drive4Menu", "Drive_4"),
    SUBMENU("ATA00Menu", "IDE0-_0"),
    SUBMENU("ATA01Menu", "IDE0-_1"),
    SUBMENU("ATAPIMenu", "_CD-ROM"),
    SUBMENU("KeyboardMenu", "_Keyboard"),
    SUBMENU("MemoryMenu", "M_emory"),
    SUBMENU("ScrnSizeMenu", "Size"),
    SUBMENU("VF1Menu", "Video filter"),
    SUBMENU("SoundMenu", "_Sound"),
    SUBMENU("FPUMenu", "FPU"),

    COMMAND("about", "_About", cb_dialog),
    COMMAND("bmpsave", "_BMP save...", cb_bmpsave),
    COMMAND("calendar", "Ca_lendar...", cb_dialog),
    COMMAND("configure", "_Configure...", cb_dialog),
    COMMAND("disk1eject", "_Eject", cb_diskeject),
    COMMAND("disk2eject", "_Eject", cb_diskeject),
    COMMAND("disk3eject", "_Eject", cb_diskeject),
    COMMAND("disk4eject", "_Eject", cb_diskeject),
    COMMAND("disk1open", "_Open...", cb_diskopen),
    COMMAND("disk2open", "_Open...", cb_diskopen),
    COMMAND("disk3open", "_Open...", cb_diskopen),
    COMMAND("disk4open", "_Open...", cb_diskopen),
    COMMAND("exit", "E_xit", cb_exit),
    COMMAND("newfdisk", "_Floppy disk image...", cb_newfdisk),
    COMMAND("newhdisk", "_Hard disk image...", cb_newhdisk),
    COMMAND("ata00open", "_Open...", cb_ataopen),
    COMMAND("ata01open", "_Open...", cb_ataopen),
    COMMAND("ata00remove", "_Remove", cb_ataremove),
    COMMAND("ata01remove", "_Remove", cb_ataremove),
    COMMAND("atapiopen", "_Open...", cb_atapiopen),
    COMMAND("atapiremove", "_Remove", cb_atapiremove),
    COMMAND("midiopt", "MIDI _option...", cb_dialog),
    COMMAND("midipanic", "MIDI _panic", cb_midipanic),
    COMMAND("ideopt", "_IDE option...", cb_dialog),
    COMMAND("screenopt", "Screen _option...", cb_dialog),
    COMMAND("serialopt", "Se_rial option...", cb_dialog),
    COMMAND("soundopt", "So_und option...", cb_dialog),
    COMMAND("networkopt", "Network option...", cb_dialog),
    COMMAND("wabopt", "Window Accelerator option...", cb_dialog),
#if !defined(VQ7_I286)
    COMMAND("pciopt", "PCI option...", cb_dialog),
#endif
    COMMAND("hostdrvopt", "Hostdrv option...", cb_dialog),
    COMMAND("reset", "_Reset", cb_reset),
    COMMAND("stat00save", "Save 0", cb_statsave),
    COMMAND("stat01save", "Save 1", cb_statsave),
    COMMAND("stat02save", "Save 2", cb_statsave),
    COMMAND("stat03save", "Save 3", cb_statsave),
    COMMAND("stat04save", "Save 4", cb_statsave),
    COMMAND("stat05save", "Save 5", cb_statsave),
    COMMAND("stat06save", "Save 6", cb_statsave),
    COMMAND("stat07save", "Save 7", cb_statsave),
    COMMAND("stat08save", "Save 8", cb_statsave),
    COMMAND("stat09save", "Save 9", cb_statsave),
    COMMAND("stat00load", "Load 0", cb_statload),
    COMMAND("stat01load", "Load 1", cb_statload),
    COMMAND("stat02load", "Load 2", cb_statload),
    COMMAND("stat03load", "Load 3", cb_statload),
    COMMAND("stat04load", "Load 4", cb_statload),
    COMMAND("stat05load", "Load 5", cb_statload),
    COMMAND("stat06load", "Load 6", cb_statload),
    COMMAND("stat07load", "Load 7", cb_statload),
    COMMAND("stat08load", "Load 8", cb_statload),
    COMMAND("stat09load", "Load 9", cb_statload),
    COMMAND("dbss00save", "Save debugss 0", cb_dbsssave),
    COMMAND("dbss01save", "Save debugss 1", cb_dbsssave),
    COMMAND("dbss02save", "Save debugss 2", cb_dbsssave),
    COMMAND("dbss03save", "Save debugss 3", cb_dbsssave),
    COMMAND("dbss00load", "Load debugss 0", cb_dbssload),
    COMMAND("dbss01load", "Load debugss 1", cb_dbssload),
    COMMAND("dbss02load", "Load debugss 2", cb_dbssload),
    COMMAND("dbss03load", "Load debugss 3", cb_dbssload),
    COMMAND("sndus", "Send underscore", cb_sndus),
    COMMAND("sndcad", "Send Ctrl+Alt+Del", cb_sndcad),
};
#if defined(VQ7_I286)
// The builds differ by the pciopt row. The count has to be raised with each row added, which
// catches a row lost by accident.
static_assert(NELEMENTS(menu_entries) == 83);
#else
static_assert(NELEMENTS(menu_entries) == 84);
#endif

// ---- toggles --------------------------------------------------------------------------

bool toggled(GtkAction *action)
{
    // GTK flips the action before it runs the callback, so this is the state just chosen, not the
    // earlier one.
    return gtk_toggle_action_get_active(GTK_TOGGLE_ACTION(action)) != FALSE;
}

void caption_renewal(void)
{
    sysmng_workclockrenewal();
    sysmng_updatecaption(SYS_UPDATECAPTION_FDD | SYS_UPDATECAPTION_CLK);
}

void release_ctrl(void)
{
    // Runs after the CTRL option changes in either direction, so the key is not left held across
    // the change. release_grph does the same for GRPH.
    keystat_forcerelease(0x74);
}

void release_grph(void)
{
    keystat_forcerelease(0x73);
}

// cb_togglefield stores the new value before calling this, so the field already tells whether the
// window is wanted. softkbd_changed and show_debugss depend on the same order.
void keydisp_changed(void)
{
    if (vq7oscfg.keydisp) {
        kdispwin_create();
    } else {
        kdispwin_destroy();
    }
}

void softkbd_changed(void)
{
    if (vq7oscfg.softkbd) {
        skbdwin_create();
    } else {
        skbdwin_destroy();
    }
}

void show_debugss(void)
{
    // Acts on the submenu's action, so the whole DebugSS menu appears or disappears in the bar at
    // once.
    xmenu_visible_item(nullptr, "DebugSSMenu", vq7cfg.debugss != 0);
}

// A toggle over one bit of a configuration byte, or (bit 0) over the whole
// byte, on while non-zero and stored as 0/1; changed runs after a change.
struct TOGGLEFIELD {
    const char *name;
    const char *label;
    UINT8 *field;
    // A mask and not a bit number: 4 selects the third bit.
    UINT8 bit;
    // Added to sys_updates on a change, to mark which of the two configuration records was
    // altered.
    UINT flag;
    // Null where storing the value is all there is to do.
    void (*changed)(void);
};

// Rows may share a byte: clockdisp and framedisp are bits 1 and 2 of DISPCLK, and the three
// mechanical keys are bits 1, 2 and 4 of XSHIFT. The rows hold the addresses of the fields, and
// their own addresses are handed to GTK as callback data, so the table must live as long as the
// menu.
const TOGGLEFIELD togglefields[] = {
    {"clockdisp", "_Clock disp", &vq7oscfg.DISPCLK, 1, SYS_UPDATEOSCFG, caption_renewal},
    {"dispvsync", "_Disp Vsync", &vq7cfg.DISPSYNC, 0, SYS_UPDATECFG, nullptr},
    {"framedisp", "_Frame disp", &vq7oscfg.DISPCLK, 2, SYS_UPDATEOSCFG, caption_renewal},
    {"jastsound", "_Jast sound", &vq7oscfg.jastsnd, 0, SYS_UPDATEOSCFG, nullptr},
    {"joyrapid", "Joy _rapid", &vq7cfg.BTN_RAPID, 0, SYS_UPDATECFG, nullptr},
    {"joyreverse", "Joy re_verse", &vq7cfg.BTN_MODE, 0, SYS_UPDATECFG, nullptr},
    {"keydisplay", "Key display", &vq7oscfg.keydisp, 0, SYS_UPDATEOSCFG, keydisp_changed},
    {"mouserapid", "_Mouse rapid", &vq7cfg.MOUSERAPID, 0, SYS_UPDATECFG, nullptr},
    {"nowait", "_No wait", &vq7oscfg.NOWAIT, 0, SYS_UPDATEOSCFG, nullptr},
    {"realpalettes", "Real _palettes", &vq7cfg.RASTER, 0, SYS_UPDATECFG, nullptr},
    {"seeksound", "_Seek sound", &vq7cfg.MOTOR, 0, SYS_UPDATECFG, nullptr},
    {"softkeyboard", "S_oftware keyboard", &vq7oscfg.softkbd, 0, SYS_UPDATEOSCFG, softkbd_changed},
    {"toolwindow", "_Tool window", &vq7oscfg.toolwin, 0, SYS_UPDATEOSCFG, nullptr},
    {"xctrlkey", "mechanical _CTRL", &vq7cfg.XSHIFT, 2, SYS_UPDATECFG, release_ctrl},
    {"xgrphkey", "mechanical _GRPH", &vq7cfg.XSHIFT, 4, SYS_UPDATECFG, release_grph},
    {"xshiftkey", "mechanical _SHIFT", &vq7cfg.XSHIFT, 1, SYS_UPDATECFG, nullptr},
    {"xrollkey", "Swap PageUp/PageDown", &vq7oscfg.xrollkey, 0, SYS_UPDATEOSCFG, nullptr},
    {"itfwork", "ITF work", &vq7cfg.ITF_WORK, 1, SYS_UPDATECFG, nullptr},
    {"fixmmtimer", "Fix MMTimer", &vq7cfg.timerfix, 1, SYS_UPDATECFG, nullptr},
    {"altfm", "altfm", &vq7cfg.usealtfm, 1, SYS_UPDATECFG, nullptr},
    {"en_dbss", "Debug snapshot", &vq7cfg.debugss, 1, SYS_UPDATECFG, show_debugss},
};

// Gives create_menu and cb_togglefield the same idea of on. For a whole byte any non-zero value
// counts, so a loaded 2 shows as on.
bool togglefield_on(const TOGGLEFIELD &t)
{
    return ((t.bit != 0) ? (*t.field & t.bit) : *t.field) != 0;
}

void cb_togglefield(GtkToggleAction *action, gpointer data)
{
    // data is the row of togglefields that create_menu registered with this action.
    const TOGGLEFIELD &t = *static_cast<const TOGGLEFIELD *>(data);
    const bool on = toggled(GTK_ACTION(action));
    // Ends the start-up pass, where the mark is being set to match the field. Neither sys_updates
    // nor the changed function is touched then.
    if (togglefield_on(t) == on) {
        return;
    }
    // The states are known to differ here, so flipping the bit gives the wanted one and spares its
    // neighbours: DISPCLK 3 with framedisp switched off becomes 3 ^ 2 = 1, and the clock stays on.
    if (t.bit != 0) {
        *t.field ^= t.bit;
    } else {
        *t.field = on ? 1 : 0;
    }
    sys_updates |= t.flag;
    if (t.changed != nullptr) {
        t.changed();
    }
}

// The one place in this menu where the mouse mode is stored. F12 and the middle button arrive here
// too, as they activate the same action.
void cb_mousemode(GtkToggleAction *action, gpointer data)
{
    (void)data;
    const bool on = toggled(GTK_ACTION(action));
    if ((vq7oscfg.MOUSE_SW != 0) != on) {
        mouse_running(0x40);
        vq7oscfg.MOUSE_SW = on ? 1 : 0;
        sys_updates |= SYS_UPDATEOSCFG;
    }
}

void cb_vf1en(GtkToggleAction *action, gpointer data)
{
    (void)data;
    const bool on = toggled(GTK_ACTION(action));
    // Just the value 1 counts as on; create_menu uses the same test when it sets the mark.
    if ((vq7cfg.vf1_enable == 1) != on) {
        vq7cfg.vf1_enable ^= 1;
        sys_updates |= SYS_UPDATECFG;
        // The filter is told at once, so the change does not wait for a restart. The BMP option
        // below is merely stored.
        VideoFilter_SetEnable(hVFMng1, on);
    }
}

void cb_vf1bo(GtkToggleAction *action, gpointer data)
{
    (void)data;
    const bool on = toggled(GTK_ACTION(action));
    if ((vq7cfg.vf1_bmponly == 1) != on) {
        vq7cfg.vf1_bmponly ^= 1;
        sys_updates |= SYS_UPDATECFG;
    }
}

void cb_s98logging(GtkToggleAction *action, gpointer data)
{
    (void)data;
    const bool on = toggled(GTK_ACTION(action));
    // The mark and this flag change together. No update flag is raised, since there is no setting
    // to save.
    if ((s98logging == 1) != on) {
        s98logging ^= 1;
        if (!on) {
            S98_close();
            return;
        }
        // the log goes beside the screenshots, numbered per run
        char path[MAX_PATH];
        char name[32];
        qolutf8_ncpy(path, bmpfilefolder, sizeof(path));
        // bmpfilefolder may end in a file name; cutting it leaves the folder to which the log's
        // name is added.
        file_cutname(path);
        // The first log of a run is vq7_0000.s98 and the next vq7_0001.s98. The remainder keeps
        // the number at four digits, so after 9999 it returns to 0000. The count goes up even if
        // the file cannot be created.
        std::snprintf(name, sizeof(name), "vq7_%04d.s98", s98log_count++ % 10000);
        file_catname(path, name, sizeof(path));
        if (S98_open(path) != SUCCESS) {
            std::fprintf(stderr, "cannot create %s\n", path);
        }
    }
}

void cb_16mbmemchk(GtkToggleAction *action, gpointer data)
{
    (void)data;
    const bool on = toggled(GTK_ACTION(action));
    // Stored as 15 or 0. Any other value counts as off and stays as it is until the item is
    // switched.
    if ((vq7cfg.memchkmx == 15) != on) {
        vq7cfg.memchkmx = on ? 15 : 0;
        sys_updates |= SYS_UPDATECFG;
    }
}

void cb_fastmemchk(GtkToggleAction *action, gpointer data)
{
    (void)data;
    const bool on = toggled(GTK_ACTION(action));
    // Every speed above 1 shows as on, but switching on stores 8. A configured 4 thus survives
    // start-up and is replaced once the item is switched off and on again.
    if ((vq7cfg.memcheckspeed > 1) != on) {
        vq7cfg.memcheckspeed = on ? 8 : 1;
        sys_updates |= SYS_UPDATECFG;
    }
}

void cb_hf_enable(GtkToggleAction *action, gpointer data)
{
    (void)data;
    const bool on = toggled(GTK_ACTION(action));
    if (((hf_enable & 1) != 0) != on) {
        // Only bit 0 belongs to this item. The hook is switched at once, and nothing is marked for
        // saving.
        hf_enable ^= 1;
        if (hf_enable & 1) {
            hook_fontrom_defenable();
        } else {
            hook_fontrom_defdisable();
        }
    }
}

// The final FALSE is the initial state. All toggles start off, and create_menu then activates
// those whose setting is on.
#define TOGGLE(name, label, cb) {name, nullptr, label, nullptr, nullptr, G_CALLBACK(cb), FALSE}

// Toggles that need more than a store, or whose on state is not a plain bit or non-zero byte. The
// rest are rows of togglefields.
const GtkToggleActionEntry togglemenu_entries[] = {
    TOGGLE("mousemode", "_Mouse mode", cb_mousemode),
    TOGGLE("vf1en", "Enable", cb_vf1en),
    TOGGLE("vf1bo", "Use BMP only", cb_vf1bo),
    TOGGLE("s98logging", "_S98 logging", cb_s98logging),
    TOGGLE("16mbmemchk", "Skip over 16MB memcheck", cb_16mbmemchk),
    TOGGLE("fastmemchk", "Fast memcheck", cb_fastmemchk),
    TOGGLE("hf_enable", "Fontrom hook", cb_hf_enable),
};
// 21 table rows and 7 entries with callbacks of their own.
static_assert(NELEMENTS(togglefields) + NELEMENTS(togglemenu_entries) == 28);

// ---- exclusive choices ----------------------------------------------------------------

// Stores a choice; true when it changed.
template <typename T>
bool setchoice(T &field, int value, UINT flag)
{
    // The comparison is made as int, before the cast, so a value must fit the type of the field:
    // one that is cut on storing would count as a change each time. Callers use the result to run
    // side effects for real changes only, which keeps the start-up pass quiet.
    if ((int)field == value) {
        return false;
    }
    field = (T)value;
    sys_updates |= flag;
    return true;
}

// The last column is the number passed to the group's callback. Within a group the values must be
// unique, because rows are looked up by value and the first match is taken.
#define RADIO(name, label, value) {name, nullptr, label, nullptr, nullptr, value}

const GtkRadioActionEntry beepvol_entries[] = {
    RADIO("beepoff", "Beep _off", 0),
    RADIO("beeplow", "Beep _low", 1),
    RADIO("beepmid", "Beep _mid", 2),
    RADIO("beephigh", "Beep _high", 3),
};

const GtkRadioActionEntry kbtype_entries[] = {
    RADIO("kb106", "JP Keyboard 106", 0),
    RADIO("kb101", "US Keyboard 101", 1),
};

const GtkRadioActionEntry f11key_entries[] = {
    RADIO("f11none", "F11 = None", 0),
    RADIO("f11menu", "F11 = Menu toggle", 1),
    RADIO("f11fscr", "F11 = Full Screen", 2),
};

// The rows are in menu order and not in order of value. The value 0 is special: the window's key
// handlers then keep F12 for the mouse mode, while other values let the key through to the
// keyboard code.
const GtkRadioActionEntry f12key_entries[] = {
    RADIO("f12mouse", "F12 = _Mouse", 0),
    RADIO("f12copy", "F12 = Co_py", 1),
    RADIO("f12stop", "F12 = S_top", 2),
    RADIO("f12help", "F12 = _Help", 7),
    RADIO("f12equal", "F12 = tenkey [=]", 4),
    RADIO("f12comma", "F12 = tenkey [,]", 3),
};

const GtkRadioActionEntry vf1p_entries[] = {
    RADIO("vf1p0", "Profile 0", 0),
    RADIO("vf1p1", "Profile 1", 1),
    RADIO("vf1p2", "Profile 2", 2),
};

// From 1 up the value is the divisor in the label, so 3 stands for a third of the frames; 0 is the
// automatic choice.
const GtkRadioActionEntry framerate_entries[] = {
    RADIO("autoframe", "_Auto frame", 0),
    RADIO("fullframe", "_Full frame", 1),
    RADIO("1/2 frame", "1/_2 frame", 2),
    RADIO("1/3 frame", "1/_3 frame", 3),
    RADIO("1/4 frame", "1/_4 frame", 4),
};

const GtkRadioActionEntry joykey_entries[] = {
    RADIO("keyboard", "_Keyboard", 0),
    RADIO("joykey1", "Joykey-_1", 1),
    RADIO("joykey2", "Joykey-_2", 2),
};

// The value is the whole part of the size in MB: 13 for 13.6MB, and 0 for 640KB. It goes into
// EXTMEM unchanged.
const GtkRadioActionEntry memory_entries[] = {
    RADIO("640kb", "64_0KB", 0),
    RADIO("1.6mb", "_1.6MB", 1),
    RADIO("3.6mb", "_3.6MB", 3),
    RADIO("5.6mb", "_5.6MB", 5),
    RADIO("7.6mb", "_7.6MB", 7),
    RADIO("9.6mb", "_9.6MB", 9),
    RADIO("13.6mb", "13._6MB", 13),
    RADIO("16.6mb", "16.6MB", 16),
    RADIO("32.6mb", "32.6MB", 32),
    RADIO("64.6mb", "64.6MB", 64),
    RADIO("120.6mb", "120.6MB", 120),
    RADIO("230.6mb", "230.6MB", 230),
#if !defined(VQ7_I286)
    RADIO("512.6mb", "512.6MB", 512),
    RADIO("1024.6mb", "1024.6MB", 1024),
#endif
};

// The values are the rotation bits as they stand in scrnmode, so they can be compared with the
// masked mode and combined with it directly.
const GtkRadioActionEntry rotate_entries[] = {
    RADIO("normal", "Nor_mal", 0),
    RADIO("leftrotate", "_Left rotate", 0x10),
    RADIO("rightrotate", "_Right rotate", 0x30),
};

// Likewise the full-screen bit itself: 1 must equal SCRNMODE_FULLSCREEN for the comparisons with
// the masked mode to work.
const GtkRadioActionEntry screenmode_entries[] = {
    RADIO("fullscreen", "_Full screen", 1),
    RADIO("windowmode", "_Window", 0),
};

// The value counts steps of 80 by 50 pixels: 4 gives 320x200, 8 gives 640x400 and 16 gives
// 1280x800.
const GtkRadioActionEntry screensize_entries[] = {
    RADIO("320x200", "320x200", 4),
    RADIO("480x300", "480x300", 6),
    RADIO("640x400", "640x400", 8),
    RADIO("800x500", "800x500", 10),
    RADIO("960x600", "960x600", 12),
    RADIO("1280x800", "1280x800", 16),
};

// Treat the values as codes and not as sets of bits. 0x06 happens to combine 0x02 and 0x04, but
// PC-9801-86 (0x04) with Sound Blaster 16 (0x41) is 0x44, while 0x45 belongs to PC-9801-118 with
// Sound Blaster 16.
const GtkRadioActionEntry soundboard_entries[] = {
    RADIO("disableboards", "_Disable boards", 0x00),
    RADIO("pc-9801-14", "PC-9801-_14", 0x01),
    RADIO("pc-9801-26k", "PC-9801-_26K", 0x02),
    RADIO("pc-9801-86", "PC-9801-8_6", 0x04),
    RADIO("pc-9801-26k-86", "PC-9801-26_K + 86", 0x06),
    RADIO("pc-9801-86-cb", "PC-9801-86 + _Chibi-oto", 0x14),
    RADIO("pc-9801-118", "PC-9801-11_8", 0x08),
    RADIO("pc-9801-86-mx", "PC-9801-86 + Mate-X PCM(B460)", 0x64),
    RADIO("pc-9801-86-118", "PC-9801-86 + 118(B460)", 0x68),
    RADIO("pc-9801-mx", "Mate-X PCM", 0x60),
    RADIO("speakboard", "S_peak board", 0x20),
    RADIO("speakboard86", "PC-9801-86 + Speak board", 0x24),
    RADIO("sparkboard", "Sp_ark board", 0x40),
    RADIO("sndorchestra", "Sound Orchestra", 0x32),
    RADIO("sndorchestrav", "Sound Orchestra-V", 0x82),
    RADIO("littleorchestral", "Little Orchestra L", 0x22),
    RADIO("multiorchestra", "Multimedia Orchestra", 0x26),
    RADIO("sb16", "Sound Blaster 16", 0x41),
    RADIO("pc-9801-86-sb16", "PC-9801-86 + Sound Blaster 16", 0x44),
    RADIO("pc-9801-mx-sb16", "Mate-X PCM + Sound Blaster 16", 0x43),
    RADIO("pc-9801-118-sb16", "PC-9801-118 + Sound Blaster 16", 0x45),
    RADIO("pc-9801-86-mx-sb16", "PC-9801-86 + Mate-X PCM(B460) + Sound Blaster 16", 0x42),
    RADIO("pc-9801-86-118-sb16", "PC-9801-86 + 118(B460) + Sound Blaster 16", 0x46),
    RADIO("amd98", "_AMD98", 0x80),
    RADIO("wavestar", "_WaveStar", 0x70),
    RADIO("px1", "Otomi-chanx2", 0x30),
    RADIO("px2", "Otomi-chanx2 + 86", 0x50),
};

const GtkRadioActionEntry fpu_entries[] = {
    RADIO("fpu80", "80bit Extended Precision FPU (recommended)", 0),
    RADIO("fpu64", "64bit Double Precision FPU", 1),
    RADIO("fpuINT64", "64bit Double Precision FPU + INT64 Load/Save", 2),
};

void cb_beepvol(int value)
{
    // The volume is applied at once, and only on a real change. Keyboard type, F11 key, memory and
    // sound board are stored and nothing more is done here.
    if (setchoice(vq7cfg.BEEP_VOL, value, SYS_UPDATECFG)) {
        beep_setvol((UINT)value);
    }
}

void cb_kbtype(int value)
{
    setchoice(vq7oscfg.KEYBOARD, value, SYS_UPDATEOSCFG);
}

void cb_f11key(int value)
{
    setchoice(vq7oscfg.F11KEY, value, SYS_UPDATEOSCFG);
}

void cb_f12key(int value)
{
    if (setchoice(vq7oscfg.F12KEY, value, SYS_UPDATEOSCFG)) {
        // Comes after the store, so the reset finds the new assignment in F12KEY.
        kbdmng_resetf12();
    }
}

void cb_vf1p(int value)
{
    if (setchoice(vq7cfg.vf1_pno, value, SYS_UPDATECFG)) {
        // The running filter changes profile together with the setting.
        VideoFilter_SetProfileNo(hVFMng1, (UINT8)value);
    }
}

void cb_framerate(int value)
{
    setchoice(vq7oscfg.DRAW_SKIP, value, SYS_UPDATECFG);
}

void cb_joykey(int value)
{
    if (setchoice(vq7cfg.KEY_MODE, value, SYS_UPDATECFG)) {
        keystat_resetjoykey();
    }
}

void cb_memory(int value)
{
    setchoice(vq7cfg.EXTMEM, value, SYS_UPDATECFG);
}

void cb_rotate(int value)
{
    // The screen mode is not stored here: the whole new mode goes to changescreen. Clearing the
    // rotation bits first keeps the others: from 0x11, full screen turned left, the choice 0x30
    // gives 0x30 | 0x01 = 0x31.
    if ((scrnmode & SCRNMODE_ROTATEMASK) != value) {
        changescreen((UINT8)(value | (scrnmode & ~SCRNMODE_ROTATEMASK)));
    }
}

void cb_screenmode(int value)
{
    // The counterpart of cb_rotate: it replaces the full-screen bit and keeps the rotation.
    if ((scrnmode & SCRNMODE_FULLSCREEN) != value) {
        changescreen((UINT8)(value | (scrnmode & ~SCRNMODE_FULLSCREEN)));
    }
}

void cb_screensize(int value)
{
    // Passed on without a comparison, as this menu keeps no copy of the current size.
    scrnmng_setmultiple(value);
}

void cb_soundboard(int value)
{
    setchoice(vq7cfg.SOUND_SW, value, SYS_UPDATECFG);
}

void cb_fpu(int value)
{
    // Anything but 1 and 2 becomes 0, the 80-bit choice. create_menu maps the stored value in the
    // same way before it selects a row.
    const int fpu = (value == 1 || value == 2) ? value : 0;
    setchoice(vq7cfg.fpu_type, fpu, SYS_UPDATECFG);
}

// One group of exclusive choices: its rows, their number, and the function that receives the value
// of the chosen row.
struct RADIOMENU {
    const GtkRadioActionEntry *entries;
    UINT count;
    void (*func)(int value);
};

// The position in this table is the group's identity. It is given to GTK as callback data and used
// by select_radio.
const RADIOMENU radiomenu_entries[] = {
    {beepvol_entries, NELEMENTS(beepvol_entries), cb_beepvol},
    {kbtype_entries, NELEMENTS(kbtype_entries), cb_kbtype},
    {f11key_entries, NELEMENTS(f11key_entries), cb_f11key},
    {f12key_entries, NELEMENTS(f12key_entries), cb_f12key},
    {vf1p_entries, NELEMENTS(vf1p_entries), cb_vf1p},
    {framerate_entries, NELEMENTS(framerate_entries), cb_framerate},
    {joykey_entries, NELEMENTS(joykey_entries), cb_joykey},
    {memory_entries, NELEMENTS(memory_entries), cb_memory},
    {rotate_entries, NELEMENTS(rotate_entries), cb_rotate},
    {screenmode_entries, NELEMENTS(screenmode_entries), cb_screenmode},
    {screensize_entries, NELEMENTS(screensize_entries), cb_screensize},
    {soundboard_entries, NELEMENTS(soundboard_entries), cb_soundboard},
    {fpu_entries, NELEMENTS(fpu_entries), cb_fpu},
};
// Indexes into radiomenu_entries, so both lists must keep the same order; a group added in one
// place alone would shift the later ones to the wrong callback.
enum {
    RADIO_BEEPVOL, RADIO_KBTYPE, RADIO_F11KEY, RADIO_F12KEY, RADIO_VF1P, RADIO_FRAMERATE,
    RADIO_JOYKEY, RADIO_MEMORY, RADIO_ROTATE, RADIO_SCREENMODE, RADIO_SCREENSIZE,
    RADIO_SOUNDBOARD, RADIO_FPU
};

// Every group reports its new value; its callback gets the row's value.
void cb_radio(GtkRadioAction *action, GtkRadioAction *current, gpointer data)
{
    (void)action;
    // data carries the index of the group as an integer, not a pointer to anything.
    const RADIOMENU &group = radiomenu_entries[GPOINTER_TO_INT(data)];
    // current is the action that has just become active, so its value is the new choice.
    const gint value = gtk_radio_action_get_current_value(current);
    for (UINT i = 0; i < group.count; i++) {
        if (group.entries[i].value == value) {
            group.func(value);
            return;
        }
    }
}

// Makes a choice from code by activating its action, so the mark moves and the group's callback
// runs as for a click. A value without a row changes nothing: with EXTMEM 4 the mark stays on
// 640KB, where the group began, and the setting keeps its 4.
void select_radio(UINT group, int value)
{
    const RADIOMENU &g = radiomenu_entries[group];
    for (UINT i = 0; i < g.count; i++) {
        if (g.entries[i].value != value) {
            continue;
        }
        GtkAction *action = gtk_action_group_get_action(menu_hdl.action_group, g.entries[i].name);
        // Activation is skipped when the group already stands at this value.
        if (action != nullptr &&
            gtk_radio_action_get_current_value(GTK_RADIO_ACTION(action)) != value) {
            gtk_action_activate(action);
        }
        return;
    }
}

// Adds one element at the end of the menu at path, which must already exist. Every call takes a
// merge id of its own and does not keep it, so the items stay for the life of the menu.
void addmerge(const char *path, const char *name, const char *action, GtkUIManagerItemType type)
{
    const guint merge = gtk_ui_manager_new_merge_id(menu_hdl.ui_manager);
    gtk_ui_manager_add_ui(menu_hdl.ui_manager, merge, path, name, action, type, FALSE);
}

gboolean menubar_timeout(gpointer data)
{
    (void)data;
    // Cleared first because returning FALSE destroys the source; a later remove_timeout would
    // otherwise try to remove an id that is gone.
    menubar_timerid = 0;
    // Asked again since full screen may have been left during the wait, and in a window the bar
    // must stay.
    if (scrnmode & SCRNMODE_FULLSCREEN) {
        xmenu_hide();
    }
    return FALSE;
}

void remove_timeout(void)
{
    if (menubar_timerid != 0) {
        g_source_remove(menubar_timerid);
        menubar_timerid = 0;
    }
}

gboolean enter_notify_evhandler(GtkWidget *w, GdkEventCrossing *event, gpointer data)
{
    (void)w;
    (void)event;
    (void)data;
    // The pointer is back on the bar, so a pending hide is called off.
    remove_timeout();
    return TRUE;
}

gboolean leave_notify_evhandler(GtkWidget *w, GdkEventCrossing *event, gpointer data)
{
    (void)w;
    (void)event;
    (void)data;
    // Dropping an earlier timer first keeps at most one pending, and the wait of 1000 ms starts
    // afresh with each leave.
    remove_timeout();
    if (scrnmode & SCRNMODE_FULLSCREEN) {
        menubar_timerid = g_timeout_add(1000, menubar_timeout, nullptr);
    }
    return TRUE;
}

}  // namespace

// The order matters: actions before the layout that names them, the layout before the items merged
// into it, and all of them before the marks are set. main_window must exist. Returns null if the
// layout cannot be parsed; menubar then stays null and the functions that show or hide it do
// nothing.
GtkWidget *create_menu(void)
{
    menu_hdl.action_group = gtk_action_group_new("MenuActions");
    gtk_action_group_add_actions(menu_hdl.action_group, menu_entries, NELEMENTS(menu_entries), nullptr);
    // the menus filled at start stay in the bar when they get no item
    for (const char *name : {"StatMenu", "FDDMenu"}) {
        g_object_set(gtk_action_group_get_action(menu_hdl.action_group, name), "hide-if-empty", FALSE, nullptr);
    }
    gtk_action_group_add_toggle_actions(menu_hdl.action_group, togglemenu_entries,
                                        NELEMENTS(togglemenu_entries), nullptr);
    // Registered one at a time because GTK takes one data pointer per call, and each action needs
    // its own row.
    for (const TOGGLEFIELD &t : togglefields) {
        const GtkToggleActionEntry entry = TOGGLE(t.name, t.label, cb_togglefield);
        gtk_action_group_add_toggle_actions(menu_hdl.action_group, &entry, 1,
                                            const_cast<TOGGLEFIELD *>(&t));
    }
    for (UINT i = 0; i < NELEMENTS(radiomenu_entries); i++) {
        const RADIOMENU &g = radiomenu_entries[i];
        // The 0 marks the row of value 0 as the starting choice, which the select_radio calls
        // below then correct. The index i reaches cb_radio as its data.
        gtk_action_group_add_radio_actions(menu_hdl.action_group, g.entries, g.count, 0,
                                           G_CALLBACK(cb_radio), GINT_TO_POINTER(i));
    }
    menu_hdl.ui_manager = gtk_ui_manager_new();
    gtk_ui_manager_insert_action_group(menu_hdl.ui_manager, menu_hdl.action_group, 0);
    gtk_window_add_accel_group(GTK_WINDOW(main_window), gtk_ui_manager_get_accel_group(menu_hdl.ui_manager));
    GError *err = nullptr;
    // The length -1 means the text ends at its null character. On failure err is set and has to be
    // freed here.
    if (!gtk_ui_manager_add_ui_from_string(menu_hdl.ui_manager, ui_info, -1, &err)) {
        g_message("create_menu: menu build failed: %s", err->message);
        g_error_free(err);
        return nullptr;
    }

    // The ten save items, a separator and the ten load items appear only if snapshots are enabled.
    // The actions exist either way; for n = 3 the name built is stat03save.
    if (vq7oscfg.statsave) {
        char name[32];
        char action[32];
        for (int n = 0; n < 10; n++) {
            std::snprintf(name, sizeof(name), "Save %d", n);
            std::snprintf(action, sizeof(action), "stat%02dsave", n);
            addmerge("/MainMenu/Stat", name, action, GTK_UI_MANAGER_MENUITEM);
        }
        addmerge("/MainMenu/Stat", nullptr, nullptr, GTK_UI_MANAGER_SEPARATOR);
        for (int n = 0; n < 10; n++) {
            std::snprintf(name, sizeof(name), "Load %d", n);
            std::snprintf(action, sizeof(action), "stat%02dload", n);
            addmerge("/MainMenu/Stat", name, action, GTK_UI_MANAGER_MENUITEM);
        }
    }
    for (int drv = 1; drv <= 4; drv++) {
        // Bit drv - 1 stands for drive drv: fddequip 0x03 gives menus for drives 1 and 2.
        if (!(vq7cfg.fddequip & (1 << (drv - 1)))) {
            continue;
        }
        char name[32];
        char action[32];
        char path[64];
        std::snprintf(name, sizeof(name), "Drive%d", drv);
        std::snprintf(action, sizeof(action), "Drive%dMenu", drv);
        // The submenu has to be merged before its items, as their path runs through it.
        addmerge("/MainMenu/FDD", name, action, GTK_UI_MANAGER_MENU);
        std::snprintf(path, sizeof(path), "/MainMenu/FDD/Drive%d", drv);
        std::snprintf(name, sizeof(name), "Drive%dOpen", drv);
        std::snprintf(action, sizeof(action), "disk%dopen", drv);
        addmerge(path, name, action, GTK_UI_MANAGER_MENUITEM);
        std::snprintf(name, sizeof(name), "Drive%dEject", drv);
        std::snprintf(action, sizeof(action), "disk%deject", drv);
        addmerge(path, name, action, GTK_UI_MANAGER_MENUITEM);
    }

    // Activating an action runs its callback, which finds the field already equal and returns.
    // Marks are therefore set without marking the configuration as changed or opening a tool
    // window.
    for (const TOGGLEFIELD &t : togglefields) {
        xmenu_toggle_item(nullptr, t.name, togglefield_on(t));
    }
    // Each condition here repeats the test in its callback. If the two differed, setting the mark
    // would look like a click and overwrite the setting.
    xmenu_toggle_item(nullptr, "fastmemchk", vq7cfg.memcheckspeed > 1);
    xmenu_toggle_item(nullptr, "16mbmemchk", vq7cfg.memchkmx == 15);
    xmenu_toggle_item(nullptr, "hf_enable", (hf_enable & 1) != 0);
    xmenu_toggle_item(nullptr, "vf1en", vq7cfg.vf1_enable == 1);
    xmenu_toggle_item(nullptr, "vf1bo", vq7cfg.vf1_bmponly == 1);
    xmenu_toggle_item(nullptr, "mousemode", vq7oscfg.MOUSE_SW != 0);

    // The same principle for the groups: setchoice sees the stored value again and reports no
    // change.
    select_radio(RADIO_BEEPVOL, vq7cfg.BEEP_VOL);
    select_radio(RADIO_KBTYPE, vq7oscfg.KEYBOARD);
    select_radio(RADIO_F11KEY, vq7oscfg.F11KEY);
    select_radio(RADIO_F12KEY, vq7oscfg.F12KEY);
    select_radio(RADIO_VF1P, vq7cfg.vf1_pno);
    select_radio(RADIO_FRAMERATE, vq7oscfg.DRAW_SKIP);
    select_radio(RADIO_JOYKEY, vq7cfg.KEY_MODE);
    select_radio(RADIO_MEMORY, vq7cfg.EXTMEM);
    select_radio(RADIO_ROTATE, scrnmode & SCRNMODE_ROTATEMASK);
    select_radio(RADIO_SCREENMODE, scrnmode & SCRNMODE_FULLSCREEN);
    select_radio(RADIO_SCREENSIZE, 8);
    select_radio(RADIO_SOUNDBOARD, vq7cfg.SOUND_SW);
    // A stored value outside 0 to 2 selects row 0, which is already active, so the setting itself
    // is not rewritten.
    select_radio(RADIO_FPU, (vq7cfg.fpu_type == 1 || vq7cfg.fpu_type == 2) ? vq7cfg.fpu_type : 0);

    // Needed although en_dbss was set above: its callback returned early there, so show_debugss
    // has not run.
    xmenu_visible_item(nullptr, "DebugSSMenu", vq7cfg.debugss != 0);

    menubar = gtk_ui_manager_get_widget(menu_hdl.ui_manager, "/MainMenu");
    // The crossing events drive the hiding in full screen, so the bar is made to ask for them.
    gtk_widget_add_events(menubar, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(G_OBJECT(menubar), "enter_notify_event", G_CALLBACK(enter_notify_evhandler), nullptr);
    g_signal_connect(G_OBJECT(menubar), "leave_notify_event", G_CALLBACK(leave_notify_evhandler), nullptr);
    return menubar;
}

// Brings a toggle to the wanted state by activating it, so its callback stores the setting and
// does the rest. Nothing happens if the state already matches, the name is unknown, the action is
// not a toggle, or the menu has not been created yet.
void xmenu_toggle_item(MENU_HDL hdl, const char *name, BOOL onoff)
{
    hdl = handle(hdl);
    if (hdl->action_group == nullptr) {
        return;
    }
    GtkAction *action = gtk_action_group_get_action(hdl->action_group, name);
    if (action == nullptr || !GTK_IS_TOGGLE_ACTION(action)) {
        return;
    }
    // Both sides are reduced to true or false, so callers may pass any non-zero value for on.
    if ((gtk_toggle_action_get_active(GTK_TOGGLE_ACTION(action)) != FALSE) != (onoff != FALSE)) {
        gtk_action_activate(action);
    }
}

// Returns 1 if the action exists, whether or not its visibility changed, and 0 if the name is
// unknown or there is no menu yet.
int xmenu_visible_item(MENU_HDL hdl, const char *name, BOOL onoff)
{
    hdl = handle(hdl);
    if (hdl->action_group == nullptr) {
        return 0;
    }
    GtkAction *action = gtk_action_group_get_action(hdl->action_group, name);
    if (action == nullptr) {
        return 0;
    }
    if ((gtk_action_get_visible(action) != FALSE) != (onoff != FALSE)) {
        gtk_action_set_visible(action, onoff);
    }
    return 1;
}

// Hiding touches just the widget; the actions stay active, so keys and code can still change
// settings through them.
void xmenu_hide(void)
{
    if (menubar != nullptr) {
        gtk_widget_hide(menubar);
    }
}

void xmenu_show(void)
{
    if (menubar != nullptr) {
        gtk_widget_show(menubar);
    }
}

void xmenu_toggle_menu(void)
{
    if (menubar == nullptr) {
        return;
    }
    // Decides by the widget's real state, since the timer or the pointer may have changed it since
    // the last call.
    if (GTK_WIDGET_VISIBLE(menubar)) {
        xmenu_hide();
    } else {
        xmenu_show();
    }
}

// Splits a whole screen mode into its two menu groups. A group that already matches is left alone,
// so flipping just the full-screen bit activates one action. If both differ the screen changes
// twice, rotation first, and each callback takes the remaining bits from scrnmode at that moment.
void xmenu_select_screen(UINT8 mode)
{
    select_radio(RADIO_ROTATE, mode & SCRNMODE_ROTATEMASK);
    select_radio(RADIO_SCREENMODE, mode & SCRNMODE_FULLSCREEN);
}
