// CDBListinoCorsi: course price lists.
#pragma once

namespace tw {

class CTarveloDB;

class CDBListinoCorsi {
public:
    explicit CDBListinoCorsi(CTarveloDB& db) : db_(db) {}
    CDBListinoCorsi(const CDBListinoCorsi&) = delete;
    CDBListinoCorsi& operator=(const CDBListinoCorsi&) = delete;

private:
    [[maybe_unused]] CTarveloDB& db_;
};

}  // namespace tw
