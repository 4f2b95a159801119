/*
 * Runs one cycle's stages against the cloud database in a fixed order, each gated by the run
 * flags, with PubblicaTutto turning on every gated stage. Most stages delete one part of the
 * school's cloud rows and then insert it again from local data. Instructors and private lesson
 * prices run only for the first identity. Clearing the course rows happens on every run, before
 * Courses reads the web course list and hands it to CourseLoop.
 */
#include "publication/CycleStages.h"

#include "platform/Date.h"
#include "publication/CTarveloDB.h"
#include "publication/FrontEnd.h"
#include "publication/RunContext.h"
#include "queries/CDBQuery.h"
#include "web/CDBQueryAzure.h"

namespace tw {

CycleStages::CycleStages(CTarveloDB& db, FrontEnd& ui, const RunFlags& flags, const CycleSchool& school,
                         MissingPrices& errors)
    : db_(db), ui_(ui), flags_(flags), school_(school), errors_(errors) {}

void CycleStages::Run() {
    const bool all = flags_.PubblicaTutto;
    // Only ciclo 2 is the second identity; 1 or any other value counts as the first.
    const bool firstIdentity = school_.ciclo != 2;
    if (all || flags_.PubblicaImpostazioni) Settings();
    if ((all || flags_.PubblicaMaestri) && firstIdentity) Instructors();
    if ((all || flags_.PubblicaListiniPrivate) && firstIdentity) PrivateLessonPrices();
    if (all || flags_.PubblicaImpostazioni) ShopSettings();
    if (all || flags_.PubblicaBuoni) Vouchers();
    ClearCourseRows();
    if (all || flags_.PubblicaCorsi) Courses();
}

void CycleStages::Settings() {
    CDBQueryAzure& web = db_.DBQueryAzure();
    const std::string& code = school_.code;
    web.AggiornaImpostazioni(school_.id, school_.ciclo);
    // Each part is deleted before its insert, so the insert replaces the school's rows instead of
    // adding to them.
    web.EliminaLivelli(school_.id);
    web.InserisciLivelli(school_.idText, code);
    web.EliminaLingueEsistenti(code);
    web.InserisciLingue(code);
    web.EliminaSpecialita(school_.idText);
    web.InserisciSpecialita(school_.idText, code);
}

void CycleStages::Instructors() {
    CDBQueryAzure& web = db_.DBQueryAzure();
    ProgressWithTime(ui_, "Aggiornamento Archivio Maestri WEB ");
    web.EliminaMaestri(school_.idText);
    web.InserisciMaestri(school_.idText, school_.code);
}

void CycleStages::PrivateLessonPrices() {
    ProgressWithTime(ui_, "Aggiornamento Listini Ore Private ");
    db_.DBQueryAzure().AggiornaListiniPrivate(school_.id);
}

void CycleStages::ShopSettings() {
    CDBQueryAzure& web = db_.DBQueryAzure();
    const std::string& idText = school_.idText;
    const std::string& code = school_.code;
    const int32_t id = school_.id;
    ProgressWithTime(ui_, "Aggiornamento Impostazioni");
    web.EliminaTipologieServiziAggiuntivi(idText);
    web.AggiornaTipologieServiziAggiuntivi(idText, code);
    web.EliminaListiniServiziAggiuntivi(idText);
    web.AggiornaListiniServiziAggiuntivi(idText, code);
    web.EliminaCorsiServizi(idText);
    web.AggiornaCorsiServizi(idText, code);
    web.EliminaTipologieCorsiWEB(idText);
    web.InserisciTipologieCorsiWEB(code, id, school_.ciclo);
    web.EliminaUtentiWEB(idText);
    web.InserisciUtentiWEB(code, id);
    web.EliminaAgenzie(idText);
    web.InserisciAgenzie(code, id);
    web.EliminaAgenzieMaestro(id);
    web.InserisciAgenzieMaestro(code, id);
    web.EliminaLivelliNascosti(id);
    web.InserisciLivelliNascosti(code, idText);
}

void CycleStages::Vouchers() {
    CDBQueryAzure& web = db_.DBQueryAzure();
    ProgressWithTime(ui_, "Aggiornamento Impostazione Buoni");
    web.EliminaTipiBuono(school_.idText);
    web.AggiornaTipiBuoni(school_.idText, school_.code);
}

void CycleStages::ClearCourseRows() {
    CDBQueryAzure& web = db_.DBQueryAzure();
    // A school_.corso of 0 clears these rows for every course; a nonzero value, such as 152,
    // limits each delete to that course.
    web.EliminaListinoCorsiConsumo(school_.id, school_.corso);
    web.EliminaSessioniEsistenti(school_.idText, school_.corso);
    web.EliminaRigheCorsoEsistenti(school_.idText, school_.corso);
}

void CycleStages::Courses() {
    Recordset rsCorsi = db_.DBQuery().ListaCorsiWeb(Today(), school_.ciclo, school_.corso);
    // CourseLoop requires at least one row, so an empty list publishes nothing. The loop is a
    // temporary that ends with Run, and rsCorsi outlives it as the loop requires.
    if (rsCorsi.RecordCount() > 0) CourseLoop(db_, ui_, school_, rsCorsi, errors_).Run();
}

}  // namespace tw
