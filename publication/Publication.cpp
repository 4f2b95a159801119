#include "publication/Publication.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include "platform/StopSignal.h"
#include "publication/CTarvelo.h"
#include "publication/CTarveloDB.h"
#include "publication/CommandLine.h"
#include "publication/CycleStages.h"
#include "publication/CycleSummary.h"
#include "publication/FrontEnd.h"
#include "publication/RunContext.h"
#include "publication/StartFailure.h"
#include "queries/CDBQuery.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"
#include "web/LinkSecurity.h"
#include "web/SchoolGrants.h"

namespace tw {
namespace {

const char* kNoServer = "Connessione al server mancante......Pubblicazione non possibile !";
const char* kNoServerSciClub =
    "Connessione al server per Pubblicazione SCI CLUB mancante......Pubblicazione non possibile !";
const char* kPaymentInProgress = "Transazione In corso - Pubblicazione corsi interrotta. Riprovare fra qualche minuto....";
const char* kCycleCaption = "Pubblicazione WEB in Corso.....CICLO ";
const char* kCycleStart = "Inizio procedura creazione spazio WEB ";
const char* kStopped = "Pubblicazione interrotta per un errore : ";
const char* kStoppedBySignal = "Pubblicazione interrotta dal segnale ";
const char* kRetrying = "Collegamento al server interrotto, nuovo tentativo fra ";
const char* kWaitingForSchool = "Un'altra pubblicazione della scuola e' in corso: attesa...";
const char* kSchoolBusy =
    "Un'altra pubblicazione della scuola e' in corso da troppo tempo - Pubblicazione non eseguita. Riprovare piu' tardi.";
const char* kPreviewHead = "ANTEPRIMA (--dry-run): nulla e' stato pubblicato; una pubblicazione farebbe:\n";

// Pauses between attempts after a passing fault: 2 s, doubling, at most 30 s.
constexpr int kFirstPauseSeconds = 2;
constexpr int kLongestPauseSeconds = 30;
// Seconds a local statement waits for another program's lock when the settings say nothing.
constexpr int kDefaultLocalLockSeconds = 30;

// A preview's local writes (first-day marks) inside a transaction undone at the end, however
// the cycle ends; nothing for a real run.
class LocalPreview {
public:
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

Publication::Publication(CTarvelo& root, FrontEnd& ui, std::string commandLine)
    : root_(root), ui_(ui), commandLine_(std::move(commandLine)), files_(root.TVDB().Context().programDir) {}

CTarveloDB& Publication::db() { return root_.TVDB(); }
RunContext& Publication::context() { return root_.TVDB().Context(); }

void Publication::Progress(const std::string& text) { ui_.SetProgress(text); }

void Publication::Unload(int status) {
    exitStatus_ = status;
    loaded_ = false;
    ui_.ShowProgress(false);
    ui_.SetMousePointer(MousePointer::Default);
    ui_.Unload();
}

void Publication::Start() {
    RunContext& ctx = context();
    CConfigurazione& cfg = db().Configurazione();
    std::string version = SpecSQL("%N.%N.%N", {Variant(int32_t{TW_VERSION_MAJOR}), Variant(int32_t{TW_VERSION_MINOR}),
                                              Variant(int32_t{TW_VERSION_PATCH})});
    ui_.SetCaption("Tarvelo WEB " + version);
    school_.code = cfg.codiceScuola();
    ui_.SetSchoolCode(school_.code);
    ctx.flags.NumeroCicli = cfg.codiceScuolaAlt().empty() ? 1 : 2;
    loaded_ = true;

    std::string error;
    switch (ReadCommandLine(commandLine_, ctx.flags, &error)) {
        case CommandLineAction::EndAtOnce: Unload(0); return;
        case CommandLineAction::Invalid: RefuseStart(5, error, MsgIcon::Critical); return;
        case CommandLineAction::Run: break;
    }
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
    try {
        web.Initialize();
    } catch (const Error& e) {
        // The cloud database cannot even be set up (bad settings): as good as unreachable.
        RefuseStart(3, std::string(kNoServer) + "\r" + where + "\r" + OneLine(e.what()), MsgIcon::Critical);
        return;
    }
    school_.id = web.idScuola(school_.code);
    ui_.SetSchoolId(Str(double(school_.id)));
    if (school_.id == 0) {
        std::string cause = !web.LastError().empty() ? OneLine(web.LastError())
                            : school_.code.empty() ? "the school code is blank (codiceScuolaWEB of Master)"
                                                     : UnknownSchoolCause(school_.code);
        RefuseStart(3, std::string(kNoServer) + "\r" + where + "\r" + cause, MsgIcon::Critical);
        return;
    }
    if (!SecondIdentityAllowed(where)) return;
    TellLink();
    if (web.TransazioneIncorso(school_.id)) {
        std::string cause = !web.LastError().empty()
                                ? "cannot tell, so the run does not start: " + OneLine(web.LastError())
                                : "t_TransazioniInCorso holds a payment of school " + NumberText(double(school_.id));
        RefuseStart(4, std::string(kPaymentInProgress) + "\r" + where + "\r" + cause, MsgIcon::Information);
        return;
    }
    outcome_.courseNote = SelectedCourseNote();
    if (!outcome_.courseNote.empty()) ctx.log.Note(outcome_.courseNote);
    ui_.Show();
}

std::string Publication::UnknownSchoolCause(const std::string& code) {
    CDBQueryAzure& web = db().DBQueryAzure();
    // Where the shop keeps each login to its schools, a school of another login is invisible:
    // say so, rather than "unknown", so that the school and the shop know what to fix.
    if (auto granted = GrantedSchools(web.Web())) return NotGrantedText(web.Settings().user, code, *granted);
    return "no school with code '" + code + "' in t_Scuole";
}

bool Publication::SecondIdentityAllowed(const std::string& where) {
    if (context().flags.NumeroCicli < 2) return true;
    CDBQueryAzure& web = db().DBQueryAzure();
    const std::string code = db().Configurazione().codiceScuolaAlt();
    if (web.idScuola(code) != 0 || !web.LastError().empty()) return true;  // the second cycle tells a failure
    // A second identity the login may not publish stops the run before the first cycle writes.
    auto granted = GrantedSchools(web.Web());
    if (!granted) return true;
    RefuseStart(3, std::string(kNoServerSciClub) + "\r" + where + "\r" + NotGrantedText(web.Settings().user, code, *granted),
                MsgIcon::Critical);
    return false;
}

void Publication::TellLink() {
    RunContext& ctx = context();
    auto link = db().DBQueryAzure().Web().Link();
    if (!link) return;
    linkText_ = LinkSecurityText(*link);
    ctx.log.Note(linkText_);
    if (link->network && !link->Encrypted()) {
        ctx.log.Warning(PlainLinkWarning());
        ui_.Warning("Attenzione: " + PlainLinkWarning());
    }
}

void Publication::RefuseStart(int status, const std::string& text, MsgIcon icon) {
    RunContext& ctx = context();
    ctx.Message(text, icon);
    ReportStartFailure(ctx.flags, ui_, ctx.programDir, text);
    Unload(status);
}

std::string Publication::SelectedCourseNote() {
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
    if (db().DBQueryAzure().CorsoEsiste(NumberText(double(school_.id)), corso) > 0)
        return "Il corso " + n + " non è più un corso web della scuola: tolte dal sito le sue sessioni e i suoi giorni.";
    return "Il corso " + n + " non è tra i corsi web della scuola: nessun corso pubblicato.";
}

void Publication::Publish() {
    if (!loaded_) return;
    RunContext& ctx = context();
    ui_.ShowProgress(true);
    ui_.SetMousePointer(MousePointer::Hourglass);
    school_.ciclo = 1;
    if (ctx.flags.NumeroCicli > 1) ui_.SetCycleCaption(std::string(kCycleCaption) + "1");
    try {
        PubblicaCiclo();
        if (loaded_ && ctx.flags.NumeroCicli > 1 && StartSecondCycle()) PubblicaCiclo();
    } catch (const StopRequested& stop) {
        StopOnError(kStoppedBySignal + StopSignal::Name(stop.signal), 5, false);
    } catch (const CloudGone& gone) {
        StopOnError(gone.reason, gone.status, false);
    } catch (const TransactionLost& lost) {
        StopOnError(lost.reason);
    } catch (const Error& e) {
        StopOnError(e.what());
    }
}

bool Publication::StartSecondCycle() {
    RunContext& ctx = context();
    CDBQueryAzure& web = db().DBQueryAzure();
    school_.ciclo = 2;
    school_.code = db().Configurazione().codiceScuolaAlt();
    ui_.SetSchoolCode(school_.code);
    web.Initialize();
    school_.id = web.idScuola(school_.code);
    ui_.SetSchoolId(Str(double(school_.id)));
    if (school_.id == 0) {
        ctx.Message(kNoServerSciClub, MsgIcon::Critical);
        Unload(3);
        return false;
    }
    if (web.TransazioneIncorso(school_.id)) {
        ctx.Message(kPaymentInProgress, MsgIcon::Information);
        Unload(4);
        return false;
    }
    ui_.SetCycleCaption(std::string(kCycleCaption) + "2");
    ui_.SetMousePointer(MousePointer::Hourglass);
    ui_.ShowProgress(true);
    return true;
}

void Publication::StopOnError(const std::string& what, int status, bool prefix) {
    RunContext& ctx = context();
    CDBQueryAzure& web = db().DBQueryAzure();
    // What the cycle wrote is undone: the shop keeps the previous catalogue.
    if (web.HasComponent()) web.Web().RollbackCycle();
    std::string text = prefix ? kStopped + what : what;
    ctx.Message(text, MsgIcon::Critical);
    ui_.ReportStop(text);
    // Always on disk: an unattended run must leave a trace, and a run with messages may have
    // had nobody to read them.
    std::string missing = earlierMissing_ + missing_.TestoErrori;
    files_.Write("SiteUpdateErr.txt", (missing.empty() ? text : text + missing) + "\r\n");
    // The school must not stay marked as being updated.
    try {
        if (school_.id != 0 && web.HasComponent()) {
            web.LiberaScuola(school_.id);
            web.Web().UnlockSchool(school_.id);
        }
    } catch (const Error&) {
        // The cloud is out of reach: the mark stays until the school's next run, and the stop
        // itself is already told.
    }
    Unload(status);
}

void Publication::Pause(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (StopSignal::Requested()) throw StopRequested{StopSignal::Number()};
        ui_.DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void Publication::LockSchool() {
    CloudWriter& w = db().DBQueryAzure().Web();
    const int wait = db().DBQueryAzure().Settings().schoolWaitSeconds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
    bool told = false;
    while (true) {
        bool held = false;
        try {
            held = w.TryLockSchool(school_.id);
        } catch (const DbError& e) {
            throw TransactionLost{e.what(), w.PassingFailure(e)};
        }
        if (held) break;
        if (std::chrono::steady_clock::now() >= deadline) throw CloudGone{kSchoolBusy, 4};
        if (!told) Progress(kWaitingForSchool);
        told = true;
        Pause(1);
    }
    if (told) ProgressWithTime(ui_, kCycleStart);
}

void Publication::SetLocalLockWait() {
    const int seconds = GetProfileSeconds(context().programDir / "TVDataServer.ini", "DataBase", "AttesaBlocco",
                                          kDefaultLocalLockSeconds);
    db().DS().SetLockWait(std::chrono::seconds(seconds));
}

void Publication::PublishOnce() {
    CDBQueryAzure& web = db().DBQueryAzure();
    CloudWriter& w = web.Web();
    const RunFlags& f = context().flags;
    web.ForgetCycleReads();
    missing_.Clear();
    LockSchool();
    const auto started = std::chrono::steady_clock::now();
    try {
        web.UseCloudColumnWidths();
    } catch (const DbError& e) {
        throw TransactionLost{e.what(), w.PassingFailure(e)};
    }
    // The mark is committed on its own, so the shop sees it while the cycle runs; a preview
    // changes nothing the shop could see.
    if (!f.Anteprima) web.OccupaScuola(school_.id);
    {
        // Prices and lists recur for every session and agency.
        ReadCacheScope cache(db().DS());
        LocalPreview local(db().DS(), f.Anteprima);
        w.CompareWithCloud(!f.PubblicazioneCompleta && !web.Settings().fullRewrite);
        w.BeginCycle();
        CycleStages(db(), ui_, f, school_, missing_).Run();
        if (f.Anteprima) {
            w.FlushCycle();  // every write reaches the server, to count what it takes
            w.RollbackCycle();
        } else {
            w.CommitCycle();
        }
    }
    const CycleReport& report = w.Report();
    for (const auto& line : report.refused) outcome_.refused.push_back(line);
    for (const auto& line : report.cut) outcome_.cut.push_back(line);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
    outcome_.summaries.push_back((f.Anteprima ? std::string(kPreviewHead) : std::string()) +
                                 CycleSummaryText(report, school_.ciclo, school_.code, spent.count()));
    context().log.Append(outcome_.summaries.back());
    if (!f.ModoSilenzioso)
        ui_.ShowSummary(school_.ciclo == 1 && !linkText_.empty() ? linkText_ + "\n" + outcome_.summaries.back()
                                                                 : outcome_.summaries.back());
}

void Publication::PubblicaCiclo() {
    RunContext& ctx = context();
    const RunFlags& f = ctx.flags;
    CDBQueryAzure& web = db().DBQueryAzure();
    ui_.DoEvents();
    ProgressWithTime(ui_, kCycleStart);
    ui_.SetServerLabel(ctx.webDatabaseName);
    earlierMissing_ += missing_.TestoErrori;
    missing_.Clear();
    school_.idText = NumberText(double(school_.id));
    school_.corso = f.CorsoSelezionato > 0 ? f.CorsoSelezionato : 0;
    SetLocalLockWait();

    // A passing fault (a lost link, a server restarting, a silent link) undoes the cycle's
    // transaction; the cycle starts again on a new connection, within the retry budget.
    const int budget = web.Settings().retrySeconds;
    const auto start = std::chrono::steady_clock::now();
    int pause = kFirstPauseSeconds;
    while (true) {
        try {
            PublishOnce();
            break;
        } catch (const TransactionLost& lost) {
            web.Web().RollbackCycle();
            web.Web().UnlockSchool(school_.id);
            web.Web().Disconnect();
            if (!lost.transient) throw;
            // The last attempt comes when the budget ends, not a pause before it: a link back
            // by then is still used.
            const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
            const int left = budget - static_cast<int>(spent.count());
            if (left <= 0) throw CloudGone{std::string(kNoServer) + "\r" + lost.reason, 3};
            const int wait = std::min(pause, left);
            Progress(kRetrying + std::to_string(wait) + " s: " + lost.reason);
            Pause(wait);
            pause = std::min(pause * 2, kLongestPauseSeconds);
            ProgressWithTime(ui_, kCycleStart);
        }
    }

    ui_.ShowProgress(false);
    ui_.SetMousePointer(MousePointer::Default);
    ui_.DoEvents();
    if (!f.Anteprima) web.LiberaScuola(school_.id);
    web.Web().UnlockSchool(school_.id);
    ui_.DoEvents();
    // A preview published nothing: the log files of a publication stay as they are.
    if (!f.Anteprima && (f.PubblicaTutto || f.PubblicaMaestri || f.PubblicaImpostazioni))
        files_.Write("SiteUpdate.txt", "done\r\n");
    if (school_.ciclo >= f.NumeroCicli) {
        outcome_.missingPrices = earlierMissing_ + missing_.TestoErrori;
        ReportRun(outcome_, f, ui_, files_);
        Unload(outcome_.HasOmissions() || files_.Failed() ? 1 : 0);
    }
}

}  // namespace tw
