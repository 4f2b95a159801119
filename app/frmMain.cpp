/*
 * Runs the publication behind the main window. Form_Load names the school, reads the command line,
 * reaches the cloud database and checks the school and any payment in progress. Form_Activate then
 * runs one cycle, or two when the configuration holds an alternate school code. PubblicaCiclo
 * repeats PubblicaUnaVolta after passing faults within a retry budget. PubblicaUnaVolta locks the
 * school, opens the cloud cycle, runs PubblicaStadi and commits it, or rolls it back for a
 * preview. For each course CourseLoop fills the in-memory rsSessioni_ with session rows and price
 * grids and sends them. Missing prices, refused rows and cut texts build up across cycles and
 * decide the exit status and SiteUpdateErr.txt; every way out goes through Unload, which records
 * the status.
 */
#include "app/frmMain.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "publication/CommandLine.h"
#include "publication/CycleSummary.h"
#include "publication/RunContext.h"
#include "publication/StartFailure.h"
#include "config/CConfigurazione.h"
#include "publication/CTarvelo.h"
#include "publication/CTarveloDB.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/StopSignal.h"
#include "platform/NumberText.h"
#include "platform/Text.h"
#include "queries/CDBQuery.h"
#include "queries/CourseCatalogue.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"

namespace tw {
namespace {

const char* kNoServer = "Connessione al server mancante......Pubblicazione non possibile !";
const char* kNoServerSciClub =
    "Connessione al server per Pubblicazione SCI CLUB mancante......Pubblicazione non possibile !";
const char* kPaymentInProgress = "Transazione In corso - Pubblicazione corsi interrotta. Riprovare fra qualche minuto....";
const char* kCycleCaption = "Pubblicazione WEB in Corso.....CICLO ";
const char* kStopped = "Pubblicazione interrotta per un errore : ";
const char* kStoppedBySignal = "Pubblicazione interrotta dal segnale ";
const char* kRetrying = "Collegamento al server interrotto, nuovo tentativo fra ";
const char* kWaitingForSchool = "Un'altra pubblicazione della scuola e' in corso: attesa...";
const char* kSchoolBusy =
    "Un'altra pubblicazione della scuola e' in corso da troppo tempo - Pubblicazione non eseguita. Riprovare piu' tardi.";
const char* kOmissions = "Righe non pubblicate";
const char* kCuts = "Testi ridotti alla larghezza della colonna";
const char* kPreviewHead = "ANTEPRIMA (--dry-run): nulla e' stato pubblicato; una pubblicazione farebbe:\n";

// Pauses between attempts after a passing fault: 2 s, doubling, at most 30 s.
constexpr int kFirstPauseSeconds = 2;
constexpr int kLongestPauseSeconds = 30;
// Seconds a local statement waits for another program's lock when the settings say nothing.
constexpr int kDefaultLocalLockSeconds = 30;

// Lines headed by a title, each "- line"; empty when there are none.
std::string Section(const char* title, const std::vector<std::string>& lines) {
    // Example: title "X" with lines a and b gives "\r\nX (2):\r\n- a\r\n- b".
    if (lines.empty()) return "";
    std::string text = std::string("\r\n") + title + " (" + std::to_string(lines.size()) + "):";
    for (const auto& l : lines) text += "\r\n- " + l;
    return text;
}

// A local flag read as the run-time compares it with True: -1, or a boolean true.
bool IsTrue(const Variant& v) { return !v.isNull() && !v.isEmpty() && !v.isText() && v.toDouble() == -1; }

// Any Error while reading or converting the value counts as false.
bool Flag(const Variant& v) {
    try {
        return NonNull(v, "N").toBool();
    } catch (const Error&) {
        return false;
    }
}

std::string Text(const Variant& v) { return NonNull(v, "T").toText(); }

// The online deposit of the course under way, read once from its row of rsCorsi and then
// applied to every price: the whole price, a fixed deposit, or a rounded percentage.
class Acconto {
public:
    // TipoPagamentoWeb 0 keeps the whole price. A non-null tipoacconto of 0 gives a fixed deposit.
    // A null or non-zero tipoacconto gives a percentage.
    explicit Acconto(const Recordset& corso) {
        try {
            if (NonNull(corso["TipoPagamentoWeb"], "N").toDouble() == 0) return;  // paid in full online
            Variant tipo = corso["tipoacconto"];
            if (!tipo.isNull() && tipo.toDouble() == 0) {
                modo_ = Modo::Fisso;
                valore_ = NonNull(corso["ValoreAcconto"], "N").toDouble();
                return;
            }
            valore_ = NonNull(corso["PercAcconto"], "N").toDouble();
            modo_ = Modo::Percentuale;
        } catch (const Error&) {
            // Also reached after valore_ was already set, in which case it is ignored.
            modo_ = Modo::Intero;  // a row that cannot be read: the whole price
        }
    }
    double Di(double prezzo) const {
        switch (modo_) {
            case Modo::Intero: return prezzo;
            // The same deposit whatever the price.
            case Modo::Fisso: return valore_;
            // Example: 30% of 125 is 37.5, which rounds half to even, to 0 decimals, to 38.
            case Modo::Percentuale: return RoundHalfEven(prezzo * valore_ / 100, 0);
        }
        return prezzo;
    }

private:
    enum class Modo { Intero, Fisso, Percentuale };
    Modo modo_ = Modo::Intero;
    double valore_ = 0;
};

// Points the window at the course loop's catalogue for the loop's lifetime.
class CatalogoInUso {
public:
    // The destructor clears the slot however the loop ends, even on an exception, so Catalogo
    // builds a catalogue of its own afterwards.
    CatalogoInUso(CourseCatalogue*& slot, CourseCatalogue& catalogo) : slot_(slot) { slot_ = &catalogo; }
    ~CatalogoInUso() { slot_ = nullptr; }
    CatalogoInUso(const CatalogoInUso&) = delete;
    CatalogoInUso& operator=(const CatalogoInUso&) = delete;

private:
    CourseCatalogue*& slot_;
};

}  // namespace

frmMain::frmMain(CTarvelo& root, FrontEnd& ui, std::string commandLine)
    : root_(root), ui_(ui), commandLine_(std::move(commandLine)) {}

// Truncates any earlier file. A write that fails sets logFailed_, which makes the last cycle end
// with status 1.
bool frmMain::WriteLogFile(const std::string& name, const std::string& text) {
    const std::filesystem::path file = context().programDir / name;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        // Checked after the flush, so buffered data that failed to write counts as a failure.
        if (out) return true;
    }
    std::cerr << "TarveloWEB: impossibile scrivere " << file.string() << "\n";
    logFailed_ = true;
    return false;
}

