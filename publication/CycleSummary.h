// The summary of one publication cycle, as the console prints it, the window shows it in its
// final message and the run log keeps it: per cloud table the rows removed, written and
// refused and the texts cut, then the cycle's time and round trips to the server; under the
// table the texts repaired (bytes that were not UTF-8 made U+FFFD), when there were some.
#pragma once

#include <string>

#include "web/CloudWriter.h"

namespace tw {

// `ciclo` 1 or 2; `codiceScuola` the identity published; `seconds` the cycle's time.
std::string CycleSummaryText(const CycleReport& report, int ciclo, const std::string& codiceScuola, double seconds);

}  // namespace tw
