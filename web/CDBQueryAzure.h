// CDBQueryAzure: the web publisher, the one class through which the run reads from and
// writes to the cloud database. It holds the cloud database component from Initialize to
// its destruction and nothing else: each operation builds its statement (web/StatementText.h),
// sends it and forgets it.
//
// The school is named by its id in t_Scuole (as a number, or as its decimal text, as each
// operation says) or by its code, both handed in by the caller on every call.
//
// Failures: the session operations and CorsoEsiste swallow the component's errors: idScuola
// and CorsoEsiste answer 0, TransazioneIncorso true (see there; LastError keeps the reason),
// the lock goes unreported.
// The clearing operations (Elimina...) let every error reach the caller; used before
// Initialize they raise Error. Within a cycle that compares with the cloud (the default), a
// clearing names the part of a table that the rows written after it replace: only the rows
// that differ are deleted and written (CloudWriter::Replace).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Recordset.h"
#include "web/CloudWriter.h"
#include "web/WebDatabase.h"
#include "web/WebDatabaseSettings.h"

namespace tw {

class WebObjects;

class CDBQueryAzure {
public:
    explicit CDBQueryAzure(WebObjects& db);
    ~CDBQueryAzure();  // releases the component
    CDBQueryAzure(const CDBQueryAzure&) = delete;
    CDBQueryAzure& operator=(const CDBQueryAzure&) = delete;

    // Creates the component that TVDataServer.ini chooses and hands it the server, the run's
    // cloud database name, the user and the password, in that order. True; errors raise.
    bool Initialize();
    // The same with a component made by the caller (a wrapper around a backend).
    bool Initialize(std::unique_ptr<WebDatabase> component, const WebDatabaseSettings& settings);
    bool HasComponent() const { return web_ != nullptr; }
    // The component, for the writing operations; raises Error before Initialize.
    CloudWriter& Web();
    // The settings the component was made with.
    const WebDatabaseSettings& Settings() const { return settings_; }

    // --- Cycle ---------------------------------------------------------------------------
    // Reads that the course loop repeats (a course's cloud id) are answered from one query
    // per cycle; this forgets them, for a new cycle or a new attempt.
    void ForgetCycleReads();
    // Texts longer than their cloud column are cut to it: the widths are read from the cloud's
    // own catalogue once per run and handed to every component made since. Raises DbError
    // when the link fails; a catalogue that cannot be read otherwise leaves texts uncut.
    void UseCloudColumnWidths();

    // --- Session ---------------------------------------------------------------------
    // Id of the school's row found by its code: the first row whose code is exactly this one,
    // else the first the collation matches (the code in another case); 0 when none does or the
    // query fails.
    int32_t idScuola(const std::string& codiceScuola);
    // True when the school has a payment transaction in progress. A query that fails answers
    // true as well: the run must not start while it cannot tell.
    bool TransazioneIncorso(int32_t idScuola);
    // Why the last idScuola or TransazioneIncorso could not ask the cloud database (the
    // component's error: the driver's words, never the password); empty when it could, so
    // that a 0 id tells an unknown school from an unreachable database.
    const std::string& LastError() const { return lastError_; }
    // Sets the school's InAggiornamento to '1' ('0' for LiberaScuola); a failure is ignored.
    void OccupaScuola(int32_t idScuola);
    void LiberaScuola(int32_t idScuola);

    // --- Clearing: the school's rows of one table, replaced; true when the statement ran ---
    bool EliminaCorsiEsistenti(const std::string& idScuola);
    bool EliminaUtentiWEB(const std::string& idScuola);
    bool EliminaAgenzie(const std::string& idScuola);
    bool EliminaMaestri(const std::string& idScuola);
    bool EliminaSpecialita(const std::string& idScuola);
    bool EliminaTipologieServiziAggiuntivi(const std::string& idScuola);
    bool EliminaTipiBuono(const std::string& idScuola);
    bool EliminaListiniServiziAggiuntivi(const std::string& idScuola);
    bool EliminaTipologieCorsiWEB(const std::string& idScuola);
    bool EliminaCorsiServizi(const std::string& idScuola);
    // With idCorso > 0 only the rows of that local course (through its cloud id; a course
    // not in the cloud matches nothing); otherwise every row of the school.
    bool EliminaSessioniEsistenti(const std::string& idScuola, int32_t idCorso);
    bool EliminaRigheCorsoEsistenti(const std::string& idScuola, int32_t idCorso);
    // Levels by the school's id; languages, which carry only the school code, by that code
    // exactly (never another school's that the collation takes for it).
    bool EliminaLivelli(int32_t idScuola);
    bool EliminaLingueEsistenti(const std::string& codiceScuola);
    // The component's result as it came.
    CommandResult EliminaAgenzieMaestro(int32_t idScuola);