bool frmMain::RemoveLogFile(const std::string& name) {
    const std::filesystem::path file = context().programDir / name;
    std::error_code ec;
    // With an error_code, a missing file returns false and leaves ec clear, so it counts as
    // removed.
    std::filesystem::remove(file, ec);  // a missing file is no error
    if (!ec) return true;
    std::cerr << "TarveloWEB: impossibile cancellare " << file.string() << ": " << ec.message() << "\n";
    logFailed_ = true;
    return false;
}

CTarveloDB& frmMain::db() { return root_.TVDB(); }
RunContext& frmMain::context() { return root_.TVDB().Context(); }

void frmMain::Progress(const std::string& text) { ui_.SetProgress(text); }

void frmMain::ProgressWithTime(const std::string& text) {
    // Example: "Inizio procedura creazione spazio WEB 14:05:09".
    Progress(text + FormatPattern(Variant::Date(Now()), "HH:NN:SS"));
}

// Every way the form ends comes through here. PrimaAttivazione_ is cleared so a later
// Form_Activate does nothing.
void frmMain::Unload(int status) {
    exitStatus_ = status;
    loaded_ = false;
    PrimaAttivazione_ = false;
    ui_.ShowProgress(false);
    ui_.SetMousePointer(MousePointer::Default);
    ui_.Unload();
}

// Keeps whatever status was set before, 0 if none.
void frmMain::Form_Unload() { Unload(exitStatus_); }

// loaded_ is set before the command line is read, so every refusal below can end through Unload
// with its own status.
void frmMain::Form_Load() {
    RunContext& ctx = context();
    CConfigurazione& cfg = db().Configurazione();
    std::string version = SpecSQL("%N.%N.%N", {Variant(int32_t{TW_VERSION_MAJOR}), Variant(int32_t{TW_VERSION_MINOR}),
                                              Variant(int32_t{TW_VERSION_PATCH})});
    ui_.SetCaption("Tarvelo WEB " + version);
    codiceScuola_ = cfg.codiceScuola();
    ui_.SetSchoolCode(codiceScuola_);
    // A second cycle is run only when an alternate school code is configured.
    ctx.flags.NumeroCicli = cfg.codiceScuolaAlt().empty() ? 1 : 2;
    PrimaAttivazione_ = true;
    loaded_ = true;

    std::string error;
    // Main read the command line into a separate RunFlags; these are the flags the run uses. R
    // ends with status 0, a course number out of range with status 5.
    switch (ReadCommandLine(commandLine_, ctx.flags, &error)) {
        case CommandLineAction::EndAtOnce: Unload(0); return;
        case CommandLineAction::Invalid: RefuseStart(5, error, MsgIcon::Critical); return;
        case CommandLineAction::Run: break;
    }
    // An unattended run (XC) hides the window before anything else is shown.
    if (ctx.flags.ModoSilenzioso) ui_.Collapse();
    if (std::string unknown = UnknownParts(commandLine_); !unknown.empty()) {
        // Ignored as always, but said: "help" or a lower-case "c152" publishes everything.
        std::string warning = "Riga di comando: non compreso \"" + unknown + "\" (le lettere maiuscole R I M L B C XC" +
                              " scelgono cosa pubblicare); si pubblica: " + PublishedParts(ctx.flags);
        ctx.log.Note(warning);
        ui_.Warning(warning);
    }
    ui_.Layout();

    CDBQueryAzure& web = db().DBQueryAzure();
    // Where the cloud database is, for the causes below (never the password).
    const std::string where =
        "Database WEB: " + CloudTarget(ReadWebDatabaseSettings(ctx.programDir, ctx.webDatabaseName), ctx.programDir);
    // Statuses of a refused start: 3 when the cloud database cannot be set up or the school is not
    // found, 4 when a payment is in progress.
    try {
        web.Initialize();
    } catch (const Error& e) {
        // The cloud database cannot even be set up (bad settings): as good as unreachable.
        RefuseStart(3, std::string(kNoServer) + "\r" + where + "\r" + OneLine(e.what()), MsgIcon::Critical);
        return;
    }
    // 0 means the school was not found or the lookup failed; the cause prefers the database's last
    // error, then a blank code, then an unknown code.
    IdScuolaWeb_ = web.idScuola(codiceScuola_);
    ui_.SetSchoolId(Str(double(IdScuolaWeb_)));
    if (IdScuolaWeb_ == 0) {
        std::string cause = !web.LastError().empty() ? OneLine(web.LastError())
                            : codiceScuola_.empty()  ? "the school code is blank (codiceScuolaWEB of Master)"
                                                     : "no school with code '" + codiceScuola_ + "' in t_Scuole";
        RefuseStart(3, std::string(kNoServer) + "\r" + where + "\r" + cause, MsgIcon::Critical);
        return;
    }
    // A check that itself fails also refuses the start, with the error as its cause.
    if (web.TransazioneIncorso(IdScuolaWeb_)) {
        std::string cause = !web.LastError().empty()
                                ? "cannot tell, so the run does not start: " + OneLine(web.LastError())
                                : "t_TransazioniInCorso holds a payment of school " + NumberText(double(IdScuolaWeb_));
        RefuseStart(4, std::string(kPaymentInProgress) + "\r" + where + "\r" + cause, MsgIcon::Information);
        return;
    }
    notaCorso_ = SelectedCourseNote();
    if (!notaCorso_.empty()) ctx.log.Note(notaCorso_);
    // Reached only when every check passed; Form_Activate then starts the publication.
    ui_.Show();
}

// The message is logged either way and shown as a box only when messages are allowed; then the
// start failure is reported and the form ends with `status`.
void frmMain::RefuseStart(int status, const std::string& text, MsgIcon icon) {
    RunContext& ctx = context();
    ctx.Message(text, icon);
    ReportStartFailure(ctx.flags, ui_, ctx.programDir, text);
    Unload(status);
}

