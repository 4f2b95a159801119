// A cloud database component that hands every call to another: the base of the tests'
// wrappers, which override only the calls they record or make fail.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/WebDatabase.h"

namespace tw::test {

class ForwardingWebDatabase : public WebDatabase {
public:
    explicit ForwardingWebDatabase(std::unique_ptr<WebDatabase> inner) : inner_(std::move(inner)) {}
    void SetServerName(const std::string& v) override { inner_->SetServerName(v); }
    void SetDBName(const std::string& v) override { inner_->SetDBName(v); }
    void SetUserName(const std::string& v) override { inner_->SetUserName(v); }
    void SetPassword(const std::string& v) override { inner_->SetPassword(v); }
    Recordset GetRecordset(const std::string& sql) override { return inner_->GetRecordset(sql); }
    CommandResult ExecuteCommand(const std::string& sql) override { return inner_->ExecuteCommand(sql); }
    void ReadRows(const std::string& sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                  const std::function<void(const Row&)>& row) override {
        inner_->ReadRows(sql, fields, row);
    }
    void ReadRowSets(const std::vector<std::string>& queries,
                     const std::function<void(size_t, const std::vector<FieldInfo>&)>& fields,
                     const std::function<void(size_t, const Row&)>& row) override {
        inner_->ReadRowSets(queries, fields, row);
    }
    CloudDbms Dbms() override { return inner_->Dbms(); }
    void BeginTransaction() override { inner_->BeginTransaction(); }
    void CommitTransaction() override { inner_->CommitTransaction(); }
    void RollbackTransaction() override { inner_->RollbackTransaction(); }
    bool TransactionAlive() override { return inner_->TransactionAlive(); }
    std::vector<long> ExecuteUnit(const std::vector<UnitWrite>& writes) override { return inner_->ExecuteUnit(writes); }
    std::vector<long> ExecuteUnitThenQuery(const std::vector<UnitWrite>& writes, const std::string& query,
                                           Recordset& rows) override {
        return inner_->ExecuteUnitThenQuery(writes, query, rows);
    }
    bool TryLockSchool(int32_t id) override { return inner_->TryLockSchool(id); }
    void UnlockSchool(int32_t id) override { inner_->UnlockSchool(id); }
    std::map<std::string, size_t> ColumnWidths() override { return inner_->ColumnWidths(); }
    std::vector<TypedColumn> TypedColumns(const std::string& table) override { return inner_->TypedColumns(table); }
    void SetStatementTimeout(int seconds) override { inner_->SetStatementTimeout(seconds); }
    void Disconnect() override { inner_->Disconnect(); }
    long RoundTrips() const override { return inner_->RoundTrips(); }

private:
    std::unique_ptr<WebDatabase> inner_;
};

}  // namespace tw::test
