// Off-screen surfaces of the tool windows: a GDK image the painters write in
// the display's own pixel format, copied through a pixmap to a drawing area.
#pragma once

#include <gtk/gtk.h>

#include "common/rect.h"
#include "generic/cmndraw.h"
#include "x/drawmng.h"
#include "x/gtk2/gtk_main.h"

struct _DRAWMNG_HDL {
    CMNVRAM vram;       // ptr is null while unlocked
    int width;          // the visible size
    int height;
    int lpitch;
    RECT_T src;
    POINT_T dest;
    PAL16MASK pal16mask;
    BOOL drawing;
    GtkWidget *drawarea;
    GdkImage *surface;
    GdkPixmap *backsurf;
};
typedef _DRAWMNG_HDL *DRAWMNG_HDL;

BOOL gtkdrawmng_getformat(GtkWidget *widget, GtkWidget *parent, pixmap_format_t *fmt);

DRAWMNG_HDL drawmng_create(void *parent, int width, int height);
void drawmng_release(DRAWMNG_HDL hdl);
CMNVRAM *drawmng_surflock(DRAWMNG_HDL hdl);
void drawmng_surfunlock(DRAWMNG_HDL hdl);
void drawmng_blt(DRAWMNG_HDL hdl, RECT_T *sr, POINT_T *dp);
// The image is not reallocated: keep the size within the one of creation.
void drawmng_set_size(DRAWMNG_HDL hdl, int width, int height);
void drawmng_invalidate(DRAWMNG_HDL hdl, RECT_T *rect);
void *drawmng_get_widget_handle(DRAWMNG_HDL hdl);
