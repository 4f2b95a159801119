/*
 * Answers questions about one local course and its days from t_Corsi and t_RigheCorso, and finds
 * the season a date falls in. Every query goes through Open. Single values go through FirstValue,
 * which gives a fallback only when no row comes back; NonNull then turns a null into a default.
 * ItemRiga first asks the CourseDays set by UseDays, so while the course loop has its days loaded,
 * a day needs no query.
 */
#include "queries/CDBCorsi.h"

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/View.h"
#include "queries/CourseDays.h"
#include "queries/JetText.h"
#include "queries/QueryObjects.h"
#include "util/SpecSQL.h"

namespace tw {

namespace {
// The INNER JOIN drops courses whose type is not in t_TipiCorso. The LEFT JOIN keeps courses whose
// type has no speciality, with null speciality columns.
const char* kCorsoSelect =
    "SELECT t_Corsi.*, t_TipiCorso.Descrizione as TipoCorso, t_TipiCorso.Breve As TipoCorsoBreve, "
    "t_TipiCorso.Colore,t_TipiCorso.Ordine as TipoCorsoOrdine, t_Specialita.DescrSpecialita as Specialita, "
    "t_Specialita.Breve as SpecialitaBreve"
    " FROM (t_Corsi INNER JOIN t_TipiCorso ON t_Corsi.IDTipoDiCorso = t_TipiCorso.IdTipoDiCorso) "
    "LEFT JOIN t_Specialita ON t_TipiCorso.IdZpecialita = t_Specialita.IDZpecialita";
}  // namespace

Recordset CDBCorsi::Open(const std::string& sql) { return db_.DS().OpenRecordset(sql, true); }

// The field comes back exactly as read and may be null, which is why each caller passes it through
// NonNull. The fallback covers only an empty result.
Variant CDBCorsi::FirstValue(const std::string& sql, const std::string& field, const Variant& fallback) {
    Recordset rs = Open(sql);
    if (rs.RecordCount() == 0) return fallback;
    return rs[field];
}

Recordset CDBCorsi::Lista(bool soloAttivi, int16_t ordine, bool soloWeb) {
    // Starting from "WHERE 1=1" lets each optional filter be appended with AND, whether or not
    // another filter came first.
    std::string sql = std::string(kCorsoSelect) + " WHERE 1=1";
    if (soloAttivi) sql += " AND Attivo=-1";
    if (soloWeb) sql += " AND AttivoSuWeb=-1";
    if (ordine == 0) sql += " ORDER BY t_TipiCorso.Ordine, t_corsi.Ordine";
    else if (ordine == 1) sql += " ORDER BY t_corsi.Descrizione, t_corsi.Ordine";
    return Open(sql);
}

int16_t CDBCorsi::numero(bool soloAttivi) {
    std::string sql = kCorsoSelect;
    // Here the filter opens with WHERE, because the shared select has no condition of its own.
    if (soloAttivi) sql += " WHERE Attivo=-1";
    Recordset rs = Open(sql);
    // The row count is converted through Variant to the int16_t result.
    return Variant(static_cast<int32_t>(rs.RecordCount())).toInt();
}

bool CDBCorsi::NonEsisteGiorno(int32_t idCorso, double data) {
    Recordset rs = Open(std::string("SELECT t_RigheCorso.Data") + " From t_RigheCorso" +
                        " WHERE t_RigheCorso.Data = " + JetDate(data) + " AND Idcorso = " + Str(idCorso));
    return rs.RecordCount() == 0;
}

Recordset CDBCorsi::CreaRighe() {
    // Each field gets only a name and a type; the other FieldInfo members keep their defaults.
    auto field = [](const char* name, Variant::Type type) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        return f;
    };
    return Recordset::InMemory({field("Data", Variant::Type::Date), field("AP", Variant::Type::Text),
                                field("Dalle", Variant::Type::Double), field("Alle", Variant::Type::Double),
                                field("GiornataIntera", Variant::Type::Bool), field("IDZona", Variant::Type::Int64),
                                field("InWeb", Variant::Type::Bool)});
}

Recordset CDBCorsi::Item(int32_t idCorso) {
    return Open(std::string(kCorsoSelect) + " WHERE t_corsi.IdCorso = " + Str(idCorso));
}

bool CDBCorsi::Temporaneo(int32_t idCorso) {
    Variant codice = FirstValue(std::string("SELECT t_Corsi.Codice FROM t_corsi") + " WHERE t_corsi.IdCorso = " +
                                    Str(idCorso),
                                "codice", Variant(int16_t{0}));
    // Codice is compared as a number. A missing course falls back to 0, and a null Codice also
    // reads as 0, so neither is temporary.
    return NonNull(codice, "N").toDouble() == 1;
}

bool CDBCorsi::ListinoInternet(int32_t idCorso) {
    Variant flag = FirstValue(std::string("SELECT t_Corsi.ListinoInternet FROM t_corsi") +
                                  " WHERE t_corsi.IdCorso = " + Str(idCorso),
                              "ListinoInternet", Variant(false));
    return NonNull(flag, "B").toBool();
}

