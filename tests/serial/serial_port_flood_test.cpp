// A flood on the line: the event thread falling behind holds reception back instead of letting
// the queue grow, and stopping the port ends reception at once all the same.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "serial_line_fixture.h"

namespace motor {
namespace {

// Writes at the other end as fast as the line takes it until told to stop.
class Flood {
  public:
    explicit Flood(int master)
        : writer_([this, master] {
              const std::vector<std::uint8_t> chunk(4096, 0xA5);
              while (!stop_) {
                  if (write(master, chunk.data(), chunk.size()) > 0) continue;
                  pollfd out{master, POLLOUT, 0};
                  if (poll(&out, 1, 100) == 0) {
                      const std::lock_guard lock(mutex_);
                      stalled_ = true;
                      stalled_signal_.notify_all();
                  }
              }
          }) {}
    ~Flood() {
        stop_ = true;
        writer_.join();
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    // Whether the line stopped taking bytes for a while (nobody reads the other end) in `limit`.
    bool wait_until_stalled(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return stalled_signal_.wait_for(lock, limit, [this] { return stalled_; });
    }

  private:
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable stalled_signal_;
    bool stalled_ = false;
    std::thread writer_;  // last: starts once everything above is ready
};

TEST_F(SerialLineTest, StopDuringAFloodTheEventThreadIgnoresEndsReceptionAtOnce) {
    open_port();
    Flood flood(line.master());
    // The event thread does not deliver: reception fills the handover and then waits for room,
    // and the line, which nobody reads any more, fills up behind it.
    ASSERT_TRUE(flood.wait_until_stalled(patience));
    const auto start = std::chrono::steady_clock::now();
    port.stop_port();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    events.run_pending();
    EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace motor