// Only for C<n> with n above 0. A cycle whose web course list holds the course, or whose query
// could not be opened, means there is nothing to note. Otherwise the note tells whether the cloud
// still had the course.
std::string frmMain::SelectedCourseNote() {
    const RunFlags& f = context().flags;
    if (!f.PubblicaCorsi || f.CorsoSelezionato <= 0) return "";
    const int32_t corso = f.CorsoSelezionato;
    // The run publishes the course when a cycle's web course list holds it.
    for (int16_t ciclo = 1; ciclo <= f.NumeroCicli; ++ciclo) {
        Recordset rs = db().DBQuery().ListaCorsiWeb(Today(), ciclo, corso);
        if (!rs.IsOpen() || rs.RecordCount() > 0) return "";  // a failed query: no claim either way
    }
    // Otherwise the cycle only clears its sessions and days: from the web if it was there.
    const std::string n = std::to_string(corso);
    if (db().DBQueryAzure().CorsoEsiste(NumberText(double(IdScuolaWeb_)), corso) > 0)
        return "Il corso " + n + " non è più un corso web della scuola: tolte dal sito le sue sessioni e i suoi giorni.";
    return "Il corso " + n + " non è tra i corsi web della scuola: nessun corso pubblicato.";
}

void frmMain::Form_Activate() {
    // Runs once: Unload or the first activation clears PrimaAttivazione_.
    if (!PrimaAttivazione_ || !loaded_) return;
    PrimaAttivazione_ = false;
    RunContext& ctx = context();
    ui_.ShowProgress(true);
    ui_.SetMousePointer(MousePointer::Hourglass);
    Ciclo_ = 1;
    if (ctx.flags.NumeroCicli > 1) ui_.SetCycleCaption(std::string(kCycleCaption) + "1");
    try {
        PubblicaCiclo();
        // The first cycle unloads the form only when it is the last one, so loaded_ is still true
        // here when a second cycle is due.
        if (loaded_ && ctx.flags.NumeroCicli > 1 && StartCycle2()) PubblicaCiclo();
    } catch (const StopRequested& stop) {
        // A stop signal or a lost cloud database keeps its own text and status; any other error
        // gets the "interrotta" prefix and the default status.
        StopOnError(kStoppedBySignal + StopSignal::Name(stop.signal), 5, false);
    } catch (const CloudGone& gone) {
        StopOnError(gone.reason, gone.status, false);
    } catch (const TransactionLost& lost) {
        StopOnError(lost.reason);
    } catch (const Error& e) {
        StopOnError(e.what());
    }
}

// Switches the form to the alternate school code for cycle 2. An unknown school ends with 3 and a
// payment in progress with 4. An Error from Initialize goes up to Form_Activate and ends the run
// there.
bool frmMain::StartCycle2() {
    RunContext& ctx = context();
    CDBQueryAzure& web = db().DBQueryAzure();
    Ciclo_ = 2;
    codiceScuola_ = db().Configurazione().codiceScuolaAlt();
    ui_.SetSchoolCode(codiceScuola_);
    web.Initialize();
    IdScuolaWeb_ = web.idScuola(codiceScuola_);
    ui_.SetSchoolId(Str(double(IdScuolaWeb_)));
    if (IdScuolaWeb_ == 0) {
        ctx.Message(kNoServerSciClub, MsgIcon::Critical);
        Unload(3);
        return false;
    }
    if (web.TransazioneIncorso(IdScuolaWeb_)) {
        ctx.Message(kPaymentInProgress, MsgIcon::Information);
        Unload(4);
        return false;
    }
    ui_.SetCycleCaption(std::string(kCycleCaption) + "2");
    ui_.SetMousePointer(MousePointer::Hourglass);
    ui_.ShowProgress(true);
    return true;
}

// Undoes the open cycle, reports the stop, writes SiteUpdateErr.txt with every missing-price error
// so far, and frees the school. Any error while freeing is swallowed so the form still unloads
// with `status`.
void frmMain::StopOnError(const std::string& what, int status, bool prefix) {
    RunContext& ctx = context();
    CDBQueryAzure& web = db().DBQueryAzure();
    // What the cycle wrote is undone: the shop keeps the previous catalogue.
    if (web.HasComponent()) web.Web().RollbackCycle();
    std::string text = prefix ? kStopped + what : what;
    ctx.Message(text, MsgIcon::Critical);
    ui_.ReportStop(text);
    // Always on disk: an unattended run must leave a trace, and a run with messages may have
    // had nobody to read them.
    std::string errori = erroriCicliPrecedenti_ + TestoErrori_;
    WriteLogFile("SiteUpdateErr.txt", (errori.empty() ? text : text + errori) + "\r\n");
    // The school must not stay marked as being updated.
    try {
        if (IdScuolaWeb_ != 0 && web.HasComponent()) {
            web.LiberaScuola(IdScuolaWeb_);
            web.Web().UnlockSchool(IdScuolaWeb_);
        }
    } catch (const Error&) {
    }
    Unload(status);
}

