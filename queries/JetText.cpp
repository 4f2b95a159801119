#include "queries/JetText.h"

#include "platform/Format.h"
#include "platform/Variant.h"

namespace tw {

std::string JetDate(double date) { return "#" + FormatPattern(Variant::Date(date), "mm/dd/yyyy") + "#"; }

std::string JetStringBody(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out;
}

}  // namespace tw
