/*
 * Buffers the publisher's writes inside one cycle's transaction and sends them to the cloud
 * database in units of at most kMaxBatchBytes. Consecutive rows with one INSERT head go as
 * multi-row INSERTs of up to kMaxRowsPerInsert rows. When comparing, Replace queues a table's part
 * instead of deleting it: the part's rows are read as (id, content hash), each incoming row whose
 * content is found there counts as unchanged and is not sent, and the ids left over are deleted
 * when the part closes. Reads inside a cycle first read the waiting parts and send what is held,
 * so they see every earlier write, and they wait for the background sender that sends full units
 * while the publisher goes on. A refused unit is split in halves until the single refused row or
 * statement is reported; link, transient and database failures become TransactionLost.
 */
#include "web/CloudWriter.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/StopSignal.h"
#include "platform/Text.h"
#include "platform/Utf8Repair.h"

namespace tw {
namespace {

// A refused row is named by its first columns (the school and the row's own keys come first
// in every INSERT the publisher writes).
constexpr size_t kKeyColumns = 3;

// "col=value, ..." of a row's first columns: how a refused or cut row is named.
std::string RowKey(const std::vector<std::string>& columns, const std::vector<SqlValue>& row) {
    // Columns IDscuola, ID, Nome with literals 5, 12, 'x' give "IDscuola=5, ID=12, Nome='x'". It
    // stops at the shorter of the two lists.
    std::string key;
    for (size_t k = 0; k < kKeyColumns && k < row.size() && k < columns.size(); ++k)
        key += (k ? ", " : "") + columns[k] + "=" + row[k].raw;
    return key;
}

// A table as the report and the open parts know it: its name in lower case, without the
// blanks a statement may spell around it.
std::string TableKey(const std::string& table) { return Lower(TrimBlanks(table)); }

// The row an UPDATE changes, named by its condition.
std::string UpdateKey(const std::string& sql) {
    // The last " where ", found without regard to case, starts the condition, and 7 skips that
    // word with its blanks. At most 120 characters name the row; a statement with no condition
    // gets an empty key.
    const size_t where = Lower(sql).rfind(" where ");
    return where == std::string::npos ? std::string() : TrimBlanks(LeftChars(std::string_view(sql).substr(where + 7), 120));
}

// How a repaired text's line ends (IsRepairLine).
constexpr std::string_view kRepairedEnd = " con U+FFFD";

// Estimates a row's share of a VALUES list: 3 bytes for its parentheses and the comma before it,
// plus each literal and its separator. Two values 'ab' and 5 give 3 + (4+1) + (1+1) = 10.
size_t RowBytes(const std::vector<SqlValue>& row) {
    size_t n = 3;
    for (const SqlValue& v : row) n += v.raw.size() + 1;
    return n;
}

}  // namespace

// Writes held back: the rows of consecutive INSERTs with one head, or one other statement.
struct CloudWriter::Held {
    // For a run of rows, every row in rows shares this head and these columns; text is used only
    // when head is empty.
    std::string head;  // empty for a text statement
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;
    std::string text;
};

// Tells the lines NoteRepaired adds to report_.cut, which end in kRepairedEnd, from the lines of
// texts cut to a column's width, which share the same list.
bool IsRepairLine(const std::string& line) {
    return line.size() >= kRepairedEnd.size() &&
           line.compare(line.size() - kRepairedEnd.size(), kRepairedEnd.size(), kRepairedEnd) == 0;
}

CloudWriter::CloudWriter(std::unique_ptr<WebDatabase> backend) : backend_(std::move(backend)) {
    if (!backend_) throw Error("No cloud database backend");
}

// Leaving with a cycle open undoes it: the sender is waited for and the transaction is rolled
// back.
CloudWriter::~CloudWriter() { RollbackCycle(); }

// The cycle is undone before the link goes, so no held write or background send outlives the
// connection.
void CloudWriter::Disconnect() {
    RollbackCycle();
    backend_->Disconnect();
}

void CloudWriter::CheckStop() const {
    if (StopSignal::Requested()) throw StopRequested{StopSignal::Number()};
}

// Outside a cycle nothing is held and the query goes straight to the server. Within one, the
// answer must follow every write handed in. It is read along with the waiting parts when nothing
// is held; otherwise it is read after those parts are placed and everything held is sent.
Recordset CloudWriter::GetRecordset(const std::string& sql) {
    if (!inCycle_) return backend_->GetRecordset(sql);
    CheckStop();
    {
        std::vector<FieldInfo> fields;
        std::vector<Row> rows;
        if (ReadAlongWaitingParts(sql, fields, rows)) return Recordset(std::move(fields), std::move(rows));
    }
    ReadWaitingParts();
    Flush();
    try {
        return backend_->GetRecordset(sql);
    } catch (const DbError& e) {
        // A failure that ended the transaction, or that a new connection may cure, becomes
        // TransactionLost. A query the server merely refused returns to the caller as DbError, and
        // the transaction stays usable.
        if (!backend_->TransactionAlive() || IsTransientFailure(dbms_, e.state(), e.native())) Lost(e);
        throw;
    }
}

// Outside a cycle the statement runs at once, with its invalid bytes repaired.
CommandResult CloudWriter::ExecuteCommand(const std::string& sql) {
    if (!inCycle_) return backend_->ExecuteCommand(RepairStatement(sql));
    CheckStop();
    // A statement on a table whose part is waiting comes after that part's rows.
    if (WaitingFor(TableKey(TableOfStatement(sql)))) ReadWaitingParts();
    Hold(sql);
    // A full unit goes while the publisher computes the next: memory stays bounded too.
    if (heldBytes_ >= kMaxBatchBytes) FlushBehind();
    // Held: it ran as far as the caller can tell; a refusal is reported with the cycle.
    return CommandResult{true, 0};
}

// For a statement whose refusal the caller must learn now, plus an optional query read after it.
// The sender is waited for so that held_ and the connection belong to this thread. The statement
// is held after what was already held, so it runs in order.
Recordset CloudWriter::ExecuteNow(const std::string& sql, const std::string& query) {
    if (!inCycle_) return backend_->ExecuteNow(RepairStatement(sql), query);
    CheckStop();
    ReadWaitingParts();
    sender_.Wait();
    Hold(sql);
    std::vector<std::vector<UnitWrite>> units = Units(held_);
    if (units.size() == 1 && !query.empty()) {
        // The common case: one round trip for what is held, the statement and the query.
        try {
            Recordset rows;
            const std::vector<long> changed = backend_->ExecuteUnitThenQuery(units[0], query, rows);
            // The changed counts come back one per write in unit order; a missing count is taken
            // as 0.
            for (size_t i = 0; i < units[0].size(); ++i) Count(units[0][i], i < changed.size() ? changed[i] : 0);
            held_.clear();
            heldBytes_ = 0;
            return rows;
        } catch (const DbError& e) {
            if (!backend_->TransactionAlive() || IsTransientFailure(dbms_, e.state(), e.native()) ||
                IsDatabaseFailure(dbms_, e.state(), e.native()))
                Lost(e);
            // Something in the unit was refused and nothing of it stayed: the writes go again
            // the careful way below, which finds what was refused.
        }
    }
    // Sent synchronously with halving, watching only the statement just held. As the last write,
    // its refusal is the last one noted, so report_.refused.back() names it.
    if (FlushWatching({WatchLast()})[0])
        throw DbError("Refused by the cloud database: " + report_.refused.back(), "42000", 0);
    return query.empty() ? Recordset() : GetRecordset(query);
}

// Rows already held go out in the same synchronous flush. The answer has one flag per given row,
// in order, true when the row was not refused: three rows with the second refused give true,
// false, true.
std::vector<bool> CloudWriter::InsertAll(std::vector<CloudRow> rows) {
    std::vector<Watched> watched;
    for (CloudRow& row : rows) {
        CutTexts(row.table, row.columns, row.values);
        HoldRow(std::move(row));
        watched.push_back(WatchLast());
    }
    std::vector<bool> taken;
    for (bool refused : FlushWatching(std::move(watched))) taken.push_back(!refused);
    return taken;
}

// The streaming form of GetRecordset, with the same order of reads and the same handling of
// failures. Rows read along with the waiting parts are gathered first and then handed to the
// callbacks.
void CloudWriter::ReadRows(const std::string& sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                           const std::function<void(const Row&)>& row) {
    if (!inCycle_) return backend_->ReadRows(sql, fields, row);
    CheckStop();
    {
        std::vector<FieldInfo> answer;
        std::vector<Row> rows;
        if (ReadAlongWaitingParts(sql, answer, rows)) {
            fields(answer);
            for (const Row& r : rows) row(r);
            return;
        }
    }
    ReadWaitingParts();
    Flush();
    try {
        backend_->ReadRows(sql, fields, row);
    } catch (const DbError& e) {
        if (!backend_->TransactionAlive() || IsTransientFailure(dbms_, e.state(), e.native())) Lost(e);
        throw;
    }
}

// When comparing, the scope's rows are not deleted. The part waits until its cloud rows are read,
// and later only the rows that no written row matched are deleted. Parts are kept per table, so a
// second part of a table first closes the earlier one and deletes its unmatched ids.
CommandResult CloudWriter::Replace(const RowScope& scope) {
    if (!inCycle_ || !comparing_) return ExecuteCommand(scope.DeleteSql());
    CheckStop();
    const std::string key = TableKey(scope.table);
    if (WaitingFor(key) || parts_.count(key)) {
        ReadWaitingParts();
        CloseParts(scope.table);
    }
    waiting_.push_back(WaitingPart{scope, key, {}});
    return CommandResult{true, 0};
}

// The pointer is valid only until waiting_ changes; ReadWaitingParts empties it.
CloudWriter::WaitingPart* CloudWriter::WaitingFor(const std::string& key) {
    for (WaitingPart& part : waiting_)
        if (part.key == key) return &part;
    return nullptr;
}

// All queries go in one ReadRowSets round trip: one per part, then the plain query, whose index is
// parts.size(). On PostgreSQL a part can answer only id, skipped column and an MD5 digest, so its
// layout is built beforehand from the server's column types. Elsewhere, or when no digest query
// can be made, whole rows are read and hashed by a layout built from the answered fields.
void CloudWriter::ReadContents(const std::vector<ContentQuery>& parts, std::vector<std::unique_ptr<RowLayout>>& layouts,
                               const ContentRow& row,
                               const PlainRead* plain) {
    layouts.clear();
    layouts.resize(parts.size());
    std::vector<bool> digests(parts.size(), false);
    std::vector<std::string> queries;
    for (size_t q = 0; q < parts.size(); ++q) {
        const RowScope& scope = *parts[q].scope;
        std::string sql;
        if (dbms_ == CloudDbms::PostgreSQL) {
            const std::vector<TypedColumn> columns = backend_->TypedColumns(scope.table);
            sql = RowDigestsSql(dbms_, scope.table, scope.where, columns, "ID", parts[q].skip);
            if (!sql.empty()) {
                std::vector<FieldInfo> fields;
                for (const TypedColumn& c : columns) {
                    FieldInfo field;
                    field.name = c.name;
                    field.type = ValueTypeOfServerType(c.type);
                    field.declaredType = c.type;
                    fields.push_back(std::move(field));
                }
                layouts[q] = std::make_unique<RowLayout>(fields, "ID", parts[q].skip, RowForm::ServerText);
                digests[q] = true;
            }
        }
        queries.push_back(sql.empty() ? RowsOfTableSql(dbms_, "*", scope.table, scope.where) : sql);
    }
    if (plain) queries.push_back(plain->sql);
    backend_->ReadRowSets(
        queries,
        [&](size_t q, const std::vector<FieldInfo>& fields) {
            if (q == parts.size()) plain->fields(fields);
            else if (!digests[q]) layouts[q] = std::make_unique<RowLayout>(fields, "ID", parts[q].skip);
        },
        [&](size_t q, const Row& r) {
            if (q == parts.size()) {
                plain->row(r);
                return;
            }
            if (!digests[q]) {
                const RowLayout& layout = *layouts[q];
                // A row whose id cannot be read can be neither matched nor deleted, and is passed
                // over.
                if (std::optional<int64_t> id = layout.IdOf(r))
                    row(q, *id, parts[q].skip.empty() ? nullptr : layout.ValueOf(r, parts[q].skip), layout.OfCloud(r));
                return;
            }
            // The id, the skipped column when there is one, the digest.
            if (r.size() < 2 || r[0].isNull() || r[0].isEmpty()) return;
            std::optional<RowHash> content = RowHashOfHex(r.back().toText());
            // A digest that does not parse leaves the rows impossible to compare; the cycle ends,
            // and a new attempt is not offered (transient false).
            if (!content) throw TransactionLost{"The cloud answered a digest that is none: " + r.back().toText(), false};
            row(q, r[0].toInt64(), parts[q].skip.empty() ? nullptr : &r[1], *content);
        });
}

// Reads the cloud rows of every waiting part, the extra parts of `more` and an optional plain
// query in one round trip. waiting_ is emptied first, so rows placed at the end go to the open
// parts and are not queued again. Indices below waiting.size() belong to waiting parts; the rest
// belong to `more`, renumbered from 0 for moreRow and moreLayouts.
void CloudWriter::ReadWaitingParts(const std::vector<ContentQuery>& more,
                                   std::vector<std::unique_ptr<RowLayout>>* moreLayouts,
                                   const ContentRow& moreRow,
                                   const PlainRead* plain) {
    if (waiting_.empty() && more.empty() && !plain) return;
    std::vector<WaitingPart> waiting;
    waiting.swap(waiting_);
    const size_t waitingBytes = waitingBytes_;
    waitingBytes_ = 0;
    std::vector<ContentQuery> queries;
    for (const WaitingPart& w : waiting) queries.push_back({&w.scope, ""});
    queries.insert(queries.end(), more.begin(), more.end());
    std::vector<std::unique_ptr<RowLayout>> layouts;
    std::vector<OpenPart> read(waiting.size());
    sender_.Wait();  // the connection is the sender's while it sends
    try {
        ReadContents(
            queries, layouts,
            [&](size_t q, int64_t id, const Variant* skipped, const RowHash& content) {
                if (q < waiting.size()) read[q].rows.Add(content, id);
                else moreRow(q - waiting.size(), id, skipped, content);
            },
            plain);
    } catch (const DbError& e) {
        const bool alive = backend_->TransactionAlive();
        if (plain && alive && !IsTransientFailure(dbms_, e.state(), e.native())) {
            // The query that came along may be the one refused: the parts wait to be read alone.
            waiting_ = std::move(waiting);
            waitingBytes_ = waitingBytes;
            throw;
        }
        // Any other failure ends the cycle. It counts as passing only when the link is gone and
        // the failure is transient.
        throw TransactionLost{"Cannot read the cloud's rows to compare: " + std::string(e.what()),
                              !alive && IsTransientFailure(dbms_, e.state(), e.native())};
    }
    for (size_t i = 0; i < waiting.size(); ++i) {
        // Without the part's fields there is no layout to hash written rows with, and comparing
        // cannot go on.
        if (!layouts[i]) throw TransactionLost{"The cloud gave no columns for " + waiting[i].scope.table, false};
        read[i].layout = std::move(layouts[i]);
        read[i].scope = waiting[i].scope;
        // From now on PlaceRow matches this table's rows against the part.
        parts_[TableKey(waiting[i].scope.table)] = std::move(read[i]);
    }
    if (moreLayouts)
        moreLayouts->assign(std::make_move_iterator(layouts.begin() + static_cast<long>(waiting.size())),
                            std::make_move_iterator(layouts.end()));
    // Rows handed in while the part waited are placed last, in their order, now that the cloud
    // rows are known: each is matched or held.
    for (WaitingPart& w : waiting)
        for (CloudRow& row : w.rows) PlaceRow(std::move(row), w.key);
}

// Answers a query together with the waiting parts in one round trip, and returns false when that
// answer cannot stand.
bool CloudWriter::ReadAlongWaitingParts(const std::string& sql, std::vector<FieldInfo>& fields, std::vector<Row>& rows) {
    // Only when nothing is held: the query must see every write handed in before it.
    if (waiting_.empty() || !held_.empty()) return false;
    // A row held from here on is a waiting row that no cloud row matched. Its write would have to
    // come before the query, which has already run.
    const long heldBefore = rowsHeld_;
    bool answered = false;
    const PlainRead plain{sql, [&](const std::vector<FieldInfo>& f) {
                              fields = f;
                              answered = true;
                          },
                          [&](const Row& r) { rows.push_back(r); }};
    try {
        ReadWaitingParts({}, nullptr, {}, &plain);
        // The rows waiting were all found in the cloud: the answer stands as if read after them.
        if (rowsHeld_ == heldBefore && answered) return true;
    } catch (const DbError&) {
        // read again the usual way, which tells whose the failure is
    }
    // If the parts were read but rows were held, the parts are now open and the caller's
    // ReadWaitingParts finds nothing left. After a refused query the parts wait again.
    fields.clear();
    rows.clear();
    return false;
}

// An empty table name closes every open part. Each part's cloud rows that no written row took are
// deleted.
void CloudWriter::CloseParts(const std::string& table) {
    const std::string only = TableKey(table);
    for (auto part = parts_.begin(); part != parts_.end();) {
        if (!only.empty() && part->first != only) {
            ++part;
            continue;
        }
        DeleteIds(part->second.scope, part->second.rows.Rest());
        part = parts_.erase(part);
    }
}

// Ids go 1,000 to a statement: 2,500 ids give DELETEs of 1,000, 1,000 and 500. Each DELETE is held
// like any write and sent behind once a unit is full.
void CloudWriter::DeleteIds(const RowScope& scope, const std::vector<int64_t>& ids) {
    // The part's own condition stays: no id can reach another school's rows.
    constexpr size_t kIdsPerDelete = 1000;
    for (size_t first = 0; first < ids.size(); first += kIdsPerDelete) {
        std::string sql = "DELETE FROM " + scope.table + " WHERE (" + scope.where + ") AND ID IN (";
        for (size_t k = first; k < std::min(ids.size(), first + kIdsPerDelete); ++k)
            sql += (k > first ? "," : "") + std::to_string(ids[k]);
        Hold(sql + ")");
        if (heldBytes_ >= kMaxBatchBytes) FlushBehind();
    }
}

// Guarded by reportMutex_, since the sender thread updates the same report while counting.
void CloudWriter::Unchanged(const std::string& table, long rows) {
    if (rows == 0) return;
    std::lock_guard<std::mutex> lock(reportMutex_);
    report_.tables[TableKey(table)].unchanged += rows;
}

// Outside a cycle the row is repaired and sent at once, without being cut to the columns' widths.
void CloudWriter::Insert(CloudRow row) {
    if (!inCycle_) {
        RepairTexts(row.table, row.columns, row.values);
        backend_->ExecuteCommand(row.Sql());
        return;
    }
    CheckStop();
    CutTexts(row.table, row.columns, row.values);
    const std::string key = TableKey(row.table);
    // While its table's part waits, the row waits with it. Past kMaxWaitingBytes (8 MiB) the parts
    // are read, so the waiting rows get placed and memory stays bounded.
    if (WaitingPart* waiting = WaitingFor(key)) {
        waitingBytes_ += RowBytes(row.values);
        waiting->rows.push_back(std::move(row));
        if (waitingBytes_ >= kMaxWaitingBytes) ReadWaitingParts();
        return;
    }
    PlaceRow(std::move(row), key);
}

// A row is matched only when its table has an open part with cloud rows left. A row whose content
// hash the part takes is counted unchanged and never sent. Every other row, including one the
// layout gives no hash for, is held.
void CloudWriter::PlaceRow(CloudRow row, const std::string& key) {
    if (comparing_ && !parts_.empty()) {
        auto part = parts_.find(key);
        // A part with nothing left to match (a first publication) costs no hashing.
        if (part != parts_.end() && !part->second.rows.Spent()) {
            std::optional<RowHash> content = part->second.layout->OfTarget(row.columns, row.values);
            if (content && part->second.rows.Take(*content)) {
                Unchanged(row.table);
                return;
            }
        }
    }
    HoldRow(std::move(row));
    // A full unit goes while the publisher computes the next: memory stays bounded too.
    if (heldBytes_ >= kMaxBatchBytes) FlushBehind();
}

// Outside a cycle the statement runs at once, repaired but not cut.
void CloudWriter::Update(const std::string& sql, const RowLayout* layout, const Row* current) {
    if (!inCycle_) {
        backend_->ExecuteCommand(RepairStatement(sql));
        return;
    }
    CheckStop();
    const std::string table = TableOfStatement(sql);
    // Reading a waiting part first places its waiting rows, so they come before this statement.
    if (WaitingFor(TableKey(table))) ReadWaitingParts();
    // Repaired and cut once: the text compared is the text sent, and its repair and cut are told once.
    std::string text = CutUpdateTexts(table, RepairStatement(sql));
    // When comparing with the cloud's current row, an UPDATE whose every assignment already equals
    // that row's value counts as unchanged and is not sent. An UPDATE whose assignments cannot be
    // parsed is always sent.
    if (comparing_ && layout && current) {
        std::optional<std::vector<UpdateAssignment>> assignments = ParseUpdateAssignments(text);
        if (assignments && std::all_of(assignments->begin(), assignments->end(), [&](const UpdateAssignment& a) {
                return layout->SameValue(*current, a.column, a.value);
            })) {
            Unchanged(table);
            return;
        }
    }
    HoldText(table, std::move(text));
    if (heldBytes_ >= kMaxBatchBytes) FlushBehind();
}

// Returns the largest `count` ids of the scope, read after everything held is sent: ids 3, 7, 9,
// 12 with count 2 give 9, 12. Fewer ids than count give nullopt.
std::optional<std::vector<int64_t>> CloudWriter::NewestIds(const RowScope& scope, size_t count) {
    std::vector<int64_t> ids;
    ReadRows(
        RowsOfTableSql(dbms_, "ID", scope.table, scope.where) + " ORDER BY ID", [](const std::vector<FieldInfo>&) {},
        [&](const Row& row) {
            if (!row.empty() && !row[0].isNull()) ids.push_back(row[0].toInt64());
        });
    if (ids.size() < count) return std::nullopt;
    return std::vector<int64_t>(ids.end() - static_cast<long>(count), ids.end());
}

// Writes parent rows and the child rows that refer to them through parentColumn. When comparing,
// families already in the cloud are matched and kept, and the rest is deleted, children before
// parents; otherwise both scopes are cleared. New parents are then inserted, their ids are read
// back, and each child still to write gets its parent's id.
void CloudWriter::WriteFamilies(const RowScope& parents, const RowScope& children, const std::string& parentColumn,
                                std::vector<Family> families) {
    if (!inCycle_) throw Error("Families are written only within a cycle");
    CheckStop();
    for (Family& f : families) {
        CutTexts(f.parent.table, f.parent.columns, f.parent.values);
        for (CloudRow& c : f.children) CutTexts(c.table, c.columns, c.values);
    }
    std::vector<std::optional<int64_t>> parentIds(families.size());
    std::vector<std::vector<std::optional<int64_t>>> keptChildren(families.size());
    for (size_t t = 0; t < families.size(); ++t) keptChildren[t].resize(families[t].children.size());
    if (comparing_) {
        std::vector<std::unique_ptr<RowLayout>> layouts;
        std::vector<std::pair<int64_t, RowHash>> cloudParents;
        std::vector<CloudChild> cloudChildren;
        const std::vector<ContentQuery> familyParts = {{&parents, ""}, {&children, parentColumn}};
        const auto familyRow = [&](size_t q, int64_t id, const Variant* parent, const RowHash& content) {
            if (q == 0) {
                cloudParents.emplace_back(id, content);
                return;
            }
            const bool known = parent && !parent->isNull() && !parent->isEmpty();
            // A child whose parent column is null or empty gets parent 0.
            cloudChildren.push_back({id, known ? parent->toInt64() : 0, content});
        };
        // Both parts in one round trip, with the parts waiting when nothing is held that the
        // read must see (nothing is, when the cycle has written nothing yet).
        if (held_.empty() && !parts_.count(TableKey(parents.table)) && !parts_.count(TableKey(children.table)) &&
            !WaitingFor(TableKey(parents.table)) && !WaitingFor(TableKey(children.table))) {
            ReadWaitingParts(familyParts, &layouts, familyRow);
        } else {
            // Otherwise the waiting parts are placed, the open parts of these two tables closed
            // and the held writes sent first, so the read sees them.
            ReadWaitingParts();
            CloseParts(parents.table);
            CloseParts(children.table);
            Flush();
            try {
                ReadContents(familyParts, layouts, familyRow);
            } catch (const DbError& e) {
                if (!backend_->TransactionAlive() || IsTransientFailure(dbms_, e.state(), e.native())) Lost(e);
                throw;
            }
        }
        const RowLayout* parentLayout = layouts[0].get();
        const RowLayout* childLayout = layouts[1].get();
        if (!parentLayout || !childLayout) throw Error("The cloud gave no columns for " + parents.table);
        std::vector<TargetFamily> targets;
        for (const Family& f : families) {
            TargetFamily target;
            target.parent = parentLayout->OfTarget(f.parent.columns, f.parent.values);
            for (const CloudRow& c : f.children) target.children.push_back(childLayout->OfTarget(c.columns, c.values));
            targets.push_back(std::move(target));
        }
        // Per family, MatchFamilies gives the cloud id of a kept parent and of each kept child,
        // plus the ids to remove.
        FamilyMatch match = MatchFamilies(cloudParents, cloudChildren, targets);
        DeleteIds(children, match.removedChildren);
        DeleteIds(parents, match.removedParents);
        parentIds = std::move(match.parents);
        keptChildren = std::move(match.children);
        long keptParents = 0, kept = 0;
        for (size_t t = 0; t < families.size(); ++t) {
            if (parentIds[t]) ++keptParents;
            for (const auto& k : keptChildren[t]) kept += k ? 1 : 0;
        }
        Unchanged(parents.table, keptParents);
        Unchanged(children.table, kept);
    } else {
        ReadWaitingParts();
        Hold(children.DeleteSql());
        Hold(parents.DeleteSql());
    }

    // New parents go together; their ids come back in one read.
    std::vector<size_t> fresh;
    std::vector<CloudRow> rows;
    for (size_t t = 0; t < families.size(); ++t)
        if (!parentIds[t]) {
            fresh.push_back(t);
            rows.push_back(families[t].parent);
        }
    // Only parents that were not kept are inserted, all together, with one flag each for whether
    // the server took them.
    if (!rows.empty()) {
        const std::vector<bool> taken = InsertAll(std::move(rows));
        const auto written = static_cast<size_t>(std::count(taken.begin(), taken.end(), true));
        std::optional<std::vector<int64_t>> ids;
        try {
            // The `written` largest ids of the parents' scope. An Error while reading them leaves
            // ids empty.
            ids = NewestIds(parents, written);
        } catch (const Error&) {
            // told below, with each parent whose children cannot be written
        }
        size_t next = 0;
        // The i-th taken parent gets the i-th id in ascending order: with parents A, B, C, B
        // refused and ids 40, 41 read, A gets 40 and C gets 41. A refused parent gets no id.
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (!taken[i]) continue;
            const Family& f = families[fresh[i]];
            if (ids) parentIds[fresh[i]] = (*ids)[next++];
            else if (!f.children.empty())
                // The parents cannot be told apart: no child may land on another's parent.
                NoteRefused(children.table, RowKey(f.parent.columns, f.parent.values),
                            "the id of its " + parents.table + " row could not be read");
        }
    }
    // Children of parents without an id are not written, and kept children stay in the cloud
    // untouched. Every other child gets its parent's id in each column named like parentColumn,
    // compared without regard to case.
    for (size_t t = 0; t < families.size(); ++t) {
        if (!parentIds[t]) continue;
        for (size_t k = 0; k < families[t].children.size(); ++k) {
            if (keptChildren[t][k]) continue;
            CloudRow child = std::move(families[t].children[k]);
            for (size_t c = 0; c < child.columns.size(); ++c)
                if (Lower(child.columns[c]) == Lower(parentColumn))
                    child.values[c] = LiteralValue(std::to_string(*parentIds[t]));
            HoldRow(std::move(child));
            if (heldBytes_ >= kMaxBatchBytes) FlushBehind();
        }
    }
}