// Polls every 100 ms so a stop signal ends the wait within that time, and keeps the window
// responsive. Zero or negative seconds return at once.
void frmMain::Pause(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (StopSignal::Requested()) throw StopRequested{StopSignal::Number()};
        ui_.DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Retries once a second until schoolWaitSeconds have passed, then ends with status 4. A database
// error becomes TransactionLost, flagged as passing or not, so PubblicaCiclo can retry. The
// waiting message is shown once and replaced by the start text when the lock comes.
void frmMain::LockSchool(int32_t id) {
    CloudWriter& w = db().DBQueryAzure().Web();
    const int wait = db().DBQueryAzure().Settings().schoolWaitSeconds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
    bool told = false;
    while (true) {
        bool held = false;
        try {
            held = w.TryLockSchool(id);
        } catch (const DbError& e) {
            throw TransactionLost{e.what(), w.PassingFailure(e)};
        }
        if (held) break;
        if (std::chrono::steady_clock::now() >= deadline) throw CloudGone{kSchoolBusy, 4};
        if (!told) Progress(kWaitingForSchool);
        told = true;
        Pause(1);
    }
    if (told) ProgressWithTime("Inizio procedura creazione spazio WEB ");
}

// Read from [DataBase] AttesaBlocco of TVDataServer.ini, 30 s when absent.
void frmMain::SetLocalLockWait() {
    const int seconds = GetProfileSeconds(context().programDir / "TVDataServer.ini", "DataBase", "AttesaBlocco",
                                          kDefaultLocalLockSeconds);
    db().DS().SetLockWait(std::chrono::seconds(seconds));
}

namespace {

// A preview's local writes (first-day marks) inside a transaction undone at the end, however
// the cycle ends; nothing for a real run.
class LocalPreview {
public:
    // A preview opens a local transaction for the whole cycle; a real run does nothing here.
    LocalPreview(CTarveloDS& ds, bool on) : local_(on ? &ds : nullptr) {
        if (local_) local_->Begintrans();
    }
    ~LocalPreview() {
        if (!local_) return;
        try {
            // Ended without a commit, so not even the file's header is written.
            local_->RollbackTrans();
        } catch (const Error&) {
            // closing the connection undoes it as well
        }
    }
    LocalPreview(const LocalPreview&) = delete;
    LocalPreview& operator=(const LocalPreview&) = delete;

private:
    CTarveloDS* local_;
};

}  // namespace

// One attempt at a cycle. It starts by clearing the cycle's cached reads and errors, so a retry
// begins afresh. Order: lock the school, size texts to the cloud's columns, mark the school as
// busy, choose between differential and full writing, begin, publish, then commit or roll back. An
// exception skips the report, so a failed attempt adds nothing to refused_, cut_ or summaries_.
void frmMain::PubblicaUnaVolta(int32_t id, const std::string& idText, int32_t filtro) {
    CDBQueryAzure& web = db().DBQueryAzure();
    CloudWriter& w = web.Web();
    web.ForgetCycleReads();
    TestoErrori_.clear();
    NumeroErrori_ = 0;
    LockSchool(id);
    const auto started = std::chrono::steady_clock::now();
    try {
        web.UseCloudColumnWidths();
    } catch (const DbError& e) {
        throw TransactionLost{e.what(), w.PassingFailure(e)};
    }
    const bool anteprima = context().flags.Anteprima;
    // The mark is committed on its own, so the shop sees it while the cycle runs; a preview
    // changes nothing the shop could see.
    if (!anteprima) web.OccupaScuola(id);
    {
        // Prices and lists recur for every session and agency.
        ReadCacheScope cache(db().DS());
        LocalPreview local(db().DS(), anteprima);
        // Differential writing unless --completa or the settings ask for a full rewrite.
        w.CompareWithCloud(!context().flags.PubblicazioneCompleta && !web.Settings().fullRewrite);
        w.BeginCycle();
        PubblicaStadi(id, idText, filtro);
        if (anteprima) {
            w.FlushCycle();  // every write reaches the server, to count what it takes
            w.RollbackCycle();
        } else {
            w.CommitCycle();
        }
    }
    const CycleReport& report = w.Report();
    for (const auto& line : report.refused) refused_.push_back(line);
    for (const auto& line : report.cut) cut_.push_back(line);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
    summaries_.push_back((anteprima ? std::string(kPreviewHead) : std::string()) +
                         CycleSummaryText(report, Ciclo_, codiceScuola_, spent.count()));
    context().log.Append(summaries_.back());
    // A silent run keeps the summary in the log only.
    if (!context().flags.ModoSilenzioso) ui_.ShowSummary(summaries_.back());
}

void frmMain::PubblicaCiclo() {
    RunContext& ctx = context();
    const RunFlags& f = ctx.flags;
    CDBQueryAzure& web = db().DBQueryAzure();
    ui_.DoEvents();
    ProgressWithTime("Inizio procedura creazione spazio WEB ");
    ui_.SetServerLabel(ctx.webDatabaseName);
    // The errors of the cycle before are kept aside; TestoErrori_ then holds this cycle's only.
    erroriCicliPrecedenti_ += TestoErrori_;
    TestoErrori_.clear();
    NumeroErrori_ = 0;
    const int32_t id = IdScuolaWeb_;
    const std::string idText = NumberText(double(id));
    // 0 means no single course; a negative number also gives 0.
    const int32_t filtro = f.CorsoSelezionato > 0 ? f.CorsoSelezionato : 0;
    SetLocalLockWait();

    // A passing fault (a lost link, a server restarting, a silent link) undoes the cycle's
    // transaction; the cycle starts again on a new connection, within the retry budget.
    const int budget = web.Settings().retrySeconds;
    const auto start = std::chrono::steady_clock::now();
    int pause = kFirstPauseSeconds;
    while (true) {
        try {
            PubblicaUnaVolta(id, idText, filtro);
            break;
        } catch (const TransactionLost& lost) {
            // Undone, unlocked and disconnected before deciding, so the next attempt, or the
            // caller, finds no open cycle and a new connection.
            web.Web().RollbackCycle();
            web.Web().UnlockSchool(id);
            web.Web().Disconnect();
            // A fault that is not passing goes straight to Form_Activate.
            if (!lost.transient) throw;
            // The last attempt comes when the budget ends, not a pause before it: a link back
            // by then is still used.
            const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
            const int left = budget - static_cast<int>(spent.count());
            if (left <= 0) throw CloudGone{std::string(kNoServer) + "\r" + lost.reason, 3};
            // The last pause is cut to what is left of the budget.
            const int wait = std::min(pause, left);
            Progress(kRetrying + std::to_string(wait) + " s: " + lost.reason);
            Pause(wait);
            pause = std::min(pause * 2, kLongestPauseSeconds);
            ProgressWithTime("Inizio procedura creazione spazio WEB ");
        }
    }

    ui_.ShowProgress(false);
    ui_.SetMousePointer(MousePointer::Default);
    ui_.DoEvents();
    // A preview never marked the school, so it only releases the lock.
    if (!f.Anteprima) web.LiberaScuola(id);
    web.Web().UnlockSchool(id);
    ui_.DoEvents();
    // A preview published nothing: the log files of a publication stay as they are.
    if (!f.Anteprima && (f.PubblicaTutto || f.PubblicaMaestri || f.PubblicaImpostazioni))
        WriteLogFile("SiteUpdate.txt", "done\r\n");
    // Only the last cycle reports and unloads. Earlier errors, refused rows, cut texts or a log
    // file that failed give status 1.
    if (Ciclo_ >= f.NumeroCicli) {
        Report();
        const bool omissions = !erroriCicliPrecedenti_.empty() || !TestoErrori_.empty() || !refused_.empty() ||
                               !cut_.empty() || logFailed_;
        Unload(omissions ? 1 : 0);
    }
}

// The stages of one cycle, in order. The instructors and the private-lesson price lists are
// published only in cycle 1.
void frmMain::PubblicaStadi(int32_t id, const std::string& idText, int32_t filtro) {
    const RunFlags& f = context().flags;
    CDBQueryAzure& web = db().DBQueryAzure();
    if (f.PubblicaTutto || f.PubblicaImpostazioni) {
        web.AggiornaImpostazioni(id, Ciclo_);
        web.EliminaLivelli(codiceScuola_);
        web.InserisciLivelli(idText, codiceScuola_);
        web.EliminaLingueEsistenti(codiceScuola_);
        web.InserisciLingue(codiceScuola_);
        web.EliminaSpecialita(idText);
        web.InserisciSpecialita(idText, codiceScuola_);
    }
    if ((f.PubblicaTutto || f.PubblicaMaestri) && Ciclo_ != 2) {
        ProgressWithTime("Aggiornamento Archivio Maestri WEB ");
        web.EliminaMaestri(idText);
        web.InserisciMaestri(idText, codiceScuola_);
    }
    if ((f.PubblicaTutto || f.PubblicaListiniPrivate) && Ciclo_ != 2) {
        ProgressWithTime("Aggiornamento Listini Ore Private ");
        web.AggiornaListiniPrivate(id);
    }
    if (f.PubblicaTutto || f.PubblicaImpostazioni) {
        ProgressWithTime("Aggiornamento Impostazioni");
        web.EliminaTipologieServiziAggiuntivi(idText);
        web.AggiornaTipologieServiziAggiuntivi(idText, codiceScuola_);
        web.EliminaListiniServiziAggiuntivi(idText);
        web.AggiornaListiniServiziAggiuntivi(idText, codiceScuola_);
        web.EliminaCorsiServizi(idText);
        web.AggiornaCorsiServizi(idText, codiceScuola_);
        web.EliminaTipologieCorsiWEB(idText);
        web.InserisciTipologieCorsiWEB(codiceScuola_, id, Ciclo_);
        web.EliminaUtentiWEB(idText);
        web.InserisciUtentiWEB(codiceScuola_, id);
        web.EliminaAgenzie(idText);
        web.InserisciAgenzie(codiceScuola_, id);
        web.EliminaAgenzieMaestro(id);
        web.InserisciAgenzieMaestro(codiceScuola_, id);
        web.EliminaLivelliNascosti(id);
        web.InserisciLivelliNascosti(codiceScuola_, idText);
    }
    if (f.PubblicaTutto || f.PubblicaBuoni) {
        ProgressWithTime("Aggiornamento Impostazione Buoni");
        web.EliminaTipiBuono(idText);
        web.AggiornaTipiBuoni(idText, codiceScuola_);
    }
    // These run whatever the selectors, narrowed by filtro. The course loop below writes courses
    // back only when courses are selected and the list has rows.
    web.EliminaListinoCorsiConsumo(id, filtro);
    web.EliminaSessioniEsistenti(idText, filtro);
    web.EliminaRigheCorsoEsistenti(idText, filtro);
    if (f.PubblicaTutto || f.PubblicaCorsi) {
        rsCorsi_ = db().DBQuery().ListaCorsiWeb(Today(), Ciclo_, filtro);
        if (rsCorsi_.RecordCount() > 0) CourseLoop(id, idText);
    }
}

// A preview shows its omissions and touches no file. A selective run with messages gives one final
// box, chosen by errors first, then omissions; it rewrites SiteUpdateErr.txt only when there are
// omissions. A full or unattended run always removes the file and writes it again when there is
// anything to say.
void frmMain::Report() {
    RunContext& ctx = context();
    if (ctx.flags.Anteprima) {
        // The summaries said it all; a preview writes no log file of a publication.
        const std::string omissioni = Section(kOmissions, refused_) + Section(kCuts, cut_);
        if (!omissioni.empty()) ui_.ShowSummary("Anteprima:" + omissioni + "\n");
        return;
    }
    const std::string errori = erroriCicliPrecedenti_ + TestoErrori_;
    // Rows the cloud or the program refused, and texts cut to their column: always on disk.
    const std::string omissioni = Section(kOmissions, refused_) + Section(kCuts, cut_);
    if (!ctx.flags.PubblicaTutto && ctx.flags.MostraMessaggi) {
        // A window has no other place for the cycles' summaries.
        std::string riepilogo;
        if (ui_.SummaryInFinalMessage())
            for (const auto& s : summaries_) riepilogo += "\r\n\r\n" + s;
        // The note comes from SelectedCourseNote: a C<n> whose course is not a web course.
        const std::string nota = notaCorso_.empty() ? "" : "\r" + notaCorso_;  // C<n> of no web course
        if (!errori.empty()) {
            ui_.MsgBox("ATTENZIONE !\r\nAggiornamento del corso nello Shop-On-Line fallito : Controllare i Periodi ed il "
                       "listino del corso !" + nota + riepilogo,
                       MsgIcon::Critical, "Attenzione !");
        } else if (!omissioni.empty()) {
            ui_.MsgBox("ATTENZIONE !\r\nAggiornamento Shop-On Line eseguito con omissioni : vedere SiteUpdateErr.txt" +
                           nota + omissioni + riepilogo,
                       MsgIcon::Exclamation, "Attenzione !");
        } else {
            ui_.MsgBox("Aggiornamento Shop-On Line eseguito con successo !" + nota + riepilogo, MsgIcon::Information, "OK !");
        }
        if (!omissioni.empty() && RemoveLogFile("SiteUpdateErr.txt"))
            WriteLogFile("SiteUpdateErr.txt", errori + omissioni + "\r\n");
        return;
    }
    if (!RemoveLogFile("SiteUpdateErr.txt")) return;
    if (!errori.empty() || !omissioni.empty()) WriteLogFile("SiteUpdateErr.txt", errori + omissioni + "\r\n");
}

// Inside CourseLoop, the shared catalogue. Elsewhere it builds one for this course alone; the
// caller's `own` holds it, so it lives only as long as that pointer.
CourseCatalogue& frmMain::Catalogo(std::unique_ptr<CourseCatalogue>& own, int32_t idCorso) {
    if (catalogo_) return *catalogo_;
    own = std::make_unique<CourseCatalogue>(db(), std::vector<int32_t>{idCorso});
    return *own;
}

void frmMain::CourseLoop(int32_t idScuola, const std::string& idText) {
    CDBQueryAzure& web = db().DBQueryAzure();
    // Every list the loop reads is read once here, for all its courses.
    std::vector<int32_t> corsi;
    // Ids are collected first: the catalogue reads every course's data at once, before the loop.
    for (rsCorsi_.MoveFirst(); !rsCorsi_.IsEOF(); rsCorsi_.MoveNext()) corsi.push_back(rsCorsi_["IdCorso"].toLong());
    CourseCatalogue catalogo(db(), corsi);
    CatalogoInUso inUso(catalogo_, catalogo);
    // The courses not yet in the cloud get their rows first, all together, so that their ids
    // come back at once rather than one round trip each; each keeps its place in the order.
    std::vector<std::pair<int32_t, int16_t>> daAggiungere;
    std::set<int32_t> visti;
    // A course listed twice is added once, at the position of its first appearance (index + 1).
    for (size_t i = 0; i < corsi.size(); ++i)
        if (visti.insert(corsi[i]).second && web.CorsoEsiste(idText, corsi[i]) < 1)
            daAggiungere.emplace_back(corsi[i], static_cast<int16_t>(i + 1));
    // Maps each local course id to the web id the cloud gave it.
    std::map<int32_t, int32_t> aggiunti = web.InserisciCorsi(idText, codiceScuola_, daAggiungere);
    int16_t posizione = 1;
    rsCorsi_.MoveFirst();
    while (!rsCorsi_.IsEOF()) {
        int32_t idCorso = rsCorsi_["IdCorso"].toLong();
        int16_t lunghezza = NonNull(rsCorsi_["GiorniSessione"], "N").toInt();
        int32_t agenzia = IsTrue(rsCorsi_["ListinoInternet"]) ? catalogo.Prezzi().IdAgenziaWEB() : 0;
        std::string titolo = Text(rsCorsi_["TitoloWebLang1"]);
        bool aggiunto = true;
        int32_t idCorsoWeb = 0;
        if (auto riga = aggiunti.find(idCorso); riga != aggiunti.end()) {
            idCorsoWeb = riga->second;  // written before the loop, the first time the course comes
            // Erased on first use, so a later repeat of the same course finds it through
            // CorsoEsiste and is updated instead.
            aggiunti.erase(riga);
        } else if (idCorsoWeb = web.CorsoEsiste(idText, idCorso); idCorsoWeb < 1) {
            idCorsoWeb = web.InserisciCorso(idText, idCorso, codiceScuola_, posizione);
        } else {
            aggiunto = false;
            web.AggiornaCorso(idText, idCorso, idCorsoWeb, posizione);
        }
        ui_.DoEvents();
        Progress((aggiunto ? "Aggiunto il Corso :" : "Aggiornato il Corso :") + titolo);
        ++posizione;
        // TipoVenditaWEB 1 sells by consumption; otherwise ContinuativoWEB chooses continuous
        // sessions over fixed-length ones.
        if (NonNull(rsCorsi_["TipoVenditaWEB"], "N").toDouble() == 1) {
            PublishByConsumption(idScuola, idText, idCorso, idCorsoWeb);
        } else if (Flag(rsCorsi_["ContinuativoWEB"])) {
            PublishContinuous(idCorso, idCorsoWeb, agenzia);
            PublishSessions(idText, idCorso, idCorsoWeb);
        } else {
            PublishBySessions(idCorso, idCorsoWeb, agenzia, lunghezza);
            PublishSessions(idText, idCorso, idCorsoWeb);
        }
        rsCorsi_.MoveNext();
    }
    // The first-day marks still in an open group: one that cannot be committed stops the cycle.
    catalogo.Giorni().CommitMarks();
}

// With web id 0 the session and the course days are not written, but the consumption price lists
// still are. The school's own list comes first, with its web-agency flag from ListinoInternet,
// then one list per web agency without the flag.
void frmMain::PublishByConsumption(int32_t idScuola, const std::string& idText, int32_t idCorso, int32_t idCorsoWeb) {
    CDBQueryAzure& web = db().DBQueryAzure();
    std::unique_ptr<CourseCatalogue> proprio;
    CourseCatalogue& catalogo = Catalogo(proprio, idCorso);
    double primo = catalogo.Giorni().PrimoGiorno(idCorso);
    double ultimo = catalogo.Giorni().UltimoGiorno(idCorso);
    if (idCorsoWeb != 0) web.InserisciSessioneCorsoAconsumo(idScuola, idCorsoWeb, primo, ultimo);
    ListinoConsumo(idScuola, idCorso, Flag(rsCorsi_["ListinoInternet"]), primo, 0);
    Recordset agenzie = catalogo.AgenzieWeb();
    if (agenzie.RecordCount() > 0) {
        agenzie.MoveFirst();
        while (!agenzie.IsEOF()) {
            ListinoConsumo(idScuola, idCorso, false, primo, NonNull(agenzie["idAgenzia"], "N").toLong());
            agenzie.MoveNext();
        }
    }
    if (idCorsoWeb != 0) {
        Recordset giorni = catalogo.Giorni().RigheCorso(idCorso, primo);
        web.InserisciRigheCorso(idText, idCorsoWeb, giorni);
    }
    ui_.DoEvents();
}

namespace {

// The course days as the session rules see them, with their dates for the price grid.
struct DayList {
    // Parallel vectors: index i of each describes the same course day.
    std::vector<CourseDay> days;
    std::vector<double> dates;
    std::vector<std::string> ritrovo, maps;
};

// Empty when the recordset is closed or has no rows.
DayList ReadDays(Recordset& rs) {
    DayList out;
    if (!rs.IsOpen() || rs.RecordCount() == 0) return out;
    rs.MoveFirst();
    while (!rs.IsEOF()) {
        double date = rs["Data"].toDate();
        out.days.push_back({date, Flag(rs["PrimoGiornoWeb"]),
                            Flag(rs["PrimoGiornoWebForzato"])});
        out.dates.push_back(date);
        out.ritrovo.push_back(Text(rs["ritrovo"]));
        out.maps.push_back(Text(rs["Maps"]));
        rs.MoveNext();
    }
    return out;
}

}  // namespace

void frmMain::PublishContinuous(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia) {
    // A fresh empty session set for this course; first days are marked before the rows are read,
    // so firstDay reflects the new marks.
    PreparaSessioni();
    MarcaPrimiGiorni(idCorso);
    std::unique_ptr<CourseCatalogue> proprio;
    CourseDays& giorni = Catalogo(proprio, idCorso).Giorni();
    double primo = giorni.PrimoGiorno(idCorso);
    double ultimo = giorni.UltimoGiorno(idCorso);
    Recordset rs = giorni.RigheCorso(idCorso, primo);
    DayList list = ReadDays(rs);
    if (list.days.empty()) return;
    std::string descrizione = Text(rsCorsi_["DescrizioneCorso"]);
    int16_t nrGiorni = NonNull(rsCorsi_["NrGiorni"], "N").toInt();
    // Without SoloDalPrimoGiornoWEB, or with a single day, one session runs from the first to the
    // last day, at the first row's meeting place.
    if (!Flag(rsCorsi_["SoloDalPrimoGiornoWEB"]) || list.days.size() == 1) {
        // One session over the whole course.
        AggiungiSessione(idCorso, idCorsoWeb, primo, ultimo, list.ritrovo[0], list.maps[0], descrizione, nrGiorni, agenzia);
        return;
    }
    for (const SessionSpan& span : ContinuousSessions(list.days))
        AggiungiSessione(idCorso, idCorsoWeb, list.dates[span.first], list.dates[span.last], list.ritrovo[span.place],
                         list.maps[span.place], descrizione, nrGiorni, agenzia);
}

void frmMain::PublishBySessions(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia, int16_t lunghezza) {
    PreparaSessioni();
    MarcaPrimiGiorni(idCorso);
    std::unique_ptr<CourseCatalogue> proprio;
    CourseDays& giorni = Catalogo(proprio, idCorso).Giorni();
    double oggi = Today();
    // A session that began before today but still runs is included.
    Recordset rs = giorni.RigheCorso(idCorso, oggi - lunghezza + 1);
    DayList list = ReadDays(rs);
    if (list.days.empty()) return;
    size_t start = 0;
    bool found = false;
    for (size_t i = 0; i < list.days.size() && !found; ++i)
        if (list.days[i].firstDay) {
            start = i;
            found = true;
        }
    if (!found) {
        // No first day from there on: start from the last first day of the last 150 days.
        Recordset older = giorni.RigheCorso(idCorso, oggi - 150);
        list = ReadDays(older);
        // The loop does not stop, so `start` ends at the last first day found; `list` now holds
        // the older rows, and the spans index into it.
        for (size_t i = 0; i < list.days.size(); ++i)
            if (list.days[i].firstDay) {
                start = i;
                found = true;
            }
    }
    if (!found) return;
    std::vector<SessionSpan> spans;
    if (Flag(rsCorsi_["SoloDalPrimoGiornoWEB"])) {
        // A session from first days is built only over dates the course actually has.
        spans = SessionsFromFirstDays(list.days, start, lunghezza,
                                      [&](double date) { return !giorni.NonEsisteGiorno(idCorso, date); });
    } else {
        spans = SessionsFromStart(list.days, start, lunghezza, Flag(rsCorsi_["SoloPrimiGiorni"]));
    }
    std::string descrizione = Text(rsCorsi_["DescrizioneCorso"]);
    int16_t nrGiorni = NonNull(rsCorsi_["NrGiorni"], "N").toInt();
    for (const SessionSpan& span : spans)
        AggiungiSessione(idCorso, idCorsoWeb, list.dates[span.first], list.dates[span.last], list.ritrovo[span.place],
                         list.maps[span.place], descrizione, nrGiorni, agenzia);
}

void frmMain::PublishSessions(const std::string& idText, int32_t idCorso, int32_t idCorsoWeb) {
    // With no session rows, neither the sessions nor the course days are written.
    if (!rsSessioni_.IsOpen() || rsSessioni_.RecordCount() == 0) return;
    CDBQueryAzure& web = db().DBQueryAzure();
    rsSessioni_.Sort("DataDal");
    ui_.DoEvents();
    if (idCorsoWeb != 0) web.InserisciSessioneCorso(idText, idCorsoWeb, rsSessioni_);
    ui_.DoEvents();
    ui_.DoEvents();
    if (idCorsoWeb != 0) {
        std::unique_ptr<CourseCatalogue> proprio;
        CourseDays& giorniCorso = Catalogo(proprio, idCorso).Giorni();
        Recordset giorni = giorniCorso.RigheCorso(idCorso, giorniCorso.PrimoGiorno(idCorso));
        web.InserisciRigheCorso(idText, idCorsoWeb, giorni);
    }
    ui_.DoEvents();
}

// Recomputes the first-day marks from a year of course days. The stored PrimoGiornoWeb is read as
// false and only the forced marks are kept, so the marks come from FirstDayMarks alone; keys holds
// the IDRigaCorso of the same index.
void frmMain::MarcaPrimiGiorni(int32_t idCorso) {
    bool settimanale = Flag(rsCorsi_["Settimanale"]);
    int16_t nrGiorni = NonNull(rsCorsi_["NrGiorni"], "N").toInt();
    bool soloDalPrimo = Flag(rsCorsi_["SoloDalPrimoGiornoWEB"]);
    std::unique_ptr<CourseCatalogue> proprio;
    CourseDays& giorni = Catalogo(proprio, idCorso).Giorni();
    std::vector<int32_t> primi;
    Recordset rs = giorni.RigheCorso(rsCorsi_["IdCorso"].toLong(), Today() - 365);
    if (rs.IsOpen() && rs.RecordCount() > 0) {
        std::vector<CourseDay> days;
        std::vector<int32_t> keys;
        rs.MoveFirst();
        while (!rs.IsEOF()) {
            days.push_back({rs["Data"].toDate(), false, Flag(rs["PrimoGiornoWebForzato"])});
            keys.push_back(NonNull(rs["IDRigaCorso"], "N").toLong());
            rs.MoveNext();
        }
        std::vector<bool> marks = FirstDayMarks(days, settimanale, nrGiorni, soloDalPrimo);
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i]) primi.push_back(keys[i]);
    }
    // The course's marks are cleared and its first days marked. A mark that cannot be
    // written (the file locked past the wait, a full disk) stops the cycle: sessions cut from
    // stale marks would be wrong or missing.
    giorni.ScriviPrimiGiorni(idCorso, primi);
    // Inside the loop, CourseLoop commits every course's marks once at its end.
    if (proprio) giorni.CommitMarks();  // outside the course loop nobody else commits them
}

