// Bounds the time a call to a database driver may wait on the network. Drivers bound their
// login, and some ask the server to cancel a slow statement, but none notices a link that
// has gone silent (a peer that still acknowledges TCP but never answers): the call would
// wait for ever. The watchdog knows the TCP sockets of one connection (those that appeared
// while it was made) and, when an armed call overruns its time or a stop was asked for,
// shuts them down, so the call returns with a link failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace tw {

// The TCP sockets this process has open now.
std::set<int> OpenTcpSockets();

class LinkWatchdog {
public:
    LinkWatchdog();
    ~LinkWatchdog();
    LinkWatchdog(const LinkWatchdog&) = delete;
    LinkWatchdog& operator=(const LinkWatchdog&) = delete;

    // The connection's sockets: those open now that were not open in `before`.
    void Adopt(const std::set<int>& before);
    void Forget();

    // A call begins that may last `seconds` (0: no bound but a stop request).
    void Arm(int seconds);
    // The call returned. True when the watchdog cut the link during it.
    bool Disarm();

private:
    void Watch();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::set<int> sockets_;
    bool armed_ = false, fired_ = false, quit_ = false;
    std::chrono::steady_clock::time_point deadline_{}, armedAt_{};
    bool bounded_ = false;
    std::thread thread_;
};

}  // namespace tw
