// Bounds the time a call to a database driver may wait on the network. Drivers bound their
// login, and some ask the server to cancel a slow statement, but none notices a link that
// has gone silent (a peer that still acknowledges TCP but never answers): the call would
// wait for ever. When an armed call overruns its time or a stop was asked for, the watchdog
// cuts the call's link (platform/LinkCut):
// - Linux: it knows the TCP sockets of one connection (those that appeared while it was
//   made) and shuts them down, so the call returns with a link failure, silent link or not;
// - Windows: the driver's sockets are out of reach (under Wine they are not even the
//   program's), so it asks the driver to cancel the running call (the `cancel` of Running,
//   SQLCancel). That ends a call the server is slow to answer, or one waiting on a lock,
//   but not one whose link has gone silent: the cancel request and its answer travel by the
//   same silent path, and the call then waits until the system's TCP time-outs end it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace tw {

// The TCP sockets this process has open now (none on Windows, where they cannot be cut).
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

    // While it lives, `cancel` is how the watchdog cuts the running call where sockets cannot
    // be shut down (Windows), and what it asks after shutting them down (Linux; null: nothing). It runs on the watchdog's thread; the destructor waits for a
    // cancel under way, so the caller may free what `cancel` uses right after.
    class Running {
    public:
        Running(LinkWatchdog& watchdog, std::function<void()> cancel);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        LinkWatchdog& watchdog_;
    };

private:
    void Watch();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::set<int> sockets_;
    std::function<void()> cancel_;
    bool armed_ = false, fired_ = false, quit_ = false;
    std::chrono::steady_clock::time_point deadline_{}, armedAt_{};
    bool bounded_ = false;
    std::thread thread_;
};

}  // namespace tw
