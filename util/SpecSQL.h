// The value helpers every layer uses to build SQL text and text for the web shop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"

namespace tw {

// Formats `format`, replacing typed placeholders: %N and %D (argument, optionally with a
// date or number pattern in parentheses, "%D(mm/dd/yyyy)"), %S (argument as text; null adds
// nothing), %Q ("), %R (line feed), %T (tab), %% (%). Any other letter, or a lone % at the
// end, writes nothing. Raises Error ("Subscript out of range") when a placeholder needs an
// argument beyond the list.
std::string SpecSQL(std::string_view format, const std::vector<Variant>& args);

// The value unchanged unless it is null; a null becomes, by type letter: "T" empty text,
// "N" the default (0 when none is given), "D" 1 January 1980, "B" false; any other letter
// leaves it null.
Variant NonNull(const Variant& value, std::string_view typeLetter, const Variant& defaultValue = Variant(int16_t{0}));

// Text for the web shop: apostrophes as "&acute;", CR LF pairs dropped (noLineBreaks) or
// turned into "<BR/>", then cut to maxLength characters when maxLength > 0.
std::string WebText(std::string_view text, bool noLineBreaks, int16_t maxLength);

// Double quotes doubled, then apostrophes doubled.
std::string DoubleQuotes(std::string_view text);

// The part of a path after its last "/" or "\"; empty without a separator.
std::string FileNameOf(std::string_view path);

// "HH:MM:SS" of a time value, always with colons; empty text for null.
std::string TimeText(const Variant& time);

}  // namespace tw
