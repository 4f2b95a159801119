#include "publication/CourseLoop.h"

#include <map>
#include <set>
#include <utility>

#include "platform/Date.h"
#include "platform/Error.h"
#include "publication/CTarveloDB.h"
#include "publication/FrontEnd.h"
#include "publication/SessionCutting.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"

namespace tw {
namespace {

// A local flag read as the run-time compares it with True: -1, or a boolean true.
bool IsTrue(const Variant& v) { return !v.isNull() && !v.isEmpty() && !v.isText() && v.toDouble() == -1; }

bool Flag(const Variant& v) {
    try {
        return NonNull(v, "N").toBool();
    } catch (const Error&) {
        return false;
    }
}

std::string Text(const Variant& v) { return NonNull(v, "T").toText(); }

std::vector<int32_t> CourseIds(Recordset& rsCorsi) {
    std::vector<int32_t> ids;
    for (rsCorsi.MoveFirst(); !rsCorsi.IsEOF(); rsCorsi.MoveNext()) ids.push_back(rsCorsi["IdCorso"].toLong());
    return ids;
}

// The course days as the session rules see them, with their dates for the price grid.
struct DayList {
    std::vector<CourseDay> days;
    std::vector<double> dates;
    std::vector<std::string> ritrovo, maps;
};

DayList ReadDays(Recordset& rs) {
    DayList out;
    if (!rs.IsOpen() || rs.RecordCount() == 0) return out;
    rs.MoveFirst();
    while (!rs.IsEOF()) {
        double date = rs["Data"].toDate();
        out.days.push_back({date, Flag(rs["PrimoGiornoWeb"]), Flag(rs["PrimoGiornoWebForzato"])});
        out.dates.push_back(date);
        out.ritrovo.push_back(Text(rs["ritrovo"]));
        out.maps.push_back(Text(rs["Maps"]));
        rs.MoveNext();
    }
    return out;
}

// Prices a session for each span of the course's days.
void AddSessions(SessionPriceGrid& grid, const Recordset& course, int32_t idCorso, int32_t idCorsoWeb,
                 const DayList& list, const std::vector<SessionSpan>& spans, int32_t agenzia) {
    const std::string descrizione = Text(course["DescrizioneCorso"]);
    const int16_t nrGiorni = NonNull(course["NrGiorni"], "N").toInt();
    for (const SessionSpan& span : spans)
        grid.AggiungiSessione(idCorso, idCorsoWeb, list.dates[span.first], list.dates[span.last],
                              list.ritrovo[span.place], list.maps[span.place], descrizione, nrGiorni, agenzia);
}

}  // namespace

CourseLoop::CourseLoop(CTarveloDB& db, FrontEnd& ui, const CycleSchool& school, Recordset& rsCorsi,
                       MissingPrices& errors)
    : db_(db),
      ui_(ui),
      school_(school),
      rsCorsi_(rsCorsi),
      courses_(CourseIds(rsCorsi)),
      catalogue_(db, courses_),
      grid_(db, ui, rsCorsi, errors) {
    grid_.UseCatalogue(&catalogue_);
}

void CourseLoop::Run() {
    CDBQueryAzure& web = db_.DBQueryAzure();
    const std::string& idText = school_.idText;
    // The courses not yet in the cloud get their rows first, all together, so that their ids
    // come back at once rather than one round trip each; each keeps its place in the order.
    std::vector<std::pair<int32_t, int16_t>> toAdd;
    std::set<int32_t> seen;
    for (size_t i = 0; i < courses_.size(); ++i)
        if (seen.insert(courses_[i]).second && web.CorsoEsiste(idText, courses_[i]) < 1)
            toAdd.emplace_back(courses_[i], static_cast<int16_t>(i + 1));
    std::map<int32_t, int32_t> added = web.InserisciCorsi(idText, school_.code, toAdd);
    int16_t position = 1;
    rsCorsi_.MoveFirst();
    while (!rsCorsi_.IsEOF()) {
        int32_t idCorso = rsCorsi_["IdCorso"].toLong();
        int16_t lunghezza = NonNull(rsCorsi_["GiorniSessione"], "N").toInt();
        int32_t agenzia = IsTrue(rsCorsi_["ListinoInternet"]) ? catalogue_.Prices().IdAgenziaWEB() : 0;
        std::string title = Text(rsCorsi_["TitoloWebLang1"]);
        bool isNew = true;
        int32_t idCorsoWeb = 0;
        if (auto row = added.find(idCorso); row != added.end()) {
            idCorsoWeb = row->second;  // written before the loop, the first time the course comes
            added.erase(row);
        } else if (idCorsoWeb = web.CorsoEsiste(idText, idCorso); idCorsoWeb < 1) {
            idCorsoWeb = web.InserisciCorso(idText, idCorso, school_.code, position);
        } else {
            isNew = false;
            web.AggiornaCorso(idText, idCorso, idCorsoWeb, position);
        }
        ui_.DoEvents();
        ui_.SetProgress((isNew ? "Aggiunto il Corso :" : "Aggiornato il Corso :") + title);
        ++position;
        if (NonNull(rsCorsi_["TipoVenditaWEB"], "N").toDouble() == 1) {
            PublishByConsumption(idCorso, idCorsoWeb);
        } else if (Flag(rsCorsi_["ContinuativoWEB"])) {
            PublishContinuous(idCorso, idCorsoWeb, agenzia);
            PublishSessions(idCorso, idCorsoWeb);
        } else {
            PublishBySessions(idCorso, idCorsoWeb, agenzia, lunghezza);
            PublishSessions(idCorso, idCorsoWeb);
        }
        rsCorsi_.MoveNext();
    }
    // The first-day marks still in an open group: one that cannot be committed stops the cycle.
    catalogue_.Days().CommitMarks();
}

void CourseLoop::PublishByConsumption(int32_t idCorso, int32_t idCorsoWeb) {
    CDBQueryAzure& web = db_.DBQueryAzure();
    const int32_t idScuola = school_.id;
    double primo = catalogue_.Days().PrimoGiorno(idCorso);
    double ultimo = catalogue_.Days().UltimoGiorno(idCorso);
    if (idCorsoWeb != 0) web.InserisciSessioneCorsoAconsumo(idScuola, idCorsoWeb, primo, ultimo);
    grid_.ListinoConsumo(idScuola, idCorso, Flag(rsCorsi_["ListinoInternet"]), primo, 0);
    Recordset agenzie = catalogue_.WebAgencies();
    if (agenzie.RecordCount() > 0) {
        agenzie.MoveFirst();
        while (!agenzie.IsEOF()) {
            grid_.ListinoConsumo(idScuola, idCorso, false, primo, NonNull(agenzie["idAgenzia"], "N").toLong());
            agenzie.MoveNext();
        }
    }
    if (idCorsoWeb != 0) {
        Recordset giorni = catalogue_.Days().RigheCorso(idCorso, primo);
        web.InserisciRigheCorso(school_.idText, idCorsoWeb, giorni);
    }
    ui_.DoEvents();
}

void CourseLoop::PublishContinuous(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia) {
    grid_.PreparaSessioni();
    MarcaPrimiGiorni(idCorso);
    CourseDays& giorni = catalogue_.Days();
    double primo = giorni.PrimoGiorno(idCorso);
    double ultimo = giorni.UltimoGiorno(idCorso);
    Recordset rs = giorni.RigheCorso(idCorso, primo);
    DayList list = ReadDays(rs);
    if (list.days.empty()) return;
    if (!Flag(rsCorsi_["SoloDalPrimoGiornoWEB"]) || list.days.size() == 1) {
        // One session over the whole course.
        grid_.AggiungiSessione(idCorso, idCorsoWeb, primo, ultimo, list.ritrovo[0], list.maps[0],
                               Text(rsCorsi_["DescrizioneCorso"]), NonNull(rsCorsi_["NrGiorni"], "N").toInt(), agenzia);
        return;
    }
    AddSessions(grid_, rsCorsi_, idCorso, idCorsoWeb, list, ContinuousSessions(list.days), agenzia);
}

void CourseLoop::PublishBySessions(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia, int16_t lunghezza) {
    grid_.PreparaSessioni();
    MarcaPrimiGiorni(idCorso);
    CourseDays& giorni = catalogue_.Days();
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
        for (size_t i = 0; i < list.days.size(); ++i)
            if (list.days[i].firstDay) {
                start = i;
                found = true;
            }
    }
    if (!found) return;
    std::vector<SessionSpan> spans;
    if (Flag(rsCorsi_["SoloDalPrimoGiornoWEB"])) {
        spans = SessionsFromFirstDays(list.days, start, lunghezza,
                                      [&](double date) { return !giorni.NonEsisteGiorno(idCorso, date); });
    } else {
        spans = SessionsFromStart(list.days, start, lunghezza, Flag(rsCorsi_["SoloPrimiGiorni"]));
    }
    AddSessions(grid_, rsCorsi_, idCorso, idCorsoWeb, list, spans, agenzia);
}

