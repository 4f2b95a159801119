// The currency list of the school: currencies added one by one, fetched by position, and
// one of them made current. Nothing in the publication reads it back; it is kept so that
// the facade offers the same service as the rest of the suite.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tw {

struct Currency {
    int32_t id = 0;
    std::string name, symbol, format;
    double rate = 0;
};

class CurrencyConvert {
public:
    // Adds a currency; returns its entry (shared with the list).
    std::shared_ptr<Currency> Add(int32_t id, const std::string& name, const std::string& symbol,
                                  const std::string& format, double rate);
    // The entry at a 1-based position; raises Error outside 1..Count().
    std::shared_ptr<Currency> Item(int16_t position) const;
    // Makes the entry the current one; raises Error when it is not in the list.
    void SetCurrent(const std::shared_ptr<Currency>& entry);

    size_t Count() const { return entries_.size(); }
    std::shared_ptr<Currency> Current() const { return current_; }

private:
    std::vector<std::shared_ptr<Currency>> entries_;
    std::shared_ptr<Currency> current_;
};

}  // namespace tw