// Names the last held write: its entry and, for a run of rows, the row's index in it (0 for a
// text). held_ must not be empty.
CloudWriter::Watched CloudWriter::WatchLast() const {
    const Held& last = held_.back();
    return Watched{held_.size() - 1, last.head.empty() ? 0 : last.rows.size() - 1};
}

// Sends everything held, on the calling thread, once the sender is done. The answer flags each
// watched write that was refused, in watched's order. sending_ lets Refuse compare refused writes
// with the watched entries. It points into this frame, so it is cleared on every exit.
std::vector<bool> CloudWriter::FlushWatching(std::vector<Watched> watched) {
    sender_.Wait();
    std::vector<Held> held;
    held.swap(held_);
    heldBytes_ = 0;
    sending_ = &held;
    watched_ = std::move(watched);
    watchedRefused_.assign(watched_.size(), false);
    try {
        for (std::vector<UnitWrite>& unit : Units(held)) Send(std::move(unit));
    } catch (...) {
        sending_ = nullptr;
        throw;
    }
    sending_ = nullptr;
    return std::move(watchedRefused_);
}

// Cuts a text longer than its column's known width, measured in the server's unit, and reports the
// cut in characters. With width 10 on SQL Server, nine characters with one emoji take 10 units and
// stay; with two emojis they take 11 and are cut. Returns true only when the value changed.
bool CloudWriter::CutText(const std::string& table, const std::string& tableKey, const std::string& column,
                          const std::function<std::string()>& rowKey, SqlValue& value) {
    if (value.kind != SqlValue::Kind::Text) return false;
    auto w = widths_.find(tableKey + Lower(column));
    if (w == widths_.end()) return false;
    // As the server counts the width: an emoji fills two units of an NVARCHAR on SQL Server.
    const TextUnit unit = WidthUnit(dbms_);
    if (TextLength(value.text, unit) <= w->second) return false;
    const std::string cut = CutToWidth(value.text, w->second, unit);
    std::lock_guard<std::mutex> lock(reportMutex_);
    report_.cut.push_back(table + "." + column + " (" + rowKey() + "): " + std::to_string(CharacterCount(value.text)) +
                          " caratteri ridotti a " + std::to_string(CharacterCount(cut)));
    // tableKey ends in a dot; dropping it gives the report's table key.
    ++report_.tables[tableKey.substr(0, tableKey.size() - 1)].cut;
    value = TextValue(cut);
    return true;
}

