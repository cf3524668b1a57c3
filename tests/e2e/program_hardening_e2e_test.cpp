// The real program under conditions nobody plans for: another platform plugin, a trace whose
// reader went away, a storm of stop signals, a FIFO as its saved file, a relative port
// directory. It runs on Qt's offscreen platform, so no X server is needed; it counts as up
// once it holds its port.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "harness.h"
#include "panel_window.h"
#include "temporary_directory.h"

namespace motor::e2e {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

constexpr char saved_name[] = "端口列表.TXT";

// Whether the process has `device` open, from its descriptors' links.
bool has_open(pid_t pid, const fs::path& device) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (fs::read_symlink(fd.path(), ec) == device) return true;
    }
    return false;
}

// Whether the process has its own handler for `sig` (its quit-signal handling is on).
bool catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
        }
    }
    return false;
}

// The panel's own copy in `dir`/program, started from `dir` on the offscreen platform, with
// COM5 linked in `dir`/ports.
class OffscreenPanel : public ::testing::Test {
  protected:
    OffscreenPanel() : program_dir_(dir_.path() / "program"), line_(5, dir_.path() / "ports") {
        fs::create_directories(program_dir_);
        fs::copy_file(MOTOR_PANEL_BINARY, program_dir_ / "motor-panel");
    }

    fs::path saved_file() const { return program_dir_ / saved_name; }
    std::vector<std::string> argv(std::vector<std::string> options = {}) const {
        options.insert(options.begin(), (program_dir_ / "motor-panel").string());
        return options;
    }
    SpawnOptions options(const std::string& port_dir = {}) const {
        SpawnOptions o;
        o.env["QT_QPA_PLATFORM"] = "offscreen";
        o.env["MOTOR_PANEL_PORT_DIR"] =
            port_dir.empty() ? (dir_.path() / "ports").string() : port_dir;
        o.cwd = dir_.path();
        o.stderr_file = dir_.path() / "stderr.txt";
        return o;
    }
    std::string errors() const { return read_text(dir_.path() / "stderr.txt"); }
    // Up: holding its port, and ready for the signals that end it.
    bool up(pid_t pid) {
        return wait_until([&] { return !device_free(line_.slave_path()) && catches(pid, SIGTERM); },
                          20s);
    }

    TemporaryDirectory dir_;
    fs::path program_dir_;
    PtyLink line_;
};

TEST_F(OffscreenPanel, StartsAndEndsOnSigtermWithThePortSaved) {
    std::ofstream(saved_file(), std::ios::binary) << "5\r\nan old tail";
    Child panel = spawn(argv(), options());
    ASSERT_TRUE(up(panel.pid())) << errors();
    panel.signal(SIGTERM);
    EXPECT_EQ(panel.wait(20s), 0) << errors();
    EXPECT_EQ(read_text(saved_file()), "5");
}

// The trace going to a pipe nobody reads any more (motor-panel --trace | head -1): each
// trace line fails to arrive, and the program goes on.
TEST_F(OffscreenPanel, ATraceWhoseReaderWentAwayDoesNotEndTheProgram) {
    std::ofstream(saved_file(), std::ios::binary) << "5";
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);  // the reader is gone before the first line
    const SpawnOptions o = options();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], STDERR_FILENO);
        ::chdir(o.cwd.c_str());
        for (const auto& [name, value] : o.env) ::setenv(name.c_str(), value.c_str(), 1);
        const std::vector<std::string> args = argv({"--trace"});
        std::vector<char*> raw;
        for (const auto& a : args) raw.push_back(const_cast<char*>(a.c_str()));
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        _exit(127);
    }
    ::close(ends[1]);
    Child panel(pid);
    ASSERT_TRUE(up(panel.pid()));
    // A port event: the line goes, and the loss is traced.
    line_.close_master();
    ASSERT_TRUE(
        wait_until([&] { return !panel.running() || !has_open(panel.pid(), line_.slave_path()); }));
    EXPECT_TRUE(panel.running()) << "ended by the trace's broken pipe";
    panel.signal(SIGTERM);
    EXPECT_EQ(panel.wait(20s), 0);
    EXPECT_EQ(read_text(saved_file()), "5");
}

// Stop signals without pause until it has ended: the first one ends it, saving; the rest find
// it ending and change nothing, not even its exit status.
TEST_F(OffscreenPanel, AStormOfStopSignalsEndsItWithZeroAfterSaving) {
    const int storm[] = {SIGTERM, SIGHUP, SIGINT};
    // The last signals reach it at a different point of its end each time.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::ofstream(saved_file(), std::ios::binary) << "5\r\nan old tail";
        Child panel = spawn(argv(), options());
        ASSERT_TRUE(up(panel.pid())) << errors();
        for (long sent = 0; sent < 1'000'000; ++sent) {
            ::kill(panel.pid(), storm[sent % 3]);
            if (sent % 256 == 0 && !panel.running()) break;
        }
        // Minus the signal's number when a signal ended it.
        EXPECT_EQ(panel.wait(20s), 0) << errors();
        EXPECT_EQ(read_text(saved_file()), "5");
    }
}

// A FIFO under the saved file's name: read as no saved port, never waited on; the save at the
// end puts a regular file in its place.
TEST_F(OffscreenPanel, AFifoAsTheSavedFileNeitherHangsNorStopsTheSave) {
    ASSERT_EQ(::mkfifo(saved_file().c_str(), 0644), 0);
    fs::rename(dir_.path() / "ports" / "com5", dir_.path() / "ports" / "com1");  // no saved port
    Child panel = spawn(argv(), options());
    ASSERT_TRUE(up(panel.pid())) << errors();
    panel.signal(SIGTERM);
    EXPECT_EQ(panel.wait(20s), 0) << errors();
    EXPECT_TRUE(fs::is_regular_file(saved_file()));
    EXPECT_EQ(read_text(saved_file()), "1");
}

// A relative MOTOR_PANEL_PORT_DIR is taken from the directory the program was started in, as
// motorctl and motor-sim take it, though the panel works in its own directory.
TEST_F(OffscreenPanel, ARelativePortDirectoryIsTakenFromWhereItWasStarted) {
    std::ofstream(saved_file(), std::ios::binary) << "5";
    Child panel = spawn(argv(), options("ports"));
    EXPECT_TRUE(up(panel.pid())) << errors();
    panel.signal(SIGTERM);
    EXPECT_EQ(panel.wait(20s), 0) << errors();
}

}  // namespace
}  // namespace motor::e2e
