// The database facade: owns the local connection and every data object of the run, builds
// them in a fixed order and releases them in a fixed order, loads the currency list, hands
// out per-table ids and upgrades an old local schema.
//
// The data objects hold the facade as the interface of their own layer (LocalObjects,
// QueryObjects, WebObjects), which it implements, and reach the connection, the
// configuration and each other through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/CurrencyConvert.h"
#include "publication/RunContext.h"
#include "web/WebObjects.h"

namespace tw {

class CTarveloDS;
class CDBQueryAzure;

class CTarveloDB final : public WebObjects {
public:
    explicit CTarveloDB(RunContext& context);
    ~CTarveloDB();
    CTarveloDB(const CTarveloDB&) = delete;
    CTarveloDB& operator=(const CTarveloDB&) = delete;

    // Opens the local database, reads the configuration and loads the currencies; false
    // when the settings file names no database. A database that cannot be opened, or that
    // has none of the settings tables Master to Master4, ends the program (EndProgram,
    // status 2) after the critical message naming the file and the reason.
    bool Initializa();

    CConfigurazione& Configurazione() override { return *configurazione_; }
    CDBQuery& DBQuery() override { return *dbQuery_; }
    CDBQueryAzure& DBQueryAzure() { return *dbQueryAzure_; }
    CDBCorsi& DBCorsi() override { return *dbCorsi_; }
    CDBListinoCorsi& DBListinoCorsi() override { return *dbListinoCorsi_; }
    CDBAgenzie& DBAgenzie() override { return *dbAgenzie_; }
    CurrencyConvert& Valute() { return *valute_; }
    // The local connection; raises Error before Initializa created it.
    CTarveloDS& DS() override;
    bool HasDS() const override { return ds_ != nullptr; }
    RunContext& Context() { return context_; }
    View& RunView() override { return *context_.view; }
    int16_t NumeroCicli() const override { return context_.flags.NumeroCicli; }
    const std::filesystem::path& ProgramFolder() const override { return context_.programDir; }
    const std::string& WebDatabaseName() const override { return context_.webDatabaseName; }
    const WebDatabaseWrapper& WrapWebDatabase() const override { return context_.wrapWebDatabase; }

    void CaricaValute();
    // Next id of a table from its counter row, at least the seconds since 1 January 2000;
    // 0 after 50 failed attempts.
    int32_t ProssimoID(const std::string& tabella, bool senzaTransazione);
    // Highest value of the column plus 1; 1 for an empty table.
    int32_t ProssimoIDnaturale(const std::string& tabella, const std::string& colonna);
    // Brings an old local database up to the current schema (local schema upgrade).
    void controlloArchivi();

private:
    RunContext& context_;
    std::unique_ptr<CTarveloDS> ds_;
    std::unique_ptr<CurrencyConvert> valute_;
    std::unique_ptr<CConfigurazione> configurazione_;
    std::unique_ptr<CDBQuery> dbQuery_;
    std::unique_ptr<CDBQueryAzure> dbQueryAzure_;
    std::unique_ptr<CDBListinoCorsi> dbListinoCorsi_;
    std::unique_ptr<CDBCorsi> dbCorsi_;
    std::unique_ptr<CDBAgenzie> dbAgenzie_;
};

}  // namespace tw
