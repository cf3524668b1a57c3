#pragma once
// motor-sim run as a child process for tests, on a given port directory, waited for until it
// is ready or has written a given text.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace motor::sim::test {

class SimProcess : public testing::ChildProcess {
  public:
    // Starts the motor-sim program with MOTOR_PANEL_PORT_DIR set to port_dir.
    SimProcess(const std::filesystem::path& port_dir, const std::vector<std::string>& args);

    // Until its "ready" message; false when it ended or `limit` passed first.
    bool wait_ready(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Until its standard output holds `text`.
    bool wait_for_output(std::string_view text,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Its exit status once it ended; nullopt when it runs on past `limit` or died by a signal.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return ChildProcess::wait_exit(limit);
    }
};

// The path of the built motor-sim program.
std::filesystem::path motor_sim_program();

}  // namespace motor::sim::test
