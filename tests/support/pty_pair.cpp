/*
 * Wraps openpty so that a test can act as the device at the master while the code under test opens
 * the slave by its path. The master is non-blocking, so reads and writes there return EAGAIN
 * instead of stalling. Waits are therefore done with poll, bounded by fixed timeouts or a caller's
 * deadline.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace motor::testing {
namespace {

// Reads errno when it is called, so it must follow the failing call directly.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::system_category(), what);
}

void make_nonblocking_cloexec(int fd) {
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) fail("fcntl");
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
}

// Rounds the time left up to whole milliseconds and clamps it at zero. For example, 2.3 ms left
// gives 3, and a passed deadline gives 0, a poll that does not wait.
int wait_ms(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// Writes every byte at one end of the pair, waiting while the line is full.
void write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        } else if (errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            // A full line that stays unwritable for 10 s throws rather than hanging the test.
            if (poll(&out, 1, 10'000) != 1) fail("poll for writing");
        } else if (errno != EINTR) {
            fail("write");
        }
    }
}

}  // namespace

OwnedFd::~OwnedFd() {
    if (fd_ >= 0) close(fd_);
}

PtyPair::PtyPair() {
    std::array<char, 128> name{};
    int slave = -1;
    if (openpty(&master_, &slave, name.data(), nullptr, nullptr) != 0) fail("openpty");
    slave_path_ = name.data();
    make_nonblocking_cloexec(master_);
    // The test keeps no slave descriptor; only slave_path_ remains, for the port or open_slave to
    // use.
    close(slave);
}

PtyPair::~PtyPair() {
    close_master();
}

OwnedFd PtyPair::open_slave() const {
    const int fd = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail("open the slave");
    return OwnedFd(fd);
}

void PtyPair::write_to_port(std::span<const std::uint8_t> bytes) const {
    write_all(master_, bytes);
}

void PtyPair::write_as_port(std::span<const std::uint8_t> bytes) const {
    // The temporary OwnedFd is closed at the end of this statement, once every byte is written.
    write_all(open_slave().get(), bytes);
}

std::vector<std::uint8_t> PtyPair::read_from_port(std::size_t count,
                                                  std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::uint8_t> got;
    std::array<std::uint8_t, 4096> buffer;
    while (got.size() < count) {
        // Asks only for what is still missing. With count 10 and 4 bytes already read, it reads at
        // most 6, so it never takes bytes meant for a later read.
        const ssize_t n = read(master_, buffer.data(), std::min(buffer.size(), count - got.size()));
        if (n > 0) {
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) break;  // EIO: nobody has the slave open
        pollfd in{master_, POLLIN, 0};
        // A timeout or a poll error ends the read, and the caller gets whatever arrived, possibly
        // fewer than count bytes.
        if (poll(&in, 1, wait_ms(deadline)) <= 0) break;
    }
    return got;
}

std::size_t PtyPair::clog() const {
    const std::array<std::uint8_t, 512> chunk{};
    const OwnedFd slave = open_slave();
    std::size_t written = 0;
    for (;;) {
        const ssize_t n = write(slave.get(), chunk.data(), chunk.size());
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        // The kernel moves bytes between its buffers in the background and may make room once
        // more: the line is full when it stays full for a while.
        pollfd out{slave.get(), POLLOUT, 0};
        // A write that takes nothing falls through to this wait; only 500 ms with no room counts
        // as full, and the total written is returned.
        if (poll(&out, 1, 500) == 0) return written;
    }
}

void PtyPair::close_master() {
    if (master_ >= 0) close(master_);
    // Reset to -1 so the destructor does not close the descriptor a second time after an explicit
    // hang-up.
    master_ = -1;
}

}  // namespace motor::testing