// A text with bad bytes is rebuilt through TextValue, so its literal is written again; any other
// kind has its raw literal repaired. The number reported is the bytes replaced.
void CloudWriter::RepairTexts(const std::string& table, const std::vector<std::string>& columns,
                              std::vector<SqlValue>& row) {
    std::vector<std::pair<size_t, size_t>> repaired;  // (column, bytes replaced)
    for (size_t i = 0; i < row.size(); ++i) {
        SqlValue& v = row[i];
        const size_t bad = BadUtf8Bytes(v.kind == SqlValue::Kind::Text ? v.text : v.raw);
        if (bad == 0) continue;
        if (v.kind == SqlValue::Kind::Text) v = TextValue(RepairedUtf8(v.text));
        else v.raw = RepairedUtf8(v.raw);
        repaired.emplace_back(i, bad);
    }
    // Named once every text of the row is whole again.
    for (const auto& [i, bad] : repaired)
        NoteRepaired(table, i < columns.size() ? columns[i] : "", RowKey(columns, row), bad);
}

// For an INSERT or UPDATE whose values parse, each bad text literal is replaced between its
// quotes. a.at is where the value's raw form starts in sql, and the copy between literals needs
// the values in order of position. Bad bytes left elsewhere are repaired over the whole text and
// reported without a column.
std::string CloudWriter::RepairStatement(const std::string& sql) {
    if (BadUtf8Bytes(sql) == 0) return sql;  // nearly always
    const std::string table = TableOfStatement(sql);
    const std::string verb = VerbOfStatement(sql);
    std::optional<std::vector<UpdateAssignment>> parts = verb == "update"   ? ParseUpdateAssignments(sql)
                                                         : verb == "insert" ? ParseInsertValues(sql)
                                                                            : std::nullopt;
    std::string text;
    std::vector<std::pair<std::string, size_t>> repaired;  // (column, bytes replaced)
    size_t copied = 0;
    if (parts)
        for (UpdateAssignment& a : *parts) {
            if (a.value.kind != SqlValue::Kind::Text) continue;
            const size_t bad = BadUtf8Bytes(a.value.text);
            if (bad == 0) continue;
            // The literal replaced, the blanks around it (in raw) kept.
            const size_t open = a.value.raw.find('\''), close = a.value.raw.rfind('\'');
            const SqlValue whole = TextValue(RepairedUtf8(a.value.text));
            text.append(sql, copied, a.at + open - copied);
            text += whole.raw;
            copied = a.at + close + 1;
            a.value = whole;
            repaired.emplace_back(a.column, bad);
        }
    text += sql.substr(copied);
    // What is left (a condition, an expression): the statement's.
    const size_t rest = BadUtf8Bytes(text);
    if (rest > 0) text = RepairedUtf8(text);
    // An INSERT is named by its first columns, an UPDATE by its condition, anything else by its
    // first 120 characters.
    std::string key;
    if (verb == "insert" && parts) {
        std::vector<std::string> columns;
        std::vector<SqlValue> values;
        for (const UpdateAssignment& a : *parts) {
            columns.push_back(a.column);
            values.push_back(a.value);
        }
        key = RepairedUtf8(RowKey(columns, values));
    } else if (verb == "update") {
        key = UpdateKey(text);
    } else {
        key = LeftChars(text, 120);
    }
    for (const auto& [column, bad] : repaired) NoteRepaired(table, column, key, bad);
    if (rest > 0) NoteRepaired(table, "", key, rest);
    return text;
}

