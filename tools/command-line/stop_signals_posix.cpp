#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "stop_signals.h"

namespace motor::cli {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Set before the handlers go in and never closed: a handler may run until the very end.
int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t first_signal = 0;

extern "C" void on_stop_signal(int signal) {
    const int saved = errno;
    if (first_signal == 0) first_signal = signal;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe says "stop" already, and it is never drained.
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

// Waits on a descriptor and the stop signal together; false when the stop came first.
bool wait_readable_unless_stopped(int fd) {
    pollfd fds[] = {{fd, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) >= 0) return fds[1].revents == 0;
        if (errno != EINTR) return true;  // the read that follows says what is wrong
    }
}

// Reads standard input itself, so a stop signal ends a wait for the next line.
class StopAwareInput final : public std::streambuf {
  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (!wait_readable_unless_stopped(STDIN_FILENO)) return traits_type::eof();
        ssize_t n;
        do {
            n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(*gptr());
    }

  private:
    char buffer_[4096];
};

}  // namespace

bool install_stop_signals(std::string& error) {
    if (signal_pipe[0] >= 0) return true;
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make the signal pipe: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : stop_signals) {
        if (::sigaction(s, &action, nullptr) != 0) {
            error = std::string("cannot handle signal ") + std::to_string(s) + ": " +
                    std::strerror(errno);
            return false;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int stop_signal_received() {
    return first_signal;
}

int stop_signal_fd() {
    return signal_pipe[0];
}

struct StopWatch::State {
    int quit[2] = {-1, -1};
    std::thread thread;
};

StopWatch::StopWatch(std::function<void()> stop) : state_(std::make_unique<State>()) {
    if (::pipe2(state_->quit, O_CLOEXEC) != 0) {
        // Without it the watch could not be ended: watch nothing rather than hang at the end.
        std::fprintf(stderr, "cannot watch for stop signals: %s\n", std::strerror(errno));
        return;
    }
    state_->thread = std::thread([quit = state_->quit[0], stop = std::move(stop)] {
        if (!wait_readable_unless_stopped(quit)) stop();
    });
}

StopWatch::~StopWatch() {
    if (state_->thread.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(state_->quit[1], "q", 1);
        state_->thread.join();
    }
    for (const int fd : state_->quit) {
        if (fd >= 0) ::close(fd);
    }
}

std::istream& standard_input_until_stopped() {
    static StopAwareInput buffer;
    static std::istream input(&buffer);
    return input;
}

void end_by_signal(int signal) {
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action of a stop signal ends the process
}

}  // namespace motor::cli
