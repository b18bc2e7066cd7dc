// The SDL event pump: keys, the mouse with the on-screen menu open or
// closed, quit, and the sleep.
#include <string>

#include "check.h"
#include "sdlfakes.h"
#include "thirdcfg/mousemng.h"
#include "thirdcfg/sdlkbd.h"
#include "thirdcfg/sysmenu.h"
#include "thirdcfg/taskmng.h"

// The on-screen menu, recorded.
MENUVRAM *menuvram;
namespace {
std::vector<std::string> menu;
MENUVRAM *const OPEN = reinterpret_cast<MENUVRAM *>(&menu);
} // namespace

BOOL sysmenu_menuopen(UINT menutype, int x, int y)
{
    menu.push_back("open " + std::to_string(menutype) + " " + std::to_string(x) + " " + std::to_string(y));
    return 1;
}

void menubase_close(void)
{
    menu.push_back("close");
}

void menubase_moving(int x, int y, int state)
{
    menu.push_back("moving " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(state));
}

namespace {

void setup(void)
{
    sdlfake::clear();
    vq7oscfg = {};
    menu.clear();
    menuvram = nullptr;
    sdlkbd_initialize();
    mousemng_initialize();
    taskmng_initialize();
}

// One event through the pump.
void pump(const SDL_Event &e)
{
    sdlfake::queue.push_back(e);
    taskmng_rol();
    CHECK(sdlfake::queue.empty());
}

std::string lastmenu(void)
{
    return menu.empty() ? "" : menu.back();
}

} // namespace

TEST(TaskMng, Keys)
{
    setup();
    pump(sdlfake::key(SDL_KEYDOWN, 'a'));
    pump(sdlfake::key(SDL_KEYUP, 'a'));
    CHECK_EQ(sdlfake::sent.size(), 2u);
    CHECK_EQ(sdlfake::sent[0], 0x1d);
    CHECK_EQ(sdlfake::sent[1], 0x9d);
    // F11 opens and closes the menu and sends nothing, nor does its release
    pump(sdlfake::key(SDL_KEYDOWN, SDLK_F11));
    CHECK(lastmenu() == "open 0 0 0");
    menuvram = OPEN;
    pump(sdlfake::key(SDL_KEYDOWN, 'b'));   // keys reach the machine with the menu open
    pump(sdlfake::key(SDL_KEYDOWN, SDLK_F11));
    CHECK(lastmenu() == "close");
    pump(sdlfake::key(SDL_KEYUP, SDLK_F11));
    CHECK_EQ(sdlfake::sent.size(), 3u);
    CHECK_EQ(sdlfake::sent[2], 0x2d);
    // key repeat: each repeated press reaches the key state as a press
    menuvram = nullptr;
    sdlfake::sent.clear();
    for (int i = 0; i < 3; i++) {
        pump(sdlfake::key(SDL_KEYDOWN, 13));
    }
    CHECK_EQ(sdlfake::sent.size(), 3u);
    CHECK_EQ(sdlfake::sent[2], 0x1c);
}

TEST(TaskMng, MouseWithMenuClosed)
{
    setup();
    pump(sdlfake::motion(10, 20, 3, -4));
    CHECK_EQ(mousemng.x, 3);
    CHECK_EQ(mousemng.y, -4);
    pump(sdlfake::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    CHECK_EQ(mousemng.btn, 0x20);
    pump(sdlfake::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    CHECK_EQ(mousemng.btn, 0xa0);
    pump(sdlfake::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    CHECK_EQ(mousemng.btn, 0x80);
    CHECK(menu.empty());
    pump(sdlfake::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 50, 60));
    CHECK(lastmenu() == "open 0 50 60");
}

TEST(TaskMng, MouseWithMenuOpen)
{
    setup();
    menuvram = OPEN;
    const struct {
        SDL_Event e;
        const char *menu;
    } rows[] = {
        {sdlfake::motion(10, 20, 3, 4), "moving 10 20 0"},
        {sdlfake::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 11, 21), "moving 11 21 1"},
        {sdlfake::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 12, 22), ""},
        {sdlfake::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 13, 23), "moving 13 23 2"},
        {sdlfake::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 14, 24), ""},
        {sdlfake::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 15, 25), "close"},
    };
    for (const auto &r : rows) {
        menu.clear();
        pump(r.e);
        CHECK_EQ_MSG(lastmenu() == r.menu, true, r.menu);
    }
    CHECK_EQ(mousemng.x, 0);
    CHECK_EQ(mousemng.btn, 0xa0);
}

TEST(TaskMng, QuitAndSleep)
{
    setup();
    // the sleep runs out with the system still running
    sdlfake::ticks = 0xfffffff0u;   // the difference is unsigned
    CHECK_EQ(taskmng_sleep(20), 1);
    CHECK_EQ(sdlfake::sleeps, 20);
    // a quit event ends it early
    sdlfake::sleeps = 0;
    sdlfake::queue.push_back(sdlfake::motion(0, 0, 1, 1));
    sdlfake::queue.push_back(SDL_Event{});
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    sdlfake::queue.push_back(quit);
    CHECK_EQ(taskmng_sleep(1000), 0);
    CHECK_EQ(sdlfake::sleeps, 2);
    CHECK_EQ(task_avail, 0u);
    CHECK_EQ(mousemng.x, 1);
    // stopped: no wait, no event taken
    sdlfake::queue.push_back(sdlfake::key(SDL_KEYDOWN, 'a'));
    CHECK_EQ(taskmng_sleep(1000), 0);
    taskmng_rol();
    CHECK_EQ(sdlfake::queue.size(), 1u);
    taskmng_initialize();
    taskmng_rol();
    CHECK(sdlfake::queue.empty());
    taskmng_exit();
    CHECK_EQ(task_avail, 0u);
    taskmng_initialize();
    sighandler(15);
    CHECK_EQ(task_avail, 0u);
}

CHECK_MAIN
