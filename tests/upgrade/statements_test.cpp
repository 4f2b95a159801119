// The texts of the schema upgrade, word for word as the office database expects them:
// blanks, commas and the order of the statements matter to nobody but the people who
// compare old upgrade logs, so any drift is a fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localdb/SchemaUpgrade.h"

namespace tw {
namespace {

// One expected upgrade statement: its place in the list that SchemaUpgradeStatements returns, and
// its exact text. The texts are compared character for character, so the doubled blanks (",
// OreScadenzaOpzione"), the blanks before commas ("LONG DEFAULT 0 ,") and the trailing blank after
// "PRIMARY KEY(IDRichiestaWEB)) " are all part of what is checked.
struct Expected {
    // 1-based: entry n is compared with element n - 1 of the list, so the table must run from 1 to
    // 38 with no gaps, and the list must hold exactly as many statements as the table has entries.
    int number;
    const char* text;
};

// Written out in full, including the statements the code builds in loops.
const Expected kStatements[] = {
    {1,
     "ALTER TABLE t_Cartellini ADD CancellazioneAutomatica BIT DEFAULT 0, OraScadenza DATE"},
    {2,
     "ALTER TABLE Master4 ADD CancellazioneAutomaticaOpzioni BIT DEFAULT 0, TipoScadenzaOpzione INTEGER DEFAULT 0,"
     " GiorniScadenzaOpzione INTEGER DEFAULT 0,  OreScadenzaOpzione INTEGER DEFAULT 0"},
    {3,
     "ALTER TABLE t_Corsi ADD ConsentiListaAllieviWEB BIT DEFAULT 0"},
    {4,
     "ALTER TABLE t_Storico ADD IDAgenziaHotel LONG DEFAULT 0, Prefisso1 TEXT(10) WITH COMPRESSION,"
     " Prefisso2 TEXT(10) WITH COMPRESSION"},
    {5,
     "ALTER TABLE t_Agenzie ADD eMail TEXT(100) WITH COMPRESSION"},
    {6,
     "ALTER TABLE t_Nazioni ADD Prefisso TEXT(10) WITH COMPRESSION, DescrizionePrefisso TEXT(30) WITH COMPRESSION,"
     " IDFlag INTEGER DEFAULT 0"},
    {7,
     "ALTER TABLE t_TipiCorso ADD ServizioObbligatorio1 BIT DEFAULT 0,ServizioObbligatorio2 BIT DEFAULT 0,"
     "ServizioObbligatorio3 BIT DEFAULT 0,ServizioObbligatorio4 BIT DEFAULT 0,ServizioObbligatorio5 BIT DEFAULT 0,"
     "ServizioObbligatorio6 BIT DEFAULT 0,ServizioObbligatorio7 BIT DEFAULT 0,ServizioObbligatorio8 BIT DEFAULT 0,"
     "ServizioObbligatorio9 BIT DEFAULT 0,ServizioObbligatorio10 BIT DEFAULT 0"},
    {8,
     "ALTER TABLE Master4 ADD ShopPacchetti BIT DEFAULT 0"},
    {9,
     "ALTER TABLE Master4 ADD RichiediPrivacy2 BIT DEFAULT 0, RichiediPrivacy3 BIT DEFAULT 0"},
    {10,
     "ALTER TABLE t_Storico ADD Privacy2 BIT DEFAULT 0, Privacy3 BIT DEFAULT 0"},
    {11,
     "ALTER TABLE Master4 ADD TitoloPrivacy2Lang1 MEMO WITH COMPRESSION,TitoloPrivacy2Lang2 MEMO WITH COMPRESSION,"
     "TitoloPrivacy2Lang3 MEMO WITH COMPRESSION,TitoloPrivacy2Lang4 MEMO WITH COMPRESSION,TitoloPrivacy2Lang5 MEMO WITH COMPRESSION,"
     " TestoPrivacy2Lang1 MEMO WITH COMPRESSION,TestoPrivacy2Lang2 MEMO WITH COMPRESSION,TestoPrivacy2Lang3 MEMO WITH COMPRESSION,"
     "TestoPrivacy2Lang4 MEMO WITH COMPRESSION,TestoPrivacy2Lang5 MEMO WITH COMPRESSION"},
    {12,
     "ALTER TABLE Master4 ADD TitoloPrivacy3Lang1 MEMO WITH COMPRESSION,TitoloPrivacy3Lang2 MEMO WITH COMPRESSION,"
     "TitoloPrivacy3Lang3 MEMO WITH COMPRESSION,TitoloPrivacy3Lang4 MEMO WITH COMPRESSION,TitoloPrivacy3Lang5 MEMO WITH COMPRESSION,"
     " TestoPrivacy3Lang1 MEMO WITH COMPRESSION,TestoPrivacy3Lang2 MEMO WITH COMPRESSION,TestoPrivacy3Lang3 MEMO WITH COMPRESSION,"
     "TestoPrivacy3Lang4 MEMO WITH COMPRESSION,TestoPrivacy3Lang5 MEMO WITH COMPRESSION"},
    {13,
     "ALTER TABLE t_LingueWeb ADD Lingua6 LONG DEFAULT 0,Lingua7 LONG DEFAULT 0,Lingua8 LONG DEFAULT 0,"
     "Lingua9 LONG DEFAULT 0,Lingua10 LONG DEFAULT 0 , SoloLinguaCliente1 BIT DEFAULT 0, SoloLinguaCliente2 BIT DEFAULT 0,"
     " SoloLinguaCliente3 BIT DEFAULT 0, SoloLinguaCliente4 BIT DEFAULT 0, SoloLinguaCliente5 BIT DEFAULT 0,"
     " SoloLinguaCliente6 BIT DEFAULT 0, SoloLinguaCliente7 BIT DEFAULT 0, SoloLinguaCliente8 BIT DEFAULT 0,"
     " SoloLinguaCliente9 BIT DEFAULT 0, SoloLinguaCliente10 BIT DEFAULT 0"},
    {14,
     "ALTER TABLE t_cartellini DROP COLUMN MaestroSelezionato"},
    {15,
     "ALTER TABLE t_cartellini DROP COLUMN Motivazione"},
    {16,
     "ALTER TABLE t_Cartellini ADD Giroconto BIT DEFAULT 0"},
    {17,
     "ALTER TABLE t_Basket ADD RichiestaSaldoAutomatica BIT DEFAULT 0"},
    {18,
     "ALTER TABLE Master4 ADD RichiestaSaldoAutomatica BIT DEFAULT 0"},
    {19,
     "ALTER TABLE t_Basket ADD CancellazioneAutomatica BIT DEFAULT 0, DataScadenza DATE, OraScadenza DATE"},
    {20,
     "ALTER TABLE Master4 ADD SaldiInCorso BIT DEFAULT 0, DataSaldiInCorso DATE"},
    {21,
     "CREATE TABLE t_RichiesteWEB (IDRichiestaWEB IDENTITY , IDBasket LONG DEFAULT 0, CodiceAccontoWEB TEXT(6) WITH COMPRESSION,"
     " DataRegistrazione DATE, OraRegistrazione DATE, Importo DOUBLE DEFAULT 0, CodiceOrdineBanca TEXT(50) WITH COMPRESSION,"
     " RichiestoSaldo BIT DEFAULT 0, PRIMARY KEY(IDRichiestaWEB)) "},
    {22,
     "ALTER TABLE Master2 ADD ObbligatorioCAP BIT DEFAULT 0, ObbligatorioProv BIT DEFAULT 0"},
    {23,
     "ALTER TABLE Master4 ADD TipoDocumentoIva INTEGER DEFAULT 0, TipoConfigurazioneRT INTEGER DEFAULT 0,"
     " ServizioWEBFatture BIT DEFAULT 0, ServizioWEBRT BIT DEFAULT 0"},
    {24,
     "CREATE TABLE t_Ricevute (IDRicevuta IDENTITY,  IDBasket LONG DEFAULT 0, IDCliente LONG DEFAULT 0,"
     " IDUfficio LONG DEFAULT 0,IDUfficioAlt LONG DEFAULT 0, IDAgenzia LONG DEFAULT 0,UserId TEXT(32) WITH COMPRESSION ,"
     " DataRegistrazione DATE, OraRegistrazione DATE, Tipo INTEGER DEFAULT 0, Ricevuta BIT DEFAULT 0,"
     " Caparra BIT DEFAULT 0, TotAcconti DOUBLE DEFAULT 0, ImportoBuono DOUBLE DEFAULT 0, TotReparto1 DOUBLE DEFAULT 0,"
     " MaggReparto1 DOUBLE DEFAULT 0, ScontoReparto1 DOUBLE DEFAULT 0, ArrotondamentoReparto1 DOUBLE DEFAULT 0,"
     " TotReparto2 DOUBLE DEFAULT 0, MaggReparto2 DOUBLE DEFAULT 0, ScontoReparto2 DOUBLE DEFAULT 0,"
     " ArrotondamentoReparto2 DOUBLE DEFAULT 0, TotReparto3 DOUBLE DEFAULT 0, MaggReparto3 DOUBLE DEFAULT 0,"
     " ScontoReparto3 DOUBLE DEFAULT 0, ArrotondamentoReparto3 DOUBLE DEFAULT 0, TotReparto4 DOUBLE DEFAULT 0,"
     " MaggReparto4 DOUBLE DEFAULT 0, ScontoReparto4 DOUBLE DEFAULT 0, ArrotondamentoReparto4 DOUBLE DEFAULT 0,"
     " TotReparto5 DOUBLE DEFAULT 0, MaggReparto5 DOUBLE DEFAULT 0, ScontoReparto5 DOUBLE DEFAULT 0,"
     " ArrotondamentoReparto5 DOUBLE DEFAULT 0, TotReparto6 DOUBLE DEFAULT 0, MaggReparto6 DOUBLE DEFAULT 0,"
     " ScontoReparto6 DOUBLE DEFAULT 0, ArrotondamentoReparto6 DOUBLE DEFAULT 0, TotReparto7 DOUBLE DEFAULT 0,"
     " MaggReparto7 DOUBLE DEFAULT 0, ScontoReparto7 DOUBLE DEFAULT 0, ArrotondamentoReparto7 DOUBLE DEFAULT 0,"
     " TotReparto8 DOUBLE DEFAULT 0, MaggReparto8 DOUBLE DEFAULT 0, ScontoReparto8 DOUBLE DEFAULT 0,"
     " ArrotondamentoReparto8 DOUBLE DEFAULT 0, TotReparto9 DOUBLE DEFAULT 0, MaggReparto9 DOUBLE DEFAULT 0,"
     " ScontoReparto9 DOUBLE DEFAULT 0, ArrotondamentoReparto9 DOUBLE DEFAULT 0, TotReparto10 DOUBLE DEFAULT 0,"
     " MaggReparto10 DOUBLE DEFAULT 0, ScontoReparto10 DOUBLE DEFAULT 0, ArrotondamentoReparto10 DOUBLE DEFAULT 0,"
     " TotPagato DOUBLE DEFAULT 0, TotVersato DOUBLE DEFAULT 0, TotResto DOUBLE DEFAULT 0, TotDocumento DOUBLE DEFAULT 0,"
     " Contabilizzato BIT DEFAULT 0, CassaExt BIT DEFAULT 0, IDCassa LONG DEFAULT 0, numDocumentoRT TEXT(4) WITH COMPRESSION,"
     " numChiusuraRT TEXT(4) WITH COMPRESSION, nDocumentoRT INTEGER DEFAULT 0, nChiusuraRT INTEGER DEFAULT 0,"
     " MatricolaRT TEXT(12) WITH COMPRESSION , OriginalCommandRT MEMO WITH COMPRESSION, AddInfoRT MEMO WITH COMPRESSION,"
     " RispostaUtente TEXT(50) WITH COMPRESSION, CodiceBuono TEXT(10) WITH COMPRESSION, CodiceLotteria TEXT(30) WITH COMPRESSION,"
     " Annullato BIT DEFAULT 0, TotaleResoRT DOUBLE DEFAULT 0, TipoPagamento INTEGER DEFAULT 0,"
     " Tpaga1 DOUBLE DEFAULT 0, Tpaga2 DOUBLE DEFAULT 0,Tpaga3 DOUBLE DEFAULT 0,Tpaga4 DOUBLE DEFAULT 0,"
     "Tpaga5 DOUBLE DEFAULT 0, Tpaga6 DOUBLE DEFAULT 0, Tpaga7 DOUBLE DEFAULT 0, NotePagamento TEXT(100) WITH COMPRESSION,"
     " WEB BIT DEFAULT 0, IDtransazione LONG DEFAULT 0, CodiceOrdineBanca TEXT(50) WITH COMPRESSION ,"
     " CodiceTransazioneBanca TEXT(50) WITH COMPRESSION, CodicePrenotazione TEXT(50) WITH COMPRESSION,"
     " Stampata BIT DEFAULT 0,IdFattura LONG DEFAULT 0,IdFatturaTestata LONG DEFAULT 0, PRIMARY KEY(IDRicevuta)) "},
    {25,
     "ALTER TABLE t_cartellini ADD IdRicevuta LONG DEFAULT 0"},
    {26,
     "CREATE TABLE t_Casse (IDCassa IDENTITY, Descrizione TEXT(50) WITH COMPRESSION , Matricola TEXT(12) WITH COMPRESSION ,"
     " IndirizzoRete TEXT(255) WITH COMPRESSION, Tipo INTEGER DEFAULT 0, Esterna BIT DEFAULT 0,"
     " NrRepartoEsterno INTEGER DEFAULT 0, PRIMARY KEY(IDCassa))"},
    {27,
     "CREATE TABLE t_RepartiCassa (IDRepartoCassa IDENTITY, Ordine INTEGER DEFAULT 0, Descrizione TEXT(40) WITH COMPRESSION,"
     " Scuola BIT DEFAULT 0, IDAliquota LONG DEFAULT 0, PRIMARY KEY(IDRepartoCassa))"},
    {28,
     "ALTER TABLE Master4 ADD IDCassaWEB LONG DEFAULT 0"},
    {29,
     "ALTER TABLE t_TipoPacchetti ADD Serie TEXT(4) WITH COMPRESSION, IDCassa LONG DEFAULT 0,"
     " ContabilitaScuola BIT DEFAULT 0, IDReparto LONG DEFAULT 0"},
    {30,
     "ALTER TABLE t_ListinoPacchetti ADD IDPulsantiera LONG DEFAULT 0, PulsantieraBackColor LONG DEFAULT 0,"
     " PulsantieraForeColor LONG DEFAULT 0, IDUm LONG DEFAULT 0"},
    {31,
     "ALTER TABLE t_Pacchetti_cartellini ADD PrezzoUnitario DOUBLE DEFAULT 0, Qta LONG DEFAULT 0,"
     " Sconto Double DEFAULT 0"},
    {32,
     "ALTER TABLE t_ListinoPacchetti ADD IDUm LONG DEFAULT 0"},
    {33,
     "ALTER TABLE CO_RegistriVendite ADD Estero BIT DEFAULT 0"},
    {34,
     "ALTER TABLE t_pacchetti_cartellini ADD Idricevuta LONG DEFAULT 0"},
    {35,
     "ALTER TABLE Master4 ADD ServizioWEBCAPARRE BIT DEFAULT 0"},
    {36,
     "ALTER TABLE t_cartellini ADD ComeCaparra BIT DEFAULT 0"},
    {37,
     "ALTER TABLE t_ListinoPacchetti ADD IDstagionalita1 LONG DEFAULT 0,IDstagionalita2 LONG DEFAULT 0,"
     "IDstagionalita3 LONG DEFAULT 0,IDstagionalita4 LONG DEFAULT 0,IDstagionalita5 LONG DEFAULT 0,"
     "IDstagionalita6 LONG DEFAULT 0,IDstagionalita7 LONG DEFAULT 0,IDstagionalita8 LONG DEFAULT 0,"
     "IDstagionalita9 LONG DEFAULT 0,IDstagionalita10 LONG DEFAULT 0 ,PrezzoStag1 DOUBLE DEFAULT 0,"
     "PrezzoStag2 DOUBLE DEFAULT 0,PrezzoStag3 DOUBLE DEFAULT 0,PrezzoStag4 DOUBLE DEFAULT 0,"
     "PrezzoStag5 DOUBLE DEFAULT 0,PrezzoStag6 DOUBLE DEFAULT 0,PrezzoStag7 DOUBLE DEFAULT 0,"
     "PrezzoStag8 DOUBLE DEFAULT 0,PrezzoStag9 DOUBLE DEFAULT 0,PrezzoStag10 DOUBLE DEFAULT 0"},
    {38,
     "ALTER TABLE Master4 ADD ChiediStampafatturaSegreteria BIT DEFAULT 0, emailFatturazioneSegreteria BIT DEFAULT 0,"
     " CreaFileXmlSegreteria BIT DEFAULT 0,  CreaFileXmlWEB BIT DEFAULT 0"},
};

// The marker is kept apart from the numbered statements and gets a test of its own. The upgrade
// tests expect it to run first, ahead of statement 1, so a change to its text must show up here
// rather than only as a mismatch in a longer run.
TEST(SchemaUpgradeStatements, MarkerAddsTheReceiptColumnToInvoices) {
    // EXPECT_STREQ compares the two as C strings by content, not by pointer, so
    // kSchemaUpgradeMarker is checked here as a null-terminated character string.
    EXPECT_STREQ(kSchemaUpgradeMarker, "ALTER TABLE VE_FattureTestata ADD IdRicevuta LONG DEFAULT 0");
}

// Checks the number of statements first and then each text at its own place. A statement moved one
// place up or down therefore fails at both places, not only where its text is missing.
TEST(SchemaUpgradeStatements, EveryTextAndItsPlaceInTheOrder) {
    // The statements are taken once and reused for every entry, so all comparisons see the same
    // list.
    std::vector<std::string> statements = SchemaUpgradeStatements();
    // ASSERT rather than EXPECT: if the count differs, the test stops here. For example, a list of
    // 37 statements ends the test before the loop could read statements[37] for entry 38.
    ASSERT_EQ(statements.size(), std::size(kStatements));
    for (const Expected& e : kStatements) {
        // SCOPED_TRACE adds "statement n" to every failure raised inside this iteration. Without
        // it, a failure would show only two long texts and not which of the 38 entries they belong
        // to.
        SCOPED_TRACE("statement " + std::to_string(e.number));
        // e.number - 1 turns the 1-based number into an index. For example, entry 24, the receipts
        // table, is compared with statements[23].
        EXPECT_EQ(statements[e.number - 1], e.text);
    }
}

// The pieces of the receipts table, checked apart so that a fault shows which piece drifted.
TEST(SchemaUpgradeStatements, ReceiptsTablePiecesJoinWithNothingBetween) {
    // at(23) is statement 24, the CREATE TABLE for t_Ricevute. at() throws std::out_of_range on a
    // list that is too short, instead of reading past its end, and gtest reports the exception as
    // a failure of this test.
    const std::string receipts = SchemaUpgradeStatements().at(23);
    // The head of the statement, through the first department group and up to the start of
    // TotReparto2, including the blank after it. Here the lines begin with the comma that
    // kStatements puts at the end of the line before, so the text "DEFAULT 0, Ricevuta" must come
    // out the same whichever way the literals are split.
    const std::string first =
        "CREATE TABLE t_Ricevute (IDRicevuta IDENTITY,  IDBasket LONG DEFAULT 0, IDCliente LONG DEFAULT 0, "
        "IDUfficio LONG DEFAULT 0,IDUfficioAlt LONG DEFAULT 0, IDAgenzia LONG DEFAULT 0,UserId TEXT(32) WITH "
        "COMPRESSION , DataRegistrazione DATE, OraRegistrazione DATE, Tipo INTEGER DEFAULT 0"
        ", Ricevuta BIT DEFAULT 0, Caparra BIT DEFAULT 0, TotAcconti DOUBLE DEFAULT 0, ImportoBuono DOUBLE DEFAULT 0"
        ", TotReparto1 DOUBLE DEFAULT 0, MaggReparto1 DOUBLE DEFAULT 0, ScontoReparto1 DOUBLE DEFAULT 0, "
        "ArrotondamentoReparto1 DOUBLE DEFAULT 0, TotReparto2 ";
    // The tenth department group and the column that follows it. This shows the last group is
    // followed by TotPagato with exactly one comma and one blank, wherever that falls in the text.
    const std::string last =
        ", TotReparto10 DOUBLE DEFAULT 0, MaggReparto10 DOUBLE DEFAULT 0, ScontoReparto10 DOUBLE DEFAULT 0, "
        "ArrotondamentoReparto10 DOUBLE DEFAULT 0, TotPagato DOUBLE DEFAULT 0";
    // The tail of the statement, from WEB to the closing parenthesis and its trailing blank. It is
    // compared against the very end of the text, so a missing or extra trailing blank fails.
    const std::string end =
        ", WEB BIT DEFAULT 0, IDtransazione LONG DEFAULT 0, CodiceOrdineBanca TEXT(50) WITH COMPRESSION , "
        "CodiceTransazioneBanca TEXT(50) WITH COMPRESSION, CodicePrenotazione TEXT(50) WITH COMPRESSION, Stampata BIT "
        "DEFAULT 0,IdFattura LONG DEFAULT 0,IdFatturaTestata LONG DEFAULT 0, PRIMARY KEY(IDRicevuta)) ";
    // substr limits the count to the characters that are there. A statement shorter than `first`
    // yields a shorter string, which fails the equality rather than throwing.
    EXPECT_EQ(receipts.substr(0, first.size()), first);
    // Only checks that the tenth group is present somewhere in the text; its position is checked
    // by the loop below.
    EXPECT_NE(receipts.find(last), std::string::npos);
    // This guards the subtraction on the next line. size_t arithmetic on a text shorter than `end`
    // would wrap to a huge start position, and substr would then throw std::out_of_range.
    ASSERT_GE(receipts.size(), end.size());
    EXPECT_EQ(receipts.substr(receipts.size() - end.size()), end);
    // One group per department, in order.
    size_t at = 0;
    // Each search starts where the previous group ended, so the groups must appear in order from 1
    // to 10. For example, if group 3 stood before group 2, the search for group 3 would begin
    // after group 2 and would not find it there.
    for (int n = 1; n <= 10; ++n) {
        // The group text continues past the number with " DOUBLE DEFAULT 0, MaggReparto", and the
        // number appears twice. So n = 1 cannot match inside "TotReparto10", because a 0 follows
        // the 1 there, not a blank.
        std::string group = ", TotReparto" + std::to_string(n) + " DOUBLE DEFAULT 0, MaggReparto" + std::to_string(n);
        size_t found = receipts.find(group, at);
        // The group text is streamed into the failure message. ASSERT ends the test, since `at`
        // could not be moved past a group that was not found.
        ASSERT_NE(found, std::string::npos) << group;
        // The next search starts just past this group's text, not at its start, which keeps two
        // groups from matching at the same place.
        at = found + group.size();
    }
}

}  // namespace
}  // namespace tw
