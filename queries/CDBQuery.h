// CDBQuery: catalogue queries over the local database.
#pragma once

namespace tw {

class CTarveloDB;

class CDBQuery {
public:
    explicit CDBQuery(CTarveloDB& db) : db_(db) {}
    CDBQuery(const CDBQuery&) = delete;
    CDBQuery& operator=(const CDBQuery&) = delete;

private:
    [[maybe_unused]] CTarveloDB& db_;
};

}  // namespace tw
