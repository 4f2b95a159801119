// The statements that bring an older local database up to the schema the current suite
// expects, in the Jet data-definition dialect the office database speaks, in the order they
// are sent, and the upgrade that sends them. The texts are kept apart so that they can be
// checked on their own.
#pragma once

#include <string>
#include <vector>

namespace tw {

// Sent first. It fails when the column is already there, which means the database was
// upgraded before and nothing else is sent.
inline constexpr const char* kSchemaUpgradeMarker = "ALTER TABLE VE_FattureTestata ADD IdRicevuta LONG DEFAULT 0";

// The 38 changes sent after a successful marker, in order. Some fail on a database that
// already has them; each is sent whatever happened to the one before.
std::vector<std::string> SchemaUpgradeStatements();

class CTarveloDS;

// Sends the marker, then, when it succeeds, every statement of SchemaUpgradeStatements
// through `ds`; a statement that fails is passed over. Raises only what `ds` raises when it
// has no connection.
void UpgradeLocalSchema(CTarveloDS& ds);

}  // namespace tw
