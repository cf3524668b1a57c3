// The look for other holders of a device never touches another process's open files: one
// behind a hung mount would keep the opening process waiting in the kernel for good. Here a
// process holds a file on a file system that never answers a stat (stuck-fuse), and a port
// still starts.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "child_process.h"
#include "event_queue.h"
#include "port_directory.h"
#include "pty_pair.h"
#include "serial_port.h"
#include "temporary_directory.h"

namespace motor {
namespace {

using namespace std::chrono_literals;

// Starts COM3 in a child process, so that a start stuck in the kernel holds the child and not
// the test. The child's exit status: 0 started, 2 refused.
pid_t start_in_child(const testing::PtyPair& line) {
    const pid_t pid = fork();
    if (pid == 0) {
        testing::PortDirectory ports;
        ports.link(3, line.slave_path());
        testing::EventQueue events;
        SerialPort port(events.poster());
        port.set_com_number(3);
        _exit(port.start_port() == 1 ? 0 : 2);
    }
    return pid;
}

// Whether the child ended within `limit`, waited for through its pidfd.
bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return false;
    pollfd ended{pidfd, POLLIN, 0};
    const bool done = poll(&ended, 1, static_cast<int>(limit.count())) == 1;
    close(pidfd);
    return done;
}

TEST(StuckMount, APortStartsWhileAnotherProcessHoldsAFileWhoseStatNeverReturns) {
    const testing::TemporaryDirectory mountpoint;
    testing::ChildProcess stuck_fs({STUCK_FUSE_PROGRAM, mountpoint.path().string()});
    // The holder's process id, once it holds the file.
    const bool holding = stuck_fs.collect_until(
        [&] { return stuck_fs.output().find('\n') != std::string::npos; }, 10'000ms);
    if (!holding) {
        if (stuck_fs.wait_exit(1000ms) == 77) GTEST_SKIP() << stuck_fs.errors();
        FAIL() << "stuck-fuse did not start: " << stuck_fs.errors();
    }

    const testing::PtyPair line;
    const pid_t opener = start_in_child(line);
    ASSERT_GT(opener, 0);
    const bool ended = ended_within(opener, 10'000ms);
    EXPECT_TRUE(ended) << "the start is waiting on the stuck file system";
    // Ending the file system aborts its connection: whatever still waits on it fails at once,
    // and the mount goes with its namespace.
    stuck_fs.send_signal(SIGKILL);
    int status = 0;
    waitpid(opener, &status, 0);
    if (ended) {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the port did not start";
    }
}

}  // namespace
}  // namespace motor