void CloudWriter::NoteRepaired(const std::string& table, const std::string& column, const std::string& key,
                               size_t bytes) {
    // The report's lines are in Italian and end in kRepairedEnd, so IsRepairLine can find them.
    // One byte gives the singular form.
    const std::string what = std::string(bytes == 1 ? " carattere non valido (NUL o non UTF-8) sostituito"
                                                    : " caratteri non validi (NUL o non UTF-8) sostituiti") +
                             std::string(kRepairedEnd);
    std::lock_guard<std::mutex> lock(reportMutex_);
    report_.cut.push_back(table + (column.empty() ? "" : "." + column) + " (" + key + "): " + std::to_string(bytes) +
                          what);
    ++report_.tables[TableKey(table)].repaired;
}

// Repair comes first so widths are counted on valid UTF-8. The row's key is built only when a
// value is actually cut.
void CloudWriter::CutTexts(const std::string& table, const std::vector<std::string>& columns, std::vector<SqlValue>& row) {
    RepairTexts(table, columns, row);
    if (widths_.empty()) return;
    const std::string tableKey = Lower(table) + ".";
    const auto key = [&] { return RowKey(columns, row); };
    for (size_t i = 0; i < row.size() && i < columns.size(); ++i) CutText(table, tableKey, columns[i], key, row[i]);
}

