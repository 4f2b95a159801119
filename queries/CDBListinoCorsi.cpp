/*
 * Finds course prices in the local price lists (SC_Listino rows matched to their SC_Giorni day
 * count) for the school, an agency or the web agency, and applies an agency's group discount.
 * prezzo takes one of two paths: a temporary course is looked up by its own id under season -99,
 * an ordinary course by its type and by the season of the day. ListaGGConsumo and ListinoGGConsumo
 * give the per-day prices of courses sold by consumption. The type, the temporary flag and the
 * season come from CDBCorsi, and discounts and the web agency from CDBAgenzie.
 */
#include "queries/CDBListinoCorsi.h"

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/View.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBCorsi.h"
#include "queries/JetText.h"
#include "queries/QueryObjects.h"
#include "util/SpecSQL.h"

namespace tw {

// sconto is a percentage. Its fraction is rounded to one decimal, and the discounted price goes
// through the configured rounding: sconto 10 gives 200 * 0.9 = 180 before PrezzoArrotondato. A
// zero discount returns the price untouched, and a rounding error returns the undiscounted price.
double ScontoApplicato(const CConfigurazione& config, double prezzo, double sconto) {
    if (sconto == 0) return prezzo;
    try {
        return config.PrezzoArrotondato(prezzo * (1 - RoundHalfEven(sconto / 100, 1)));
    } catch (const Error&) {
        return prezzo;
    }
}


namespace {
// Each price row is matched to its day-count row, so filters and ordering can use
// SC_Giorni.Giorni.
const char* kListinoJoin = " FROM SC_Listino INNER JOIN SC_Giorni ON SC_Listino.IdGiorno = SC_Giorni.IdGiorno";
// The general list is made of the rows stored under agency 0 or under no agency.
const char* kListinoGenerale = " AND (SC_LISTINO.IdAgenzia = 0 OR SC_LISTINO.IdAgenzia Is Null)";
}  // namespace

Recordset CDBListinoCorsi::Open(const std::string& sql) { return db_.DS().OpenRecordset(sql, true); }

// With per-season lists switched off in the configuration, every lookup uses season 0, whatever
// season the day falls in.
std::string CDBListinoCorsi::SeasonText(int32_t idStagionalita) {
    if (db_.Configurazione().ListinoCorsixStagionalita()) return " AND SC_LISTINO.Idstagionalita = " + Str(idStagionalita);
    return " AND SC_LISTINO.Idstagionalita = 0";
}

// The first row's price is rounded half-even to cents. `none` is returned both when no row comes
// back and when the read fails.
double CDBListinoCorsi::FirstPrice(const std::string& sql, double none) {
    try {
        Recordset rs = Open(sql);
        if (rs.RecordCount() == 0) return none;
        return RoundHalfEven(NonNull(rs["prezzo"], "N").toDouble(), 2);
    } catch (const Error&) {
        return none;  // a list that cannot be read counts as missing
    }
}

double CDBListinoCorsi::prezzo(int32_t idCorso, double giorno, double numeroGiorni, int16_t, int16_t,
                               int32_t idAgenzia, int16_t controllo, bool listinoBase) {
    CDBCorsi& corsi = db_.DBCorsi();
    int32_t tipo = corsi.IdTipoDiCorsoDaCorso(idCorso);
    bool temporaneo = corsi.Temporaneo(idCorso);
    // A zero day count or a course without a type gives 0 before any price query runs.
    if (numeroGiorni == 0 || tipo == 0) return 0;

    View& view = db_.RunView();
    HourglassScope hourglass(view);
    view.DoEvents();

    // An agency with a discount is priced from the general list and discounted at the end;
    // one without a discount from its own list.
    double sconto = idAgenzia > 0 ? db_.DBAgenzie().ItemScontoCollettive(idAgenzia) : 0;
    bool listinoAgenzia = idAgenzia > 0 && sconto == 0;
    const std::string giorni = Str(numeroGiorni);
    double result = 0;

    if (temporaneo) {
        // A temporary course's lists are stored under season -99, with the course's own id in
        // Idtipodicorso instead of a type id.
        const std::string base = std::string("SELECT SC_Listino.Prezzo ") + kListinoJoin + " WHERE 1=1" +
                                 " AND SC_LISTINO.Idstagionalita = -99" + " AND SC_GIORNI.giorni = " + giorni +
                                 " AND SC_LISTINO.Idtipodicorso = " + Str(idCorso);
        if (controllo != 0) {
            // For the school, or an agency without a discount, the first query asks Idagenzia =
            // idAgenzia (0 for the school). A discounted agency goes straight to the general list.
            // With controllo set, a price found nowhere stays -1.
            std::string agenzia = sconto == 0 ? " AND SC_LISTINO.Idagenzia = " + Str(idAgenzia) : kListinoGenerale;
            result = -1;
            try {
                Recordset rs = Open(base + agenzia);
                // No list of the agency's own: fall back to the course's general list.
                if (rs.RecordCount() == 0) rs = Open(base + kListinoGenerale);
                if (rs.RecordCount() > 0) result = RoundHalfEven(NonNull(rs["prezzo"], "N").toDouble(), 2);
            } catch (const Error&) {
                // The list cannot be read: it stays missing.
            }
        } else {
            std::string agenzia = kListinoGenerale;
            // Without controllo, a course sold with the web list takes the web agency's prices,
            // unless listinoBase asks for the base list. A missing price gives 0.
            if (!listinoBase && corsi.ListinoInternet(idCorso))
                agenzia = " AND SC_LISTINO.IdAgenzia = " + Str(db_.DBAgenzie().IdAgenziaWEB());
            result = FirstPrice(base + agenzia, 0);
        }
    } else {
        int32_t stagione = IdStagionalitaDelGiorno(giorno);
        view.DoEvents();
        std::string sql = std::string("SELECT SC_Listino.Prezzo ") + kListinoJoin + " WHERE 1=1";
        // With controllo positive, zero prices are skipped, so a list that holds only zeros counts
        // as missing and gives -1.
        if (controllo > 0) sql += " AND Prezzo > 0";
        sql += SeasonText(stagione);
        // Day rows flagged abbonamento are left out.
        sql += " AND SC_GIORNI.giorni = " + giorni + " AND SC_GIORNI.abbonamento <> -1" +
               " AND SC_Listino.IdTipoDiCorso = " + Str(tipo);
        // The school and discounted agencies use the list stored under agency -1, not the 0 of
        // temporary courses. An agency without a discount uses only its own list.
        sql += listinoAgenzia ? " AND SC_listino.Idagenzia=" + Str(idAgenzia) : std::string(" AND SC_listino.Idagenzia= -1");
        // Since the day count is fixed, the ordering matters only when several seasons match; the
        // highest season id is taken first.
        sql += " ORDER BY SC_LISTINO.Idstagionalita DESC,SC_Giorni.Giorni DESC";
        result = FirstPrice(sql, controllo > 0 ? -1 : 0);
    }

    // The discount is applied last, to whichever price was found. With no discount, the price
    // comes back exactly as found.
    return ScontoApplicato(db_.Configurazione(), result, sconto);
}

bool CDBListinoCorsi::EsisteListinoDellaStagionalita(int32_t idCorso, int32_t idStagionalita,
                                                     const Variant& idAgenzia) {
    HourglassScope hourglass(db_.RunView());
    bool listinoAgenzia = false;
    int32_t agenzia = 0;
    // A null agency, or one below 1, stands for the school. Otherwise the agency's row decides
    // whether only its own list counts.
    if (!idAgenzia.isNull() && idAgenzia.toDouble() >= 1) {
        agenzia = idAgenzia.toLong();
        Recordset rs = db_.DBAgenzie().Item(agenzia);
        listinoAgenzia = NonNull(rs["Sconto"], "N").toDouble() == 0;
    }
    int32_t tipo = db_.DBCorsi().IdTipoDiCorsoDaCorso(idCorso);
    if (tipo == 0) return false;
    try {
        std::string sql = std::string("SELECT SC_Listino.Idstagionalita ") + kListinoJoin +
                          " WHERE SC_LISTINO.Idstagionalita = " + Str(idStagionalita) +
                          " AND SC_Listino.IdTipoDiCorso = " + Str(tipo);
        // For the school or a discounted agency there is no agency filter, so a row of any agency
        // proves the list exists.
        if (listinoAgenzia) sql += " AND SC_listino.Idagenzia=" + Str(agenzia);
        sql += " ORDER BY SC_LISTINO.Idstagionalita DESC,SC_Giorni.Giorni DESC";
        Recordset rs = Open(sql);
        rs.MoveFirst();
        // Asking for season 0 always gives false, because the id read back is then 0. An empty
        // result ends in the catch and also gives false.
        return NonNull(rs["IDStagionalita"], "N").toDouble() != 0;
    } catch (const Error&) {
        return false;
    }
}

int32_t CDBListinoCorsi::IdStagionalitaDelGiorno(double giorno) {
    HourglassScope hourglass(db_.RunView());
    int32_t id = 0;
    try {
        Recordset rs = Open(std::string("SELECT t_stagionalita.IDStagionalita as idstagione") +
                            " FROM t_stagionalita INNER JOIN t_Periodi ON t_stagionalita.IDStagionalita = "
                            "t_Periodi.IdStagionalita" +
                            " WHERE (((t_periodi.Dal)<=" + JetDate(giorno) + ") AND ((t_periodi.Al)>=" +
                            JetDate(giorno) + "));");
        rs.MoveFirst();
        // Only the first row is read, through the idstagione alias. An empty result leaves id at
        // 0.
        id = rs["Idstagione"].toLong();
    } catch (const Error&) {
        // No period holds the day (or the lookup failed): no season.
    }
    return id;
}

Recordset CDBListinoCorsi::ListaGGConsumo(int32_t idCorso, double giorno, bool agenziaWeb, int32_t idAgenzia) {
    try {
        CDBCorsi& corsi = db_.DBCorsi();
        int32_t tipo = corsi.IdTipoDiCorsoDaCorso(idCorso);
        bool temporaneo = corsi.Temporaneo(idCorso);
        if (tipo == 0) return Recordset();

        View& view = db_.RunView();
        HourglassScope hourglass(view);
        bool listinoWeb = false;
        // For the school with agenziaWeb set, prices come from the web agency's list, and the
        // filter below uses its id.
        if (idAgenzia == 0 && agenziaWeb) {
            idAgenzia = db_.DBAgenzie().IdAgenziaWEB();
            listinoWeb = true;
        }
        if (temporaneo) {
            // Every agency's rows: the caller prices them by day count.
            return Open(std::string("SELECT SC_Giorni.Giorni, SC_LISTINO.Prezzo") + kListinoJoin + " WHERE 1=1" +
                        " AND SC_LISTINO.Idstagionalita = -99" + " AND SC_LISTINO.Prezzo >0" +
                        " AND SC_LISTINO.Idtipodicorso = " + Str(idCorso) + " ORDER BY SC_Giorni.Giorni");
        }
        int32_t stagione = corsi.IdStagionalitaDelGiorno(giorno);
        view.DoEvents();
        std::string sql = std::string("SELECT SC_Giorni.GIORNI, SC_LISTINO.prezzo") + kListinoJoin + " WHERE 1=1" +
                          SeasonText(stagione) + " AND SC_LISTINO.prezzo >0 " +
                          " AND SC_Listino.IdTipoDiCorso = " + Str(tipo);
        // Three cases: the web list filters on the web agency's id, the school (id below 1) on -1,
        // and any other agency on its own id. For example, idAgenzia 7 gives Idagenzia = 7.
        if (listinoWeb) sql += " AND SC_listino.Idagenzia=" + Str(idAgenzia);
        else if (idAgenzia < 1) sql += " AND SC_listino.Idagenzia = -1";
        else sql += " AND SC_listino.Idagenzia = " + Str(idAgenzia);
        sql += " ORDER BY SC_Giorni.Giorni";
        return Open(sql);
    } catch (const Error&) {
        return Recordset();
    }
}

double CDBListinoCorsi::ListinoGGConsumo(int32_t idCorso, double giorno, int16_t numeroGiorni) {
    double result = 0;
    try {
        CDBCorsi& corsi = db_.DBCorsi();
        int32_t tipo = corsi.IdTipoDiCorsoDaCorso(idCorso);
        bool temporaneo = corsi.Temporaneo(idCorso);
        if (tipo == 0) return 0;
        std::string sql;
        // Temporary and ordinary courses alike are read only from the school's list (agency -1),
        // with only prices above zero.
        if (temporaneo) {
            // Restricted to the day count asked for, as for ordinary courses: the first row of
            // any day count would price every count alike.
            sql = std::string("SELECT SC_Giorni.Giorni, SC_LISTINO.Prezzo") + kListinoJoin + " WHERE 1=1" +
                  " AND SC_LISTINO.Idstagionalita = -99" + " AND SC_LISTINO.Prezzo >0" +
                  " AND SC_LISTINO.Idtipodicorso = " + Str(idCorso) + " AND SC_listino.Idagenzia = -1" +
                  " AND SC_Giorni.Giorni = " + Str(numeroGiorni);
        } else {
            int32_t stagione = corsi.IdStagionalitaDelGiorno(giorno);
            sql = std::string("SELECT SC_Giorni.GIORNI, SC_LISTINO.prezzo") + kListinoJoin + " WHERE 1=1" +
                  SeasonText(stagione) + " AND SC_LISTINO.prezzo >0 " + " AND SC_Listino.IdTipoDiCorso = " +
                  Str(tipo) + " AND SC_listino.Idagenzia = -1" + " AND SC_Giorni.Giorni = " + Str(numeroGiorni);
        }
        Recordset rs = Open(sql);
        // No row, a failed query or a course without a type all leave the price at 0.
        if (rs.RecordCount() > 0) result = NonNull(rs["prezzo"], "N").toDouble();
    } catch (const Error&) {
        // Not priced: 0.
    }
    return result;
}

}  // namespace tw
