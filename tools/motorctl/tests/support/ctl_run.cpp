/*
 * Starts the built motorctl as a child process with a given port directory and input. It collects
 * the exit status, output and errors within a time limit, and times the whole run.
 */
#include "ctl_run.h"

#include <sstream>

#include "child_process.h"

namespace motor::ctl::test {

std::filesystem::path motorctl_program() {
    return MOTORCTL_PROGRAM;
}

std::vector<std::string> CtlRun::lines() const {
    std::vector<std::string> result;
    std::istringstream in(out);
    // getline drops each newline, and a trailing newline adds no empty last entry, so "a",
    // newline, "b", newline gives two lines.
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

CtlRun run_motorctl(const std::filesystem::path& port_dir, const std::vector<std::string>& args,
                    const std::string& input, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> argv{motorctl_program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = Clock::now();
    CtlRun run;
    {
        // Killed and reaped here when it runs on past the limit.
        testing::ChildProcess child(argv, {{"MOTOR_PANEL_PORT_DIR", port_dir.string()}}, input);
        run.status = child.wait_exit(limit);
        run.out = child.output();
        run.err = child.errors();
    }
    // This is measured after the block, so elapsed also covers the child's start-up and, on
    // timeout, its kill and reap.
    run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return run;
}

}  // namespace motor::ctl::test
