// CDBQueryAzure: the web publisher: every statement sent to the cloud database.
#pragma once

namespace tw {

class CTarveloDB;

class CDBQueryAzure {
public:
    explicit CDBQueryAzure(CTarveloDB& db) : db_(db) {}
    CDBQueryAzure(const CDBQueryAzure&) = delete;
    CDBQueryAzure& operator=(const CDBQueryAzure&) = delete;

private:
    [[maybe_unused]] CTarveloDB& db_;
};

}  // namespace tw