// Every call replaces rsSessioni_ with an empty in-memory set. The fields, built once per process,
// are 1 id, 2 dates and 40 list prices, 40 prices and 40 deposits, then meeting place, map and
// agency: 126 in all.
void frmMain::PreparaSessioni() {
    // The fields never change: made once, shared by every course's sessions.
    static const Recordset shape = [] {
        std::vector<FieldInfo> fields;
        auto add = [&](const std::string& name, Variant::Type type, int size = 0) {
            FieldInfo f;
            f.name = name;
            f.type = type;
            f.size = size;
            fields.push_back(f);
        };
        add("IdcorsoWeb", Variant::Type::Int64);
        add("DataDal", Variant::Type::Date);
        add("DataAl", Variant::Type::Date);
        for (const char* prefix : {"Lis", "Prz"})
            for (int d = 1; d <= 40; ++d) add(prefix + std::to_string(d) + "gg", Variant::Type::Double);
        for (int d = 1; d <= 40; ++d) add("Prz" + std::to_string(d) + "ggPag", Variant::Type::Double);
        add("Ritrovo", Variant::Type::Text, 50);
        add("Maps", Variant::Type::Text, 255);
        add("IDAgenzia", Variant::Type::Int64);
        return Recordset::InMemory(std::move(fields));
    }();
    rsSessioni_ = Recordset::InMemory(shape);
}

