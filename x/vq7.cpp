// Main loop: paces the emulated frames, carries out state requests between
// frames, switches the screen mode; the host clock and the state files.
#include "x/vq7.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pccore.h"
#include "statsave.h"
#include "vram/scrndraw.h"
#include "x/fileaccess.h"
#include "x/framepace.h"
#include "x/gtk2/gtk_main.h"
#include "x/hostclock.h"
#include "x/kdispwin.h"
#include "x/main.h"
#include "x/mousemng.h"
#include "x/msgbox.h"
#include "x/oscfg.h"
#include "x/scrnmng.h"
#include "x/skbdwin.h"
#include "x/soundmng.h"
#include "x/sysmng.h"
#include "x/taskmng.h"

const char vq7resumeext[] = "sav";

namespace {

void runframe(BOOL draw)
{
    mousemng_callback();
    pccore_exec(draw);
}

void sleep1ms(void)
{
    taskmng_sleep(1);
}

void framereset(UINT count)
{
    kdispwin_draw((UINT8)count);
    skbdwin_process();
    if ((vq7oscfg.DISPCLK & 3) && sysmng_workclockrenewal()) {
        sysmng_updatecaption(SYS_UPDATECAPTION_FDD | SYS_UPDATECAPTION_CLK);
    }
}

const FRAMEPACEHOST pacehost = {runframe, sleep1ms, framereset};

// statpath "." ext; false when it does not fit.
bool statefile(char *path, const char *ext)
{
    file_cpyname(path, statpath, MAX_PATH);
    file_catname(path, ".", MAX_PATH);
    file_catname(path, ext, MAX_PATH);
    const size_t want = std::strlen(statpath) + 1 + std::strlen(ext);
    return std::strlen(path) == want;
}

// The question names each image found missing or changed, one a line.
bool conflict_accepted(const char *title, const char *found)
{
    std::string question = "Conflict!\n";
    question += found;
    question += "Continue?";
    return gui_gtk_msgbox(title, question.c_str(), MBOX_ICONQUESTION | MBOX_YESNO) == MBOX_YES;
}

}  // namespace

UINT32 gettick(void)
{
    return hostclock_tick();
}

int mainloop(void *data)
{
    (void)data;
    if (!vq7running) {
        gui_gtk_widget_quit();
        return TRUE;
    }
    // a requested save or load, between two frames
    const UINT8 request = g_u8ControlState;
    g_u8ControlState = 0;
    if (request == 1 && statsave_save_d() < 0) {
        gui_gtk_msgbox("Status Save", "Couldn't save", MBOX_ICONERROR | MBOX_OK);
    } else if (request == 2) {
        if (statsave_load_d() < 0) {
            gui_gtk_msgbox("Status Load", "Couldn't restart", MBOX_ICONERROR | MBOX_OK);
        }
        // the drives now hold the state's images, not the ones of the request
        sysmng_workclockreset();
        sysmng_updatecaption(SYS_UPDATECAPTION_FDD);
    }
    framepace_step(&pacehost, vq7oscfg.NOWAIT, vq7oscfg.DRAW_SKIP);
    return TRUE;
}

// The file is written by the next main-loop call (at exit by the caller);
// it replaces the previous file only when it is complete.
int flagsave(const char *ext)
{
    char path[MAX_PATH];
    if (!statefile(path, ext)) {
        return FAILURE;
    }
    soundmng_stop();
    int ret = statsave_save(path);
    if (ret == 0) {
        ret = statsave_save_hdd(ext);
    }
    soundmng_play();
    return ret;
}

int flagload(const char *ext, const char *title, BOOL force)
{
    char path[MAX_PATH];
    // a line for each image of the state, each naming its file
    std::vector<char> found(STATSAVE_FINDINGS, '\0');
    const int check = statefile(path, ext) ? statsave_check(path, found.data(), (UINT)found.size())
                                           : STATFLAG_FAILURE;
    int ret = 1;
    if (check < 0 || (check & ~STATFLAG_DISKCHG) != 0) {
        gui_gtk_msgbox(title, "Couldn't restart", MBOX_ICONERROR | MBOX_OK);
    } else if (!(check & STATFLAG_DISKCHG) || force || conflict_accepted(title, found.data())) {
        statsave_load_hdd(ext);
        statsave_load(path);
        ret = 0;
    }
    // which images were missing, changed or refused; a load reports its own
    if (ret != 0 && found[0] != '\0') {
        std::fprintf(stderr, "%s: %s", path, found.data());
    }
    sysmng_workclockreset();
    sysmng_updatecaption(SYS_UPDATECAPTION_FDD);
    return ret;
}

void flagdelete(const char *ext)
{
    char path[MAX_PATH];
    if (statefile(path, ext)) {
        file_delete(path);
    }
}

void flagcleanup(void)
{
    char path[MAX_PATH];
    if (statefile(path, vq7resumeext)) {
        statsave_cleanup(path);
    }
    // every slot name "sNN" the menu commands can make
    for (int slot = 0; slot < 100; slot++) {
        char ext[4];
        std::snprintf(ext, sizeof(ext), "s%02d", slot);
        if (statefile(path, ext)) {
            statsave_cleanup(path);
        }
    }
}

void changescreen(UINT8 newmode)
{
    const UINT8 diff = scrnmode ^ newmode;
    bool rebuild = (diff & SCRNMODE_FULLSCREEN) != 0;
    if (newmode & SCRNMODE_FULLSCREEN) {
        rebuild = rebuild || (diff & SCRNMODE_HIGHCOLOR);
    } else {
        rebuild = rebuild || (diff & SCRNMODE_ROTATEMASK);
    }
    if (!rebuild) {
        scrnmode = newmode;
        return;
    }
    const bool fullscreen = (diff & SCRNMODE_FULLSCREEN) != 0;
    if (fullscreen) {
        kdispwin_destroy();
    }
    soundmng_stop();
    mouse_running(0x81);
    scrnmng_destroy();
    if (scrnmng_create(newmode) == SUCCESS) {
        scrnmode = newmode;
    } else {
        scrnmng_destroy();
        if (scrnmng_create(scrnmode) != SUCCESS) {
            gui_gtk_widget_quit();
            return;
        }
    }
    scrndraw_redraw();
    if (fullscreen && !(scrnmngp->flag & SCRNFLAG_FULLSCREEN) && vq7oscfg.keydisp) {
        kdispwin_create();
    }
    mouse_running(0x01);
    soundmng_play();
}
