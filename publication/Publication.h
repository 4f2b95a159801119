// One run of the publication, as the main window starts it: the start checks (command line,
// cloud connection, the school's id, a payment in progress), then one cycle per web identity
// of the school, each retried on a passing fault within its budget, then the report and the
// exit status. What it shows goes through the front-end; it never assumes a terminal.
//
// Exit status (ExitStatus): 0 published without errors or ended at once by R; 1 published,
// but course price lists were missing, rows were refused or texts cut; 3 the school is
// unknown to the cloud database or it cannot be reached; 4 a payment transaction of the
// school is in progress, or another run held the school too long; 5 the run stopped on an
// error (the school's update mark is cleared on the way out). A refused start's message
// carries, under the specified text, where the cloud database is and the driver's reason.
#pragma once

#include <cstdint>
#include <string>

#include "platform/View.h"
#include "publication/CourseLoop.h"
#include "publication/LogFiles.h"
#include "publication/RunReport.h"
#include "publication/SessionPriceGrid.h"

namespace tw {

class CTarvelo;
class CTarveloDB;
class FrontEnd;
struct RunContext;

class Publication {
public:
    Publication(CTarvelo& root, FrontEnd& ui, std::string commandLine);

    // Caption, school code, cycles, command line, layout, cloud connection, school id,
    // payment check; shows the window when the run may go on, ends it otherwise.
    void Start();
    // The cycles, the report and the end of the run; a stop (an error, a signal, the cloud
    // gone) rolls the cycle back and ends the run with its status.
    void Publish();
    // Ends the run with the status it has (the window closed).
    void End() { Unload(exitStatus_); }

    bool IsLoaded() const { return loaded_; }
    int ExitStatus() const { return exitStatus_; }

private:
    CTarveloDB& db();
    RunContext& context();
    void Progress(const std::string& text);
    // A start refused with `status`: the message (shown when messages are on, logged), the
    // unattended report, the end.
    void RefuseStart(int status, const std::string& text, MsgIcon icon);
    // For C<n>: what the final message adds when course n is no web course of the school
    // (removed from the web, or not found); empty otherwise.
    std::string SelectedCourseNote();
    // Why a school code found no school: unknown, or not the login's to publish.
    std::string UnknownSchoolCause(const std::string& code);
    // At the start: a second identity that the login may not publish ends the run before
    // anything is written (false).
    bool SecondIdentityAllowed(const std::string& where);
    // Says in the log (and, for a plain link, on the front-end) how the cloud link is sealed.
    void TellLink();
    // The second identity's start checks; false when the run ended on them.
    bool StartSecondCycle();
    // One cycle, retried on a passing fault; after the last one, the report and the end.
    void PubblicaCiclo();
    // One attempt of a cycle: the school's lock, its mark, the stages in one transaction.
    void PublishOnce();
    void LockSchool();
    void SetLocalLockWait();
    // Waits, letting the front-end breathe; a stop signal ends the wait.
    void Pause(int seconds);
    // Rolls the cycle back, says why (message, standard error, SiteUpdateErr.txt), clears the
    // school's mark and ends with `status`. `prefix`: the text follows "Pubblicazione
    // interrotta per un errore : ".
    void StopOnError(const std::string& what, int status = 5, bool prefix = true);
    void Unload(int status);

    CTarvelo& root_;
    FrontEnd& ui_;
    std::string commandLine_;
    bool loaded_ = false;
    int exitStatus_ = 0;
    CycleSchool school_;
    MissingPrices missing_;               // of the cycle under way
    std::string earlierMissing_;  // a second cycle must not hide the first one's errors
    RunOutcome outcome_;
    LogFiles files_;
    std::string linkText_;  // how the cloud link is sealed, for the first cycle's summary
};

// The run ends because the cloud cannot serve it: unreachable after the retries (3) or the
// school held by another run for too long (4). Not an Error: nothing on the way may swallow it.
struct CloudGone {
    std::string reason;
    int status;
};

}  // namespace tw
