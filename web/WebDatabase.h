// The cloud database component: the six operations through which every statement for the
// shop's database passes. Statements are complete SQL texts; there is no connect call, a
// backend connects by itself when the first statement arrives.
//
// Failures: GetRecordset and ExecuteCommand raise DbError (the driver's message, SQLSTATE or
// SQLite code, native code; never the password) or Error. A query with no rows is not a
// failure. The setters never fail; a changed value takes effect at the next connection.
#pragma once

#include <string>

#include "platform/Recordset.h"

namespace tw {

// What ExecuteCommand reports: whether the statement ran and how many rows it changed (0
// when the driver cannot tell). Converted to a boolean it says "the statement ran".
struct CommandResult {
    bool ran = false;
    long rowsAffected = 0;
    explicit operator bool() const { return ran; }
};

class WebDatabase {
public:
    virtual ~WebDatabase() = default;

    virtual void SetServerName(const std::string& server) = 0;
    virtual void SetDBName(const std::string& name) = 0;
    virtual void SetUserName(const std::string& user) = 0;
    virtual void SetPassword(const std::string& password) = 0;

    // Runs a SELECT; the result is static and fully fetched (RecordCount is the true
    // count), read-only, its fields found by name without regard to case. The caller owns it.
    virtual Recordset GetRecordset(const std::string& sql) = 0;
    // Runs an INSERT, UPDATE or DELETE.
    virtual CommandResult ExecuteCommand(const std::string& sql) = 0;

    // Room for sending writes together or inside one transaction: a component may hold the
    // statements between BeginBatch and CommitBatch (RollbackBatch drops them). A statement
    // that fails inside a batch must fail alone, as it would outside one. The server backend
    // sends every statement at once (the hooks do nothing); the embedded one commits once.
    virtual void BeginBatch() {}
    virtual void CommitBatch() {}
    virtual void RollbackBatch() {}
};

// Keeps a batch open for its lifetime and commits it at the end, also when an error is on
// its way out: what was written stays written, as without a batch.
class WebBatchScope {
public:
    explicit WebBatchScope(WebDatabase& web) : web_(web) { web_.BeginBatch(); }
    ~WebBatchScope() {
        try {
            web_.CommitBatch();
        } catch (...) {
            // Nothing more can be done from here; the statements' own errors were reported.
        }
    }
    WebBatchScope(const WebBatchScope&) = delete;
    WebBatchScope& operator=(const WebBatchScope&) = delete;

private:
    WebDatabase& web_;
};

}  // namespace tw
