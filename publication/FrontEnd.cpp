/*
 * Appends the time of day, formatted HH:NN:SS, to the text and shows it.
 */
#include "publication/FrontEnd.h"

#include "platform/Date.h"
#include "platform/Format.h"

namespace tw {

void ProgressWithTime(FrontEnd& ui, const std::string& text) {
    ui.SetProgress(text + FormatPattern(Variant::Date(Now()), "HH:NN:SS"));
}

}  // namespace tw
