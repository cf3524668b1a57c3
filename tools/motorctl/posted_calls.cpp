/*
 * A mutex-guarded queue of calls: any thread posts through poster(), and the main thread runs them
 * in posting order.
 */
#include "posted_calls.h"

namespace motor::ctl {

EventPoster PostedCalls::poster() {
    return [this](std::function<void()> call) {
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        posted_.notify_one();
    };
}

std::function<void()> PostedCalls::pop() {
    const std::lock_guard lock(mutex_);
    // An empty function ends the loop in run_pending.
    if (calls_.empty()) return {};
    auto call = std::move(calls_.front());
    calls_.pop_front();
    return call;
}

void PostedCalls::run_pending() {
    while (auto call = pop()) call();
}

bool PostedCalls::run_next(std::chrono::steady_clock::time_point deadline) {
    {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups. The lock is released before the calls run, so a
        // call may post again without deadlock.
        if (!posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); })) return false;
    }
    run_pending();
    return true;
}

}  // namespace motor::ctl
