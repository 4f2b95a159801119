// Pieces of local (Jet dialect) SQL text shared by the catalogue queries. The connection
// translates the dialect for SQLite; these helpers only write what Jet itself reads.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// A date as a Jet literal, month first whatever the locale: "#01/31/2025#".
std::string JetDate(double date);

// The body of a Jet "..." string: every double quote doubled, so that outside text can never
// end the string early and add SQL of its own.
std::string JetStringBody(std::string_view text);

}  // namespace tw
