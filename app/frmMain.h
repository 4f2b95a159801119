// The main window of the run, as the program's entry procedure drives it: its events only
// start the publication and show it. Loading makes the run's start checks (the window may
// unload itself there), the first activation runs the publication, unloading ends the run.
#pragma once

#include <string>
#include <utility>

#include "publication/Publication.h"

namespace tw {

class frmMain {
public:
    frmMain(CTarvelo& root, FrontEnd& ui, std::string commandLine) : run_(root, ui, std::move(commandLine)) {}

    void Form_Load() {
        PrimaAttivazione_ = true;
        run_.Start();
    }
    // The first activation runs the publication; later ones do nothing.
    void Form_Activate() {
        if (!PrimaAttivazione_) return;
        PrimaAttivazione_ = false;
        run_.Publish();
    }
    void Form_Unload() {
        PrimaAttivazione_ = false;
        run_.End();
    }

    bool IsLoaded() const { return run_.IsLoaded(); }
    // The run's exit status (see Publication).
    int ExitStatus() const { return run_.ExitStatus(); }

private:
    Publication run_;
    bool PrimaAttivazione_ = false;
};

}  // namespace tw
