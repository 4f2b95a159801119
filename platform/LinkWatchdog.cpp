#include "platform/LinkWatchdog.h"

#include "platform/LinkCut.h"
#include "platform/StopSignal.h"

namespace tw {
namespace {

// A stop request cuts a call that has waited this long already.
constexpr auto kStopGrace = std::chrono::seconds(1);

}  // namespace

LinkWatchdog::LinkWatchdog() : thread_([this] { Watch(); }) {}

LinkWatchdog::~LinkWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LinkWatchdog::Adopt(const std::set<int>& before) {
    std::set<int> now = OpenTcpSockets();
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.clear();
    for (int fd : now)
        if (!before.count(fd)) sockets_.insert(fd);
}

void LinkWatchdog::Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.clear();
}

void LinkWatchdog::Arm(int seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
        fired_ = false;
        armedAt_ = std::chrono::steady_clock::now();
        bounded_ = seconds > 0;
        deadline_ = armedAt_ + std::chrono::seconds(seconds);
    }
    wake_.notify_all();
}

bool LinkWatchdog::Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
    return fired_;
}

void LinkWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        if (!armed_) {
            wake_.wait(lock);
            continue;
        }
        // Short naps: a stop request is noticed within a fraction of a second.
        wake_.wait_for(lock, std::chrono::milliseconds(200));
        if (!armed_ || quit_ || fired_) continue;
        auto now = std::chrono::steady_clock::now();
        bool overran = bounded_ && now >= deadline_;
        bool stopping = StopSignal::Requested() && now - armedAt_ >= kStopGrace;
        if (!overran && !stopping) continue;
        fired_ = CutLink(sockets_, cancel_);
    }
}

LinkWatchdog::Running::Running(LinkWatchdog& watchdog, std::function<void()> cancel) : watchdog_(watchdog) {
    std::lock_guard<std::mutex> lock(watchdog_.mutex_);
    watchdog_.cancel_ = std::move(cancel);
}

LinkWatchdog::Running::~Running() {
    // Taken under the lock the watchdog holds while it cuts: a cancel under way ends first.
    std::lock_guard<std::mutex> lock(watchdog_.mutex_);
    watchdog_.cancel_ = nullptr;
}

}  // namespace tw
