// State of the headless host and the small managers.
#include "headless.h"

#include <csignal>

#include "x/hostclock.h"
#include "x/msgbox.h"
#include "x/mousemng.h"
#include "x/sysmng.h"
#include "x/taskmng.h"
#include "x/vq7.h"

// Holds the one record that the headless services write to and tests read, next to the run flag
// vq7running. Time comes from the host clock unless a test turns on a fixed value, and exit
// requests and message boxes are recorded here rather than shown.
HEADLESS headless;
volatile sig_atomic_t vq7running = 1;

void headless_reset(void)
{
    // A fresh value zeroes the counters, turns the fake clocks off and puts mouseb back to 0xa0,
    // both buttons up.
    headless = HEADLESS();
    vq7running = 1;
}

void headless_mouse(int dx, int dy, bool left, bool right)
{
    // Moves add up until a clearing read takes them.
    headless.mousex = (SINT16)(headless.mousex + dx);
    headless.mousey = (SINT16)(headless.mousey + dy);
    // A set bit means released: left held with right up gives 0x20.
    headless.mouseb = (UINT8)((left ? 0 : 0x80) | (right ? 0 : 0x20));
}

// ---- time -------------------------------------------------------------------------

UINT32 gettick(void)
{
    if (headless.faketick) {
        return headless.tick;
    }
    return hostclock_tick();
}

int timemng_gettime(_SYSTIME *systime)
{
    if (headless.fixedtime) {
        *systime = headless.time;
        return SUCCESS;
    }
    return hostclock_localtime(systime);
}

// ---- caption, task, message boxes ---------------------------------------------------

void sysmng_workclockreset(void)
{
}

BOOL sysmng_workclockrenewal(void)
{
    return FALSE;
}

void sysmng_updatecaption(UINT8 flag)
{
    (void)flag;
    headless.captions++;
}

void taskmng_initialize(void)
{
    vq7running = 1;
}

void taskmng_exit(void)
{
    headless.exitrequests++;
    vq7running = 0;
}

BOOL taskmng_sleep(UINT32 ms)
{
    (void)ms;
    return vq7running != 0;
}

int gui_gtk_msgbox(const char *title, const char *msg, UINT flags)
{
    headless.msgboxes.push_back({title ? title : "", msg ? msg : "", flags});
    return 1;
}

int flagsave(const char *ext)
{
    (void)ext;
    return 1;
}

int flagload(const char *ext, const char *title, BOOL force)
{
    (void)ext;
    (void)title;
    (void)force;
    return 1;
}

void flagdelete(const char *ext)
{
    (void)ext;
}

// ---- input ----------------------------------------------------------------------------

UINT8 mousemng_getstat(SINT16 *x, SINT16 *y, int clear)
{
    *x = headless.mousex;
    *y = headless.mousey;
    // Only the movement is used up; the buttons stay as last set.
    if (clear) {
        headless.mousex = 0;
        headless.mousey = 0;
    }
    return headless.mouseb;
}
