// The courses of a cycle, one after the other in the order of the cycle's course list: each
// course is added to the cloud or updated in place, then published by its kind of sale (by
// consumption; continuous; by sessions), with its first-day marks, its sessions and their
// price grid, and its days.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Recordset.h"
#include "publication/SessionPriceGrid.h"
#include "queries/CourseCatalogue.h"

namespace tw {

class CTarveloDB;
class FrontEnd;

// The school a cycle publishes, as its stages name it.
struct CycleSchool {
    int32_t id = 0;           // IdScuolaWeb
    std::string idText;       // the id as text
    std::string code;         // txtCodiceScuola
    int16_t ciclo = 1;        // 1, or 2 for the school's second web identity
    int32_t corso = 0;        // C<n>: the one course published; 0 for all
};

class CourseLoop {
public:
    // `rsCorsi` is the cycle's web course list (at least one row); every list the loop reads
    // is read here once for all its courses. `rsCorsi` and `errors` outlive the loop.
    CourseLoop(CTarveloDB& db, FrontEnd& ui, const CycleSchool& school, Recordset& rsCorsi, MissingPrices& errors);
    CourseLoop(const CourseLoop&) = delete;
    CourseLoop& operator=(const CourseLoop&) = delete;

    // Publishes every course; raises what a cloud write or a first-day mark raises.
    void Run();

private:
    void PublishByConsumption(int32_t idCorso, int32_t idCorsoWeb);
    void PublishContinuous(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia);
    void PublishBySessions(int32_t idCorso, int32_t idCorsoWeb, int32_t agenzia, int16_t lunghezza);
    // The sessions priced in the grid, then the course's days.
    void PublishSessions(int32_t idCorso, int32_t idCorsoWeb);
    // Clears the course's first-day marks and marks its first days of the last year; a mark
    // that cannot be written stops the cycle (sessions cut from stale marks would be wrong).
    void MarcaPrimiGiorni(int32_t idCorso);

    CTarveloDB& db_;
    FrontEnd& ui_;
    const CycleSchool& school_;
    Recordset& rsCorsi_;
    std::vector<int32_t> courses_;  // of rsCorsi, in its order
    CourseCatalogue catalogue_;
    SessionPriceGrid grid_;
};

}  // namespace tw