// Each cut literal is spliced back at a.at, where the old literal of `length` bytes stood. When
// nothing is cut, copied stays 0 and the statement comes back unchanged.
std::string CloudWriter::CutUpdateTexts(const std::string& table, const std::string& sql) {
    if (widths_.empty()) return sql;
    std::optional<std::vector<UpdateAssignment>> assignments = ParseUpdateAssignments(sql);
    if (!assignments) return sql;
    // The row is named by the statement's condition.
    const auto key = [&sql] { return UpdateKey(sql); };
    const std::string tableKey = Lower(table) + ".";
    std::string out;
    size_t copied = 0;
    for (UpdateAssignment& a : *assignments) {
        const size_t length = a.value.raw.size();
        if (!CutText(table, tableKey, a.column, key, a.value)) continue;
        out.append(sql, copied, a.at - copied);
        out += a.value.raw;
        copied = a.at + length;
    }
    if (copied == 0) return sql;
    return out + sql.substr(copied);
}

// Every held statement is repaired; only an UPDATE's assigned texts are cut here.
void CloudWriter::Hold(const std::string& sql) {
    std::string table = TableOfStatement(sql);
    std::string text = RepairStatement(sql);
    if (VerbOfStatement(text) == "update") text = CutUpdateTexts(table, text);
    HoldText(std::move(table), std::move(text));
}