void frmMain::AddError(const std::string& descrizione, double dal, double al) {
    // The first 30 missing prices are listed one per line; the 31st adds the closing notice and
    // later ones only count, the count stopping at INT16_MAX.
    if (NumeroErrori_ < 30) {
        TestoErrori_ += "\r\n- " + descrizione + " Periodo " + FormatPattern(Variant::Date(dal), "DD/MM/YYYY") + " -> " +
                        FormatPattern(Variant::Date(al), "DD/MM/YYYY") + " Listino Mancante - prezzo nullo";
    } else if (NumeroErrori_ == 30) {
        TestoErrori_ += "SEGUONO ALTRI ERRORI.....";
    }
    if (NumeroErrori_ < INT16_MAX) ++NumeroErrori_;
}

// Adds the rows of one session to rsSessioni_. Row k = 0 is the session's own price list; row k >=
// 1 is the k-th agency of the grid. A row is added only when each of its first `limit` day prices
// is above 0. Only missing prices in row 0 are reported, one error per missing day.
void frmMain::AggiungiSessione(int32_t idCorso, int32_t idCorsoWeb, double dal, double al, const std::string& ritrovo,
                               const std::string& maps, const std::string& descrizione, int16_t nrGiorni,
                               int32_t idAgenzia) {
    std::unique_ptr<CourseCatalogue> proprio;
    CourseCatalogue& catalogo = Catalogo(proprio, idCorso);
    CoursePrices& prezzi = catalogo.Prezzi();
    const std::vector<Variant>& agenzie = catalogo.AgenzieGriglia();
    const long n = static_cast<long>(agenzie.size());
    const Acconto acconto(rsCorsi_);
    // Example: nrGiorni 7 checks days 1 to 7; 0 or more than 40 checks all 40.
    const int limit = (nrGiorni == 0 || nrGiorni > 40) ? 40 : nrGiorni;
    // The list price is the school's for every row: the same 40 prices each time.
    const CoursePrices::Grid& lis = prezzi.Griglia(idCorso, dal, 0, 0, true);
    for (long k = 0; k <= n; ++k) {
        int32_t agenzia = idAgenzia;
        if (k >= 1) {
            try {
                // An agency id that cannot be read becomes 0.
                agenzia = NonNull(agenzie[k - 1], "N").toLong();
            } catch (const Error&) {
                agenzia = 0;
            }
        }
        const CoursePrices::Grid& prz = prezzi.Griglia(idCorso, dal, agenzia, static_cast<int16_t>(k), false);
        bool complete = true;
        for (int d = 1; d <= limit; ++d) {
            if (prz[d] > 0) continue;
            complete = false;
            if (k == 0) AddError(descrizione, dal, al);
        }
        if (complete) {
            try {
                // In the order of PreparaSessioni's fields.
                Row row;
                row.reserve(126);
                row.emplace_back(int64_t{idCorsoWeb});
                row.push_back(Variant::Date(dal));
                row.push_back(Variant::Date(al));
                for (int d = 1; d <= 40; ++d) row.emplace_back(lis[d]);
                for (int d = 1; d <= 40; ++d) row.emplace_back(prz[d]);
                for (int d = 1; d <= 40; ++d) row.emplace_back(acconto.Di(prz[d]));
                // The fields hold 50 and 255 characters; a longer text is cut, not refused.
                row.emplace_back(LeftChars(ritrovo, 50));
                row.emplace_back(LeftChars(maps, 255));
                // Row 0 is stored with agency 0 even when the session came with a web agency.
                row.emplace_back(int64_t{k == 0 ? 0 : agenzia});
                if (!rsSessioni_.IsOpen()) PreparaSessioni();
                rsSessioni_.AddRow(std::move(row));
            } catch (const Error&) {
                // A row whose values cannot be built or added is dropped without an error.
                rsSessioni_.CancelUpdate();
            }
        }
    }
    ui_.DoEvents();
}

