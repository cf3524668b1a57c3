#pragma once
// What one command exchange needs from the serial line: send a frame, take the bytes that
// arrive until a deadline. PortLine is the real one; tests give a scripted one.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

namespace motor::ctl {

using Clock = std::chrono::steady_clock;

class MotorLine {
  public:
    virtual ~MotorLine() = default;
    // Drops whatever arrived before now and belongs to no reply yet.
    virtual void discard_received() = 0;
    // Puts the six bytes on the line, one write each; false when a write failed.
    virtual bool send(const Frame& frame) = 0;
    // Waits until bytes arrive or the deadline passes and appends what came to `bytes`; false
    // when the line has gone away (lost_reason() says why).
    virtual bool receive(Clock::time_point deadline, std::vector<std::uint8_t>& bytes) = 0;
    virtual std::string lost_reason() const = 0;
};

}  // namespace motor::ctl
