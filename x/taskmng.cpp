// Task manager: the running flag and a wait that keeps the window responsive.
#include "x/taskmng.h"

#include <unistd.h>

#include "x/gtk2/gtk_main.h"
#include "x/vq7.h"

volatile sig_atomic_t vq7running;

void taskmng_initialize(void)
{
    vq7running = 1;
}

void taskmng_exit(void)
{
    vq7running = 0;
}

BOOL taskmng_sleep(UINT32 ms)
{
    const UINT32 start = gettick();
    UINT32 elapsed;
    while (vq7running && (elapsed = gettick() - start) < ms) {
        gui_gtk_event_process();
        usleep((ms - elapsed / 2) * 1000);
    }
    return vq7running != 0;
}