// Each held statement adds to rowsHeld_, which ReadAlongWaitingParts watches for writes held while
// it read.
void CloudWriter::HoldText(std::string table, std::string text) {
    ++rowsHeld_;
    Held held;
    held.table = std::move(table);
    held.text = std::move(text);
    heldBytes_ += held.text.size();
    held_.push_back(std::move(held));
}

// A row joins the last held entry only when that entry has the same head. Any statement held in
// between starts a new entry, so writes keep their order.
void CloudWriter::HoldRow(CloudRow row) {
    ++rowsHeld_;
    // Rows of one head in a row travel as one multi-row INSERT.
    if (held_.empty() || held_.back().head != row.head) {
        Held held;
        held.head = std::move(row.head);
        held.table = std::move(row.table);
        held.columns = std::move(row.columns);
        held_.push_back(std::move(held));
    }
    heldBytes_ += RowBytes(row.values);
    held_.back().rows.push_back(std::move(row.values));
}

// Packs held writes, in order, into units of at most kMaxBatchBytes. A text is one write; a run of
// rows gives one write per kMaxRowsPerInsert rows, so 2,500 rows give 1,000, 1,000 and 500. A
// write that would pass the bound starts a new unit unless the unit is empty, so an oversize write
// goes alone. The writes point into `held`, which must outlive them.
std::vector<std::vector<UnitWrite>> CloudWriter::Units(const std::vector<Held>& held) {
    std::vector<std::vector<UnitWrite>> units(1);
    size_t unitBytes = 0;
    auto add = [&](UnitWrite w, size_t bytes) {
        if (!units.back().empty() && unitBytes + bytes > kMaxBatchBytes) {
            units.emplace_back();
            unitBytes = 0;
        }
        units.back().push_back(w);
        unitBytes += bytes;
    };
    for (const Held& h : held) {
        if (h.head.empty()) {
            UnitWrite w;
            w.text = &h.text;
            add(w, h.text.size());
            continue;
        }
        for (size_t first = 0; first < h.rows.size(); first += kMaxRowsPerInsert) {
            UnitWrite w;
            w.head = &h.head;
            w.rows = &h.rows;
            w.table = &h.table;
            w.columns = &h.columns;
            w.first = first;
            w.count = std::min(kMaxRowsPerInsert, h.rows.size() - first);
            size_t bytes = h.head.size();
            for (size_t r = first; r < first + w.count; ++r) bytes += RowBytes(h.rows[r]);
            add(w, bytes);
        }
    }
    if (units.back().empty()) units.pop_back();
    return units;
}

