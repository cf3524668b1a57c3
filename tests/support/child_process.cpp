/*
 * Starts a program with posix_spawn, its output and error (and, if given, its input) running
 * through close-on-exec pipes. collect_until polls these pipes, appending what arrives and feeding
 * input without blocking, until a predicate holds, both output pipes have closed, or the deadline
 * passes. wait_exit waits for the output pipes to close before it reaps with waitpid, then stores
 * the raw wait status that ending_signal, send_signal and the destructor check. A child that was
 * never reaped is killed and reaped by the destructor.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace motor::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Names found in `added` are left out of the copy, so an added name replaces an inherited one
// instead of appearing twice: with PATH=/bin in environ and {PATH: /x} added, only PATH=/x
// remains.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& added) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string name(entry.substr(0, entry.find('=')));
        if (!added.contains(name)) env.emplace_back(*e);
    }
    for (const auto& [name, value] : added) env.push_back(name + "=" + value);
    return env;
}

// The pointers point into `strings`, so that vector must stay alive and unresized while they are
// used; the final null ends the argv or envp array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           std::optional<std::string> input) {
    // Without input both stay -1, so close_fd(in[0]) below does nothing and in_fd_ stays -1.
    int in[2] = {-1, -1};
    int out[2];
    int err[2];
    if ((input && ::pipe2(in, O_CLOEXEC) != 0) || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argv_strings = argv;
    std::vector<std::string> env_strings = environment_with(env);
    std::vector<char*> argv_pointers = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);
    const int spawned = ::posix_spawn(&pid_, argv_pointers[0], &actions, nullptr,
                                      argv_pointers.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends; if it kept out[1] or err[1] open, its reads
    // would never see end of file.
    close_fd(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_fd_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
    // With pid_ at -1 the destructor neither kills nor waits.
    if (spawned != 0) {
        pid_ = -1;
        close_fd(in_fd_);
        close_fd(out_fd_);
        close_fd(err_fd_);
        throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(spawned));
    }
    if (input) {
        input_ = std::move(*input);
        ::fcntl(in_fd_, F_SETFL, O_NONBLOCK);
        ::signal(SIGPIPE, SIG_IGN);  // a child that ends without reading all its input
        // Empty input closes the pipe at once, so the child sees end of input.
        if (input_.empty()) close_fd(in_fd_);
    }
}

ChildProcess::~ChildProcess() {
    // status_ is set only by wait_exit, so a child that was never reaped here is killed and
    // reaped.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    close_fd(in_fd_);
    close_fd(out_fd_);
    close_fd(err_fd_);
}

bool ChildProcess::collect_until(const std::function<bool()>& done,
                                 std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (out_fd_ < 0 && err_fd_ < 0) return done();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return done();
        // A closed pipe is left out of the poll (a negative descriptor is ignored).
        pollfd fds[3] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {in_fd_, POLLOUT, 0}};
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) return done();
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            int& fd = i == 0 ? out_fd_ : err_fd_;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close_fd(fd);
            }
        }
        if (in_fd_ >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(in_fd_, input_.data() + written_, input_.size() - written_);
            if (n > 0) written_ += static_cast<std::size_t>(n);
            // EAGAIN means the pipe is full, so the rest is written at the next POLLOUT; other
            // errors, such as EPIPE with SIGPIPE ignored, stop the feeding.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written_ == input_.size())
                close_fd(in_fd_);
        }
    }
    return true;
}

void ChildProcess::send_signal(int signal) const {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

bool ChildProcess::wait_output_end(std::chrono::milliseconds limit) {
    return collect_until([this] { return out_fd_ < 0 && err_fd_ < 0; }, limit);
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
    if (!status_) {
        // Its pipes close when it ends; then reaping does not block.
        if (!wait_output_end(limit)) return std::nullopt;
        close_fd(in_fd_);
        int status = 0;
        // This blocking waitpid follows the pipes' closing, which the child's end brings about.
        if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        status_ = status;
    }
    // For a death by signal the raw status stays kept; ending_signal reads it from there.
    if (!WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
}

std::optional<int> ChildProcess::ending_signal() const {
    if (!status_ || !WIFSIGNALED(*status_)) return std::nullopt;
    return WTERMSIG(*status_);
}

}  // namespace motor::testing
