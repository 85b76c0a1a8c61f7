// The window framework's ends that come from outside the program: the display connection lost for
// good, and a hang-up from the terminal that started it; and X errors, which end nothing.
#include "platform/dxut/dxut.h"

#include "platform/dxut/dxutinternal.h"
#include "platform/dxut/dxutx11.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

// Xlib's macros come after every other header.
#include <X11/Xlib.h>

using namespace dxut;

namespace
{

volatile std::sig_atomic_t hungUp = 0;

void OnHangUp(int)
{
    hungUp = 1;
}

// Xlib calls this from inside the call that found the connection gone, perhaps holding its display
// lock, and ends the process itself should it return. Every way down from here would reach the
// display or GL again, the framework's own shutdown at process end included, so after the
// program's last word the process ends at once, running no exit handlers.
int OnConnectionLost(Display*)
{
    static bool ending = false;
    if (!ending)
    {
        ending = true;
        Trace(__FILE__, __LINE__, "DXUT: the display connection was lost", E_FAIL);
        Fail(1);
        if (g.displayLost)
        {
            g.displayLost();
        }
    }
    std::fflush(nullptr);
    _exit(g.exitCode);
}

} // namespace

void dxut::InstallEndHandlers()
{
    static bool installed = false;
    if (installed)
    {
        return;
    }
    installed = true;
    XSetIOErrorHandler(OnConnectionLost);
    SurviveXErrors();
    // As SDL treats SIGINT and SIGTERM: none when the program asks SDL for no signal handlers, and
    // a hang-up the program was started to ignore stays ignored.
    if (SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE))
    {
        return;
    }
    struct sigaction action = {};
    if (sigaction(SIGHUP, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
        action.sa_handler == SIG_DFL)
    {
        action = {};
        action.sa_handler = OnHangUp;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGHUP, &action, nullptr);
    }
}

void dxut::QuitOnHangUp()
{
    // The loop's own flag, not an event: a full event queue cannot lose it.
    if (hungUp != 0)
    {
        hungUp = 0;
        g.quit = true;
    }
}

void DXUTSetCallbackDisplayLost(LPDXUTCALLBACKDISPLAYLOST callback, void* userContext)
{
    g.displayLost = {callback, userContext};
}
