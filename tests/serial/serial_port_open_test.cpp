// Which device a port number opens, and when opening must fail.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "holding_child.h"
#include "serial_line_fixture.h"

namespace motor {
namespace {

// given goes to set_com_number, and stored is what com_number() must then report and which link
// must exist.
struct ComNumberCase {
    const char* name;
    std::int32_t given;
    std::int32_t stored;
    friend void PrintTo(const ComNumberCase& c, std::ostream* os) { *os << c.name; }
};

class ComNumber : public SerialLineTest, public ::testing::WithParamInterface<ComNumberCase> {};

// The fixture's port directory maps stored to the test pty. The byte sent is read back at the
// other end to show the right device was opened.
TEST_P(ComNumber, OpensTheDeviceOfTheStoredNumber) {
    const ComNumberCase& c = GetParam();
    ports.link(c.stored, line.slave_path());
    port.set_com_number(c.given);
    EXPECT_EQ(port.com_number(), c.stored);
    EXPECT_EQ(port.device_path(), line.slave_path());
    ASSERT_EQ(port.start_port(), 1) << port.last_error();
    EXPECT_EQ(port.send_byte(0x5A), 1);
    EXPECT_EQ(line.read_from_port(1, patience), std::vector<std::uint8_t>{0x5A});
}

// Numbers below 1 are stored as 1; 255 is kept as it is.
INSTANTIATE_TEST_SUITE_P(Table, ComNumber,
                         ::testing::Values(ComNumberCase{"ZeroIsCom1", 0, 1},
                                           ComNumberCase{"NegativeIsCom1", -5, 1},
                                           ComNumberCase{"Com1", 1, 1},
                                           ComNumberCase{"Com255", 255, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLineTest, OpenPortStaysOnItsDeviceUntilTheNextStart) {
    testing::PtyPair other;
    ports.link(2, other.slave_path());
    open_on(1);

    // Renumbering alone does not move an open port: the byte below still reaches the first line.
    port.set_com_number(2);
    EXPECT_EQ(port.send_byte(0x11), 1);
    EXPECT_EQ(line.read_from_port(1, patience), std::vector<std::uint8_t>{0x11});

    // Only the next start reopens on COM2, and the byte then arrives at the other pty.
    ASSERT_EQ(port.start_port(), 1);
    EXPECT_EQ(port.send_byte(0x22), 1);
    EXPECT_EQ(other.read_from_port(1, patience), std::vector<std::uint8_t>{0x22});
}

TEST_F(SerialLineTest, ANamedDeviceIsOpenedWhateverTheNumberMapsTo) {
    testing::PtyPair other;
    ports.link(2, other.slave_path());
    port.set_com_number(2);
    // A named device takes precedence over the COM2 mapping.
    port.set_device(line.slave_path());
    EXPECT_EQ(port.device_path(), line.slave_path());
    ASSERT_EQ(port.start_port(), 1) << port.last_error();
    EXPECT_EQ(port.send_byte(0x33), 1);
    EXPECT_EQ(line.read_from_port(1, patience), std::vector<std::uint8_t>{0x33});

    // Without it, the number's mapping holds again from the next start.
    port.set_device({});
    // After set_device({}) has cleared the name, this start reopens on COM2's link, so the byte
    // arrives at the other pty.
    ASSERT_EQ(port.start_port(), 1) << port.last_error();
    EXPECT_EQ(port.send_byte(0x44), 1);
    EXPECT_EQ(other.read_from_port(1, patience), std::vector<std::uint8_t>{0x44});
}

// Exclusivity stays on the terminal after its descriptor closes; left set, it would refuse the
// next open of anyone but root.
TEST_F(SerialLineTest, TerminalIsExclusiveOnlyWhileThePortIsOpen) {
    int exclusive = -1;
    open_on(3);
    {
        // Root opens an exclusive terminal all the same (CI runs as root).
        if (geteuid() != 0) GTEST_SKIP() << "only root can look at an exclusive terminal";
        const testing::OwnedFd look = line.open_slave();
        // TIOCGEXCL reports 1 while the port holds the terminal.
        ASSERT_EQ(ioctl(look.get(), TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
    }
    // Stopping must clear the exclusive flag before closing, which the zero read below checks.
    port.stop_port();
    const testing::OwnedFd look = line.open_slave();
    ASSERT_EQ(ioctl(look.get(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

// Each case makes COM9 something that cannot be opened as a port.
struct UnusableCase {
    const char* name;
    // Sets up COM9 in the fixture's port directory before the port starts.
    std::function<void(const testing::PortDirectory&)> make_com9;
    friend void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }
};

class UnusableDevice : public SerialLineTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableDevice, StartFailsAndLeavesThePortClosedEvenIfItWasOpen) {
    GetParam().make_com9(ports);
    // COM3 is opened first to show that a failed start also closes a port that was already open.
    open_on(3);
    port.set_com_number(9);
    EXPECT_EQ(port.start_port(), 0);
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(port.last_error().empty());
    // Sending on the closed port reports 0 bytes.
    EXPECT_EQ(port.send_byte(0x01), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, UnusableDevice,
                         ::testing::Values(
                             // No fallback to /dev/ttyS8 while the port directory is set.
                             UnusableCase{"NoEntry", [](const testing::PortDirectory&) {}},
                             UnusableCase{"UnpluggedAdapter",
                                          [](const testing::PortDirectory& dir) {
                                              // The link points at a name that is never created.
                                              dir.link(9, dir.path() / "gone");
                                          }},
                             // Opens and locks, but refuses terminal settings.
                             UnusableCase{"NotATerminal",
                                          [](const testing::PortDirectory& dir) {
                                              // A regular file opens and locks, but terminal
                                              // settings on it fail.
                                              std::ofstream(dir.path() / "plain-file") << "x";
                                              dir.link(9, dir.path() / "plain-file");
                                          }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A descriptor of this process that opens and locks a device.
class LockingDescriptor {
  public:
    explicit LockingDescriptor(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        // The lock is taken without waiting, and the test setup fails with an exception if the
        // device cannot be opened or is already locked.
        if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("lock");
    }
    // Closing the descriptor releases the flock.
    ~LockingDescriptor() { close(fd_); }
    LockingDescriptor(const LockingDescriptor&) = delete;
    LockingDescriptor& operator=(const LockingDescriptor&) = delete;

  private:
    int fd_;
};

struct HolderCase {
    const char* name;
    // Holds COM1 (the test's line) until the result is destroyed.
    std::function<std::shared_ptr<void>(const EventPoster&, const std::string& path)> hold;
    friend void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }
};

class HeldDevice : public SerialLineTest, public ::testing::WithParamInterface<HolderCase> {
  protected:
    testing::PtyPair other;
};

TEST_P(HeldDevice, StartFailsUntilTheHolderLetsGo) {
    // COM2 is mapped to a free pty so the port can be open when the start on the held COM1 fails.
    ports.link(1, line.slave_path());
    ports.link(2, other.slave_path());
    auto holder = GetParam().hold(events.poster(), line.slave_path());

    port.set_com_number(2);
    ASSERT_EQ(port.start_port(), 1) << port.last_error();
    port.set_com_number(1);
    // A device locked by any of the holders refuses the start and leaves the port closed.
    EXPECT_EQ(port.start_port(), 0);
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.send_byte(0x01), 0);

    holder.reset();
    // Once the holder is released, a start on the same number, with no other change, succeeds.
    EXPECT_EQ(port.start_port(), 1) << port.last_error();
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldDevice,
    ::testing::Values(HolderCase{"DescriptorInThisProcess",
                                 [](const EventPoster&, const std::string& path) {
                                     return std::make_shared<LockingDescriptor>(path);
                                 }},
                      // Forked before any port starts its worker, so the child is single-threaded.
                      HolderCase{"AnotherProcess",
                                 [](const EventPoster&, const std::string& path) {
                                     return std::make_shared<testing::HoldingChild>(
                                         path, testing::HoldingChild::Hold::with_flock);
                                 }},
                      HolderCase{"AnotherPortObject",
                                 [](const EventPoster& post, const std::string&) {
                                     // A second SerialPort on the same poster started on COM1
                                     // holds the device against the port under test.
                                     auto holder = std::make_shared<SerialPort>(post);
                                     holder->set_com_number(1);
                                     if (holder->start_port() != 1)
                                         throw std::runtime_error("first open");
                                     return holder;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace motor
