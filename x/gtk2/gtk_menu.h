// The menu bar and its actions.
#pragma once

#include <gtk/gtk.h>

#include "common/vq7types.h"

struct _MENU_HDL {
    GtkActionGroup *action_group;
    GtkUIManager *ui_manager;
};
typedef _MENU_HDL *MENU_HDL;    // null stands for the one menu of the window

GtkWidget *create_menu(void);
void xmenu_toggle_item(MENU_HDL hdl, const char *name, BOOL onoff);
int xmenu_visible_item(MENU_HDL hdl, const char *name, BOOL onoff);
void xmenu_hide(void);
void xmenu_show(void);
void xmenu_toggle_menu(void);
void xmenu_select_screen(UINT8 mode);
