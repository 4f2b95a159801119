/*
 * Program entry: sets up the standard streams, answers --help and --version on their own, installs
 * the stop-signal handler, chooses the front-end and hands the arguments and the program's folder
 * to tw::Main. Its return value is the process exit status.
 */
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ConsoleFrontEnd.h"
#include "app/Main.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "platform/ProgramDir.h"
#include "platform/StopSignal.h"
#ifdef TW_HAVE_WINDOW
#include "gui/WindowFrontEnd.h"
#endif

namespace {

// Printed by --help; the exit statuses listed here are the ones tw::Main and the main window
// return.
const char* kUsage =
    "Usage: tarveloweb [--dry-run] [--completa] [selectors]\n"
    "Publishes the school's catalogue from the local database into the web shop's database.\n"
    "\n"
    "Selectors (upper-case letters, anywhere, combined freely):\n"
    "  (none)  publish everything\n"
    "  I       settings, levels, languages, specialities, services, course types, users, agencies\n"
    "  M       instructors\n"
    "  L       private-lesson price lists\n"
    "  B       voucher types\n"
    "  C<n>    courses (course n only; C alone: every course)\n"
    "  XC<n>   as C, unattended: no window, no message, nothing printed\n"
    "  R       end at once without publishing\n"
    "\n"
    "--dry-run: a preview; the run goes through inside transactions that are rolled back, leaves\n"
    "both databases as they were and prints what it would change, table by table.\n"
    "--completa: delete the school's rows and write them all anew (every id renewed), instead of\n"
    "writing only what differs from the web database (also [TarveloWeb] Pubblicazione=completa).\n"
    "\n"
    "Anything else on the command line means nothing; the program says so on standard error.\n"
    "\n"
    "Settings: TVDataServer.ini beside the program ([DataBase] Nome, [TarveloWeb] Nome ...).\n"
    "Log: TarveloWEB.log beside the program, one block per run; errors of a full or unattended\n"
    "run also in SiteUpdateErr.txt. Messages are in Italian.\n"
    "Front-end: TARVELOWEB_UI=window|console|silent.\n"
    "Exit status: 0 done, 1 course price lists missing, 2 local database not configured or not\n"
    "opened, 3 school unknown or web database unreachable, 4 payment in progress, 5 stopped on an error.\n";

}  // namespace

int main(int argc, char** argv) {
    // Windows: joins the starter's console, or keeps the redirected streams (platform/Console).
    tw::StandardStreams streams;
    std::vector<std::string> args = tw::ProgramArguments(argc, argv);
    // Only when it is the sole argument; with other arguments "--help" reaches tw::Main, which
    // warns about an unknown option, and "-h" becomes part of the selectors.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "tarveloweb " << TW_VERSION_MAJOR << "." << TW_VERSION_MINOR << "." << TW_VERSION_PATCH << "\n";
        return 0;
    }
    // From here a stop signal rolls the cycle back instead of killing the run half-way.
    tw::StopSignal stopSignal;
    // Tells ChosenFrontEnd whether output goes somewhere, which on Windows decides between the
    // window and the console.
    std::string kind = tw::ChosenFrontEnd(streams.Connected());
    std::unique_ptr<tw::FrontEnd> ui;
    if (kind == "silent") ui = tw::MakeSilentFrontEnd();
#ifdef TW_HAVE_WINDOW
    else if (kind == "window") ui = tw::MakeWindowFrontEnd();  // null when no display opens
#endif
    // The console is the fallback for "console", for an unrecognised TARVELOWEB_UI value, and for
    // a window that could not open.
    if (!ui) ui = tw::MakeConsoleFrontEnd();
    return tw::Main(args, tw::ProgramDir().string(), *ui);
}
