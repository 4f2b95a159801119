// Formatting of a value with a date or number pattern: "mm/dd/yyyy", "hh:mm", "dd-mm-yyyy",
// "HH.NN", "YYYYMMDD", "DD/MM/YYYY", "0" and their kin. Letters are read without regard to
// case: d/dd day, m/mm month (minutes right after h/hh), yy/yyyy year, h/hh hours (24-hour
// clock), n/nn minutes, s/ss seconds. A pattern of 0, # and . formats a number. "/" and ":"
// write "/" and ":" on every machine. A null formats as empty text.
#pragma once

#include <string>
#include <string_view>

#include "platform/Variant.h"

namespace tw {

std::string FormatPattern(const Variant& value, std::string_view pattern);

}  // namespace tw
