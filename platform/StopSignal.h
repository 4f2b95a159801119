// A stop asked for from outside the program: Ctrl-C (SIGINT), a scheduler's or system's stop
// (SIGTERM) or a closed terminal (SIGHUP). The first signal only raises a flag that the run
// checks between statements, so that it can roll back its cycle, clear the school's mark and
// say why it stopped; a second signal ends the program at once with status 5.
//
// Windows has no signals; the same flag is raised by Ctrl+C (SIGINT) and Ctrl+Break
// (SIGBREAK) in the console the program prints to, and as SIGTERM by the console window being
// closed, the user logging off, the system shutting down (console events, and the session's
// end for a program without console) and taskkill without /F (a close request to the
// program's windows). A second Ctrl+C or Ctrl+Break ends the program at once with status 5;
// the others wait for the run to end, within the time Windows gives a program that is closed.
//
// The flag is the one piece of process-wide state: a signal handler can reach nothing else.
#pragma once

#include <memory>
#include <string>

namespace tw {

class StopSignal {
public:
    // Installs the handlers; the previous ones come back when the object goes.
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // True once a stop signal has arrived (whether or not handlers are installed now).
    static bool Requested();
    // The signal that asked (0 when none).
    static int Number();
    // How the messages name it: "SIGTERM", "Ctrl+C", ...
    static std::string Name(int signal);
    // For tests: as if the signal had arrived, or as if none had.
    static void Raise(int signal);
    static void Clear();

private:
    struct Handlers;  // what was installed, and what it replaced
    std::unique_ptr<Handlers> handlers_;
};

// Raised by the run when it notices a stop request; deliberately not an Error, so that no
// per-row error handling can swallow it.
struct StopRequested {
    int signal;
};

}  // namespace tw
