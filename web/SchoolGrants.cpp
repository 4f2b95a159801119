/*
 * Reads the school codes granted to the connection's login, in code order, and words the Italian
 * refusal for a school outside them. A failing query gives no list at all, while a readable table
 * with no rows gives an empty one, which NotGrantedText words as no school granted.
 */
#include "web/SchoolGrants.h"

#include "platform/Error.h"

namespace tw {

std::optional<std::vector<std::string>> GrantedSchools(WebDatabase& web) {
    try {
        Recordset rs = web.GetRecordset("SELECT CodiceScuola FROM tw_ScuoleConcesse ORDER BY CodiceScuola");
        std::vector<std::string> codes;
        if (rs.RecordCount() == 0) return codes;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            if (!rs["CodiceScuola"].isNull()) codes.push_back(rs["CodiceScuola"].toText());
        return codes;
    } catch (const Error&) {
        return std::nullopt;  // no such table: every login sees every school
    }
}

std::string NotGrantedText(const std::string& user, const std::string& code, const std::vector<std::string>& granted) {
    std::string text = "L'utente WEB '" + user + "' non può pubblicare la scuola '" + code +
                       "': il database WEB non gliela concede (tw_ScuoleConcesse)";
    if (granted.empty()) return text + " e non gli concede alcuna scuola";
    text += "; gli concede: ";
    // For {"A","B"} the text ends with "; gli concede: A, B".
    for (size_t i = 0; i < granted.size(); ++i) text += (i ? ", " : "") + granted[i];
    return text;
}

}  // namespace tw
