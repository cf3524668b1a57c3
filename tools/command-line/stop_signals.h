#pragma once
// Stop signals for the tools: SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and the
// console closing). Once installed they stay handled for the rest of the process, so that a
// storm of them cannot end it half-way through tidying up: the program notices, lets go of
// what it holds and ends in its own time. SIGPIPE is ignored: a failed write is handled where
// it happens.

#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace motor::cli {

// Installs the handlers; once per process, later calls change nothing. False with a reason in
// `error` when they could not be installed.
bool install_stop_signals(std::string& error);

// The first stop signal that came (SIGINT, SIGTERM, SIGHUP); 0 while none did.
int stop_signal_received();

#ifndef _WIN32
// Readable once a stop signal came, and from then on (for poll()); -1 before the install.
int stop_signal_fd();
#endif

// Calls `stop` once, on a thread of its own, when a stop signal comes, at once when one came
// already; never after the watch is destroyed.
class StopWatch {
  public:
    explicit StopWatch(std::function<void()> stop);
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Standard input that ends, as at the end of a file, once a stop signal came: for a program
// that waits for its next line.
std::istream& standard_input_until_stopped();

// Ends the process as `signal` itself would have (after the program tidied up), so that the
// shell and scripts see what stopped it. Standard output and error are flushed first.
[[noreturn]] void end_by_signal(int signal);

}  // namespace motor::cli
