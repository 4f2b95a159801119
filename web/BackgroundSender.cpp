#include "web/BackgroundSender.h"

#include <utility>

namespace tw {

BackgroundSender::~BackgroundSender() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundSender::Submit(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    RethrowFailure(lock);
    changed_.wait(lock, [&] { return jobs_.size() < depth_ || failure_; });
    RethrowFailure(lock);
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    changed_.notify_all();
}

void BackgroundSender::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitIdle(lock);
    RethrowFailure(lock);
}

void BackgroundSender::WaitQuietly() noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitIdle(lock);
    failure_ = nullptr;
}

void BackgroundSender::WaitIdle(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return jobs_.empty() && !running_; });
}

void BackgroundSender::RethrowFailure(std::unique_lock<std::mutex>& lock) {
    if (!failure_) return;
    std::exception_ptr failure = std::exchange(failure_, nullptr);
    lock.unlock();
    std::rethrow_exception(failure);
}

void BackgroundSender::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
        if (quit_) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        running_ = false;
        if (failure) {
            failure_ = failure;
            jobs_.clear();
        }
        changed_.notify_all();
    }
}

}  // namespace tw