double CDBCorsi::PenaleProlungamento(int32_t idCorso) {
    // Penale is read from the course's full row; a missing course or a null penalty gives 0.
    Variant penale = FirstValue(std::string("SELECT t_Corsi.* FROM t_corsi") + " WHERE t_corsi.IdCorso = " +
                                    Str(idCorso),
                                "Penale", Variant(0.0));
    return NonNull(penale, "N").toDouble();
}

std::string CDBCorsi::descrizione(int32_t idCorso) {
    Variant text = FirstValue(std::string("SELECT t_Corsi.Descrizione FROM t_corsi") +
                                  " WHERE t_corsi.IdCorso = " + Str(idCorso),
                              "descrizione", Variant(""));
    return NonNull(text, "T").toText();
}

int16_t CDBCorsi::NumPers(int32_t idCorso) {
    Variant n = FirstValue(std::string("SELECT t_Corsi.Numpers FROM t_corsi") + " WHERE t_corsi.IdCorso = " +
                               Str(idCorso),
                           "NumPers", Variant(int16_t{0}));
    return NonNull(n, "N").toInt();
}

double CDBCorsi::DataDaSelezione(int32_t idRigaCorso) {
    Variant data = FirstValue(std::string("SELECT t_RigheCorso.* from t_Righecorso") +
                                  " WHERE t_Righecorso.IdRigaCorso = " + Str(idRigaCorso),
                              "Data", Variant::Date(Today()));
    // A missing day falls back to today's serial. A day whose Data is null reads as 1 January 1980
    // instead.
    return NonNull(data, "D").toDate();
}

int32_t CDBCorsi::IdTipoDiCorsoDaCorso(int32_t idCorso) {
    Variant tipo = FirstValue(std::string("SELECT t_Corsi.* from t_corsi") + " WHERE t_corsi.IdCorso = " +
                                  Str(idCorso),
                              "IdTipodicorso", Variant(int32_t{0}));
    // The type id is read from the course's full row. A missing course falls back to 0, and so
    // does a null type.
    return NonNull(tipo, "N").toLong();
}

Recordset CDBCorsi::ItemRiga(int32_t idRigaCorso) {
    // The in-memory day is used only when the CourseDays holds that id. Otherwise, or with no
    // CourseDays set, the day is read by query together with its course's split columns.
    if (days_)
        if (std::optional<Recordset> day = days_->ItemRiga(idRigaCorso)) return std::move(*day);
    return Open(std::string("SELECT t_RigheCorso.*, t_Corsi.SplitInizio, t_Corsi.SplitFine, "
                            "t_Corsi.MinOreCollettive as Minuti, t_RigheCorso.IDRigaCorso") +
                " FROM t_RigheCorso INNER JOIN t_Corsi ON t_RigheCorso.IDCorso = t_Corsi.IdCorso" +
                " WHERE t_RigheCorso.IDRigaCorso = " + Str(idRigaCorso));
}

double CDBCorsi::PrimoGiorno(int32_t idCorso) {
    // An aggregate over no days still returns one row, holding null: 1 January 1980.
    Variant data = FirstValue(std::string("SELECT Min(t_RigheCorso.Data) AS DataMin") + " From t_RigheCorso" +
                                  " WHERE t_RigheCorso.IDCorso= " + Str(idCorso),
                              "DataMin", Variant::Date(Today()));
    return NonNull(data, "D").toDate();
}

double CDBCorsi::UltimoGiorno(int32_t idCorso) {
    Recordset rs = Open(std::string("SELECT Max(t_RigheCorso.Data) AS DataMax") + " From t_RigheCorso" +
                        " WHERE t_RigheCorso.IDCorso= " + Str(idCorso));
    // The configured season end is given only when no row comes back. An aggregate over no days
    // returns one null row, which NonNull reads as 1 January 1980.
    if (rs.RecordCount() == 0) return db_.Configurazione().FineStagione().toDate();
    return NonNull(rs["DataMax"], "D").toDate();
}

int32_t CDBCorsi::IdStagionalitaDelGiorno(double data) {
    HourglassScope hourglass(db_.RunView());
    int32_t id = 0;
    try {
        // The period's two limits are both compared with the date, so a period from 1 to 10
        // December holds both the 1st and the 10th.
        Recordset rs = Open(std::string("SELECT t_Stagionalita.IDStagionalita ") +
                            " FROM t_stagionalita INNER JOIN t_Periodi ON t_stagionalita.IDStagionalita = "
                            "t_Periodi.IdStagionalita" +
                            " WHERE (((t_periodi.Dal)<=" + JetDate(data) + ") AND ((t_periodi.Al)>=" + JetDate(data) +
                            "));");
        rs.MoveFirst();
        // Only the first row is read. An empty result ends in the catch, leaving id at 0.
        id = rs["Idstagionalita"].toLong();
    } catch (const Error&) {
        // No period holds the date (or the lookup failed): no season.
    }
    return id;
}

}  // namespace tw
