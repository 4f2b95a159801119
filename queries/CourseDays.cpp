/*
 * Reads the day rows of a set of courses once, together with their zone rows and their course's
 * split settings. It then answers PrimoGiorno, UltimoGiorno, NonEsisteGiorno, RigheCorso and
 * ItemRiga from memory. It falls back to the database queries when loading failed, when the course
 * was not loaded, or when a course holds a date value that is not a date. Load maps every output
 * field of ItemRiga and RigheCorso to a slot of a cached day, split or zone row, and Compose
 * builds rows from those maps. WriteFirstDays writes PrimoGiornoWeb marks in chunked UPDATEs
 * through one LocalWriteBatch and copies each written value into the cache, so later calls skip
 * days whose mark already holds.
 */
#include "queries/CourseDays.h"

#include <algorithm>
#include <cmath>

#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBQuery.h"
#include "queries/QueryObjects.h"
#include "util/SpecSQL.h"

namespace tw {
namespace {

// Ids per UPDATE IN list. For example, 1200 ids go out as three statements of 500, 500 and 200.
constexpr size_t kDaysPerStatement = 500;

// Reads back a computed SQL condition: true only for a nonzero number, so a null or a text counts
// as not held.
bool Held(const Variant& v) { return v.isNumeric() && v.toDouble() != 0; }

std::optional<int64_t> Whole(const Variant& v) {
    if (!v.isNumeric()) return std::nullopt;
    double d = v.toDouble();
    if (!(std::fabs(d) < 9e15) || d != std::floor(d)) return std::nullopt;
    return static_cast<int64_t>(d);
}

// The day a date literal of the local SQL names (the date part, as it is written).
double DayOf(double serial) {
    // Rebuilding the serial from year, month and day drops any time part, so a serial at 14:30
    // compares equal to that day's stored date.
    DateParts p = SplitDate(serial);
    return DateSerial(p.year, p.month, p.day);
}

// The error raised when a day to be marked matches no row of t_RigheCorso.
Error MarkNotWritten(int64_t idRiga, int32_t idCorso) {
    return Error("Impossibile scrivere il primo giorno (riga " + std::to_string(idRiga) + ") del corso " +
                 std::to_string(idCorso) + " nel database locale");
}

// Joins ids[from, to) with commas for an IN list. If from equals to, the result is an empty
// string.
std::string IdList(const std::vector<int64_t>& ids, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (i > from ? "," : "") + NumberText(static_cast<double>(ids[i]));
    return out;
}

}  // namespace

// loaded_ becomes true only after Load returns, so any Error partway through sends every answer,
// and WriteFirstDays, to the database.
CourseDays::CourseDays(QueryObjects& db, const std::vector<int32_t>& courses) : db_(db) {
    try {
        Load(courses);
        loaded_ = true;
    } catch (const Error&) {
        // The days cannot be read here: the queries answer, and say why.
        loaded_ = false;
    }
}

CourseDays::~CourseDays() = default;

void CourseDays::Load(const std::vector<int32_t>& courses) {
    // Registers each requested course even when it has no day rows, so CourseOf finds it and its
    // first and last days come from memory.
    for (int32_t id : courses) courses_[id];
    // No courses: nothing is queried, which also avoids an empty IN list below.
    if (courses.empty()) return;
    CTarveloDS& ds = db_.DS();
    // The field lists as the queries themselves give them.
    itemShape_ = Recordset::WithFieldsOf(db_.DBCorsi().ItemRiga(0), {});
    righeShape_ = Recordset::WithFieldsOf(db_.DBQuery().RigheCorso(0, Today()), {});

    std::string ids;
    for (size_t i = 0; i < courses.size(); ++i) ids += (i ? "," : "") + NumberText(courses[i]);
    // The days, and what the conditions of RigheCorso and of the marks say of each, worked
    // out by the database so that nulls and cases count as in its queries.
    Recordset giorni = ds.OpenRecordset(
        "SELECT t_RigheCorso.*, (t_RigheCorso.InWeb = -1 AND t_RigheCorso.AP <> 'R') AS InVendita,"
        " (t_RigheCorso.PrimoGiornoWeb = -1) AS MarcaMenoUno, (t_RigheCorso.PrimoGiornoWeb = 0) AS MarcaZero"
        " FROM t_RigheCorso WHERE t_RigheCorso.IDCorso IN (" + ids + ")",
        true);
    Recordset corsi = ds.OpenRecordset(
        "SELECT t_Corsi.IdCorso, t_Corsi.SplitInizio, t_Corsi.SplitFine, t_Corsi.MinOreCollettive as Minuti"
        " FROM t_Corsi WHERE t_Corsi.IdCorso IN (" + ids + ")",
        true);
    // Every zone is read, not only those the loaded days refer to.
    Recordset zone = ds.OpenRecordset("SELECT t_Zone.IDZona, t_Zone.descrizione as ritrovo, t_zone.Maps FROM t_Zone", true);

    // Where each field of ItemRiga and of RigheCorso comes from: the same column of the same table.
    const std::vector<FieldInfo> dayFields = giorni.Fields();
    // The last three columns are the computed conditions, so only the first `own` columns are
    // stored fields.
    const size_t own = dayFields.size() - 3;
    // Locates a query field by base table and column. It looks first among the day's stored
    // columns, then among t_Corsi's split columns, then among the zone columns. The split and zone
    // searches skip each table's id column, so index 0 is SplitInizio or ritrovo. A field found
    // nowhere aborts Load.
    auto place = [&](const FieldInfo& f) -> Place {
        auto find = [&](const std::vector<FieldInfo>& in, size_t from, size_t to) -> std::optional<size_t> {
            for (size_t i = from; i < to; ++i)
                if (EqualsNoCase(in[i].baseTable, f.baseTable) && EqualsNoCase(in[i].baseColumn, f.baseColumn)) return i;
            return std::nullopt;
        };
        if (auto i = find(dayFields, 0, own)) return {Source::Day, *i};
        if (auto i = find(corsi.Fields(), 1, 4)) return {Source::Split, *i - 1};
        if (auto i = find(zone.Fields(), 1, 3)) return {Source::Zone, *i - 1};
        throw Error("The course days lack the field " + f.name);
    };
    for (const FieldInfo& f : itemShape_.Fields()) itemFrom_.push_back(place(f));
    for (const FieldInfo& f : righeShape_.Fields()) righeFrom_.push_back(place(f));
    // PrimoGiornoWeb is located the same way, so Mark knows which slot of a day's row to
    // overwrite.
    Place mark = place(FieldInfo{"PrimoGiornoWeb", Variant::Type::Empty, 0, "t_RigheCorso", "PrimoGiornoWeb", ""});
    markField_ = mark.index;
    // Finds a stored column by its column name alone; a missing one also aborts Load.
    auto column = [&](const char* name) {
        for (size_t i = 0; i < own; ++i)
            if (EqualsNoCase(dayFields[i].baseColumn, name)) return i;
        throw Error(std::string("The course days lack the field ") + name);
    };
    const size_t idField = column("IdRigaCorso"), courseField = column("IDCorso"), dateField = column("Data"),
                 zoneField = column("IdZona");

    // Split settings are kept only for requested courses. A course with no t_Corsi row keeps no
    // split, and ItemRiga then yields an empty recordset for its days.
    if (corsi.RecordCount() > 0)
        for (corsi.MoveFirst(); !corsi.IsEOF(); corsi.MoveNext())
            if (auto id = Whole(corsi.FieldAt(0)); id && courses_.count(*id))
                courses_[*id].split = Row{corsi.FieldAt(1), corsi.FieldAt(2), corsi.FieldAt(3)};
    if (zone.RecordCount() > 0)
        for (zone.MoveFirst(); !zone.IsEOF(); zone.MoveNext())
            if (auto id = Whole(zone.FieldAt(0))) zones_.emplace(*id, Row{zone.FieldAt(1), zone.FieldAt(2)});

    // TakeRows hands over the rows so each can be moved into its Day rather than copied.
    std::vector<Row> rows = giorni.TakeRows();
    days_.reserve(rows.size());
    for (Row& r : rows) {
        Day d;
        auto id = Whole(r[idField]);
        auto corso = Whole(r[courseField]);
        // A day whose id or course is not a whole number aborts the whole load.
        if (!id || !corso) throw Error("A course day without its key");
        d.id = *id;
        d.corso = *corso;
        Course& c = courses_[d.corso];
        // A null date leaves d.data empty. Any other non-date value marks the course odd, sending
        // all its answers to the database.
        const Variant& data = r[dateField];
        if (data.isDate()) d.data = data.toDate();
        else if (!data.isNull()) c.odd = true;
        // A zone id with no zone row leaves zona null; RigheCorso then leaves the day out.
        if (auto z = Whole(r[zoneField])) {
            auto it = zones_.find(*z);
            if (it != zones_.end()) d.zona = &it->second;
        }
        // The three computed flags sit right after the stored columns, in SELECT order.
        d.published = Held(r[own]);
        d.markedMinusOne = Held(r[own + 1]);
        d.markedZero = Held(r[own + 2]);
        // Cuts the computed columns off, so the row holds only stored fields, which the Day places
        // index into.
        r.resize(own);
        r.shrink_to_fit();
        d.row = std::move(r);
        // The day's index is its future position in days_, recorded before push_back in both the
        // course's list and byId_.
        c.days.push_back(days_.size());
        byId_.emplace(d.id, days_.size());
        days_.push_back(std::move(d));
    }
}

// Builds one output row in field order from the places. Split and Zone places read through split
// and zona without a check, so callers pass only days that have them.
Row CourseDays::Compose(const Day& d, const std::vector<Place>& places) const {
    const std::optional<Row>& split = courses_.at(d.corso).split;
    Row row;
    row.reserve(places.size());
    for (const Place& p : places) {
        switch (p.source) {
            case Source::Day: row.push_back(d.row[p.index]); break;
            case Source::Split: row.push_back((*split)[p.index]); break;
            case Source::Zone: row.push_back((*d.zona)[p.index]); break;
        }
    }
    return row;
}

// Null when nothing was loaded or the course was not asked for; every caller then runs the
// database query.
const CourseDays::Course* CourseDays::CourseOf(int32_t idCorso) const {
    if (!loaded_) return nullptr;
    auto it = courses_.find(idCorso);
    if (it == courses_.end()) return nullptr;
    return &it->second;
}

double CourseDays::PrimoGiorno(int32_t idCorso) {
    const Course* c = CourseOf(idCorso);
    if (!c || c->odd) return db_.DBCorsi().PrimoGiorno(idCorso);
    // Minimum over the non-null dates. For example, days on the 5th, a null and the 3rd give the
    // 3rd.
    std::optional<double> first;
    for (size_t i : c->days)
        if (days_[i].data && (!first || *days_[i].data < *first)) first = days_[i].data;
    // A course without days: the aggregate's null, read as a date.
    return first ? *first : NonNull(Variant::Null(), "D").toDate();
}

double CourseDays::UltimoGiorno(int32_t idCorso) {
    const Course* c = CourseOf(idCorso);
    if (!c || c->odd) return db_.DBCorsi().UltimoGiorno(idCorso);
    // Same walk as PrimoGiorno, keeping the maximum.
    std::optional<double> last;
    for (size_t i : c->days)
        if (days_[i].data && (!last || *days_[i].data > *last)) last = days_[i].data;
    return last ? *last : NonNull(Variant::Null(), "D").toDate();
}

bool CourseDays::NonEsisteGiorno(int32_t idCorso, double data) {
    const Course* c = CourseOf(idCorso);
    if (!c || c->odd) return db_.DBCorsi().NonEsisteGiorno(idCorso, data);
    // Only the wanted date is cut to its day; the stored dates are compared as read.
    const double day = DayOf(data);
    for (size_t i : c->days)
        if (days_[i].data && *days_[i].data == day) return false;
    return true;
}

Recordset CourseDays::RigheCorso(int32_t idCorso, double dalGiorno) {
    const Course* c = CourseOf(idCorso);
    if (!c || c->odd) return db_.DBQuery().RigheCorso(idCorso, dalGiorno);
    const double from = DayOf(dalGiorno);
    std::vector<const Day*> chosen;
    for (size_t i : c->days) {
        const Day& d = days_[i];
        // A day is kept when it is published, has a known zone and a date, and falls on or after
        // the start day.
        if (d.published && d.zona && d.data && *d.data >= from) chosen.push_back(&d);
    }
    // The stable sort keeps read order among equal dates, but the loop below still hands ties to
    // the database, whose order would decide them.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Day* a, const Day* b) { return *a->data < *b->data; });
    for (size_t i = 1; i < chosen.size(); ++i)
        if (*chosen[i]->data == *chosen[i - 1]->data) return db_.DBQuery().RigheCorso(idCorso, dalGiorno);
    std::vector<Row> rows;
    rows.reserve(chosen.size());
    for (const Day* d : chosen) rows.push_back(Compose(*d, righeFrom_));
    // The rows go out under the query's own field list.
    return Recordset::WithFieldsOf(righeShape_, std::move(rows));
}

// nullopt tells the caller to run its own query. An empty recordset means the day is known but its
// course has no split row.
std::optional<Recordset> CourseDays::ItemRiga(int32_t idRigaCorso) const {
    if (!loaded_) return std::nullopt;
    auto it = byId_.find(idRigaCorso);
    if (it == byId_.end()) return std::nullopt;
    const Day& d = days_[it->second];
    std::vector<Row> rows;
    if (courses_.at(d.corso).split) rows.push_back(Compose(d, itemFrom_));  // a day without its course: no row
    return Recordset::WithFieldsOf(itemShape_, std::move(rows));
}

// Keeps each cached row and flag equal to what the UPDATE just wrote, so later WriteMarks calls
// skip these days. For example, value -1 stores true and sets only markedMinusOne.
void CourseDays::Mark(const std::vector<size_t>& days, int value) {
    for (size_t i : days) {
        Day& d = days_[i];
        d.row[markField_] = Variant(value != 0);  // a flag column reads back as a boolean
        d.markedMinusOne = value == -1;
        d.markedZero = value == 0;
    }
}

// A loaded course goes through WriteMarks, which writes only changed days. Otherwise every mark of
// the course is cleared in one statement and each first day is then set by key.
void CourseDays::WriteFirstDays(int32_t idCorso, const std::vector<int32_t>& primi) {
    if (const Course* c = CourseOf(idCorso)) {
        WriteMarks(idCorso, *c, primi);
        return;
    }
    // Days not read here: clear the course's marks and set those of its first days.
    CTarveloDS& ds = db_.DS();
    ds.DoCommandChecked("UPDATE t_RigheCorso SET t_RigheCorso.PrimoGiornoWeb = 0 WHERE t_RigheCorso.IDCorso = " +
                        Str(double(idCorso)));
    // A key that updates no row raises MarkNotWritten naming that day.
    for (int32_t id : primi)
        if (!UpdateFieldByKey(ds, id, {"PrimoGiornoWeb"}, {Variant(int32_t{-1})}, "t_RigheCorso", "IDRigaCorso"))
            throw MarkNotWritten(id, idCorso);
}

void CourseDays::CommitMarks() {
    // No batch exists until WriteMarks has sent a statement, so committing before that does
    // nothing.
    if (batch_) batch_->Commit();
}

void CourseDays::WriteMarks(int32_t idCorso, const Course& c, const std::vector<int32_t>& primi) {
    CTarveloDS& ds = db_.DS();
    // first[i] is true for each cached day named in primi; ids not cached go to unknown.
    std::vector<bool> first(days_.size(), false);
    std::vector<int64_t> unknown;  // first days this object did not read: written all the same
    for (int32_t id : primi) {
        auto it = byId_.find(id);
        if (it == byId_.end()) unknown.push_back(id);
        else first[it->second] = true;
    }
    // What clearing and then setting would write, left out where the mark already holds.
    std::vector<size_t> toZero, toMinusOne;
    // Worked case: days A (mark 0), B (-1) and C (-1) with primi = {C}. A is skipped, B goes to
    // toZero, and C is skipped because it already holds -1.
    for (size_t i : c.days) {
        const Day& d = days_[i];
        if (!first[i]) {
            if (!d.markedZero) toZero.push_back(i);
        } else if (!d.markedMinusOne) {
            if (!d.markedZero) toZero.push_back(i);  // cleared first, as the course's other days
            toMinusOne.push_back(i);
        }
    }
    // First days that belong to other loaded courses are also set to -1, but the other days of
    // those courses are not cleared.
    for (int32_t id : primi) {
        auto it = byId_.find(id);
        if (it != byId_.end() && !days_[it->second].markedMinusOne &&
            std::find(toMinusOne.begin(), toMinusOne.end(), it->second) == toMinusOne.end())
            toMinusOne.push_back(it->second);  // a first day of another course read here
    }
    // Writes the cached days' ids followed by the extra ids in chunks of kDaysPerStatement. The
    // batch is created at first use, and Before and After bracket every statement.
    auto write = [&](const std::vector<size_t>& days, const std::vector<int64_t>& more, int value) {
        std::vector<int64_t> ids;
        for (size_t i : days) ids.push_back(days_[i].id);
        ids.insert(ids.end(), more.begin(), more.end());
        for (size_t from = 0; from < ids.size(); from += kDaysPerStatement) {
            const size_t to = std::min(ids.size(), from + kDaysPerStatement);
            if (!batch_) batch_ = std::make_unique<LocalWriteBatch>(ds, std::chrono::milliseconds(500));
            batch_->Before();
            const std::string list = IdList(ids, from, to);
            // The connection's error (a file locked past the wait, a full disk) reaches the caller.
            long changed = ds.DoCommandChecked("UPDATE t_RigheCorso SET t_RigheCorso.PrimoGiornoWeb = " +
                                               NumberText(value) + " WHERE t_RigheCorso.IDRigaCorso IN (" + list + ")");
            batch_->After();
            // A changed count that differs from the chunk size means some id matched no row. The
            // ids still present are read back, and the first missing one is named.
            if (changed != static_cast<long>(to - from)) {
                // A day gone from the table: name it, as a write by key would.
                Recordset there = ds.OpenRecordset(
                    "SELECT t_RigheCorso.IDRigaCorso FROM t_RigheCorso WHERE t_RigheCorso.IDRigaCorso IN (" + list + ")",
                    true);
                std::vector<int64_t> found;
                if (there.IsOpen() && there.RecordCount() > 0)
                    for (there.MoveFirst(); !there.IsEOF(); there.MoveNext()) found.push_back(there.FieldAt(0).toInt64());
                for (size_t k = from; k < to; ++k)
                    if (std::find(found.begin(), found.end(), ids[k]) == found.end())
                        throw MarkNotWritten(ids[k], idCorso);
            }
            std::vector<size_t> written;
            // Only the first days.size() ids are cached days. For example, 3 cached and 2 unknown
            // ids in one chunk mark indexes 0 to 2.
            for (size_t k = from; k < to && k < days.size(); ++k) written.push_back(days[k]);
            Mark(written, value);
        }
    };
    // Zeros go first, so a first day cleared in this call ends at -1, as clearing and then setting
    // would leave it.
    write(toZero, {}, 0);
    write(toMinusOne, unknown, -1);
}

}  // namespace tw
