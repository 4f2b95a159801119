// CConfigurazione: the school's settings (placeholder until the full reader lands).
#pragma once

#include <cstdint>

namespace tw {

class CTarveloDB;

class CConfigurazione {
public:
    explicit CConfigurazione(CTarveloDB& db) : db_(db) {}
    CConfigurazione(const CConfigurazione&) = delete;
    CConfigurazione& operator=(const CConfigurazione&) = delete;

    bool LeggiConfigurazione() { return true; }
    int32_t ValutaEuro() const { return 1; }

private:
    [[maybe_unused]] CTarveloDB& db_;
};

}  // namespace tw
