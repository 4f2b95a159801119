// The connection strings of the test servers (TW_PG_ODBC, TW_TSQL_ODBC: scripts/pg-test-server
// and scripts/tsql-test-server print them): their attributes, and what the program's settings
// carry of them. The servers speak TLS and the strings verify them; a settings file written for
// a test server carries the same attributes in [TarveloWeb] Opzioni.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::test {

struct OdbcAttribute {
    std::string key;    // upper case
    std::string value;  // without its braces ("}}" read as "}")
    std::string text;   // as written: Key=value or Key={value}
};

// The attributes of a connection string, separated by ';'; a braced value may hold ';' and '='.
// A brace left open raises.
inline std::vector<OdbcAttribute> OdbcAttributes(const std::string& connection) {
    auto trim = [](const std::string& s) {
        size_t b = s.find_first_not_of(" ;"), e = s.find_last_not_of(" ;");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    std::vector<OdbcAttribute> out;
    size_t at = 0;
    while (at < connection.size()) {
        const size_t eq = connection.find('=', at);
        if (eq == std::string::npos) {
            if (!trim(connection.substr(at)).empty())
                throw std::runtime_error("an attribute without '=' in the connection string: " + connection);
            break;
        }
        OdbcAttribute attribute;
        attribute.key = trim(connection.substr(at, eq - at));
        for (char& c : attribute.key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        size_t i = eq + 1;
        const bool braced = i < connection.size() && connection[i] == '{';
        if (braced) {
            for (++i;; ++i) {
                if (i >= connection.size()) throw std::runtime_error("a brace left open in the connection string: " + connection);
                if (connection[i] != '}') {
                    attribute.value += connection[i];
                } else if (i + 1 < connection.size() && connection[i + 1] == '}') {
                    attribute.value += '}';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        size_t end = connection.find(';', i);
        if (end == std::string::npos) end = connection.size();
        if (!braced) attribute.value = trim(connection.substr(eq + 1, end - eq - 1));
        attribute.text = trim(connection.substr(at, end - at));
        if (!attribute.key.empty()) out.push_back(std::move(attribute));
        at = end + 1;
    }
    return out;
}

// {KEY: value} of a connection string.
inline std::map<std::string, std::string> OdbcKeys(const std::string& connection) {
    std::map<std::string, std::string> keys;
    for (const OdbcAttribute& a : OdbcAttributes(connection)) keys[a.key] = a.value;
    return keys;
}

// The link's own attributes (TLS, the protocol's version, the character set), as written, each
// ended by ';': every one but those the settings give keys of their own ([TarveloWeb] Driver,
// Server, Nome, Utente, Password) and the port, which a test may point elsewhere.
inline std::string LinkOptions(const std::string& connection) {
    std::string options;
    for (const OdbcAttribute& a : OdbcAttributes(connection))
        if (a.key != "DRIVER" && a.key != "SERVER" && a.key != "DATABASE" && a.key != "UID" && a.key != "PWD" &&
            a.key != "PORT")
            options += a.text + ";";
    return options;
}

// The connection string of the test server of `variable`; a missing one raises (the test fails).
inline std::string ServerConnection(const char* variable) {
    const char* text = std::getenv(variable);
    if (!text || !*text)
        throw std::runtime_error(std::string(variable) + " is not set: run the tests with scripts/test, which starts the servers");
    return text;
}

}  // namespace tw::test