// The course id is not used; the deposit comes from the current row of rsCorsi_.
double frmMain::AccontoOnline(int32_t /*idCorso*/, double prezzo) { return Acconto(rsCorsi_).Di(prezzo); }

// Writes one consumption price per row the price list gives. With an agency discount the price is
// the base list price less the discount, rounded by the configuration; otherwise it is the row's
// own price. A row that cannot be read or written is skipped without a message.
void frmMain::ListinoConsumo(int32_t idScuola, int32_t idCorso, bool agenziaWeb, double giorno, int32_t idAgenzia) {
    std::unique_ptr<CourseCatalogue> proprio;
    CoursePrices& prezzi = Catalogo(proprio, idCorso).Prezzi();
    const std::vector<CoursePrices::DayPrice> righe = prezzi.ListaGGConsumo(idCorso, giorno, agenziaWeb, idAgenzia);
    if (righe.empty()) return;
    const double sconto = prezzi.ScontoCollettive(idAgenzia);
    const Acconto acconto(rsCorsi_);
    for (const CoursePrices::DayPrice& riga : righe) {
        try {
            int16_t giorni = NonNull(riga.giorni, "N").toInt();
            double prezzoRiga = NonNull(riga.prezzo, "N").toDouble();
            double base = prezzi.ListinoGGConsumo(idCorso, giorno, giorni);
            // Without a base list price for that many days, the row's price is the base.
            if (base == 0) base = prezzoRiga;
            // Example: a 10% discount, rounded half to even to 1 decimal of 0.1, on a base of 80
            // gives 72 before the configuration's rounding.
            double prezzo = sconto != 0
                                ? db().Configurazione().PrezzoArrotondato(base * (1 - RoundHalfEven(sconto / 100, 1)))
                                : prezzoRiga;
            double pagato = acconto.Di(prezzo);
            db().DBQueryAzure().InserisciListinoCorsiConsumo(idScuola, idCorso, giorni, base, prezzo, pagato, idAgenzia);
        } catch (const Error&) {
        }
    }
}

}  // namespace tw
