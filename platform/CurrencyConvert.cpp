#include "platform/CurrencyConvert.h"

#include <algorithm>

#include "platform/Error.h"

namespace tw {

std::shared_ptr<Currency> CurrencyConvert::Add(int32_t id, const std::string& name, const std::string& symbol,
                                               const std::string& format, double rate) {
    auto entry = std::make_shared<Currency>(Currency{id, name, symbol, format, rate});
    entries_.push_back(entry);
    return entry;
}

std::shared_ptr<Currency> CurrencyConvert::Item(int16_t position) const {
    if (position < 1 || static_cast<size_t>(position) > entries_.size())
        throw Error("Currency position out of range: " + std::to_string(position));
    return entries_[position - 1];
}

void CurrencyConvert::SetCurrent(const std::shared_ptr<Currency>& entry) {
    if (!entry || std::find(entries_.begin(), entries_.end(), entry) == entries_.end())
        throw Error("The currency is not in the list");
    current_ = entry;
}

}  // namespace tw
