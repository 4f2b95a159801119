// What the main window shows, as the run drives it: the caption, the school code and id,
// one progress line, the cycle caption and the web database name, plus the services of
// View (message boxes, pointer, pending events). Three front-ends implement it: the window
// (gui/), the console and silent (app/ConsoleFrontEnd.h).
#pragma once

#include <string>

#include "platform/View.h"

namespace tw {

class FrontEnd : public View {
public:
    virtual void SetCaption(const std::string& text) = 0;      // window caption
    virtual void SetSchoolCode(const std::string& text) = 0;   // txtCodiceScuola
    virtual void SetSchoolId(const std::string& text) = 0;     // TxtIdscuola
    virtual void SetProgress(const std::string& text) = 0;     // Text1
    virtual void ShowProgress(bool visible) = 0;               // Text1 shown only while a cycle runs
    virtual void SetCycleCaption(const std::string& text) = 0; // Label3
    virtual void SetServerLabel(const std::string& text) = 0;  // lblserver
    // Puts the frame and the title strip in place (no effect without a window).
    virtual void Layout() {}
    // Unattended run: nothing of the window may be seen, nothing printed.
    virtual void Collapse() = 0;
    virtual void Show() {}
    virtual void Unload() {}
    // Reports an error that stopped the run where the user of this front-end will see it
    // even when message boxes are off: on standard error, and after Collapse (an unattended
    // run) only when standard error is a terminal, so that a scheduler's run prints nothing.
    virtual void ReportStop(const std::string& text) = 0;
    // What a cycle did, table by table (several lines): the console prints it; the window
    // keeps it for its final message.
    virtual void ShowSummary(const std::string& /*text*/) {}
    // True when the final message should carry the summaries (a window, where nothing else
    // shows them).
    virtual bool SummaryInFinalMessage() const { return false; }
    // Tells the user something the run does on its own judgement (a command line it did not
    // fully understand); the same channel and rule as ReportStop.
    virtual void Warning(const std::string& text) = 0;
};

// Shows `text` followed by the time of day ("HH:NN:SS") on the progress line: the run's
// stages say when they began.
void ProgressWithTime(FrontEnd& ui, const std::string& text);

}  // namespace tw
