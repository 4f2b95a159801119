/*
 * Builds the SQL text of each CDBQuery reader and opens it through the data source of the shared
 * QueryObjects, read-only except RigheCorso, ListaOfferte and SettaSaldiInCorso. Dates enter the
 * text through JetDate or SpecSQL date formats, ids through Str or NumberText. Course prices are
 * passed on to the course price lists held by QueryObjects, and ListinoBase asks the agency
 * queries for the private-lesson discount. The instructor-occupation readers build a condition
 * that the private Occupazioni puts into each of its four united sources.
 */
#include "queries/CDBQuery.h"

#include <cmath>

#include "localdb/CTarveloDS.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/View.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBListinoCorsi.h"
#include "queries/JetText.h"
#include "queries/QueryObjects.h"
#include "util/SpecSQL.h"

namespace tw {

namespace {

// Every column chosen here must also be in kCorsiWebGroup, because a grouped query can select only
// grouped or aggregated columns.
const char* kCorsiWebSelect =
    "SELECT t_Corsi.Descrizione as DescrizioneCorso, t_Corsi.IdCorso, t_Corsi.NrGiorni, t_Corsi.GiorniMin, "
    "t_Corsi.TitoloWebLang1,  t_Corsi.TitoloWebLang2, t_Corsi.TitoloWebLang3, t_Corsi.TitoloWebLang4, "
    "t_Corsi.TitoloWebLang5, t_Corsi.SottoTitoloWebLang1, t_Corsi.SottoTitoloWebLang2, "
    "t_Corsi.SottoTitoloWebLang3, t_Corsi.SottoTitoloWebLang4, t_Corsi.SottoTitoloWebLang5, "
    "t_Corsi.DescrizWebLang1, t_Corsi.DescrizWebLang2, t_Corsi.DescrizWebLang3, t_Corsi.DescrizWebLang4, "
    "t_Corsi.DescrizWebLang5, t_Corsi.PictureWeb1, t_Corsi.LogoWeb1, t_Corsi.LogoWeb2, t_Corsi.Link1, "
    "t_Corsi.Link2,t_Corsi.GiorniSessione, t_Corsi.TipoPagamentoWeb, t_Corsi.TipoAcconto, t_Corsi.PercAcconto, "
    "t_Corsi.ValoreAcconto,t_Corsi.ListinoInternet,t_Corsi.Settimanale, t_corsi.TipoVenditaWEB, "
    "t_corsi.SoloDalPrimoGiornoWEB, t_corsi.SoloPrimiGiorni,t_Corsi.continuativoWEB";

// The inner joins keep only courses with at least one day, a known course type, and days whose
// meeting zone exists; each matching day adds a row before grouping.
const char* kCorsiWebFrom =
    " FROM ((t_Corsi INNER JOIN t_RigheCorso ON t_Corsi.IdCorso = t_RigheCorso.IDCorso) INNER JOIN t_TipiCorso ON "
    "t_Corsi.IDTipoDiCorso = t_TipiCorso.IdTipoDiCorso) INNER JOIN t_Zone ON t_RigheCorso.IdZona = t_Zone.IDZona";

// Grouping folds the one-row-per-day join into one row per course. The two Ordine columns are
// grouped so that the ORDER BY may use them, and AttivoSuWeb and InWeb can be grouped because the
// WHERE fixes both at -1.
const char* kCorsiWebGroup =
    " GROUP BY t_Corsi.Descrizione, t_Corsi.IdCorso, t_Corsi.NrGiorni, t_TipiCorso.Ordine ,t_corsi.Ordine, "
    "t_Corsi.GiorniMin, t_Corsi.TitoloWebLang1, t_Corsi.TitoloWebLang2, t_Corsi.TitoloWebLang3, "
    "t_Corsi.TitoloWebLang4, t_Corsi.TitoloWebLang5, t_Corsi.SottoTitoloWebLang1, t_Corsi.SottoTitoloWebLang2, "
    "t_Corsi.SottoTitoloWebLang3, t_Corsi.SottoTitoloWebLang4, t_Corsi.SottoTitoloWebLang5, "
    "t_Corsi.DescrizWebLang1, t_Corsi.DescrizWebLang2, t_Corsi.DescrizWebLang3, t_Corsi.DescrizWebLang4, "
    "t_Corsi.DescrizWebLang5, t_Corsi.PictureWeb1, t_Corsi.LogoWeb1, t_Corsi.LogoWeb2, t_Corsi.Link1, "
    "t_Corsi.Link2, t_Corsi.AttivoSuWeb, t_RigheCorso.InWeb,t_Corsi.GiorniSessione,t_Corsi.TipoPagamentoWeb, "
    "t_Corsi.TipoAcconto, t_Corsi.PercAcconto, t_Corsi.ValoreAcconto,t_Corsi.ListinoInternet,t_Corsi.Settimanale,"
    "t_corsi.TipoVenditaWEB,t_corsi.SoloDalPrimoGiornoWEB, t_corsi.SoloPrimiGiorni,t_corsi.ContinuativoWEB";

// The four sources of an instructor's occupations; each branch takes the same condition.
const char* kUnionCorsi =
    "(SELECT IDMaestro, Data, Dalle, Alle FROM t_RigheCorso  INNER JOIN t_MaestriAiCorsi ON "
    "t_RigheCorso.IDRigaCorso = t_MaestriAiCorsi.IDRigaCorso WHERE ";

}  // namespace

// `readOnly` defaults to true in the declaration, so only callers that pass false get an updatable
// recordset.
Recordset CDBQuery::Open(const std::string& sql, bool readOnly) { return db_.DS().OpenRecordset(sql, readOnly); }

Recordset CDBQuery::ListaCorsiWeb(double dalGiorno, int16_t ciclo, int32_t idCorso) {
    std::string sql = kCorsiWebSelect;
    sql += kCorsiWebFrom;
    sql += " WHERE ((t_RigheCorso.Data) >= " + JetDate(dalGiorno) + ")";
    sql += " AND (((t_Corsi.AttivoSuWeb)=-1) AND ((t_RigheCorso.InWeb)=-1)) ";
    // With a single cycle no Zirevir filter is added and every web course is listed whatever the
    // cycle argument.
    if (db_.NumeroCicli() > 1)
        sql += ciclo == 2 ? " AND t_corsi.zirevir = -1" : " AND t_corsi.Zirevir <> -1";
    // An idCorso of 0 or below adds no filter, so the full list comes back.
    if (idCorso > 0) sql += " AND t_corsi.Idcorso =" + Str(idCorso);
    sql += kCorsiWebGroup;
    sql += " ORDER BY t_TipiCorso.Ordine, t_corsi.Ordine";
    return Open(sql);
}

Recordset CDBQuery::ListaTipologieServiziAggiuntivi() {
    return Open(std::string("SELECT t_TipoPacchetti.* ") + " From t_TipoPacchetti" + " ORDER BY t_TipoPacchetti.Ordine");
}

// A null EscludiWEB does not satisfy `<> -1` in SQL, so such voucher types are left out as well.
Recordset CDBQuery::ListaTipiBuono() {
    return Open(std::string("SELECT t_TipiBuono.*") + " From t_TipiBuono" + " WHERE t_TipiBuono.EscludiWEB <>-1" +
                " ORDER BY t_TipiBuono.Ordine");
}

Recordset CDBQuery::ListaServiziAggiuntivi() {
    // The left join keeps a package without seasonal prices as one row with null DalStag, AlStag
    // and PrezzoStag; a package with three seasonal prices gives three rows.
    return Open(std::string("SELECT t_listinoPacchetti.*, t_listinoStagPacchetti.Dal as DalStag, "
                            "t_listinoStagPacchetti.Al as AlStag, t_listinoStagPacchetti.Prezzo as PrezzoStag, "
                            "t_listinoPacchetti.AttivoSuWeb") +
                " FROM (t_listinoPacchetti LEFT JOIN t_listinoStagPacchetti ON t_listinoPacchetti.IdPacchetto = "
                "t_listinoStagPacchetti.IDArticolo) INNER JOIN t_TipoPacchetti ON t_listinoPacchetti.IdTipoPacchetto = "
                "t_TipoPacchetti.IDTipoPacchetto" +
                " WHERE t_listinoPacchetti.AttivoSuWeb = -1" + " AND t_listinoPacchetti.Attivo = -1");
}

// Same cycle rule as ListaCorsiWeb: the filter exists only with more than one cycle.
Recordset CDBQuery::ListaTipologieCorsiWEB(int16_t ciclo) {
    std::string sql = std::string("SELECT t_TipologieCorsiWEB.*") + " FROM t_TipologieCorsiWEB";
    if (db_.NumeroCicli() > 1)
        sql += ciclo == 2 ? " WHERE t_TipologieCorsiWEB.zirevir = -1" : " WHERE t_TipologieCorsiWEB.Zirevir <> -1";
    sql += " ORDER BY t_TipologieCorsiWEB.Codifica";
    return Open(sql);
}

Recordset CDBQuery::ListaCorsiServizi() {
    std::string sql;
    // Slot n reads ServizioObbligatorio<n> and IDServizioAgg<n>; the first branch gets no
    // separator, each later one is joined with UNION ALL.
    for (int slot = 1; slot <= 10; ++slot) {
        const std::string n = NumberText(slot);
        if (slot == 2) sql += "\nUNION ALL\n";
        else if (slot > 2) sql += "\nUNION ALL \n";
        // The inner join on the slot's package drops a course whose slot is empty or names no
        // package. UNION ALL keeps duplicates, so a package linked in two slots of one type gives
        // two rows.
        sql += "(SELECT t_Corsi.IdCorso, t_Corsi.Descrizione, t_listinoPacchetti.IdPacchetto,"
               "t_TipiCorso.ServizioObbligatorio" + n + " as Obbligatorio" +
               " FROM (t_Corsi INNER JOIN t_TipiCorso ON t_Corsi.IDTipoDiCorso = t_TipiCorso.IdTipoDiCorso) "
               "INNER JOIN t_listinoPacchetti ON t_TipiCorso.IDServizioAgg" + n +
               " = t_listinoPacchetti.IdPacchetto)";
    }
    return Open(sql);
}

Recordset CDBQuery::ListaLingue() { return Open("SELECT t_LingueWeb.* FROM t_LingueWeb"); }

Recordset CDBQuery::ListaSpecialita() {
    return Open(std::string("SELECT t_Specialita.* FROM t_Specialita") +
                " WHERE Instr(1,[t_specialita].[DescrSpecialita],'*')=0 AND EscludiWEB = false" +
                " ORDER BY IDZpecialita");
}

Recordset CDBQuery::ListaMaestriInWeb() {
    return Open(std::string("SELECT t_Maestri.* FROM t_Maestri") + " Where Sospeso=0 AND WEB=-1" +
                " ORDER BY t_maestri.NominativoWEB");
}

Recordset CDBQuery::ListaMaestriDispWeb() {
    return Open(std::string("SELECT t_Maestri.* FROM t_Maestri") + " Where Sospeso=0 AND WEB=-1 AND DispWEB=-1" +
                " ORDER BY t_maestri.NominativoWEB");
}

Recordset CDBQuery::ListaUtentiWEB() { return Open("SELECT t_Usr_UtentiWeb.* FROM t_Usr_UtentiWeb"); }

Recordset CDBQuery::ListaAgenzie() {
    return Open(std::string("SELECT t_Agenzie.* FROM t_Agenzie") +
                " WHERE t_Agenzie.AbilitatoWEB = -1 or t_Agenzie.VezaVU=-1");
}

// Only the type's service slots 1 to 5 are read here, while ListaCorsiServizi walks slots 1 to 10.
Recordset CDBQuery::ItemCorso(int32_t idCorso) {
    return Open(std::string("SELECT t_Corsi.*, t_TipiCorso.IdServizioAgg1, t_TipiCorso.IdServizioAgg2, "
                            "t_TipiCorso.IdServizioAgg3, t_TipiCorso.IdServizioAgg4, t_TipiCorso.IdServizioAgg5") +
                " FROM t_Corsi INNER JOIN t_TipiCorso ON t_Corsi.IDTipoDiCorso = t_TipiCorso.IdTipoDiCorso" +
                " WHERE t_corsi.Idcorso = " + Str(idCorso));
}

double CDBQuery::PrezzoCorso(int32_t idCorso, double giorno, int16_t numeroGiorni, int32_t idAgenzia,
                             int16_t controllo, bool listinoBase) {
    // The day count goes over as a double, and the two unused price-list arguments get 1 and 0.
    return db_.DBListinoCorsi().prezzo(idCorso, giorno, static_cast<double>(numeroGiorni), 1, 0, idAgenzia, controllo,
                                       listinoBase);
}

Recordset CDBQuery::RigheCorso(int32_t idCorso, double dalGiorno) {
    // Opened updatable. A null AP fails `<> 'R'` under SQL null logic, so only days with a
    // non-null AP other than 'R' come back, earliest first.
    return Open(std::string("SELECT t_Zone.descrizione as ritrovo, t_zone.Maps, t_RigheCorso.Dalle, "
                            "t_RigheCorso.Alle, t_RigheCorso.GiornataIntera, t_RigheCorso.Data, "
                            "t_RigheCorso.PrimoGiornoWeb,t_RigheCorso.IdRigaCorso,t_RigheCorso.PrimoGiornoWebForzato") +
                    " FROM t_RigheCorso INNER JOIN t_Zone ON t_RigheCorso.IdZona = t_Zone.IDZona" +
                    " WHERE IDcorso= " + Str(idCorso) + " AND t_RigheCorso.InWeb = -1" +
                    " AND t_RigheCorso.Data >= " + JetDate(dalGiorno) + " AND t_RigheCorso.AP <> 'R'" +
                    " ORDER BY t_RigheCorso.Data",
                false);
}

int32_t CDBQuery::IdTipoDiCorsoDaCorso(int32_t idCorso) {
    Recordset rs = Open(std::string("SELECT t_Corsi.* from t_corsi") + " WHERE t_corsi.IdCorso = " + Str(idCorso));
    // An unknown course gives 0, the same value the price lists treat as a course without type.
    if (rs.RecordCount() == 0) return 0;
    return NonNull(rs["IdTipodicorso"], "N").toLong();
}

Recordset CDBQuery::ListinoBase(int32_t idStagionalita, int32_t idAgenzia, int16_t fascia) {
    std::string sql = std::string("SELECT t_Listino.NumeroPersone, t_Listino.Prezzo") + " FROM t_Listino" +
                      " WHERE Idstagionalita = " + Str(idStagionalita);
    // An agency with a discount is priced from the school's list, discounted by the caller.
    if (db_.DBAgenzie().ItemScontoPrivate(idAgenzia) != 0) sql += " AND Idagenzia = 0";
    else sql += " AND Idagenzia = " + Str(idAgenzia);
    // livelloOre = 0 keeps only rows with that value, and ordering by persons lets the caller read
    // the prices from one person up.
    sql += " AND FasciaOraria = " + Str(fascia) + " AND livelloOre = 0" + " ORDER BY numeropersone";
    return Open(sql);
}

double CDBQuery::PrezzoListinoPrivata(int32_t idStagionalita, int16_t persone, int16_t fascia, double prezzoDefault) {
    Recordset rs = Open(std::string("SELECT t_Listino.Prezzo") + " FROM t_Listino" + " WHERE Idstagionalita = " +
                        Str(idStagionalita) + " AND NumeroPersone = " + Str(persone) + " AND FasciaOraria = " +
                        Str(fascia) + " AND IdAgenzia = 0" + " AND livelloOre = 0");
    // No row or a zero price both give the default: with default 50, a missing row gives 50, a
    // stored 0 gives 50 and a stored 45 gives 45. With several matching rows the first is used.
    if (rs.RecordCount() == 0) return prezzoDefault;
    double prezzo = NonNull(rs["prezzo"], "N").toDouble();
    return prezzo != 0 ? prezzo : prezzoDefault;
}

Recordset CDBQuery::StagionalitaPeriodi(int32_t idAgenzia) {
    // t_Listino is joined only to filter seasons. A season with several one-person prices above 0
    // repeats each period, and the GROUP BY folds those repeats back to one row per period.
    return Open(std::string("SELECT t_periodi.Dal, t_periodi.Al, t_Stagionalita.IDStagionalita, "
                            "t_Stagionalita.Stagionalita, t_Stagionalita.ListinoFasceOrarie, t_Stagionalita.FasciaDalle, "
                            "t_Stagionalita.FasciaAlle, t_Stagionalita.PlusDalle, t_Stagionalita.PlusAlle") +
                " FROM (t_Stagionalita INNER JOIN t_periodi ON t_Stagionalita.IDStagionalita = "
                "t_periodi.IdStagionalita) INNER JOIN t_Listino ON t_Stagionalita.IDStagionalita = "
                "t_Listino.IDStagionalita" +
                " WHERE (t_Listino.NumeroPersone) = 1" + " AND (t_Listino.Prezzo) > 0" +
                " AND (t_listino.Idagenzia) = " + Str(idAgenzia) +
                " GROUP BY t_periodi.Dal, t_periodi.Al, t_Stagionalita.IDStagionalita, t_Stagionalita.Stagionalita, "
                "t_Stagionalita.ListinoFasceOrarie, t_Stagionalita.FasciaDalle, t_Stagionalita.FasciaAlle, "
                "t_Stagionalita.PlusDalle, t_Stagionalita.PlusAlle" +
                " ORDER BY t_periodi.Dal");
}

Recordset CDBQuery::ListaFasceWeb() { return Open("SELECT * FROM t_FasceWeb WHERE Dalle>0"); }

Variant CDBQuery::OreDisponibili() { return Variant(); }

Recordset CDBQuery::Livelli() { return Open("SELECT * FROM t_LivelliISO ORDER BY Ordine"); }

Recordset CDBQuery::Occupazioni(const std::string& c) {
    // Each branch applies the whole condition: the second wraps it in parentheses before adding
    // its refund filter. Plain UNION drops duplicate rows, so two sources with the same
    // instructor, day and times give one row.
    return Open(kUnionCorsi + c + ") Union " +
                " (SELECT IDMaestro, Data, Dalle, Alle FROM t_RigheOccupazioni WHERE (" + c +
                ") and (Rimborso = False And RimborsatoTutto = False)" + ") Union " +
                " (SELECT IDMaestro, Data, Dalle, Alle FROM t_OccupazioniZirEvir WHERE " + c + ") UNION " +
                " (SELECT IDMaestro, Data, Dalle, Alle FROM t_OccupazioniSpeciali  WHERE " + c + ")");
}

// Strict comparisons make touching intervals not overlap: an occupation 9:00-10:00 against
// 10:00-11:00 has Alle 10:00 not above 10:00 and is not returned.
Recordset CDBQuery::PlanMaestro(int32_t idMaestro, double giorno, double dalle, double alle) {
    // An occupation [Dalle, Alle] overlaps the interval when it starts before its end and
    // ends after its start.
    std::string c = SpecSQL("(Data = #%D(mm/dd/yyyy)# AND Dalle < #%D(hh:mm)#  AND Alle > #%D(hh:mm)# )",
                            {Variant::Date(giorno), Variant::Date(alle), Variant::Date(dalle)});
    // The date and time test is one parenthesised group, so this AND applies to all of it.
    c += " AND IDMaestro=" + NumberText(idMaestro);
    return Occupazioni(c);
}

int16_t CDBQuery::OreImpegnateMaestro(int32_t idMaestro, const std::vector<double>& inizi,
                                      const std::vector<double>& fini, double giorno) {
    // The opening parenthesis groups every slot's OR. Without it, AND binding tighter than OR
    // would tie the instructor filter to the last slot only.
    std::string c = "(";
    // At most 21 entries (indexes 0..20) are read, and never past the shorter of the two vectors.
    for (size_t i = 0; i <= 20 && i < inizi.size() && i < fini.size(); ++i) {
        // A start of 0 or below (or NaN) is an unused slot.
        if (!(inizi[i] > 0)) continue;
        // Text still equal to "(" means no slot has been written yet, so no OR comes before the
        // first one.
        if (c != "(") c += "\nOR ";
        // Here the occupation must contain the whole slot: for an occupation 9:00-12:00, slot
        // 10:00-11:00 is counted and 11:00-13:00 is not.
        c += SpecSQL("(Data = #%D(mm/dd/yyyy)# AND Dalle <= #%D(hh:mm)#  AND Alle >= #%D(hh:mm)# )",
                     {Variant::Date(giorno), Variant::Date(inizi[i]), Variant::Date(fini[i])});
    }
    c += ") AND (Idmaestro = " + Str(idMaestro) + ")";
    Recordset rs = Occupazioni(c);
    // The count is of the distinct rows left by Occupazioni's UNION, not of matched slots. One
    // occupation covering two slots appears once.
    return Variant(static_cast<int32_t>(rs.RecordCount())).toInt();
}

std::string CDBQuery::DescrSpecialita(int32_t idSpecialita) {
    Recordset rs = Open(std::string("SELECT t_specialita.* from t_specialita") + " WHERE t_specialita.IdZpecialita = " +
                        Str(idSpecialita) + " AND Instr(1,[t_specialita].[DescrSpecialita],'*')=0");
    if (rs.RecordCount() == 0) return "";
    return NonNull(rs["DescrSpecialita"], "T").toText();
}

std::string CDBQuery::DescrLingua(int32_t lingua) {
    // The index is the language number less one: language 3 gives "GB".
    static const char* const kCodici[] = {"IT", "DE", "GB", "FR", "ES", "PL", "RU", "NL"};
    if (lingua < 1 || lingua > 8) return "";
    return kCodici[lingua - 1];
}

Recordset CDBQuery::ListaOfferte(int32_t idStagionalita, int32_t idAgenzia) {
    // The hourglass shows for as long as this scope lives, that is, while the query is built and
    // opened.
    HourglassScope hourglass(db_.RunView());
    std::string sql = std::string("SELECT * FROM t_ListinoOfferte") + " WHERE Internet = -1 AND Prezzo > 0" +
                      " AND IDStagionalita = " + Str(idStagionalita);
    // Agency 0 means the school, whose offers may be stored with a null or a 0 agency, so both are
    // matched.
    if (idAgenzia != 0) sql += " AND IDAgenzia = " + NumberText(idAgenzia);
    else sql += " AND ((IDAgenzia is Null) OR (IDAgenzia = 0))";
    sql += " ORDER BY Dalle, NP";
    return Open(sql, false);
}

double CDBQuery::AccontoPacchetto(int32_t idPacchetto, double importo) {
    Recordset rs = Open(std::string("SELECT t_listinoPacchetti.*") + " FROM t_listinoPacchetti" +
                        " WHERE t_listinoPacchetti.IdPacchetto = " + Str(idPacchetto));
    // Any other package with a row gets 0 unless it asks an online deposit.
    if (rs.RecordCount() == 0) return importo;  // an unknown package is paid in full
    double acconto = 0;
    // Only TipoPagamentoWeb 1 asks a deposit; every other value leaves it at 0.
    if (NonNull(rs["TipoPagamentoWeb"], "N").toDouble() == 1) {
        if (NonNull(rs["tipoacconto"], "N").toDouble() == 0)
            acconto = NonNull(rs["ValoreAcconto"], "N").toDouble();
        else
            acconto = std::floor(NonNull(rs["PercAcconto"], "N").toDouble() * importo / 100);
    }
    return acconto;
}

Recordset CDBQuery::ListaLivelliNascosti() {
    return Open(std::string("SELECT t_LivelliNascosti.*") + " From t_LivelliNascosti");
}

bool CDBQuery::SettaSaldiInCorso(bool saldiInCorso, double data) {
    // Opened updatable, and only the first row is written. The result is true whether or not a row
    // existed.
    Recordset rs = Open(std::string("SELECT Master4.*") + " FROM Master4", false);
    if (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Update({"SaldiInCorso", "DataSaldiInCorso"}, {Variant(saldiInCorso), Variant::Date(data)});
    }
    return true;
}

Recordset CDBQuery::ItemUserID(const std::string& userId) {
    // The id comes from outside: its double quotes are doubled so that it stays one string.
    return Open(SpecSQL("SELECT * FROM t_Usr_Utenti WHERE UserID = %Q%S%Q", {Variant(JetStringBody(userId))}));
}

int32_t CDBQuery::ufficio(const std::string& userId) {
    Recordset rs = ItemUserID(userId);
    try {
        // MoveFirst raises Error when the query came back closed or without a row, and that case
        // is taken as an unknown user.
        rs.MoveFirst();
    } catch (const Error&) {
        return 0;  // unknown user
    }
    return NonNull(rs["IDUfficio"], "N").toLong();
}

}  // namespace tw
