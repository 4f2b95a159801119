// The object root of a run: owns the database facade and, once the local database is open,
// has the main window shown. Everything reaches the data objects through TVDB().
#pragma once

#include <functional>
#include <memory>

#include "publication/CTarveloDB.h"

namespace tw {

class CTarvelo {
public:
    explicit CTarvelo(RunContext& context);
    // Unloads the main window (when one was shown), then releases the facade.
    ~CTarvelo();
    CTarvelo(const CTarvelo&) = delete;
    CTarvelo& operator=(const CTarvelo&) = delete;

    CTarveloDB& TVDB() { return *db_; }

    // Initialises the facade; on success calls `showMainWindow` and returns true. On failure
    // nothing is shown and the program is expected to end.
    bool Initialize(std::function<void()> showMainWindow = {}, std::function<void()> unloadMainWindow = {});
    bool Initialized() const { return initialised_; }

private:
    std::unique_ptr<CTarveloDB> db_;
    bool initialised_ = false;
    std::function<void()> unloadMainWindow_;
};

}  // namespace tw
