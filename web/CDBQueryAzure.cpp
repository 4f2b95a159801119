#include "web/CDBQueryAzure.h"

#include "platform/Error.h"
#include "util/SpecSQL.h"
#include "web/StatementText.h"
#include "web/WebObjects.h"

namespace tw {

CDBQueryAzure::CDBQueryAzure(WebObjects& db) : db_(db) {}

CDBQueryAzure::~CDBQueryAzure() = default;

namespace {

bool SameCloud(const WebDatabaseSettings& a, const WebDatabaseSettings& b) {
    return a.databaseName == b.databaseName && a.server == b.server && a.driver == b.driver && a.user == b.user &&
           a.password == b.password && a.options == b.options && a.statementTimeout == b.statementTimeout;
}

}  // namespace

bool CDBQueryAzure::Initialize() {
    WebDatabaseSettings settings = ReadWebDatabaseSettings(db_.ProgramFolder(), db_.WebDatabaseName());
    // The run's second identity on the same cloud database keeps the connection: a login and
    // the driver's own reads cost some five round trips.
    if (web_ && SameCloud(settings, settings_)) {
        settings_ = settings;
        ForgetCycleReads();
        return true;
    }
    std::unique_ptr<WebDatabase> component = CreateWebDatabase(settings, db_.ProgramFolder());
    if (db_.WrapWebDatabase()) component = db_.WrapWebDatabase()(std::move(component));
    return Initialize(std::move(component), settings);
}

bool CDBQueryAzure::Initialize(std::unique_ptr<WebDatabase> component, const WebDatabaseSettings& settings) {
    if (!component) throw Error("No cloud database component");
    component->SetServerName(settings.server);
    component->SetDBName(settings.databaseName);
    component->SetUserName(settings.user);
    component->SetPassword(settings.password);
    component->SetStatementTimeout(settings.statementTimeout);
    web_ = std::make_unique<CloudWriter>(std::move(component));
    settings_ = settings;
    ForgetCycleReads();
    return true;
}

void CDBQueryAzure::UseCloudColumnWidths() {
    if (!columnWidths_) {
        try {
            columnWidths_ = Web().ColumnWidths();
        } catch (const DbError& e) {
            // A catalogue the user may not read: texts are not cut, and a text too long for
            // its column is refused and reported with its row. A lost link is the caller's.
            if (IsTransientFailure(CloudDbms::Other, e.state(), e.native())) throw;
            columnWidths_.emplace();
        }
    }
    Web().UseColumnWidths(*columnWidths_);
}

void CDBQueryAzure::ForgetCycleReads() {
    courseIds_.reset();
    courseIdsSchool_.clear();
}

CloudWriter& CDBQueryAzure::Web() {
    if (!web_) throw Error("The cloud database component has not been created");
    return *web_;
}

int32_t CDBQueryAzure::idScuola(const std::string& codiceScuola) {
    int32_t id = 0;
    lastError_.clear();
    try {
        // The row whose code is exactly this one comes before one that only the collation
        // takes for it ('OTHER' for 'other'): that is another school.
        const CloudDbms dbms = Web().Dbms();
        const std::string code = SqlText(codiceScuola);
        Recordset rs = Web().GetRecordset(RowsOfTableSql(
            dbms, "Id, CASE WHEN " + ExactTextMatchSql(dbms, "t_Scuole.codiceScuola", code) + " THEN 1 ELSE 0 END AS Esatto",
            "t_Scuole", "((t_Scuole.codiceScuola) = " + code + ")"));
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            id = rs["ID"].toLong();
            for (; !rs.IsEOF(); rs.MoveNext())
                if (rs["Esatto"].toLong() == 1) {
                    id = rs["ID"].toLong();
                    break;
                }
        }
    } catch (const Error& e) {
        // 0 tells the caller that the cloud database cannot be used; LastError tells why
        lastError_ = e.what();
    }
    return id;
}

bool CDBQueryAzure::TransazioneIncorso(int32_t idScuola) {
    lastError_.clear();
    try {
        Recordset rs = Web().GetRecordset(RowsOfTableSql(Web().Dbms(), "Id", "t_TransazioniInCorso",
                                                         "t_TransazioniInCorso.Idscuola = " + SqlNumber(idScuola)));
        return rs.RecordCount() > 0;
    } catch (const Error& e) {
        lastError_ = e.what();
        // Unknown is treated as "in progress": publishing over a payment could sell what
        // the payment is taking.
        return true;
    }
}

void CDBQueryAzure::OccupaScuola(int32_t idScuola) {
    try {
        Web().ExecuteCommand(std::string("UPDATE t_Scuole SET InAggiornamento='1'") + " WHERE Id = " + SqlNumber(idScuola));
    } catch (const Error&) {
        // a lock that could not be set is not reported
    }
}

void CDBQueryAzure::LiberaScuola(int32_t idScuola) {
    try {
        Web().ExecuteCommand(std::string("UPDATE t_Scuole SET InAggiornamento='0'") + " WHERE Id = " + SqlNumber(idScuola));
    } catch (const Error&) {
        // an unlock that failed is not reported; the next run of the school clears it
    }
}

bool CDBQueryAzure::Clear(const std::string& table, const std::string& where) {
    return static_cast<bool>(Web().Replace(RowScope{table, where}));
}

