// The component the publisher talks to: it hands everything to a backend, and during a
// publication cycle it makes the cycle one transaction filled in bulk.
//
// Inside a cycle (BeginCycle .. CommitCycle) writes are held back and sent together: the rows
// of consecutive INSERTs with the same head become one multi-row INSERT (at most
// kMaxRowsPerInsert rows), and the held writes travel in units of up to kMaxBatchBytes, each
// unit one round trip where the server takes several statements at once. Held writes are
// sent before every read, with ExecuteNow and at the commit, so the order of statements is
// kept and what the publisher reads back is what it wrote. ExecuteNow sends what is held, its
// statement and its query in one round trip when they fit one unit. Once a full unit is held
// it is sent on a thread of its own while the publisher computes the next (the publisher
// waits for it at the next read, or when the unit after it is full too); a failure there
// comes back as TransactionLost at that point.
//
// A unit the server refuses is tried again in halves, down to the single row, so a refused
// row is missing alone; it is recorded (table, first columns, the server's words) in the
// cycle's report. Texts longer than their cloud column (UseColumnWidths), in an INSERT or an
// UPDATE, are cut to it as the server counts widths, and the cut is recorded too. A text with
// a NUL or bytes that are not UTF-8 (a local database's Latin-1 leftovers) is repaired, each
// such byte made U+FFFD, and recorded with its row, in a cycle and outside one alike: no
// server refuses the statement for it, and no driver ends the statement at its NUL. A DELETE
// the server refuses stops the cycle (its table cannot be written again without doubling
// rows). A failure that ends the transaction (a lost link, a server going down, a statement
// time-out, a failure that undid the transaction) raises TransactionLost, and a stop signal
// raises StopRequested: neither is an Error, so per-row error handling cannot swallow them. Outside a cycle every call goes straight to the backend.
//
// The publisher hands rows (Insert), the parts of tables they replace (Replace) and updates in
// place (Update). By default a cycle compares (CompareWithCloud): a replaced part is read once
// and each row written that is already there, equal in every column but its id, is left alone
// with its id; what is left of the part when the cycle ends is deleted by id, and an update that
// changes nothing is not sent. Without comparing, a replaced part is deleted and every row
// written anew. Parts are read late and together: the rows handed in for a part not yet read
// wait (up to kMaxWaitingBytes) until the next read of the cycle, its commit, or the next
// replaced table, and every part waiting then is read in one round trip.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "web/BackgroundSender.h"
#include "web/CloudRow.h"
#include "web/RowMatch.h"
#include "web/WebDatabase.h"

namespace tw {

// What a cycle did to one cloud table.
struct TableCounts {
    long unchanged = 0;  // rows found as they were and left alone
    long removed = 0;    // rows deleted
    long written = 0;    // rows inserted
    long updated = 0;    // rows changed in place
    long refused = 0;    // rows or statements the server or the program refused
    long cut = 0;        // texts cut to their column's width
    long repaired = 0;   // texts whose NULs and bytes that are not UTF-8 became U+FFFD
};

struct CycleReport {
    std::map<std::string, TableCounts> tables;  // by table name in lower case
    std::vector<std::string> refused;           // one line per refused row
    // One line per text cut to its column, and per text repaired (IsRepairLine tells which):
    // the texts that do not reach the cloud as the school wrote them.
    std::vector<std::string> cut;
    long roundTrips = 0;                        // of the backend during the cycle
    bool Omissions() const { return !refused.empty() || !cut.empty(); }
};

// Whether a line of CycleReport::cut tells a repaired text rather than a cut one.
bool IsRepairLine(const std::string& line);

// The cycle's transaction cannot go on. `transient`: a new connection and a new attempt may
// succeed (lost link, server restarting, time-out, deadlock).
struct TransactionLost {
    std::string reason;
    bool transient;
};

class CloudWriter : public WebDatabase {
public:
    explicit CloudWriter(std::unique_ptr<WebDatabase> backend);
    ~CloudWriter() override;

    void SetServerName(const std::string& server) override { backend_->SetServerName(server); }
    void SetDBName(const std::string& name) override { backend_->SetDBName(name); }
    void SetUserName(const std::string& user) override { backend_->SetUserName(user); }
    void SetPassword(const std::string& password) override { backend_->SetPassword(password); }

    Recordset GetRecordset(const std::string& sql) override;
    CommandResult ExecuteCommand(const std::string& sql) override;
    Recordset ExecuteNow(const std::string& sql, const std::string& query) override;

