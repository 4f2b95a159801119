#include "publication/RunReport.h"

#include "publication/FrontEnd.h"
#include "publication/LogFiles.h"
#include "publication/RunContext.h"
#include "web/CloudWriter.h"

namespace tw {
namespace {

const char* kOmissions = "Righe non pubblicate";
const char* kCuts = "Testi ridotti alla larghezza della colonna";
const char* kRepairs = "Testi con caratteri non validi, corretti";

// Lines headed by a title, each "- line"; empty when there are none.
std::string Section(const char* title, const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    std::string text = std::string("\r\n") + title + " (" + std::to_string(lines.size()) + "):";
    for (const auto& l : lines) text += "\r\n- " + l;
    return text;
}

}  // namespace

void ReportRun(const RunOutcome& outcome, const RunFlags& flags, FrontEnd& ui, LogFiles& files) {
    // Rows the cloud or the program refused, texts cut to their column and texts repaired:
    // always on disk.
    std::vector<std::string> cuts, repairs;
    for (const std::string& line : outcome.cut) (IsRepairLine(line) ? repairs : cuts).push_back(line);
    const std::string omissions =
        Section(kOmissions, outcome.refused) + Section(kCuts, cuts) + Section(kRepairs, repairs);
    if (flags.Anteprima) {
        // The summaries said it all; a preview writes no log file of a publication.
        if (!omissions.empty()) ui.ShowSummary("Anteprima:" + omissions + "\n");
        return;
    }
    const std::string& missing = outcome.missingPrices;
    if (!flags.PubblicaTutto && flags.MostraMessaggi) {
        // A window has no other place for the cycles' summaries.
        std::string summaries;
        if (ui.SummaryInFinalMessage())
            for (const auto& s : outcome.summaries) summaries += "\r\n\r\n" + s;
        const std::string note = outcome.courseNote.empty() ? "" : "\r" + outcome.courseNote;
        if (!missing.empty()) {
            ui.MsgBox("ATTENZIONE !\r\nAggiornamento del corso nello Shop-On-Line fallito : Controllare i Periodi ed il "
                      "listino del corso !" + note + summaries,
                      MsgIcon::Critical, "Attenzione !");
        } else if (!omissions.empty()) {
            ui.MsgBox("ATTENZIONE !\r\nAggiornamento Shop-On Line eseguito con omissioni : vedere SiteUpdateErr.txt" +
                          note + omissions + summaries,
                      MsgIcon::Exclamation, "Attenzione !");
        } else {
            ui.MsgBox("Aggiornamento Shop-On Line eseguito con successo !" + note + summaries, MsgIcon::Information, "OK !");
        }
        if (!omissions.empty() && files.Remove("SiteUpdateErr.txt")) files.Write("SiteUpdateErr.txt", missing + omissions + "\r\n");
        return;
    }
    if (!files.Remove("SiteUpdateErr.txt")) return;
    if (!missing.empty() || !omissions.empty()) files.Write("SiteUpdateErr.txt", missing + omissions + "\r\n");
}

}  // namespace tw
