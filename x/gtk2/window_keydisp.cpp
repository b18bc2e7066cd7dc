// The key-display window.
#include <algorithm>

#include "generic/keydisp.h"
#include "pccore.h"
#include "x/gtk2/gtk_drawmng.h"
#include "x/gtk2/gtk_toolwin.h"
#include "x/kdispwin.h"

namespace {

// State of the one key-display window. kdispwin_create sets window after hdl exists, and
// destroy_evhandler clears both, so a non-null window implies a usable hdl.
struct KDWIN {
    DRAWMNG_HDL hdl;
    GtkWidget *window;
};
KDWIN kdwin;

// Background, key and hit: 8-bit palette index in the top byte.
constexpr UINT32 kdwinpal[KEYDISP_PALS] = {0x00000000, 0xffffffff, 0xf9ff0000};

UINT8 get8(CMNPALFN *self, UINT num)
{
    (void)self;
    // Entry 2, 0xf9ff0000, yields index 0xf9 here and colour 0xff0000 from get32. Numbers outside
    // the table give 0 in both.
    return (num < KEYDISP_PALS) ? static_cast<UINT8>(kdwinpal[num] >> 24) : 0;
}

UINT32 get32(CMNPALFN *self, UINT num)
{
    (void)self;
    return (num < KEYDISP_PALS) ? (kdwinpal[num] & 0xffffff) : 0;
}

UINT16 cnv16(CMNPALFN *self, RGB32 pal32)
{
    // userdata carries the drawing handle that kdispwin_create puts last in the CMNPALFN. Its
    // 16-bit mask decides how the colour is packed.
    const DRAWMNG_HDL hdl = static_cast<DRAWMNG_HDL>(self->userdata);
    return drawmng_makepal16(&hdl->pal16mask, pal32);
}

void setsize(void)
{
    int width = 0;
    int height = 0;
    keydisp_getsize(&width, &height);
    // The height is capped at KEYDISP_HEIGHT, the height the surface was created with.
    drawmng_set_size(kdwin.hdl, width, std::min<int>(height, KEYDISP_HEIGHT));
}

gboolean expose_evhandler(GtkWidget *w, GdkEventExpose *event, gpointer data)
{
    (void)w;
    (void)data;
    // Just the last expose event of a series is drawn, since the blit covers them all.
    if (event->count != 0 || kdwin.hdl == nullptr) {
        return FALSE;
    }
    CMNVRAM *vram = drawmng_surflock(kdwin.hdl);
    if (vram == nullptr) {
        return FALSE;
    }
    keydisp_paint(vram, TRUE);
    // The surface is unlocked before the blit; lock, paint, unlock, blit is the order to keep.
    drawmng_surfunlock(kdwin.hdl);
    drawmng_blt(kdwin.hdl, nullptr, nullptr);
    return TRUE;
}

void destroy_evhandler(GtkWidget *w, gpointer data)
{
    (void)w;
    (void)data;
    kdwin.window = nullptr;
    // Runs while GTK destroys the window, so the handle is released here however the destruction
    // began. With window null, kdispwin_draw returns before using it.
    drawmng_release(kdwin.hdl);
    kdwin.hdl = nullptr;
}

}  // namespace

BOOL kdispwin_initialize(void)
{
    keydisp_initialize();
    return SUCCESS;
}

void kdispwin_create(void)
{
    if (kdwin.window != nullptr) {
        return;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Key Display");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    gtk_widget_show(vbox);

    kdwin.hdl = drawmng_create(window, KEYDISP_WIDTH, KEYDISP_HEIGHT);
    if (kdwin.hdl == nullptr) {
        // The destroy handler is not connected yet, so this removes the bare window without
        // releasing a null handle.
        gtk_widget_destroy(window);
        sys_updates |= SYS_UPDATEOSCFG;
        return;
    }
    kdwin.window = window;
    GtkWidget *area = GTK_WIDGET(drawmng_get_widget_handle(kdwin.hdl));
    gtk_box_pack_start(GTK_BOX(vbox), area, TRUE, TRUE, 0);
    gtk_widget_show(area);
    g_signal_connect(G_OBJECT(area), "expose_event", G_CALLBACK(expose_evhandler), nullptr);
    g_signal_connect(G_OBJECT(window), "destroy", G_CALLBACK(destroy_evhandler), nullptr);
    toolwin_place(window, kdispcfg.posx, kdispcfg.posy);
    toolwin_track(window, &kdispcfg.posx, &kdispcfg.posy);

    // Mode 128 selects the MIDI display and every other value the FM one. The mode is set before
    // setsize asks for the size.
    keydisp_setmode((kdispcfg.mode == 128) ? KEYDISP_MODEMIDI : KEYDISP_MODEFM);
    setsize();
    gtk_widget_show(window);
    CMNPALFN palfn = {get8, get32, cnv16, kdwin.hdl};
    keydisp_setpal(&palfn);
    drawmng_invalidate(kdwin.hdl, nullptr);
}

void kdispwin_destroy(void)
{
    if (kdwin.window != nullptr) {
        // destroy_evhandler does the rest of the cleanup, so nothing is released a second time
        // here.
        gtk_widget_destroy(kdwin.window);
    }
}

void kdispwin_draw(UINT8 frames)
{
    if (kdwin.window == nullptr) {
        return;
    }
    // A frame count of 0 is raised to 1, so each call advances the display by at least one frame.
    const UINT8 flag = keydisp_process(std::max<UINT8>(frames, 1));
    // The surface takes its new size before the redraw is requested, so the next paint fits it.
    if (flag & KEYDISP_FLAGSIZING) {
        setsize();
    }
    drawmng_invalidate(kdwin.hdl, nullptr);
}
