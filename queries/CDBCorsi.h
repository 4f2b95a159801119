// CDBCorsi: courses and course days.
#pragma once

namespace tw {

class CTarveloDB;

class CDBCorsi {
public:
    explicit CDBCorsi(CTarveloDB& db) : db_(db) {}
    CDBCorsi(const CDBCorsi&) = delete;
    CDBCorsi& operator=(const CDBCorsi&) = delete;

private:
    [[maybe_unused]] CTarveloDB& db_;
};

}  // namespace tw
