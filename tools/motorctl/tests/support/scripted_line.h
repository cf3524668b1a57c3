#pragma once
// A serial line for tests that answers the n-th frame sent with the n-th entry of a script.

#include <deque>
#include <thread>
#include <vector>

#include "motor_line.h"

namespace motor::ctl::test {

using Bytes = std::vector<std::uint8_t>;

// Answers the n-th frame sent with the n-th script entry (nothing once the script ends), in one
// or more deliveries; waits out the deadline when it has nothing more, as a silent line does.
class ScriptedLine final : public MotorLine {
  public:
    explicit ScriptedLine(std::vector<std::vector<Bytes>> answers) : answers_(std::move(answers)) {}

    void discard_received() override { pending_.clear(); }
    bool send(const Frame& frame) override {
        sent.push_back(frame);
        if (fail_send || sent.size() == lose_at_frame) return false;
        pending_.clear();
        if (sent.size() <= answers_.size()) {
            for (const Bytes& b : answers_[sent.size() - 1]) pending_.push_back(b);
        }
        return true;
    }
    bool receive(Clock::time_point deadline, Bytes& bytes) override {
        if (pending_.empty()) {
            if (lose_after_send) return false;
            std::this_thread::sleep_until(deadline);
            return true;
        }
        bytes.insert(bytes.end(), pending_.front().begin(), pending_.front().end());
        pending_.pop_front();
        return true;
    }
    std::string lost_reason() const override { return "/dev/pts/9: the device hung up"; }

    std::vector<Frame> sent;
    bool fail_send = false;
    bool lose_after_send = false;
    std::size_t lose_at_frame = 0;  // 1-based: that frame's send fails; 0: none does

  private:
    std::vector<std::vector<Bytes>> answers_;
    std::deque<Bytes> pending_;
};

}  // namespace motor::ctl::test
