#include "publication/CTarveloDB.h"

#include <cmath>

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "localdb/SchemaUpgrade.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBListinoCorsi.h"
#include "queries/CDBQuery.h"
#include "util/SpecSQL.h"
#include "web/CDBQueryAzure.h"

namespace tw {

CTarveloDB::CTarveloDB(RunContext& context) : context_(context) {
    valute_ = std::make_unique<CurrencyConvert>();
    configurazione_ = std::make_unique<CConfigurazione>(*this);
    dbQuery_ = std::make_unique<CDBQuery>(*this);
    dbQueryAzure_ = std::make_unique<CDBQueryAzure>(*this);
    dbListinoCorsi_ = std::make_unique<CDBListinoCorsi>(*this);
    dbCorsi_ = std::make_unique<CDBCorsi>(*this);
    dbAgenzie_ = std::make_unique<CDBAgenzie>(*this);
}

CTarveloDB::~CTarveloDB() {
    // Release order of the suite: the queries and the publisher first, the connection
    // after the configuration, the agencies last.
    dbQuery_.reset();
    dbQueryAzure_.reset();
    dbListinoCorsi_.reset();
    dbCorsi_.reset();
    configurazione_.reset();
    ds_.reset();
    dbAgenzie_.reset();
}

CTarveloDS& CTarveloDB::DS() {
    if (!ds_) throw Error("The local database is not open");
    return *ds_;
}

bool CTarveloDB::Initializa() {
    ds_ = std::make_unique<CTarveloDS>(context_);
    context_.webDatabaseName = ds_->WebDatabaseName();
    if (!ds_->Inizializzato()) return false;
    // A database that did not open is told now, as such, rather than through every query
    // that would fail after it (and a run that then blames the cloud database).
    if (!ds_->Connection()) ds_->AperturaDatabase();
    // Without any settings table (an empty file, another program's database) the school is
    // not known: a local failure, told once, not a cascade of failed queries. An old
    // database that lacks some of them is still read (what is missing reads as blank).
    ds_->RequireAnyTable({"Master", "Master2", "Master3", "Master4"});
    configurazione_->LeggiConfigurazione();
    CaricaValute();
    return true;
}

void CTarveloDB::CaricaValute() {
    Recordset rs = DS().OpenRecordset("SELECT * FROM t_TipiValute", true);
    try {
        rs.MoveFirst();
    } catch (const Error&) {
        return;  // no currencies (or no table): nothing to load
    }
    int16_t count = 0, position = 0;
    while (!rs.IsEOF()) {
        ++count;
        // One bad row must not keep the others out.
        try {
            int32_t id = NonNull(rs["IDValuta"], "N").toLong();
            if (id == 99) position = count;
            valute_->Add(id, NonNull(rs["Valuta"], "T").toText(), NonNull(rs["Simbolo"], "T").toText(),
                         NonNull(rs["Formato"], "T").toText(), NonNull(rs["Cambio"], "N").toDouble());
        } catch (const Error&) {
        }
        rs.MoveNext();
    }
    try {
        auto entry = valute_->Item(configurazione_->ValutaEuro() == 99 ? position : 1);
        valute_->SetCurrent(entry);
    } catch (const Error&) {
        // ValutaEuro 99 without a currency 99: nothing is made current.
    }
}

int32_t CTarveloDB::ProssimoID(const std::string& tabella, bool senzaTransazione) {
    CTarveloDS& ds = DS();
    for (int attempt = 0; attempt < 50; ++attempt) {
        bool inTransaction = false;
        int32_t id = 0;
        try {
            if (!senzaTransazione) {
                ds.Begintrans();
                inTransaction = true;
            }
            double seconds = std::floor(std::fabs(Now() - DateSerial(2000, 1, 1)) * 86400.0 + 1e-6);
            int32_t candidate = static_cast<int32_t>(seconds);
            Recordset rs = ds.OpenRecordset(
                SpecSQL("SELECT * FROM t_Contatori_Tabelle WHERE Tabella = '%S'", {Variant(tabella)}), false);
            if (rs.RecordCount() == 0) {
                try {
                    rs.AddNew({"Tabella", "Contatore"}, {Variant(tabella), Variant(int32_t{1})});
                } catch (const Error&) {
                }
                id = 1;
            } else {
                rs.MoveFirst();
                int32_t counter = NonNull(rs["Contatore"], "N").toLong();
                id = candidate <= counter ? counter + 1 : candidate;
                rs.Update({"Contatore"}, {Variant(id)});
            }
            if (inTransaction) ds.CommitTrans();
            return id;
        } catch (const Error&) {
            if (inTransaction) {
                try {
                    ds.RollbackTrans();
                } catch (const Error&) {
                }
            }
        }
    }
    return 0;
}

void CTarveloDB::controlloArchivi() {
    try {
        UpgradeLocalSchema(DS());
    } catch (const Error&) {
        // No local connection: there is nothing to upgrade.
    }
}

int32_t CTarveloDB::ProssimoIDnaturale(const std::string& tabella, const std::string& colonna) {
    Recordset rs =
        DS().OpenRecordset(SpecSQL("SELECT * FROM %S", {Variant(tabella)}) + SpecSQL(" ORDER BY %S", {Variant(colonna)}), false);
    try {
        rs.MoveLast();
        return Variant(rs[colonna].toDouble() + 1).toLong();
    } catch (const Error&) {
        return 1;
    }
}

}  // namespace tw