// The held writes go on this thread. The final wait covers work the sender may still be doing when
// nothing was held.
void CloudWriter::Flush() {
    if (!held_.empty()) FlushWatching({});
    sender_.Wait();
}

// The shared vector keeps the rows alive for the pointers Units hands out. The caller was already
// told these writes succeeded, so any failure other than a stop or TransactionLost becomes
// TransactionLost.
void CloudWriter::FlushBehind() {
    auto held = std::make_shared<std::vector<Held>>();
    held->swap(held_);
    heldBytes_ = 0;
    sender_.Submit([this, held] {
        try {
            for (std::vector<UnitWrite>& unit : Units(*held)) Send(std::move(unit));
        } catch (const TransactionLost&) {
            throw;
        } catch (const StopRequested&) {
            throw;
        } catch (const std::exception& e) {
            // Rows that went nowhere: the cycle cannot be committed as it is.
            throw TransactionLost{e.what(), false};
        }
    });
}

// Refusals that leave the transaction usable are found by halving. With writes A, B, C, D and C
// refused: A+B succeed, C+D fail, then C is refused alone and D succeeds. One bad row among 1,000
// is found in about ten levels.
void CloudWriter::Send(std::vector<UnitWrite> unit) {
    CheckStop();
    std::vector<long> changed;
    try {
        changed = backend_->ExecuteUnit(unit);
    } catch (const DbError& e) {
        if (!backend_->TransactionAlive() || IsTransientFailure(dbms_, e.state(), e.native()) ||
            IsDatabaseFailure(dbms_, e.state(), e.native()))
            Lost(e);
        // Refused: find what the server refuses by halves, so everything else still arrives.
        if (unit.size() > 1) {
            const size_t half = unit.size() / 2;
            Send(std::vector<UnitWrite>(unit.begin(), unit.begin() + static_cast<long>(half)));
            Send(std::vector<UnitWrite>(unit.begin() + static_cast<long>(half), unit.end()));
        } else if (unit[0].head && unit[0].count > 1) {
            UnitWrite low = unit[0], high = unit[0];
            low.count = unit[0].count / 2;
            high.first = unit[0].first + low.count;
            high.count = unit[0].count - low.count;
            Send({low});
            Send({high});
        } else if (!unit[0].head && VerbOfStatement(*unit[0].text) == "delete") {
            // A table that cannot be cleared cannot be written again without doubling its
            // rows: the cycle stops and is undone.
            throw TransactionLost{e.what(), false};
        } else {
            Refuse(unit[0], e.what());
        }
        return;
    }
    // Counted only when the server took the whole unit.
    for (size_t i = 0; i < unit.size(); ++i) Count(unit[i], i < changed.size() ? changed[i] : 0);
}

