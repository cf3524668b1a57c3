#pragma once
// A pseudo-terminal pair standing in for a serial line: the port opens the slave, the test
// plays the motor controller at the master. The test keeps no descriptor of the slave, so the
// line looks like a device nobody else holds; while no one has the slave open, reading the
// master fails with EIO, and bytes written there wait for the next opener (who purges them).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace motor::testing {

// A descriptor of its own, closed with the object.
class OwnedFd {
  public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OwnedFd& operator=(OwnedFd&&) = delete;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd();
    int get() const { return fd_; }

  private:
    int fd_;
};

class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slave_path() const { return slave_path_; }
    int master() const { return master_; }
    // A descriptor of the slave for the test, non-blocking: the same line as the port's, not
    // locked. While it is open, the test itself holds the line.
    OwnedFd open_slave() const;

    // Writes every byte at the master, as the motor controller would send them.
    void write_to_port(std::span<const std::uint8_t> bytes) const;
    // Reads from the master until `count` bytes came or `limit` passed; what came.
    std::vector<std::uint8_t> read_from_port(std::size_t count,
                                             std::chrono::milliseconds limit) const;
    // Writes every byte at the slave, as if the port had written them (through a descriptor
    // of its own, open only meanwhile).
    void write_as_port(std::span<const std::uint8_t> bytes) const;
    // Writes at the slave until the master, which nobody reads, takes no more, so that the
    // open port's next write blocks; how many bytes that took.
    std::size_t clog() const;
    // Hangs up the line, as an unplugged adapter does.
    void close_master();

  private:
    int master_ = -1;
    std::string slave_path_;
};

}  // namespace motor::testing
