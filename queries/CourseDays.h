// The days of the courses of one course loop, read once (t_RigheCorso with their meeting
// place from t_Zone and their course's time-split settings from t_Corsi), and their
// first-day marks written through it. It answers as the queries it stands for answer:
// CDBCorsi's PrimoGiorno, UltimoGiorno, NonEsisteGiorno and ItemRiga, CDBQuery's
// RigheCorso; the recordsets it gives have the fields of those queries and are read-only.
//
// Where the days alone do not settle an answer (two published days of a course on the same
// date, whose order the database decides; a date that is not a date), and for every answer
// when the days could not be read, the answer comes from those queries. Dates compare as
// the days they stand for; the storage conventions (dates as 'YYYY-MM-DD') make that the
// database's own comparison. Other changes to t_RigheCorso after the constructor are not
// seen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Recordset.h"

namespace tw {

class QueryObjects;
class LocalWriteBatch;

class CourseDays {
public:
    // Reads the days of these courses; a query that fails leaves every answer to the queries.
    CourseDays(QueryObjects& db, const std::vector<int32_t>& courses);
    // Commits the marks still in an open group.
    ~CourseDays();
    CourseDays(const CourseDays&) = delete;
    CourseDays& operator=(const CourseDays&) = delete;

    double PrimoGiorno(int32_t idCorso);
    double UltimoGiorno(int32_t idCorso);
    bool NonEsisteGiorno(int32_t idCorso, double data);
    // The course's published days from the date on, in date order (the fields of RigheCorso).
    Recordset RigheCorso(int32_t idCorso, double dalGiorno);
    // The day with its course's time-split settings (the fields of ItemRiga); nothing when
    // the day is not among those read.
    std::optional<Recordset> ItemRiga(int32_t idRigaCorso) const;

    // Gives the course's days their first-day marks: -1 to the days `primi` (IDRigaCorso),
    // 0 to every other day of the course, as clearing the marks of the course and then
    // setting those of its first days leaves them; only the days whose mark changes are
    // written. The marks of several courses go into one transaction, committed every half
    // second and by CommitMarks(). A mark that cannot be written raises (the connection's
    // error, or Error naming a day that is gone): the caller must not go on with them.
    void WriteFirstDays(int32_t idCorso, const std::vector<int32_t>& primi);
    // Commits the marks written since the last commit; raises when that fails. The
    // destructor commits too, but can tell no one.
    void CommitMarks();

private:
    struct Day {
        Row row;                     // t_RigheCorso's fields, as stored
        int64_t id = 0;              // IdRigaCorso
        std::optional<double> data;  // nothing for a null date
        int64_t corso = 0;           // IDCorso
        const Row* zona = nullptr;   // ritrovo and Maps of its zone; none without one
        bool published = false;      // on the web and not reserved (InWeb = -1, AP <> 'R')
        bool markedMinusOne = false, markedZero = false;  // PrimoGiornoWeb = -1 / = 0
    };
    struct Course {
        std::vector<size_t> days;  // in the order read
        bool odd = false;          // a date that is not a date: ask the queries
        std::optional<Row> split;  // SplitInizio, SplitFine, Minuti; none when not in t_Corsi
    };
    // Where a field of ItemRiga or RigheCorso takes its value from.
    enum class Source { Day, Split, Zone };
    struct Place {
        Source source;
        size_t index;
    };

    void Load(const std::vector<int32_t>& courses);
    const Course* CourseOf(int32_t idCorso) const;
    Row Compose(const Day& d, const std::vector<Place>& places) const;
    // WriteFirstDays for a course read here.
    void WriteMarks(int32_t idCorso, const Course& course, const std::vector<int32_t>& primi);
    // Writes the mark into the days, as the database now holds it.
    void Mark(const std::vector<size_t>& days, int value);

    QueryObjects& db_;
    bool loaded_ = false;
    Recordset itemShape_, righeShape_;      // field lists of ItemRiga and RigheCorso
    std::vector<Place> itemFrom_, righeFrom_;
    size_t markField_ = 0;                  // PrimoGiornoWeb in a day's row
    std::vector<Day> days_;
    std::unordered_map<int64_t, size_t> byId_;
    std::unordered_map<int64_t, Course> courses_;
    std::unordered_map<int64_t, Row> zones_;  // IDZona -> ritrovo, Maps
    std::unique_ptr<LocalWriteBatch> batch_;
};

}  // namespace tw