// A run of rows counts every row it carried as written. A text statement counts the rows the
// server reports changed, under its verb; a statement whose table cannot be read is not counted.
void CloudWriter::Count(const UnitWrite& write, long changed) {
    std::lock_guard<std::mutex> lock(reportMutex_);
    if (write.head) {
        report_.tables[Lower(TableOfStatement(*write.head))].written += static_cast<long>(write.count);
        return;
    }
    const std::string verb = VerbOfStatement(*write.text);
    const std::string table = Lower(TableOfStatement(*write.text));
    if (table.empty()) return;
    if (verb == "delete") report_.tables[table].removed += changed;
    else if (verb == "insert") report_.tables[table].written += changed;
    else if (verb == "update") report_.tables[table].updated += changed;
}

// A refused write is matched to a watched one by address: a row by its rows vector and first row,
// a text by its text.
void CloudWriter::Refuse(const UnitWrite& write, const std::string& reason) {
    // A refusal comes for a single statement or row: is it one a caller watches?
    if (sending_)
        for (size_t i = 0; i < watched_.size(); ++i) {
            const Held& h = (*sending_)[watched_[i].held];
            if (write.head ? write.rows == &h.rows && write.first == watched_[i].row : write.text == &h.text)
                watchedRefused_[i] = true;
        }
    if (write.head) NoteRefused(*write.table, RowKey(*write.columns, (*write.rows)[write.first]), reason);
    else NoteRefused(TableOfStatement(*write.text), write.text->substr(0, 120), reason);
}

// True when a new connection may cure the failure. Outside a cycle dbms_ may not be known yet, so
// the backend is asked.
bool CloudWriter::PassingFailure(const DbError& error) {
    // ODBC's own states for a link lost and a time-out hold on every server.
    if (IsTransientFailure(CloudDbms::Other, error.state(), error.native())) return true;
    try {
        return IsTransientFailure(inCycle_ ? dbms_ : Dbms(), error.state(), error.native());
    } catch (const Error&) {
        return true;  // the server cannot be asked again: the link is what failed
    }
}

void CloudWriter::NoteRefused(const std::string& table, const std::string& row, const std::string& reason) {
    std::lock_guard<std::mutex> lock(reportMutex_);
    report_.refused.push_back(table + " (" + row + "): " + reason);
    ++report_.tables[Lower(table)].refused;
}

// Always throws; transient tells the caller whether a new connection and a new attempt may help.
void CloudWriter::Lost(const DbError& error) {
    // What is still held goes with the rollback that follows (this may run on the sender).
    const bool transient = IsTransientFailure(dbms_, error.state(), error.native());
    throw TransactionLost{error.what(), transient};
}

// The server's kind is read again at each cycle. inCycle_ is set only once the transaction is
// open, so a failure here leaves the writer outside any cycle.
void CloudWriter::BeginCycle() {
    RollbackCycle();
    report_ = CycleReport{};
    parts_.clear();
    waiting_.clear();
    waitingBytes_ = 0;
    roundTripsAtBegin_ = backend_->RoundTrips();
    try {
        dbms_ = backend_->Dbms();
        backend_->BeginTransaction();
    } catch (const DbError& e) {
        throw TransactionLost{e.what(), IsTransientFailure(dbms_, e.state(), e.native())};
    }
    inCycle_ = true;
}

// Reading the waiting parts places their rows, closing the parts holds the DELETEs of unmatched
// ids, and Flush sends all of it. The stop check comes last, so a stop request still undoes
// everything. Any failure rolls back.
void CloudWriter::CommitCycle() {
    if (!inCycle_) throw Error("No cycle to commit");
    try {
        ReadWaitingParts();
        CloseParts();
        Flush();
        CheckStop();
        backend_->CommitTransaction();
    } catch (const DbError& e) {
        RollbackCycle();
        throw TransactionLost{e.what(), IsTransientFailure(dbms_, e.state(), e.native())};
    } catch (...) {
        RollbackCycle();
        throw;
    }
    inCycle_ = false;
    report_.roundTrips = backend_->RoundTrips() - roundTripsAtBegin_;
}

// The same steps as CommitCycle without the commit: everything handed in reaches the server, and
// the transaction stays open.
void CloudWriter::FlushCycle() {
    if (!inCycle_) return;
    ReadWaitingParts();
    CloseParts();
    Flush();
}

// The sender is waited for before the rows it may be using are cleared. Held and waiting state is
// cleared even outside a cycle.
void CloudWriter::RollbackCycle() {
    sender_.WaitQuietly();
    held_.clear();
    parts_.clear();
    waiting_.clear();
    waitingBytes_ = 0;
    heldBytes_ = 0;
    if (!inCycle_) return;
    inCycle_ = false;
    report_.roundTrips = backend_->RoundTrips() - roundTripsAtBegin_;
    try {
        backend_->RollbackTransaction();
    } catch (...) {
        // A rollback that cannot reach the server: the server undoes the transaction of the
        // connection when it ends.
        try {
            backend_->Disconnect();
        } catch (...) {
        }
    }
}

}  // namespace tw
