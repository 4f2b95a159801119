// The program's entry procedure: sets the run flags, builds the object root, opens the
// local database, loads and activates the main window, and gives the exit status.
#pragma once

#include <string>
#include <vector>

#include "publication/RunContext.h"

namespace tw {

class FrontEnd;

// `args` are the command-line arguments without the program name; `programDir` holds the
// settings file and the log files. Returns the exit status of the run.
int Main(const std::vector<std::string>& args, const std::string& programDir, FrontEnd& ui);
// The same with the cloud database component wrapped by `wrap` (see RunContext).
int Main(const std::vector<std::string>& args, const std::string& programDir, FrontEnd& ui,
         const WebDatabaseWrapper& wrap);

// The front-end for this run: TARVELOWEB_UI=window|console|silent, else the window when
// built with it and a display is there (Linux) or when the program's output goes nowhere
// (Windows: not started from a prompt, nothing redirected; `printsSomewhere` tells), else
// the console.
std::string ChosenFrontEnd(bool printsSomewhere = true);

}  // namespace tw
