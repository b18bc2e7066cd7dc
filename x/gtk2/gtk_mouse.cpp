// Mouse manager: captures the pointer in the main window, measures its
// movement once per frame by warping it back to the centre.
#include <gtk/gtk.h>

#include "x/gtk2/gtk_main.h"
#include "x/mousemng.h"
#include "x/oscfg.h"

namespace {

// Turns pointer motion and button events into counters for the emulated mouse. mouse_running
// changes the mode bits and grabs or frees the pointer when the result calls for it; while it is
// grabbed, mousemng_callback adds up movement and mouse_btn tracks the buttons. mousemng_getstat
// hands both out, scaling the movement by the ratio from mousemng_set_ratio. All of them share ms,
// and mousemng_initialize resets it, so a ratio has to be set after that call.
struct mouse_stat_t {
    int mouserunning;       // bit 0 mode on, bit 1 suspended, bit 2 free
    int lastmouse;          // bit 0 while captured
    SINT16 mousex;
    SINT16 mousey;
    UINT8 mouseb;           // bit 7 left, bit 5 right; set while released
    UINT8 mouse_move_ratio;
    UINT8 mouse_move_mul;
    UINT8 mouse_move_div;
    GdkPixmap *cursor_pixmap;
    GdkCursor *cursor;
};

// The button value 0xa0 is 0x80 | 0x20, both buttons released.
const mouse_stat_t ms_default = {0, 0, 0, 0, 0xa0, 0, 1, 1, nullptr, nullptr};
mouse_stat_t ms = ms_default;

const gchar hide_cursor[32] = {};

// Pointer position at the last measurement; negative until the first one.
int wx0 = -1;
int wy0 = -1;
int wx;
int wy;
int active;

bool captured(void)
{
    return (ms.lastmouse & 1) != 0;
}

void centre(int *cx, int *cy)
{
    *cx = main_window->allocation.x + main_window->allocation.width / 2;
    *cy = main_window->allocation.y + main_window->allocation.height / 2;
}

void setcapture(bool on)
{
    if (main_window == nullptr || main_window->window == nullptr) {
        return;
    }
    if (on) {
        // The pointer is confined to the main window, and owner_events TRUE keeps normal event
        // delivery to the program's own widgets.
        gdk_pointer_grab(main_window->window, TRUE, (GdkEventMask)0, main_window->window, ms.cursor,
                         GDK_CURRENT_TIME);
        int cx;
        int cy;
        centre(&cx, &cy);
        gdk_window_set_pointer(main_window->window, cx, cy);
    } else {
        gdk_pointer_ungrab(GDK_CURRENT_TIME);
    }
}

}  // namespace

UINT8 mousemng_initialize(void)
{
    ms = ms_default;
    if (main_window != nullptr && main_window->window != nullptr) {
        ms.cursor_pixmap = gdk_bitmap_create_from_data(main_window->window, hide_cursor, 16, 16);
        GdkColor black = {0, 0, 0, 0};
        // The zeroed bitmap is also the mask, so no pixel of the cursor is drawn.
        ms.cursor = gdk_cursor_new_from_pixmap(ms.cursor_pixmap, ms.cursor_pixmap, &black, &black, 0, 0);
    }
    return 0;
}

void mousemng_term(void)
{
    if (ms.cursor != nullptr) {
        gdk_cursor_unref(ms.cursor);
        ms.cursor = nullptr;
    }
    if (ms.cursor_pixmap != nullptr) {
        g_object_unref(ms.cursor_pixmap);
        ms.cursor_pixmap = nullptr;
    }
}

UINT8 mouse_flag(void)
{
    return (UINT8)ms.mouserunning;
}

// The low three bits of flag number a mode bit, the top two choose clear (0x00), toggle (0x40) or
// set. 0x81 sets bit 1 and 0x01 clears it again.
void mouse_running(UINT8 flag)
{
    const int bit = 1 << (flag & 7);
    int state = ms.mouserunning;
    switch (flag & 0xc0) {
        case 0x00:
            state &= ~bit;
            break;
        case 0x40:
            state ^= bit;
            break;
        default:
            state |= bit;
            break;
    }
    state &= 7;
    if (state == (ms.mouserunning & 7)) {
        return;
    }
    ms.mouserunning = state;
    // Only mode on, neither suspended nor free, captures: going from state 1 to 3 releases the
    // pointer, and back to 1 grabs it again.
    const int capture = (state == 1) ? 1 : 0;
    if (capture != (ms.lastmouse & 1)) {
        ms.lastmouse = capture;
        setcapture(capture != 0);
    }
}

void mousemng_callback(void)
{
    if (!captured()) {
        active = 0;
        return;
    }
    int cx;
    int cy;
    centre(&cx, &cy);
    if (wx0 < 0 || wy0 < 0) {
        wx0 = wx = cx;
        wy0 = wy = cy;
    }
    // The first frame after a capture only centres the pointer, so the jump there is not counted
    // as movement.
    if (!active) {
        active = 1;
        wx0 = wx = cx;
        wy0 = wy = cy;
        gdk_window_set_pointer(main_window->window, cx, cy);
        return;
    }
    gdk_window_get_pointer(main_window->window, &wx, &wy, nullptr);
    ms.mousex = (SINT16)(ms.mousex + (wx - wx0) / 2);
    ms.mousey = (SINT16)(ms.mousey + (wy - wy0) / 2);
    wx0 = wx;
    wy0 = wy;
    // Warps only once the pointer leaves the middle range: with cx 320 that is wx outside 161 to
    // 479. Taking the centre as the last position keeps the warp out of the next difference.
    if (!(cx / 2 < wx && wx < cx + cx / 2 && cy / 2 < wy && wy < cy + cy / 2)) {
        gdk_window_set_pointer(main_window->window, cx, cy);
        wx0 = wx = cx;
        wy0 = wy = cy;
    }
}

void mouse_btn(UINT8 event)
{
    if (!captured()) {
        return;
    }
    switch (event) {
        case 0:
            ms.mouseb &= 0x7f;
            break;
        case 1:
            ms.mouseb |= 0x80;
            break;
        case 2:
            ms.mouseb &= 0xdf;
            break;
        case 3:
            ms.mouseb |= 0x20;
            break;
        default:
            break;
    }
}

UINT8 mousemng_getstat(SINT16 *x, SINT16 *y, int clear)
{
    // A ratio of 0x32 gives 3/2, so 10 counts become 15; a divisor of 0 or 1 skips the division.
    if (ms.mouse_move_ratio == 0) {
        *x = ms.mousex;
        *y = ms.mousey;
    } else if (ms.mouse_move_div <= 1) {
        *x = (SINT16)(ms.mousex * ms.mouse_move_mul);
        *y = (SINT16)(ms.mousey * ms.mouse_move_mul);
    } else {
        *x = (SINT16)(ms.mousex * ms.mouse_move_mul / ms.mouse_move_div);
        *y = (SINT16)(ms.mousey * ms.mouse_move_mul / ms.mouse_move_div);
    }
    if (clear) {
        ms.mousex = 0;
        ms.mousey = 0;
    }
    return ms.mouseb;
}

void mousemng_set_ratio(UINT8 ratio)
{
    vq7oscfg.mouse_move_ratio = ratio;
    ms.mouse_move_ratio = ratio;
    ms.mouse_move_mul = (UINT8)(ratio >> 4);
    ms.mouse_move_div = (UINT8)(ratio & 0x0f);
}