void CourseLoop::PublishSessions(int32_t idCorso, int32_t idCorsoWeb) {
    Recordset& sessioni = grid_.rsSessioni();
    if (!sessioni.IsOpen() || sessioni.RecordCount() == 0) return;
    CDBQueryAzure& web = db_.DBQueryAzure();
    sessioni.Sort("DataDal");
    ui_.DoEvents();
    if (idCorsoWeb != 0) web.InserisciSessioneCorso(school_.idText, idCorsoWeb, sessioni);
    ui_.DoEvents();
    ui_.DoEvents();
    if (idCorsoWeb != 0) {
        CourseDays& giorni = catalogue_.Days();
        Recordset righe = giorni.RigheCorso(idCorso, giorni.PrimoGiorno(idCorso));
        web.InserisciRigheCorso(school_.idText, idCorsoWeb, righe);
    }
    ui_.DoEvents();
}

void CourseLoop::MarcaPrimiGiorni(int32_t idCorso) {
    bool settimanale = Flag(rsCorsi_["Settimanale"]);
    int16_t nrGiorni = NonNull(rsCorsi_["NrGiorni"], "N").toInt();
    bool soloDalPrimo = Flag(rsCorsi_["SoloDalPrimoGiornoWEB"]);
    CourseDays& giorni = catalogue_.Days();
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
    // Written in the loop's groups of local writes, committed at the loop's end.
    giorni.WriteFirstDays(idCorso, primi);
}

}  // namespace tw
