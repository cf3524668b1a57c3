// motorctl stopped by a signal while it holds the port: it lets go of the line as a normal end
// does (no exclusive flag left on the terminal, which would keep other users out), then ends
// by that signal, as a program stopped by it does.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "ctl_run.h"
#include "line_io.h"
#include "port_directory.h"
#include "sim_process.h"

namespace motor::ctl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::test::SimProcess;

// Whether the terminal behind `path` still has its exclusive flag set.
bool exclusive_flag_left(const fs::path& path) {
    const int fd = sim::test::open_line(path);
    if (fd < 0) return true;  // only root gets past the flag, and it is not even that
    int exclusive = 1;
    const bool asked = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    return !asked || exclusive != 0;
}

class StopSignal : public ::testing::TestWithParam<int> {
  protected:
    void start_sim(const std::vector<std::string>& options) {
        std::vector<std::string> all{"--port=3"};
        all.insert(all.end(), options.begin(), options.end());
        sim_.emplace(dir_.path(), all);
        ASSERT_TRUE(sim_->wait_ready()) << sim_->errors();
    }

    // Stops motorctl once the simulator has its frame, and checks how it ended.
    void stop_and_check(testing::ChildProcess& ctl) {
        ASSERT_TRUE(sim_->wait_for_output("RX 03 02 01 00 32 38", 10s)) << sim_->output();
        ctl.send_signal(GetParam());
        ctl.wait_exit(10s);
        EXPECT_EQ(ctl.ending_signal(), GetParam()) << ctl.errors();
        EXPECT_FALSE(exclusive_flag_left(dir_.path() / "com3"));
    }

    std::vector<std::string> motorctl(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{test::motorctl_program().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    motor::testing::PortDirectory dir_;
    std::optional<SimProcess> sim_;
};

TEST_P(StopSignal, WhileWaitingForAReplyLetsGoOfThePort) {
    start_sim({"--silent=100%"});
    testing::ChildProcess ctl(motorctl({"--port", "3", "--timeout", "600000", "read-position"}),
                              {{"MOTOR_PANEL_PORT_DIR", dir_.path().string()}});
    stop_and_check(ctl);
}

TEST_P(StopSignal, WhileABatchWaitsForItsNextLineLetsGoOfThePort) {
    start_sim({});
    // Standard input that stays open: a FIFO this test holds, as a person at a terminal would.
    const fs::path fifo = dir_.path() / "input";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    testing::ChildProcess ctl({"/bin/sh", "-c", "exec \"$0\" --port 3 --timeout 5000 - < \"$1\"",
                               test::motorctl_program().string(), fifo.string()},
                              {{"MOTOR_PANEL_PORT_DIR", dir_.path().string()}});
    const std::string line = "read-position\n";
    ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(ctl.collect_until(
        [&] { return ctl.output().find("010203 position") != std::string::npos; }, 10s))
        << ctl.errors();
    stop_and_check(ctl);
    ::close(writer);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace motor::ctl
