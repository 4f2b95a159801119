// The stages of one cycle, between the school's lock and its release, inside the cycle's
// transaction: each replaces the school's cloud rows of one part of the catalogue, in a
// fixed order, as far as the run's selector flags ask for it.
#pragma once

#include "platform/Recordset.h"
#include "publication/CourseLoop.h"

namespace tw {

class CTarveloDB;
class FrontEnd;
struct RunFlags;

class CycleStages {
public:
    // `errors` receives the course price lists found missing. Every argument outlives the
    // stages.
    CycleStages(CTarveloDB& db, FrontEnd& ui, const RunFlags& flags, const CycleSchool& school, MissingPrices& errors);
    CycleStages(const CycleStages&) = delete;
    CycleStages& operator=(const CycleStages&) = delete;

    // Runs the stages in their order; raises what a stage raises.
    void Run();

private:
    void Settings();             // the school's settings, levels, languages, specialities
    void Instructors();          // first identity only
    void PrivateLessonPrices();  // first identity only
    void ShopSettings();         // services, course kinds, web users, agencies, hidden levels
    void Vouchers();
    void ClearCourseRows();      // per-use prices, sessions and course days: all, or C<n>'s
    void Courses();

    CTarveloDB& db_;
    FrontEnd& ui_;
    const RunFlags& flags_;
    const CycleSchool& school_;
    MissingPrices& errors_;
};

}  // namespace tw
