// Caption manager: the window title with the mounted images and the
// measured speed.
#include "x/sysmng.h"

#include <cstdio>

#include "cpucore.h"
#include "common/qolstr.h"
#include "diskimage/fddfile.h"
#include "fdd/sxsi.h"
#include "pccore.h"
#include "x/fileaccess.h"
#include "x/gtk2/gtk_main.h"
#include "x/oscfg.h"
#include "x/vq7.h"

namespace {

// Measures drawn frames and CPU clocks over intervals of at least two seconds and builds the
// window title. The title is the configured text, then titlestr for the drives, then clockstr for
// the speed. Both strings persist between calls, so sysmng_updatecaption rebuilds only the parts
// its flag names and reuses the others. sysmng_workclockrenewal supplies the figures, and its TRUE
// tells the caller that new ones are ready to show.
struct WORKCLOCK {
    UINT32 tick;
    UINT32 clock;
    UINT32 draws;
    // In tenths of a frame per second.
    SINT32 fps;
    SINT32 khz;
};

WORKCLOCK workclock;
char titlestr[512];
char clockstr[64];

}  // namespace

void sysmng_workclockreset(void)
{
    workclock.tick = gettick();
    workclock.clock = CPU_CLOCK;
    workclock.draws = drawcount;
    workclock.fps = 0;
    workclock.khz = 0;
}

BOOL sysmng_workclockrenewal(void)
{
    const UINT32 now = gettick();
    // The unsigned difference stays right when the tick counter wraps.
    const SINT32 elapsed = (SINT32)(now - workclock.tick);
    // The start values are left alone, so the interval keeps growing until it is long enough; this
    // also rules out dividing by zero.
    if (elapsed < 2000) {
        return FALSE;
    }
    workclock.tick = now;
    // Draws times 10000 over milliseconds gives tenths: 113 draws in 2000 ms make 565, shown as
    // 56.5FPS.
    workclock.fps = (SINT32)((UINT32)(drawcount - workclock.draws) * 10000u / (UINT32)elapsed);
    workclock.draws = drawcount;
    // Read once, so the value that ends this interval also starts the next and no clocks are
    // dropped between them.
    const UINT32 clock = CPU_CLOCK;
    // Clocks per millisecond are kHz: 16000000 clocks in 2000 ms make 8000, shown as 8.000MHz.
    workclock.khz = (SINT32)((clock - workclock.clock) / (UINT32)elapsed);
    workclock.clock = clock;
    return TRUE;
}

void sysmng_updatecaption(UINT8 flag)
{
    char work[MAX_PATH + 32];
    if (flag & SYS_UPDATECAPTION_FDD) {
        titlestr[0] = '\0';
        for (UINT drv = 0; drv < 4; drv++) {
            if (fdd_diskready(drv)) {
                std::snprintf(work, sizeof(work), "  FDD%u:", drv + 1);
                qolutf8_ncat(titlestr, work, sizeof(titlestr));
                qolutf8_ncat(titlestr, file_getname(fdd_diskname(drv)), sizeof(titlestr));
            }
        }
        for (UINT8 unit = 0; unit < 4; unit++) {
            if (sxsi_getdevtype(unit) != SXSIDEV_CDROM) {
                continue;
            }
            const char *name = nullptr;
            // A parked disc change takes precedence over the configured image name.
            if (sxsi_cdchange_parked(unit)) {
                name = "Now Loading...";
            } else if (vq7cfg.idecd[unit][0] != '\0') {
                name = file_getname(vq7cfg.idecd[unit]);
            }
            if (name != nullptr) {
                std::snprintf(work, sizeof(work), "  CDD%u:", unit + 1);
                qolutf8_ncat(titlestr, work, sizeof(titlestr));
                qolutf8_ncat(titlestr, name, sizeof(titlestr));
            }
        }
    }
    if (flag & SYS_UPDATECAPTION_CLK) {
        clockstr[0] = '\0';
        // Bit 2 of DISPCLK shows the frame rate and bit 1 the clock speed; with neither, clockstr
        // stays empty.
        if (vq7oscfg.DISPCLK & 2) {
            if (workclock.fps) {
                std::snprintf(clockstr, sizeof(clockstr), " - %u.%1uFPS", (UINT)workclock.fps / 10,
                              (UINT)workclock.fps % 10);
            } else {
                qolutf8_ncpy(clockstr, " - 0FPS", sizeof(clockstr));
            }
        }
        if (vq7oscfg.DISPCLK & 1) {
            std::snprintf(work, sizeof(work), " %2u.%03uMHz", (UINT)workclock.khz / 1000,
                          (UINT)workclock.khz % 1000);
            // The frame rate brings its own dash; without it the clock speed needs one.
            if (clockstr[0] == '\0') {
                qolutf8_ncpy(clockstr, " -", sizeof(clockstr));
            }
            qolutf8_ncat(clockstr, work, sizeof(clockstr));
        }
    }
    char title[2048];
    qolutf8_ncpy(title, vq7oscfg.titles, sizeof(title));
    qolutf8_ncat(title, titlestr, sizeof(title));
    qolutf8_ncat(title, clockstr, sizeof(title));
    // Set whatever the flag, so SYS_UPDATECAPTION_MISC alone applies a changed base title.
    gui_gtk_set_window_title(title);
}