bool CDBQueryAzure::EliminaCorsiEsistenti(const std::string& idScuola) {
    return Clear("t_Corsi", "t_Corsi.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaUtentiWEB(const std::string& idScuola) {
    return Clear("t_UtentiWEB", "t_UtentiWEB.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaAgenzie(const std::string& idScuola) {
    return Clear("t_Agenzie", "t_Agenzie.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaMaestri(const std::string& idScuola) {
    return Clear("t_Maestri", "t_maestri.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaSpecialita(const std::string& idScuola) {
    return Clear("t_Specialita", "t_Specialita.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaTipologieServiziAggiuntivi(const std::string& idScuola) {
    return Clear("t_TipologieServiziAggiuntivi", "t_TipologieServiziAggiuntivi.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaTipiBuono(const std::string& idScuola) {
    return Clear("t_TipiBuono", "t_TipiBuono.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaListiniServiziAggiuntivi(const std::string& idScuola) {
    return Clear("t_ServiziAggiuntivi", "t_ServiziAggiuntivi.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaTipologieCorsiWEB(const std::string& idScuola) {
    return Clear("t_TipologieCorsiWEB", "t_TipologieCorsiWEB.IDscuola = " + idScuola);
}

bool CDBQueryAzure::EliminaCorsiServizi(const std::string& idScuola) {
    return Clear("t_CorsiServizi", "t_CorsiServizi.IDscuola = " + idScuola);
}

std::string CDBQueryAzure::CourseFilter(const std::string& column, const std::string& idScuola, int32_t idCorso) {
    if (idCorso <= 0) return "";
    // Sessions and days refer to the course's cloud row; a course not in the cloud gives 0,
    // which matches nothing.
    return " AND " + column + " = " + SqlNumber(CorsoEsiste(idScuola, idCorso));
}

bool CDBQueryAzure::EliminaSessioniEsistenti(const std::string& idScuola, int32_t idCorso) {
    return Clear("t_DisponibilitaCorso", "t_DisponibilitaCorso.IDscuola = " + idScuola +
                  CourseFilter("t_DisponibilitaCorso.IDCorso", idScuola, idCorso));
}

bool CDBQueryAzure::EliminaRigheCorsoEsistenti(const std::string& idScuola, int32_t idCorso) {
    return Clear("t_righeCorso", "t_righecorso.IDscuola = " + idScuola +
                  CourseFilter("t_righeCorso.IDCorso", idScuola, idCorso));
}

bool CDBQueryAzure::EliminaLivelli(int32_t idScuola) {
    // By the school's id, which its rows carry: no other school's code can match it.
    return Clear("t_livelli", "t_livelli.IdScuola = " + SqlNumber(idScuola));
}

bool CDBQueryAzure::EliminaLingueEsistenti(const std::string& codiceScuola) {
    // The languages carry only the code: it must be this school's exactly, whatever the collation.
    return Clear("t_lingue", ExactTextMatchSql(Web().Dbms(), "t_lingue.CodiceScuola", SqlText(codiceScuola)));
}

CommandResult CDBQueryAzure::EliminaAgenzieMaestro(int32_t idScuola) {
    return Web().Replace(RowScope{"t_Agenti", "t_Agenti.IDscuola = " + SqlNumber(idScuola)});
}

void CDBQueryAzure::ReadCourseIds(const std::string& idScuola, bool idsOnly) {
    CourseRows read;
    if (idsOnly && courseIds_ && courseIdsSchool_ == idScuola) {
        read.rows = std::move(courseIds_->rows);
        read.layout = std::move(courseIds_->layout);
    }
    std::unique_ptr<RowLayout> layout;
    Web().ReadRows(
        RowsOfTableSql(Web().Dbms(), idsOnly ? "ID, IdCorso" : "*", "t_Corsi", "t_Corsi.Idscuola = " + idScuola),
        [&](const std::vector<FieldInfo>& fields) { layout = std::make_unique<RowLayout>(fields, "ID"); },
        [&](const Row& row) {
            const Variant* idCorso = layout->ValueOf(row, "IdCorso");
            std::optional<int32_t> id = layout->IdOf(row);
            if (!idCorso || !id) return;
            read.ids.emplace(NonNull(*idCorso, "N").toLong(), *id);
            if (!idsOnly) read.rows.emplace(*id, row);
        });
    if (!idsOnly) read.layout = std::move(layout);
    courseIds_ = std::move(read);
    courseIdsSchool_ = idScuola;
}

int32_t CDBQueryAzure::CorsoEsiste(const std::string& idScuola, int32_t idCorso) {
    // Within a cycle every course of the school is read once; the course loop asks per course.
    if (web_ && web_->InCycle()) {
        if (!courseIds_ || courseIdsSchool_ != idScuola) {
            try {
                ReadCourseIds(idScuola, false);
            } catch (const Error&) {
                courseIds_.reset();
                return 0;  // not found is what the caller hears
            }
        }
        auto found = courseIds_->ids.find(idCorso);
        return found == courseIds_->ids.end() ? 0 : found->second;
    }
    int32_t id = 0;
    try {
        Recordset rs = Web().GetRecordset(std::string("SELECT * FROM t_Corsi") + " WHERE t_Corsi.Idscuola = " + idScuola +
                                          " AND t_Corsi.IdCorso = " + SqlNumber(idCorso));
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            id = rs["ID"].toLong();
        }
    } catch (const Error&) {
        // not found is what the caller hears
    }
    return id;
}

}  // namespace tw