    // The backend is the sender's while it sends: every direct call waits for it first.
    CloudDbms Dbms() override {
        sender_.Wait();
        return backend_->Dbms();
    }
    bool TryLockSchool(int32_t idScuola) override {
        sender_.Wait();
        return backend_->TryLockSchool(idScuola);
    }
    void UnlockSchool(int32_t idScuola) override {
        sender_.WaitQuietly();
        backend_->UnlockSchool(idScuola);
    }
    std::map<std::string, size_t> ColumnWidths() override {
        sender_.Wait();
        return backend_->ColumnWidths();
    }
    void SetStatementTimeout(int seconds) override {
        sender_.WaitQuietly();
        backend_->SetStatementTimeout(seconds);
    }
    void Disconnect() override;
    std::optional<LinkSecurity> Link() override {
        sender_.WaitQuietly();
        return backend_->Link();
    }
    long RoundTrips() const override {
        sender_.WaitQuietly();
        return backend_->RoundTrips();
    }

    // Texts are cut to these widths ("table.column" in lower case) from now on.
    void UseColumnWidths(std::map<std::string, size_t> widths) { widths_ = std::move(widths); }

    // Begins the cycle's transaction and a new report. Raises TransactionLost when it cannot.
    void BeginCycle();
    // Sends what is held and commits; raises TransactionLost (the transaction is then rolled
    // back) or StopRequested.
    void CommitCycle();
    // Drops what is held and rolls back; never raises. The report stays.
    void RollbackCycle();
    // Sends what is held, as before a read (a preview counts what the server takes, then
    // rolls back). Raises as CommitCycle does.
    void FlushCycle();
    bool InCycle() const { return inCycle_; }

    // Whether cycles compare with the cloud (the default) or delete and write every row.
    void CompareWithCloud(bool on) { comparing_ = on; }
    bool Comparing() const { return comparing_; }

    // The rows of `scope` are replaced by the rows of its table that Insert hands in until the
    // cycle ends (or the table's next Replace). Outside a cycle, and when not comparing, the
    // part is deleted now. Raises the cloud's errors (a part that cannot be read or cleared).
    CommandResult Replace(const RowScope& scope);
    // Writes the row (its texts cut to their columns' widths), unless comparing finds it in
    // the part of its table being replaced.
    void Insert(CloudRow row);
    // An UPDATE of one row in place. When comparing, and `layout` and `current` give the row as
    // the cloud holds it, it is sent only when it changes a value.
    void Update(const std::string& sql, const RowLayout* layout = nullptr, const Row* current = nullptr);
    // A SELECT's rows one at a time, after what is held (see WebDatabase::ReadRows).
    void ReadRows(const std::string& sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                  const std::function<void(const Row&)>& row) override;

    // Rows that refer to another row's cloud id: a parent and its children, whose column
    // `parentColumn` takes the parent's id once the parent has one.
    struct Family {
        CloudRow parent;
        std::vector<CloudRow> children;
    };
    // Replaces the parts `parents` and `children` with the families: when comparing, a family
    // found whole keeps its ids, a parent found alone keeps its id and its children are
    // compared among its own; the rest is deleted and written. New parents are written
    // together and their ids read back as the newest of `parents` (the cloud numbers rows in
    // the order written); a parent the cloud refuses gets no children. Only within a cycle.
    void WriteFamilies(const RowScope& parents, const RowScope& children, const std::string& parentColumn,
                       std::vector<Family> families);

    // Whether a failure may pass with a new connection and a new attempt (a lost link, a
    // time-out, a server restarting), as opposed to one that would come again.
    bool PassingFailure(const DbError& error);

