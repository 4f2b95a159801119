#include "platform/LinkWatchdog.h"

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/StopSignal.h"

namespace tw {
namespace {

bool IsTcpSocket(int fd) {
    int type = 0, domain = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
    length = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
    return domain == AF_INET || domain == AF_INET6;
}

// A stop request cuts a call that has waited this long already.
constexpr auto kStopGrace = std::chrono::seconds(1);

}  // namespace

std::set<int> OpenTcpSockets() {
    std::set<int> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::string name = entry.path().filename().string();
        int fd = 0;
        try {
            fd = std::stoi(name);
        } catch (...) {
            continue;
        }
        if (IsTcpSocket(fd)) out.insert(fd);
    }
    return out;
}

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
        // Shut down, never close: the driver still owns the descriptors and closes them.
        for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
        fired_ = true;
    }
}

}  // namespace tw
