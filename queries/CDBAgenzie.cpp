/*
 * Runs the agency queries on the local data source and turns their rows into lists or single
 * values. Every query goes through Open. The single-value lookups read the first row and turn
 * nulls into defaults with NonNull; four of them catch Error and return a default instead. Totali
 * builds the SQL shared by the revenue and hour totals, and FirstId the lookup shared by the two
 * flagged agencies.
 */
#include "queries/CDBAgenzie.h"

#include "localdb/CTarveloDS.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/View.h"
#include "queries/JetText.h"
#include "queries/QueryObjects.h"
#include "util/SpecSQL.h"

namespace tw {

Recordset CDBAgenzie::Open(const std::string& sql) { return db_.DS().OpenRecordset(sql, true); }

long CDBAgenzie::numero() {
    // The agencies are counted by opening the whole table and reading its RecordCount, with the
    // hourglass shown meanwhile.
    HourglassScope hourglass(db_.RunView());
    Recordset rs = Open("SELECT * FROM t_Agenzie");
    return rs.RecordCount();
}

Recordset CDBAgenzie::Lista() { return Open("SELECT * FROM t_Agenzie ORDER BY Descrizione"); }

Recordset CDBAgenzie::listaConListino() {
    return Open(std::string("SELECT t_agenzie.*") + " From t_agenzie" + " WHERE t_agenzie.Sconto = 0" +
                " ORDER BY t_agenzie.descrizione");
}

Recordset CDBAgenzie::listaAbilitateWEB() {
    return Open(std::string("SELECT t_agenzie.*") + " From t_agenzie" + " WHERE t_agenzie.AbilitatoWEB = -1" +
                " ORDER BY t_agenzie.descrizione");
}

Recordset CDBAgenzie::Totali(const std::string& select, double dal, double al, bool escludi, bool soloOre) {
    HourglassScope hourglass(db_.RunView());
    // The date test on t_Cartellini sits in WHERE, so despite the LEFT JOIN an agency appears only
    // with at least one slip from dal to al. Both dates are included.
    std::string sql = select + " FROM t_agenzie LEFT JOIN t_Cartellini ON t_agenzie.IDAgenzia = t_Cartellini.IdAgenzia" +
                      " Where (((t_Cartellini.DataRegistrazione) >= " + JetDate(dal) +
                      " And (t_Cartellini.DataRegistrazione) <= " + JetDate(al) + "))";
    // Only the hours total sets soloOre, so type 3 slips are left out of hours but still count
    // toward revenue.
    if (soloOre) sql += " AND t_Cartellini.tipo<>3";
    if (escludi) sql += " AND t_Cartellini.tipo<>8 AND t_Cartellini.tipo<>5";
    sql += " GROUP BY t_agenzie.PIVA, t_agenzie.Descrizione,0;";
    return Open(sql);
}

Recordset CDBAgenzie::ListaTotaliIntroiti(double dal, double al, bool escludi) {
    // The two totals share the codice, descrizione and constant percentuale columns. They differ
    // only in the summed column and in whether type 3 is left out.
    return Totali("SELECT Sum(t_Cartellini.TotImporto) AS totale, t_agenzie.PIVA AS codice, "
                  "t_agenzie.Descrizione as descrizione, 0 as percentuale",
                  dal, al, escludi, false);
}

Recordset CDBAgenzie::ListaTotaliOre(double dal, double al, bool escludi) {
    return Totali("SELECT Sum(t_Cartellini.TotOre) AS ore, t_agenzie.PIVA AS codice, "
                  "t_agenzie.Descrizione as descrizione, 0 as percentuale",
                  dal, al, escludi, true);
}

Recordset CDBAgenzie::Item(int32_t idAgenzia) {
    return Open("SELECT * FROM t_agenzie WHERE IDAgenzia = " + Str(idAgenzia));
}

// A missing agency, a null zero flag or a query that fails all give false.
bool CDBAgenzie::ItemZero(int32_t idAgenzia) {
    try {
        Recordset rs = Item(idAgenzia);
        if (rs.RecordCount() == 0) return false;
        return NonNull(rs["zero"], "B").toBool();
    } catch (const Error&) {
        return false;
    }
}

// A missing agency or a failed read gives 0. In the course price lookup, 0 means the agency is
// priced from its own list rather than discounted.
double CDBAgenzie::ItemScontoCollettive(int32_t idAgenzia) {
    try {
        Recordset rs = Open("SELECT Sconto FROM t_agenzie WHERE IDAgenzia = " + Str(idAgenzia));
        if (rs.RecordCount() == 0) return 0;
        return NonNull(rs["sconto"], "N").toDouble();
    } catch (const Error&) {
        return 0;
    }
}

double CDBAgenzie::ItemScontoPrivate(int32_t idAgenzia) {
    try {
        Recordset rs = Open("SELECT Sconto2 FROM t_agenzie WHERE IDAgenzia = " + Str(idAgenzia));
        if (rs.RecordCount() == 0) return 0;
        return NonNull(rs["sconto2"], "N").toDouble();
    } catch (const Error&) {
        return 0;
    }
}

std::string CDBAgenzie::ItemNome(int32_t idAgenzia) {
    try {
        Recordset rs = Item(idAgenzia);
        if (rs.RecordCount() == 0) return "";
        return NonNull(rs["descrizione"], "T").toText();
    } catch (const Error&) {
        return "";
    }
}

// Only the first row counts, so when several agencies carry the flag, the database's row order
// picks one. Unlike the Item lookups, an Error here reaches the caller.
int32_t CDBAgenzie::FirstId(const std::string& sql) {
    Recordset rs = Open(sql);
    if (rs.RecordCount() == 0) return 0;
    return NonNull(rs["idAgenzia"], "N").toLong();
}

int32_t CDBAgenzie::IdAgenziaVIP() { return FirstId("SELECT * FROM t_agenzie WHERE VIP = true"); }

int32_t CDBAgenzie::IdAgenziaWEB() { return FirstId("SELECT * FROM t_agenzie WHERE WEB = true"); }

// Pos = -1 is the stored true value, as for AbilitatoWEB above.
Recordset CDBAgenzie::ListaAgenzieMaestro() {
    return Open(std::string("SELECT t_Usr_Utenti.*, t_agenzie.Descrizione AS Agenzia, t_agenzie.Citta, "
                            "t_agenzie.Indirizzo, t_agenzie.CAP, t_agenzie.Provincia, t_agenzie.CodiceAgenzia, "
                            "t_agenzie.AbilitatoWEB, t_agenzie.eMail") +
                " FROM t_Usr_Utenti LEFT JOIN t_agenzie ON t_Usr_Utenti.IDAgenzia = t_agenzie.IDAgenzia" +
                " WHERE Pos = -1");
}

}  // namespace tw
