// CDBAgenzie: agencies and their discounts.
#pragma once

namespace tw {

class CTarveloDB;

class CDBAgenzie {
public:
    explicit CDBAgenzie(CTarveloDB& db) : db_(db) {}
    CDBAgenzie(const CDBAgenzie&) = delete;
    CDBAgenzie& operator=(const CDBAgenzie&) = delete;

private:
    [[maybe_unused]] CTarveloDB& db_;
};

}  // namespace tw
