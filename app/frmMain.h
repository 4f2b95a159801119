// The main window of the run: reads the command line, connects to the cloud database,
// refuses to run for an unknown school or a payment in progress, and on its first
// activation runs one publication cycle per web identity of the school: the stages in
// their fixed order, the course loop with its sessions and price grids, the log files and
// the final report. What it shows goes through the front-end; it never assumes a terminal.
//
// Exit status (ExitStatus): 0 published without errors or ended at once by R; 1 published,
// but course price lists were missing; 3 the school is unknown to the cloud database or it
// cannot be reached; 4 a payment transaction of the school is in progress; 5 the run stopped
// on an error (the school's update mark is cleared on the way out). A refused start's message
// carries, under the specified text, where the cloud database is and the driver's reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "publication/FrontEnd.h"
#include "publication/SessionCutting.h"
#include "platform/Recordset.h"
#include "web/CloudWriter.h"

namespace tw {

class CTarvelo;
class CTarveloDB;
class CourseCatalogue;
struct RunContext;

class frmMain {
public:
    frmMain(CTarvelo& root, FrontEnd& ui, std::string commandLine);

    // The load handler: caption, school code, cycles, command line, layout, cloud
    // connection, school id, payment check. The window may unload itself here.
    void Form_Load();
    // The first activation runs the publication; later ones do nothing.
    void Form_Activate();
    void Form_Unload();

    bool IsLoaded() const { return loaded_; }
    int ExitStatus() const { return exitStatus_; }

    // Error text and count of the cycle under way (missing course price lists).
    const std::string& TestoErrori() const { return TestoErrori_; }
    int16_t NumeroErrori() const { return NumeroErrori_; }

    // Price grid pieces, public so that they can be exercised on a fixture school.
    void PreparaSessioni();
    void AggiungiSessione(int32_t idCorso, int32_t idCorsoWeb, double dal, double al, const std::string& ritrovo,
                          const std::string& maps, const std::string& descrizione, int16_t nrGiorni, int32_t idAgenzia);
    double AccontoOnline(int32_t idCorso, double prezzo);
    void ListinoConsumo(int32_t idScuola, int32_t idCorso, bool agenziaWeb, double giorno, int32_t idAgenzia);
    void MarcaPrimiGiorni(int32_t idCorso);
    Recordset& rsCorsi() { return rsCorsi_; }
    Recordset& rsSessioni() { return rsSessioni_; }
    void SetCiclo(int16_t ciclo) { Ciclo_ = ciclo; }

private:
    CTarveloDB& db();
    RunContext& context();
    void Progress(const std::string& text);
    void ProgressWithTime(const std::string& text);
    void PubblicaCiclo();
    // The stages of a cycle between the school's lock and its release.
    void PubblicaStadi(int32_t id, const std::string& idText, int32_t filtro);
    bool StartCycle2();
    // A start refused with `status`: the message (shown when messages are on, logged), the
    // unattended report, the unload.
    void RefuseStart(int status, const std::string& text, MsgIcon icon);
    // For C<n>: what the final message adds when course n is no web course of the school
    // (removed from the web, or not found); empty otherwise.
    std::string SelectedCourseNote();
    void Report();
    // Rolls the cycle back, says why (message, standard error, SiteUpdateErr.txt), clears the
    // school's mark and unloads with `status`. `prefix`: the text follows kStopped.
    void StopOnError(const std::string& what, int status = 5, bool prefix = true);
    // One attempt of a cycle: the school's lock, its mark, the stages in one transaction.
    void PubblicaUnaVolta(int32_t id, const std::string& idText, int32_t filtro);
    void LockSchool(int32_t id);
    void SetLocalLockWait();
    // Waits, letting the front-end breathe; a stop signal ends the wait.
    void Pause(int seconds);
    // Log files beside the program; a failure is said on standard error and spoils exit 0.
    bool WriteLogFile(const std::string& name, const std::string& text);
    bool RemoveLogFile(const std::string& name);
    void CourseLoop(int32_t idScuola, const std::string& idText);
    void PublishByConsumption(int32_t idScuola, const std::string& idText, int32_t idCorso, int32_t idCorsoWeb);
    void PublishContinuous(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia);
    void PublishBySessions(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia, int16_t lunghezza);
    void PublishSessions(const std::string& idText, int32_t idCorso, int32_t idCorsoWeb);
    void AddSession(int32_t idCorso, int32_t idCorsoWeb, Recordset& days, const std::vector<double>& dates,
                    const SessionSpan& span, int32_t agenzia);
    void AddError(const std::string& descrizione, double dal, double al);
    // The course loop's catalogue while it runs; outside it (a piece of the grid asked for
    // on its own) one read for the course alone, kept in `own` for the call.
    CourseCatalogue& Catalogo(std::unique_ptr<CourseCatalogue>& own, int32_t idCorso);
    void Unload(int status);

    CTarvelo& root_;
    FrontEnd& ui_;
    std::string commandLine_;
    bool loaded_ = false;
    bool PrimaAttivazione_ = false;
    int exitStatus_ = 0;
    int32_t IdScuolaWeb_ = 0;
    int16_t Ciclo_ = 1;
    std::string codiceScuola_;  // txtCodiceScuola: the stages read the code from here
    std::string TestoErrori_;
    int16_t NumeroErrori_ = 0;
    std::string erroriCicliPrecedenti_;  // a second cycle must not hide the first one's errors
    std::string notaCorso_;              // SelectedCourseNote, found at load
    Recordset rsCorsi_;
    Recordset rsSessioni_;
    std::vector<std::string> refused_;  // rows not published, over the committed cycles
    std::vector<std::string> cut_;      // texts cut to their column
    std::vector<std::string> summaries_;  // of the committed cycles, as shown
    bool logFailed_ = false;
    CourseCatalogue* catalogo_ = nullptr;  // set by the course loop for its run
};

// The run ends because the cloud cannot serve it: unreachable after the retries (3) or the
// school held by another run for too long (4). Not an Error: nothing on the way may swallow it.
struct CloudGone {
    std::string reason;
    int status;
};

}  // namespace tw