    // A row the program itself cannot publish (a value missing that the cloud needs).
    void NoteRefused(const std::string& table, const std::string& row, const std::string& reason);
    const CycleReport& Report() const { return report_; }

private:
    struct Held;
    // A part of a table being replaced, not yet read, with the rows handed in for it.
    struct WaitingPart {
        RowScope scope;
        std::string key;  // the table as the report knows it
        std::vector<CloudRow> rows;
    };
    // A part of a table being replaced, as read from the cloud.
    struct OpenPart {
        RowScope scope;
        std::unique_ptr<RowLayout> layout;
        CloudRowSet rows;
    };
    void Hold(const std::string& sql);  // an UPDATE's texts cut first
    void HoldText(std::string table, std::string text);  // as it stands
    void HoldRow(CloudRow row);
    // Leaves the row alone when comparing finds it in its table's open part; holds it otherwise.
    // `key`: the row's table as TableKey gives it.
    void PlaceRow(CloudRow row, const std::string& key);
    // The waiting part of the table (keyed as TableKey gives it), if any.
    WaitingPart* WaitingFor(const std::string& key);
    // A row of a part read for comparing: the part's place in the read, the row's id, the value
    // of the part's skipped column (null when it has none) and the row's content.
    using ContentRow = std::function<void(size_t part, int64_t id, const Variant* skipped, const RowHash& content)>;
    // A part to read for comparing, and the column (if any) that holds a parent's id.
    struct ContentQuery {
        const RowScope* scope;
        std::string skip;
    };
    // A query of the publisher's, read with the parts in the same round trip.
    struct PlainRead {
        std::string sql;
        std::function<void(const std::vector<FieldInfo>&)> fields;
        std::function<void(const Row&)> row;
    };
    // Reads every waiting part in one round trip (none kept of the cloud's rows but their
    // content and id), then compares the rows handed in for them. A part that cannot be read
    // ends the cycle (TransactionLost): its rows cannot be placed. The same round trip may
    // carry `more` parts, whose layouts and rows go to `moreLayouts` and `moreRow`, and a plain
    // query; when that fails and the transaction lives on, the parts wait again and the
    // DbError is raised.
    void ReadWaitingParts(const std::vector<ContentQuery>& more = {},
                          std::vector<std::unique_ptr<RowLayout>>* moreLayouts = nullptr,
                          const ContentRow& moreRow = {},
                          const PlainRead* plain = nullptr);
    // A read of the publisher's made with the waiting parts' read, in one round trip, when
    // nothing is held: true when every row waiting was found, so that no write comes before the
    // query's answer (`fields`, `rows`). False when it must be read again after the writes.
    bool ReadAlongWaitingParts(const std::string& sql, std::vector<FieldInfo>& fields, std::vector<Row>& rows);
    // Reads the parts in one round trip, keeping of each row its id, its skipped column's value
    // and its content (the server's digest where it gives one); `layouts` gets each part's
    // layout. A plain query may come last. Raises the cloud's DbError.
    void ReadContents(const std::vector<ContentQuery>& parts, std::vector<std::unique_ptr<RowLayout>>& layouts,
                      const ContentRow& row,
                      const PlainRead* plain = nullptr);
    // Deletes what is left of the open parts (of one table when named), by id.
    void CloseParts(const std::string& table = "");
    void DeleteIds(const RowScope& scope, const std::vector<int64_t>& ids);
    // Holds the rows and sends them with what is held, telling for each whether the cloud took it.
    std::vector<bool> InsertAll(std::vector<CloudRow> rows);
    // The ids of the newest `count` rows of the part, oldest first; none when fewer are there.
    std::optional<std::vector<int64_t>> NewestIds(const RowScope& scope, size_t count);
    void Unchanged(const std::string& table, long rows = 1);
    void Flush();
    // Hands what is held to the sender, which sends it while the publisher goes on.
    void FlushBehind();
    // The held writes cut into units of at most kMaxBatchBytes (pointing into `held`).
    static std::vector<std::vector<UnitWrite>> Units(const std::vector<Held>& held);
    // A held statement whose refusal a caller must learn: the held write and, for an INSERT,
    // its row.
    struct Watched {
        size_t held = 0, row = 0;
    };
    Watched WatchLast() const;
    // Flush, telling for each watched statement whether the cloud refused it.
    std::vector<bool> FlushWatching(std::vector<Watched> watched);
    void Send(std::vector<UnitWrite> unit);
    void Count(const UnitWrite& write, long changed);
    void Refuse(const UnitWrite& write, const std::string& reason);
    [[noreturn]] void Lost(const DbError& error);
    void CheckStop() const;
    // Repairs the text values of a row (RepairedUtf8) and reports each one repaired.
    void RepairTexts(const std::string& table, const std::vector<std::string>& columns, std::vector<SqlValue>& row);
    // The statement with its texts repaired: an UPDATE's or a one-row INSERT's by column, what
    // else is not UTF-8 in it as the statement's. Each one is reported.
    std::string RepairStatement(const std::string& sql);
    void NoteRepaired(const std::string& table, const std::string& column, const std::string& key, size_t bytes);
    // Cuts a text value longer than its column's width and reports it; true when cut.
    // `tableKey`: the table's name in lower case and a point, as the widths are keyed.
    bool CutText(const std::string& table, const std::string& tableKey, const std::string& column,
                 const std::function<std::string()>& rowKey, SqlValue& value);
    // Repairs the row's texts, then cuts them.
    void CutTexts(const std::string& table, const std::vector<std::string>& columns, std::vector<SqlValue>& row);
    // The UPDATE with its texts cut to their columns' widths.
    std::string CutUpdateTexts(const std::string& table, const std::string& sql);

    std::unique_ptr<WebDatabase> backend_;
    std::map<std::string, size_t> widths_;
    bool comparing_ = true;
    std::map<std::string, OpenPart> parts_;  // by table name in lower case
    std::vector<WaitingPart> waiting_;
    size_t waitingBytes_ = 0;
    std::vector<Held> held_;
    size_t heldBytes_ = 0;
    long rowsHeld_ = 0;  // writes held since the writer was made
    bool inCycle_ = false;
    CloudDbms dbms_ = CloudDbms::Other;  // read at the cycle's start: a lost link cannot answer later
    long roundTripsAtBegin_ = 0;
    CycleReport report_;
    // While FlushWatching runs: the held writes being sent, the statements watched in them
    // and which of those were refused.
    const std::vector<Held>* sending_ = nullptr;
    std::vector<Watched> watched_;
    std::vector<bool> watchedRefused_;
    // The report is written by the sender too.
    std::mutex reportMutex_;
    // Sends full units in the background during a cycle; declared last, so it stops first.
    mutable BackgroundSender sender_;
};

}  // namespace tw
