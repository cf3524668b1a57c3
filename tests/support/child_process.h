#pragma once
// A program run as a child process for tests: its standard output and error collected through
// pipes with deadlines, text fed to its standard input if given, stopped by a signal. A child
// still running at the end is killed and reaped.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace motor::testing {

class ChildProcess {
  public:
    // Starts argv[0] with this process's environment, `env` added or replacing what is there.
    // With `input`, its standard input is a pipe that gets that text and is then closed;
    // without, it inherits this process's.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env = {},
                 std::optional<std::string> input = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Collects output (and feeds input) until `done` holds, its output and error pipes both
    // closed, or `limit` passed; then done().
    bool collect_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void send_signal(int signal) const;
    // Collects output until both its pipes closed (it ended) or `limit` passed; whether they
    // closed. It is not reaped: signals sent meanwhile reach it or its zombie, never a process
    // that took its id.
    bool wait_output_end(std::chrono::milliseconds limit);
    // Its exit status once it ended; nullopt when it runs on past `limit` or died by a signal.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    // The signal that ended it, once wait_exit() saw it end so; else nullopt.
    std::optional<int> ending_signal() const;

    const std::string& output() const { return out_; }
    const std::string& errors() const { return err_; }

  private:
    pid_t pid_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string input_;
    std::size_t written_ = 0;
    std::string out_;
    std::string err_;
    std::optional<int> status_;  // raw wait status once reaped
};

}  // namespace motor::testing
