#pragma once
// motorctl run as a child process for tests: arguments, text on its standard input, its
// output and exit status collected with a deadline, and how long it took.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace motor::ctl::test {

struct CtlRun {
    std::optional<int> status;  // exit status; nullopt when it hung past the limit or crashed
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
    // Standard output, one entry per line.
    std::vector<std::string> lines() const;
};

// Runs the built motorctl with MOTOR_PANEL_PORT_DIR set to port_dir (the parent's environment
// otherwise), feeds it `input` and closes its standard input.
CtlRun run_motorctl(const std::filesystem::path& port_dir, const std::vector<std::string>& args,
                    const std::string& input = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(30));

std::filesystem::path motorctl_program();

}  // namespace motor::ctl::test
