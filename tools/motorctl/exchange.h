#pragma once
// One command on the line: the frame goes out, replies are looked for until the first valid
// one from the addressed motor (the broadcast: every reply until the time-out), and the frame
// goes out again only when no valid reply came and retries are left.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "address_text.h"
#include "exit_codes.h"
#include "frame.h"
#include "motor_line.h"

namespace motor::ctl {

struct CommandRequest {
    CommandCode code = CommandCode::READ_POSITION;
    std::uint8_t value = 50;
    AddressBytes address{0x03, 0x02, 0x01};  // the target; read-address sends 000000 whatever it is
};

struct ExchangeSettings {
    std::chrono::milliseconds timeout{300};
    int retries = 0;
};

// The frame a request puts on the line.
Frame command_frame(const CommandRequest& request);

// "010203": an address as motorctl shows it, most significant byte first.
std::string address_text(const AddressBytes& address);

struct ExchangeResult {
    Frame request{};
    std::vector<Frame> replies;  // valid replies from the addressed motor(s), in order
    int attempts = 0;
    std::chrono::milliseconds elapsed{0};
    ExitCode outcome = ExitCode::ok;
    std::string error;  // why it failed; empty on success
};

// Told about every frame sent and every piece received (motorctl --trace).
struct ExchangeTrace {
    std::function<void(const Frame&)> sent;
    std::function<void(std::span<const std::uint8_t> bytes, bool is_frame, bool at_end)> received;
};

ExchangeResult run_exchange(MotorLine& line, const CommandRequest& request,
                            const ExchangeSettings& settings, const ExchangeTrace& trace = {});

}  // namespace motor::ctl
