#include "publication/CTarvelo.h"

namespace tw {

CTarvelo::CTarvelo(RunContext& context) : db_(std::make_unique<CTarveloDB>(context)) {}

CTarvelo::~CTarvelo() {
    if (unloadMainWindow_) {
        auto unload = std::move(unloadMainWindow_);
        unloadMainWindow_ = nullptr;
        try {
            unload();
        } catch (...) {
            // The window may already be gone; releasing the data must still happen.
        }
    }
    db_.reset();
    initialised_ = false;
}

bool CTarvelo::Initialize(std::function<void()> showMainWindow, std::function<void()> unloadMainWindow) {
    initialised_ = false;
    if (!db_->Initializa()) return false;
    unloadMainWindow_ = std::move(unloadMainWindow);
    if (showMainWindow) showMainWindow();
    initialised_ = true;
    return true;
}

}  // namespace tw
