#pragma once
// The serial line of motorctl: the port object 串口 opened on COMn or on a device path, its
// received bytes collected on the main thread while a command waits for its reply.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "motor_line.h"
#include "posted_calls.h"
#include "serial_port.h"

namespace motor::ctl {

// Which line to open: COMn as the panel maps it, or a device named outright.
struct LineChoice {
    std::optional<std::int32_t> com_number;
    std::string device;
};

class PortLine final : public MotorLine {
  public:
    PortLine();
    PortLine(const PortLine&) = delete;
    PortLine& operator=(const PortLine&) = delete;

    // Empty when the port is open; else why not ("COM3 (/dev/ttyUSB0): in use by ...").
    std::string open(const LineChoice& choice);

    // From any thread: closes the port on the main thread at its next wait, so the command in
    // progress ends as on a lost line (a stop signal came).
    void post_stop();

    void discard_received() override;
    bool send(const Frame& frame) override;
    bool receive(Clock::time_point deadline, std::vector<std::uint8_t>& bytes) override;
    std::string lost_reason() const override { return lost_reason_; }

  private:
    std::string name() const;

    PostedCalls calls_;
    SerialPort port_{calls_.poster()};  // after the calls it posts to: gone first
    std::vector<std::uint8_t> received_;
    std::string lost_reason_;
};

}  // namespace motor::ctl
