// The schools a login may publish, where the shop's database keeps each login to its own
// schools (the table tw_ScuoleConcesse and row-level security, from schema/tenancy.*.sql):
// there a login reads only its own grants, and another school's rows are invisible to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "web/WebDatabase.h"

namespace tw {

// The school codes granted to the connection's login, in order; nothing when the database
// keeps no grants (one login for every school) or they cannot be read.
std::optional<std::vector<std::string>> GrantedSchools(WebDatabase& web);

// Why a run refuses a school its login may not publish, in the staff's words: the login,
// the code, and the codes it may publish.
std::string NotGrantedText(const std::string& user, const std::string& code, const std::vector<std::string>& granted);

}  // namespace tw
