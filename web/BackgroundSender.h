// Runs jobs one after another on a thread of its own, so that the caller goes on with its
// work while a job waits on the network. At most `depth` jobs wait behind the running one;
// Submit blocks beyond that, so memory stays bounded. A job that throws drops the jobs
// behind it, and its exception is rethrown, once, by the next Wait or Submit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tw {

class BackgroundSender {
public:
    explicit BackgroundSender(size_t depth = 1) : depth_(depth) {}
    // Waits for the running job; drops those behind it.
    ~BackgroundSender();
    BackgroundSender(const BackgroundSender&) = delete;
    BackgroundSender& operator=(const BackgroundSender&) = delete;

    void Submit(std::function<void()> job);
    // Until no job runs or waits; rethrows the exception of a job that failed.
    void Wait();
    // The same, forgetting a failure (for a caller that undoes everything anyway).
    void WaitQuietly() noexcept;

private:
    void Run();
    void WaitIdle(std::unique_lock<std::mutex>& lock);
    void RethrowFailure(std::unique_lock<std::mutex>& lock);

    const size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool quit_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace tw
