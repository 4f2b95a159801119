// The end of a run that published: the final message (a run of some parts with messages on)
// or SiteUpdateErr.txt with what was left out, and for a preview the omissions alone.
#pragma once

#include <string>
#include <vector>

namespace tw {

class FrontEnd;
class LogFiles;
struct RunFlags;

// What the cycles of a run left to tell.
struct RunOutcome {
    std::string missingPrices;                  // the course price lists missing, over every cycle
    std::vector<std::string> refused;    // rows not published, over the committed cycles
    std::vector<std::string> cut;        // texts cut to their column, or repaired (IsRepairLine)
    std::vector<std::string> summaries;  // of the committed cycles, as shown
    std::string courseNote;               // C<n> of no web course: what the final message adds

    // True when anything was left out: the run then ends with status 1.
    bool HasOmissions() const { return !missingPrices.empty() || !refused.empty() || !cut.empty(); }
};

// Tells `outcome` as the run's flags ask: a message box, or the files; a preview shows its
// omissions and writes no file.
void ReportRun(const RunOutcome& outcome, const RunFlags& flags, FrontEnd& ui, LogFiles& files);

}  // namespace tw
