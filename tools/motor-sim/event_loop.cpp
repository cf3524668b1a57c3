#include "event_loop.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace motor::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Reply bytes the terminal has not taken yet, at most: a few seconds of replies at 9600 baud.
constexpr std::size_t unsent_limit = 4096;

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Writes what the line takes now; the rest waits for POLLOUT. False on a write error.
bool write_some(int fd, std::vector<std::uint8_t>& unsent) {
    while (!unsent.empty()) {
        const ssize_t n = ::write(fd, unsent.data(), unsent.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        unsent.erase(unsent.begin(), unsent.begin() + n);
    }
    return true;
}

enum class ReadEnd { drained, nobody_on_the_line, failed };

// Reads everything the line has.
ReadEnd read_all(int fd, std::vector<std::uint8_t>& received) {
    std::uint8_t buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            received.insert(received.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadEnd::drained;
        // The last program on the line closed it; the next one to open it brings it back.
        if (n < 0 && errno == EIO) return ReadEnd::nobody_on_the_line;
        return ReadEnd::failed;
    }
}

// The program on the line closed it: nothing it was owed goes to the next one.
void forget_the_last_program(Simulator& simulator, std::vector<std::uint8_t>& unsent) {
    unsent.clear();
    if (const std::size_t dropped = simulator.drop_pending(); dropped > 0) {
        std::fprintf(stderr, "motor-sim: the line was closed; %zu queued %s dropped\n", dropped,
                     dropped == 1 ? "reply" : "replies");
    }
}

}  // namespace

int run_event_loop(Simulator& simulator, PseudoTerminal& line, int stop_fd, std::string& error) {
    const Clock::time_point start = Clock::now();
    const auto now = [start] { return std::chrono::duration_cast<SimTime>(Clock::now() - start); };
    std::vector<std::uint8_t> unsent;
    std::vector<std::uint8_t> received;
    // While nobody has the line open, the master reports a hang-up at every look: it is left
    // out of poll() until the watch says a program opened the line.
    bool line_held = line.someone_holds_it();
    for (;;) {
        const std::vector<std::uint8_t> due = simulator.take_due_output(now());
        unsent.insert(unsent.end(), due.begin(), due.end());
        if (!write_some(line.master(), unsent)) {
            error = failure("writing to the line failed");
            return 1;
        }
        // What the terminal cannot take while nobody listens is lost, as on an unplugged wire;
        // and so is what a program that does not read leaves piling up.
        if (!line_held || unsent.size() > unsent_limit) unsent.clear();

        int timeout = -1;
        if (const auto next = simulator.next_due()) {
            timeout = static_cast<int>(std::max<std::int64_t>(0, (*next - now()).count()));
        }
        pollfd fds[] = {
            {stop_fd, POLLIN, 0},
            {line_held ? line.master() : -1,
             static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0},
            {line.watch(), POLLIN, 0},
        };
        if (::poll(fds, 3, timeout) < 0) {
            if (errno == EINTR) continue;
            error = failure("waiting for the line failed");
            return 1;
        }
        if (fds[0].revents != 0) return 0;
        // A program closed the line: nothing it was owed goes to the next one. Asked before
        // the master is read for the next program, and every time, as a close may be in news
        // taken already. (A close and the next program's first frame within the same instant
        // can still cost that frame its reply; its retry covers it.)
        if (line.someone_closed_it()) forget_the_last_program(simulator, unsent);
        if (fds[1].revents & POLLNVAL) {
            error = "the line is gone";
            return 1;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            received.clear();
            const ReadEnd end = read_all(line.master(), received);
            if (!received.empty()) simulator.receive(received, now());
            if (end == ReadEnd::failed) {
                error = failure("reading from the line failed");
                return 1;
            }
            // A hang-up forgets nothing here: what was read may be the next program's first
            // frame. The look below finds the line free.
        }
        // Last: a look at the line as it is now, after what the master reported. Every time,
        // as the news that a program opened it may have been taken above already.
        line_held = line.someone_holds_it();
    }
}

}  // namespace motor::sim
