#include <functional>
#include <string>
#include <vector>

#include "localdb/CTarveloDS.h"
#include "localdb/SchemaUpgrade.h"
#include "platform/Error.h"

namespace tw {

namespace {

// The pieces made by `piece(n)` for n = from to to, with `separator` between them.
std::string Series(int from, int to, const std::function<std::string(const std::string&)>& piece,
                   const std::string& separator) {
    std::string out;
    for (int n = from; n <= to; ++n) {
        if (n > from) out += separator;
        out += piece(std::to_string(n));
    }
    return out;
}

// Title and text of a privacy notice (2 or 3) in the five languages.
std::string PrivacyColumns(const std::string& notice) {
    return "ALTER TABLE Master4 ADD " +
           Series(1, 5, [&](const std::string& n) { return "TitoloPrivacy" + notice + "Lang" + n + " MEMO WITH COMPRESSION"; }, ",") +
           ", " +
           Series(1, 5, [&](const std::string& n) { return "TestoPrivacy" + notice + "Lang" + n + " MEMO WITH COMPRESSION"; }, ",");
}

std::string ReceiptsTable() {
    return std::string(
               "CREATE TABLE t_Ricevute (IDRicevuta IDENTITY,  IDBasket LONG DEFAULT 0, IDCliente LONG DEFAULT 0, "
               "IDUfficio LONG DEFAULT 0,IDUfficioAlt LONG DEFAULT 0, IDAgenzia LONG DEFAULT 0,UserId TEXT(32) WITH "
               "COMPRESSION , DataRegistrazione DATE, OraRegistrazione DATE, Tipo INTEGER DEFAULT 0") +
           ", Ricevuta BIT DEFAULT 0, Caparra BIT DEFAULT 0, TotAcconti DOUBLE DEFAULT 0, ImportoBuono DOUBLE DEFAULT 0" +
           // Totals, surcharges, discounts and roundings of the ten departments.
           Series(1, 10,
                  [](const std::string& n) {
                      return ", TotReparto" + n + " DOUBLE DEFAULT 0, MaggReparto" + n + " DOUBLE DEFAULT 0, ScontoReparto" +
                             n + " DOUBLE DEFAULT 0, ArrotondamentoReparto" + n + " DOUBLE DEFAULT 0";
                  },
                  "") +
           ", TotPagato DOUBLE DEFAULT 0, TotVersato DOUBLE DEFAULT 0, TotResto DOUBLE DEFAULT 0, TotDocumento DOUBLE "
           "DEFAULT 0" +
           ", Contabilizzato BIT DEFAULT 0, CassaExt BIT DEFAULT 0, IDCassa LONG DEFAULT 0, numDocumentoRT TEXT(4) WITH "
           "COMPRESSION, numChiusuraRT TEXT(4) WITH COMPRESSION, nDocumentoRT INTEGER DEFAULT 0, nChiusuraRT INTEGER "
           "DEFAULT 0, MatricolaRT TEXT(12) WITH COMPRESSION " +
           ", OriginalCommandRT MEMO WITH COMPRESSION, AddInfoRT MEMO WITH COMPRESSION, RispostaUtente TEXT(50) WITH "
           "COMPRESSION, CodiceBuono TEXT(10) WITH COMPRESSION, CodiceLotteria TEXT(30) WITH COMPRESSION, Annullato BIT "
           "DEFAULT 0, TotaleResoRT DOUBLE DEFAULT 0" +
           ", TipoPagamento INTEGER DEFAULT 0, Tpaga1 DOUBLE DEFAULT 0, Tpaga2 DOUBLE DEFAULT 0,Tpaga3 DOUBLE DEFAULT "
           "0,Tpaga4 DOUBLE DEFAULT 0,Tpaga5 DOUBLE DEFAULT 0, Tpaga6 DOUBLE DEFAULT 0, Tpaga7 DOUBLE DEFAULT 0, "
           "NotePagamento TEXT(100) WITH COMPRESSION" +
           ", WEB BIT DEFAULT 0, IDtransazione LONG DEFAULT 0, CodiceOrdineBanca TEXT(50) WITH COMPRESSION , "
           "CodiceTransazioneBanca TEXT(50) WITH COMPRESSION, CodicePrenotazione TEXT(50) WITH COMPRESSION, Stampata "
           "BIT DEFAULT 0,IdFattura LONG DEFAULT 0,IdFatturaTestata LONG DEFAULT 0" +
           ", PRIMARY KEY(IDRicevuta)) ";
}

}  // namespace

std::vector<std::string> SchemaUpgradeStatements() {
    return {
        "ALTER TABLE t_Cartellini ADD CancellazioneAutomatica BIT DEFAULT 0, OraScadenza DATE",
        "ALTER TABLE Master4 ADD CancellazioneAutomaticaOpzioni BIT DEFAULT 0, TipoScadenzaOpzione INTEGER DEFAULT 0, "
        "GiorniScadenzaOpzione INTEGER DEFAULT 0,  OreScadenzaOpzione INTEGER DEFAULT 0",
        "ALTER TABLE t_Corsi ADD ConsentiListaAllieviWEB BIT DEFAULT 0",
        "ALTER TABLE t_Storico ADD IDAgenziaHotel LONG DEFAULT 0, Prefisso1 TEXT(10) WITH COMPRESSION, Prefisso2 "
        "TEXT(10) WITH COMPRESSION",
        "ALTER TABLE t_Agenzie ADD eMail TEXT(100) WITH COMPRESSION",
        "ALTER TABLE t_Nazioni ADD Prefisso TEXT(10) WITH COMPRESSION, DescrizionePrefisso TEXT(30) WITH COMPRESSION, "
        "IDFlag INTEGER DEFAULT 0",
        // 7: the ten mandatory services of a course type.
        "ALTER TABLE t_TipiCorso ADD " +
            Series(1, 10, [](const std::string& n) { return "ServizioObbligatorio" + n + " BIT DEFAULT 0"; }, ","),
        "ALTER TABLE Master4 ADD ShopPacchetti BIT DEFAULT 0",
        "ALTER TABLE Master4 ADD RichiediPrivacy2 BIT DEFAULT 0, RichiediPrivacy3 BIT DEFAULT 0",
        "ALTER TABLE t_Storico ADD Privacy2 BIT DEFAULT 0, Privacy3 BIT DEFAULT 0",
        PrivacyColumns("2"),
        PrivacyColumns("3"),
        // 13: five more web languages, then the customer-language-only flags of all ten.
        "ALTER TABLE t_LingueWeb ADD " +
            Series(6, 10, [](const std::string& n) { return "Lingua" + n + " LONG DEFAULT 0"; }, ",") + " " +
            Series(1, 10, [](const std::string& n) { return ", SoloLinguaCliente" + n + " BIT DEFAULT 0"; }, ""),
        "ALTER TABLE t_cartellini DROP COLUMN MaestroSelezionato",
        "ALTER TABLE t_cartellini DROP COLUMN Motivazione",
        "ALTER TABLE t_Cartellini ADD Giroconto BIT DEFAULT 0",
        "ALTER TABLE t_Basket ADD RichiestaSaldoAutomatica BIT DEFAULT 0",
        "ALTER TABLE Master4 ADD RichiestaSaldoAutomatica BIT DEFAULT 0",
        "ALTER TABLE t_Basket ADD CancellazioneAutomatica BIT DEFAULT 0, DataScadenza DATE, OraScadenza DATE",
        "ALTER TABLE Master4 ADD SaldiInCorso BIT DEFAULT 0, DataSaldiInCorso DATE",
        std::string("CREATE TABLE t_RichiesteWEB (IDRichiestaWEB IDENTITY , IDBasket LONG DEFAULT 0, CodiceAccontoWEB "
                    "TEXT(6) WITH COMPRESSION, DataRegistrazione DATE, OraRegistrazione DATE, Importo DOUBLE DEFAULT 0, "
                    "CodiceOrdineBanca TEXT(50) WITH COMPRESSION, RichiestoSaldo BIT DEFAULT 0") +
            ", PRIMARY KEY(IDRichiestaWEB)) ",
        "ALTER TABLE Master2 ADD ObbligatorioCAP BIT DEFAULT 0, ObbligatorioProv BIT DEFAULT 0",
        "ALTER TABLE Master4 ADD TipoDocumentoIva INTEGER DEFAULT 0, TipoConfigurazioneRT INTEGER DEFAULT 0, "
        "ServizioWEBFatture BIT DEFAULT 0, ServizioWEBRT BIT DEFAULT 0",
        ReceiptsTable(),
        "ALTER TABLE t_cartellini ADD IdRicevuta LONG DEFAULT 0",
        std::string("CREATE TABLE t_Casse (IDCassa IDENTITY, Descrizione TEXT(50) WITH COMPRESSION , Matricola TEXT(12) "
                    "WITH COMPRESSION , IndirizzoRete TEXT(255) WITH COMPRESSION, Tipo INTEGER DEFAULT 0, Esterna BIT "
                    "DEFAULT 0, NrRepartoEsterno INTEGER DEFAULT 0") +
            ", PRIMARY KEY(IDCassa))",
        std::string("CREATE TABLE t_RepartiCassa (IDRepartoCassa IDENTITY, Ordine INTEGER DEFAULT 0, Descrizione TEXT(40) "
                    "WITH COMPRESSION, Scuola BIT DEFAULT 0, IDAliquota LONG DEFAULT 0") +
            ", PRIMARY KEY(IDRepartoCassa))",
        "ALTER TABLE Master4 ADD IDCassaWEB LONG DEFAULT 0",
        "ALTER TABLE t_TipoPacchetti ADD Serie TEXT(4) WITH COMPRESSION, IDCassa LONG DEFAULT 0, ContabilitaScuola BIT "
        "DEFAULT 0, IDReparto LONG DEFAULT 0",
        "ALTER TABLE t_ListinoPacchetti ADD IDPulsantiera LONG DEFAULT 0, PulsantieraBackColor LONG DEFAULT 0, "
        "PulsantieraForeColor LONG DEFAULT 0, IDUm LONG DEFAULT 0",
        "ALTER TABLE t_Pacchetti_cartellini ADD PrezzoUnitario DOUBLE DEFAULT 0, Qta LONG DEFAULT 0, Sconto Double "
        "DEFAULT 0",
        // IDUm came with the statement before; this one fails on an old database, as it
        // always has, and the ones after it still run.
        "ALTER TABLE t_ListinoPacchetti ADD IDUm LONG DEFAULT 0",
        "ALTER TABLE CO_RegistriVendite ADD Estero BIT DEFAULT 0",
        "ALTER TABLE t_pacchetti_cartellini ADD Idricevuta LONG DEFAULT 0",
        "ALTER TABLE Master4 ADD ServizioWEBCAPARRE BIT DEFAULT 0",
        "ALTER TABLE t_cartellini ADD ComeCaparra BIT DEFAULT 0",
        // 37: ten seasonal price slots of a package.
        "ALTER TABLE t_ListinoPacchetti ADD " +
            Series(1, 10, [](const std::string& n) { return "IDstagionalita" + n + " LONG DEFAULT 0"; }, ",") + " ," +
            Series(1, 10, [](const std::string& n) { return "PrezzoStag" + n + " DOUBLE DEFAULT 0"; }, ","),
        "ALTER TABLE Master4 ADD ChiediStampafatturaSegreteria BIT DEFAULT 0, emailFatturazioneSegreteria BIT DEFAULT 0, "
        "CreaFileXmlSegreteria BIT DEFAULT 0,  CreaFileXmlWEB BIT DEFAULT 0",
    };
}

void UpgradeLocalSchema(CTarveloDS& ds) {
    // Nothing is reported and nothing rolled back: a change that is already there fails
    // and the next one is sent.
    if (!ds.DoCommandBit(kSchemaUpgradeMarker)) return;  // upgraded before
    for (const std::string& statement : SchemaUpgradeStatements()) ds.DoCommand(statement);
}

}  // namespace tw
