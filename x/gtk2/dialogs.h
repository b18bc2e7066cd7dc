// Builders of the settings dialogs opened from the menu bar. Each shows a
// modal window and returns at once; the emulation pauses while it is open.
#pragma once

#include <gtk/gtk.h>

#include "common/vq7types.h"

void create_about_dialog(void);
void create_calendar_dialog(void);
void create_configure_dialog(void);
void create_screen_dialog(void);
void create_sound_dialog(void);
void create_wab_dialog(void);
void create_ide_dialog(void);
void create_network_dialog(void);
void create_midi_dialog(void);
void create_serial_dialog(void);
void create_hostdrv_dialog(void);
// The shared-folder history in its own configuration section: read after
// the main section at start-up, appended when the file is written at exit.
void hostdrv_readini(void);
void hostdrv_writeini(void);

// New-disk dialogs, run to completion inside the menu command: a hard disk
// of kind 0-5 (nhd, vhd, hdi, thd, hdd, hdn), an empty D88 floppy. A failed
// creation is reported in a message box.
void create_newdisk_hd_dialog(const char *filename, int kind);
void create_newdisk_fd_dialog(const char *filename);
// Puts the size controls into the dialog and runs it: the size in MB, or 0
// when cancelled.
UINT t98_newdisk_dialog(GtkWidget *dialog, int kind);
// Reports a failed floppy image creation.
void newdisk_report(BOOL r);
#if !defined(VQ7_I286)
void create_pci_dialog(void);
#endif
