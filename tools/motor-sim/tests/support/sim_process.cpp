/*
 * Starts the built motor-sim program as a child process whose MOTOR_PANEL_PORT_DIR points at a
 * test's port directory, then waits on what it writes: the ready line on its error stream, or any
 * given text on its output.
 */
#include "sim_process.h"

namespace motor::sim::test {
namespace {

std::vector<std::string> command_line(const std::vector<std::string>& args) {
    // The program path goes first as argv[0], followed by the caller's arguments unchanged.
    std::vector<std::string> argv{motor_sim_program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

std::filesystem::path motor_sim_program() {
    return MOTOR_SIM_PROGRAM;
}

SimProcess::SimProcess(const std::filesystem::path& port_dir, const std::vector<std::string>& args)
    : ChildProcess(command_line(args), {{"MOTOR_PANEL_PORT_DIR", port_dir.string()}}) {}

bool SimProcess::wait_ready(std::chrono::milliseconds limit) {
    // The ready line is looked for in errors(), not output(), so the two waits watch different
    // streams.
    return collect_until([this] { return errors().find("motor-sim: ready") != std::string::npos; },
                         limit);
}

bool SimProcess::wait_for_output(std::string_view text, std::chrono::milliseconds limit) {
    return collect_until([&] { return output().find(text) != std::string::npos; }, limit);
}

}  // namespace motor::sim::test
