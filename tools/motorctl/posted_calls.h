#pragma once
// The event thread of motorctl: the port posts its deliveries here from its reception worker,
// and the main thread runs them while it waits for a reply, until a deadline. The lock is the
// handover's; nothing else is shared between the threads.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "event_poster.h"

namespace motor::ctl {

class PostedCalls {
  public:
    EventPoster poster();
    // Runs the calls posted so far, and those they post meanwhile.
    void run_pending();
    // Waits until a call is posted or `deadline` passes, then runs what is there; false when
    // the deadline passed with nothing posted.
    bool run_next(std::chrono::steady_clock::time_point deadline);

  private:
    std::function<void()> pop();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace motor::ctl
