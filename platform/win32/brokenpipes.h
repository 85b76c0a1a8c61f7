// Writes that nobody reads, as Windows has them: the write fails, the process goes on.
#pragma once

#include <signal.h>

// A write to a pipe or socket nobody reads any more (standard error, or the display connection
// while its server goes away) then fails with EPIPE instead of ending the process. Left alone
// when whoever started the process chose otherwise. Call before anything is written.
inline void IgnoreBrokenPipes()
{
    struct sigaction action = {};
    if (sigaction(SIGPIPE, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
        action.sa_handler == SIG_DFL)
    {
        action = {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, nullptr);
    }
}
