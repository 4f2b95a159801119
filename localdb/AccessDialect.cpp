#include "localdb/AccessDialect.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Odbc.h"
#include "platform/Text.h"

namespace tw {
namespace {

// Jet's errors for data another user or program holds locked ("Could not update; currently
// locked", "Could not lock table ...", "... is exclusively locked by user ...", "Could not
// use ...; file already in use", "Could not lock file").
constexpr long kJetLockErrors[] = {3006, 3008, 3009, 3045, 3050, 3186, 3187, 3188, 3189, 3202,
                                   3211, 3212, 3218, 3260, 3261, 3262};

// The same in the words of the driver's messages, for a driver that reports another number.
constexpr const char* kLockWords[] = {"currently locked", "could not lock", "exclusively locked", "already in use",
                                      "opened exclusively"};

}  // namespace

std::string AccessDialect::Prepared(const std::string& connectionString) const {
    if (odbc::ConnectionAttribute(connectionString, "ExtendedAnsiSQL")) return connectionString;
    std::string out = connectionString;
    if (!out.empty() && out.back() != ';') out += ';';
    return out + "ExtendedAnsiSQL=1";
}

bool AccessDialect::DriverIsMine(const std::string& driver) const {
    const std::string d = Lower(driver);
    return d.find("access") != std::string::npos || d.find("*.mdb") != std::string::npos;
}

BoundValue AccessDialect::Bind(const Variant& value, std::string_view) const {
    if (std::optional<BoundValue> plain = BindPlainValue(value)) return *plain;
    BoundValue b;
    if (value.type() == Variant::Type::Bool) {
        b.kind = BoundValue::Kind::Bit;
        b.integer = value.toBool() ? 1 : 0;
    } else {  // a date
        b.kind = BoundValue::Kind::Timestamp;
        b.number = value.toDouble();
    }
    return b;
}

bool AccessDialect::IsLockConflict(const DbError& error) const {
    const long native = std::labs(error.native());
    if (std::find(std::begin(kJetLockErrors), std::end(kJetLockErrors), native) != std::end(kJetLockErrors)) return true;
    const std::string what = Lower(error.what());
    for (const char* words : kLockWords)
        if (what.find(words) != std::string::npos) return true;
    return false;
}

}  // namespace tw
