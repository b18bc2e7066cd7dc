// Frame pacing against the host clock of the timing module.
#include "x/framepace.h"

#include "timing.h"

namespace {

// Decides at each step whether to run a frame or to wait, by comparing the frames run so far with
// the due count of the timing module. framepace_step picks the mode from its two settings;
// processwait ends a group of frames once enough are due, and framereset then zeroes framecnt so
// that the next frame is drawn.
constexpr UINT MAXGROUP = 12;

void framereset(const FRAMEPACEHOST *host, UINT count)
{
    framepace.framecnt = 0;
    host->framereset(count);
}

void processwait(const FRAMEPACEHOST *host, UINT count)
{
    // The comparison is unsigned, so a count of 0 never sleeps; the nowait paths rely on this.
    if (timing_getcount() < count) {
        host->sleep();
    } else {
        timing_setcount(0);
        framereset(host, count);
    }
}

void runframe(const FRAMEPACEHOST *host)
{
    host->runframe(framepace.framecnt == 0);
}

}  // namespace

FRAMEPACE framepace = {0, 0, 1};

void framepace_init(void)
{
    framepace = {0, 0, 1};
}

void framepace_step(const FRAMEPACEHOST *host, UINT8 nowait, UINT8 drawskip)
{
    FRAMEPACE &fp = framepace;
    if (nowait) {
        runframe(host);
        if (drawskip) {
            fp.framecnt++;
            if (fp.framecnt >= drawskip) {
                processwait(host, 0);
            }
        } else {
            fp.framecnt = 1;
            if (timing_getcount()) {
                processwait(host, 0);
            }
        }
    } else if (drawskip) {
        if (fp.framecnt < drawskip) {
            runframe(host);
            fp.framecnt++;
        } else {
            processwait(host, drawskip);
        }
    } else if (fp.waitcnt) {
        processwait(host, fp.waitcnt);
        // Stays nonzero while waiting; once processwait has zeroed framecnt this becomes 0 and
        // frames run again.
        fp.waitcnt = fp.framecnt;
    } else {
        runframe(host);
        fp.framecnt++;
        const UINT due = timing_getcount();
        if (fp.framecnt > due) {
            fp.waitcnt = fp.framecnt;
            if (fp.framemax > 1) {
                fp.framemax--;
            }
        } else if (fp.framecnt >= fp.framemax) {
            if (fp.framemax < MAXGROUP) {
                fp.framemax++;
            }
            if (due < MAXGROUP) {
                // The backlog carries over: 3 frames run with 5 due starts the next group at 2.
                timing_setcount(due - fp.framecnt);
            } else {
                timing_reset();
            }
            framereset(host, 0);
        }
    }
}