    // --- Courses -----------------------------------------------------------------------
    // Cloud row id (t_Corsi.ID) of the school's local course; 0 when it is not in the cloud
    // or the query fails.
    int32_t CorsoEsiste(const std::string& idScuola, int32_t idCorso);
    // Inserts the course row; its cloud id, 0 when the course is not found locally or a
    // step failed.
    int32_t InserisciCorso(const std::string& idScuola, int32_t idCorso, const std::string& codiceScuola,
                           int16_t ordine);
    // Inserts the rows of courses not yet in the cloud, (local id, order) in the order given,
    // and answers their cloud ids (0 where InserisciCorso would give 0). Within a cycle the
    // rows travel together and their ids come back in one read.
    std::map<int32_t, int32_t> InserisciCorsi(const std::string& idScuola, const std::string& codiceScuola,
                                              const std::vector<std::pair<int32_t, int16_t>>& corsi);
    // Rewrites the course row in place; true when every step succeeded.
    bool AggiornaCorso(const std::string& idScuola, int32_t idCorso, int32_t idCorsoWeb, int16_t ordine);
    // One row per session of the recordset (fields as the price grid builds them).
    void InserisciSessioneCorso(const std::string& idScuola, int32_t idCorsoWeb, Recordset& sessioni);
    void InserisciSessioneCorsoAconsumo(int32_t idScuola, int32_t idCorsoWeb, double dal, double al);
    // One row per course day of the recordset (as the course days query returns them).
    void InserisciRigheCorso(const std::string& idScuola, int32_t idCorsoWeb, Recordset& righe);
    void InserisciListinoCorsiConsumo(int32_t idScuola, int32_t idCorso, int16_t numGiorni, double prezzoListino,
                                      double prezzo, double prezzoPag, int32_t idAgenzia);
    // Clearing of package prices and hidden levels: errors reach the caller.
    CommandResult EliminaListinoCorsiConsumo(int32_t idScuola, int32_t idCorso);
    CommandResult EliminaLivelliNascosti(int32_t idScuola);
    void InserisciLivelliNascosti(const std::string& codiceScuola, const std::string& idScuola);

    // --- Private-lesson price lists ----------------------------------------------------
    void AggiornaListiniPrivate(int32_t idScuola);

    // --- Reference data ----------------------------------------------------------------
    // Raises the component's errors (an empty level list inserts nothing and raises nothing).
    void InserisciLivelli(const std::string& idScuola, const std::string& codiceScuola);
    void InserisciLingue(const std::string& codiceScuola);
    void InserisciSpecialita(const std::string& idScuola, const std::string& codiceScuola);
    void InserisciMaestri(const std::string& idScuola, const std::string& codiceScuola);
    void InserisciTipologieCorsiWEB(const std::string& codiceScuola, int32_t idScuola, int16_t ciclo);
    void InserisciUtentiWEB(const std::string& codiceScuola, int32_t idScuola);
    void InserisciAgenzie(const std::string& codiceScuola, int32_t idScuola);
    void InserisciAgenzieMaestro(const std::string& codiceScuola, int32_t idScuola);
    // Two-letter code of a spoken language number.
    static std::string LinguaParlataSigla(int32_t lingua);

    // --- Services, vouchers and settings -----------------------------------------------
    void AggiornaImpostazioni(int32_t idScuola, int16_t ciclo);
    void AggiornaTipologieServiziAggiuntivi(const std::string& idScuola, const std::string& codiceScuola);
    void AggiornaListiniServiziAggiuntivi(const std::string& idScuola, const std::string& codiceScuola);
    void AggiornaCorsiServizi(const std::string& idScuola, const std::string& codiceScuola);
    void AggiornaTipiBuoni(const std::string& idScuola, const std::string& codiceScuola);

private:
    // Replaces the rows of `table` that `where` selects (see CloudWriter::Replace).
    bool Clear(const std::string& table, const std::string& where);
    // The course filter of a clearing statement: " AND <column> = " + the cloud id.
    std::string CourseFilter(const std::string& column, const std::string& idScuola, int32_t idCorso);
    // The course's cloud row; none when the course is not found locally.
    std::optional<CloudRow> NewCourseRow(const std::string& idScuola, int32_t idCorso, const std::string& codiceScuola,
                                       int16_t ordine);
    // Reads the school's cloud courses for the cycle: their ids, and unless `idsOnly` (the
    // rows already known, the ids of new ones wanted) the rows as they stand, which an update
    // in place is compared with. Raises the component's errors.
    void ReadCourseIds(const std::string& idScuola, bool idsOnly);

    WebObjects& db_;
    WebDatabaseSettings settings_;
    std::unique_ptr<CloudWriter> web_;
    // The cloud courses of the school `courseIdsSchool_`: the cloud id of each local course
    // (first row of each), and the rows by cloud id with the layout they were read in.
    struct CourseRows {
        std::map<int32_t, int32_t> ids;
        std::map<int32_t, Row> rows;
        std::unique_ptr<RowLayout> layout;
    };
    std::optional<CourseRows> courseIds_;
    std::optional<std::map<std::string, size_t>> columnWidths_;
    std::string courseIdsSchool_;
    std::string lastError_;  // of the session queries
};

}  // namespace tw
