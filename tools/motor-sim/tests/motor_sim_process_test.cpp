// The motor-sim program itself: its link, its answers, its stop signals and its refusals.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "frame.h"
#include "line_io.h"
#include "port_directory.h"
#include "sim_process.h"

namespace motor::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test::SimProcess;

// The frame that the expected trace below names READ_POSITION value 50 to 010203: the address goes
// low byte first, and 0x38 is the low byte of 3+2+1+0+0x32.
const Bytes read_position = {0x03, 0x02, 0x01, 0x00, 0x32, 0x38};

// Sends READ_POSITION to 010203 over comN and returns what comes back.
Bytes ask_position(const fs::path& link) {
    const int fd = test::open_line(link);
    // Without a line the result is empty, so the caller's size or equality check fails instead of
    // the test stopping here.
    if (fd < 0) return {};
    test::write_bytes(fd, read_position);
    // Asks for the six bytes of one reply and waits at most 5 s.
    Bytes reply = test::read_bytes(fd, 6, 5s);
    ::close(fd);
    return reply;
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheSimulatorAndRemovesItsLink) {
    motor::testing::PortDirectory dir;
    // Starting position 77 makes the reply's value byte 0x4D and its last byte 0x53, which is
    // 3+2+1+0+77.
    SimProcess sim(dir.path(), {"--port=4", "--motor=010203:77"});
    ASSERT_TRUE(sim.wait_ready()) << sim.errors();
    EXPECT_TRUE(fs::is_symlink(dir.path() / "com4"));

    EXPECT_EQ(ask_position(dir.path() / "com4"), (Bytes{0x03, 0x02, 0x01, 0x00, 77, 0x53}));
    EXPECT_TRUE(sim.wait_for_output("TX 03 02 01 00 4D 53  reply from 010203 position 77"))
        << sim.output();
    EXPECT_NE(sim.output().find("RX 03 02 01 00 32 38  READ_POSITION value 50 to 010203"),
              std::string::npos)
        << sim.output();

    sim.send_signal(GetParam());
    EXPECT_EQ(sim.wait_exit(), 0) << sim.errors();
    // symlink_status is needed because exists on the path alone follows the link and would call a
    // dangling link missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "com4")));
    // An empty directory also means no lock or other entry was left beside the link.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(MotorSimProgram, ASignalStormStillEndsInOrderWithStatusZero) {
    motor::testing::PortDirectory dir;
    SimProcess sim(dir.path(), {"--port=4", "--quiet"});
    ASSERT_TRUE(sim.wait_ready()) << sim.errors();
    std::atomic<bool> storming{true};
    // Sends the three stop signals in turn, as fast as it can, for the whole shutdown.
    std::thread storm([&] {
        constexpr int signals[] = {SIGTERM, SIGHUP, SIGINT};
        // A process that ended stays a zombie until it is reaped below, after the storm.
        for (unsigned n = 0; storming; ++n) sim.send_signal(signals[n % 3]);
    });
    const bool ended = sim.wait_output_end(30s);
    // The flag is cleared only after the output ended or 30 s passed, so signals keep arriving
    // while the simulator cleans up.
    storming = false;
    storm.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(sim.wait_exit(), 0) << "ended by signal " << sim.ending_signal().value_or(0);
    EXPECT_NE(sim.errors().find("motor-sim: stopped;"), std::string::npos) << sim.errors();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(MotorSimProgram, TheNextProgramOnTheLineGetsNoRepliesMeantForTheLastOne) {
    motor::testing::PortDirectory dir;
    SimProcess sim(dir.path(), {"--quiet"});
    ASSERT_TRUE(sim.wait_ready()) << sim.errors();
    // Commands whose replies take seconds to go out; the program waits for the first one, so
    // the simulator has read them all, then closes the line.
    const Bytes open = {0x03, 0x02, 0x01, 0x01, 0x32, 0x39};
    Bytes many;
    // 200 OPEN frames, 1200 bytes, go out in a single write.
    for (int i = 0; i < 200; ++i) many.insert(many.end(), open.begin(), open.end());
    const int first = test::open_line(dir.path() / "com1");
    ASSERT_GE(first, 0);
    ASSERT_TRUE(test::write_bytes(first, many));
    EXPECT_EQ(test::read_bytes(first, 6, 5s).size(), 6u);
    ::close(first);
    // The notice on stderr that replies were thrown away shows that the simulator saw the first
    // program close the line.
    EXPECT_TRUE(sim.collect_until(
        [&] { return sim.errors().find("replies dropped") != std::string::npos; }, 5s))
        << sim.errors();

    // The next program purges what waits in the terminal on opening, as the panel does.
    const int next = test::open_line(dir.path() / "com1");
    ASSERT_GE(next, 0);
    ::tcflush(next, TCIFLUSH);
    test::write_bytes(next, read_position);
    // Asks for up to 12 bytes within 1 s, so a stale reply arriving before or after the fresh one
    // would show.
    const Bytes reply = test::read_bytes(next, 12, 1s);
    ::close(next);
    ASSERT_GE(reply.size(), 6u);
    // The fourth byte echoes the command code: 0x00 for READ_POSITION, 0x01 for OPEN.
    EXPECT_EQ(reply[3], 0x00) << "a reply to OPEN came first";
    EXPECT_EQ(reply.size(), 6u);
}

TEST(MotorSimProgram, RefusesAPortAnotherRunningSimulatorOwns) {
    motor::testing::PortDirectory dir;
    SimProcess first(dir.path(), {});
    ASSERT_TRUE(first.wait_ready()) << first.errors();
    const fs::path device = fs::read_symlink(dir.path() / "com1");

    SimProcess second(dir.path(), {});
    // Status 1 marks this refusal at start, apart from status 2 for wrong options.
    EXPECT_EQ(second.wait_exit(), 1);
    EXPECT_NE(second.errors().find("belongs to a running simulator"), std::string::npos)
        << second.errors();
    // The refused start leaves the first simulator's link in place and its line answering.
    EXPECT_EQ(fs::read_symlink(dir.path() / "com1"), device);
    EXPECT_EQ(ask_position(dir.path() / "com1").size(), 6u);
}

TEST(MotorSimProgram, TakesOverTheLinkOfASimulatorThatWasKilled) {
    motor::testing::PortDirectory dir;
    {
        SimProcess killed(dir.path(), {});
        ASSERT_TRUE(killed.wait_ready()) << killed.errors();
        // SIGKILL cannot be caught, so the simulator gets no chance to remove its link.
        killed.send_signal(SIGKILL);
        killed.wait_exit();
    }
    ASSERT_TRUE(fs::is_symlink(dir.path() / "com1"));  // left behind
    // The new simulator must replace the stale link; its motor at 9 gives a reply ending 0x0F,
    // which is 3+2+1+0+9.
    SimProcess next(dir.path(), {"--motor=010203:9"});
    ASSERT_TRUE(next.wait_ready()) << next.errors();
    EXPECT_EQ(ask_position(dir.path() / "com1"), (Bytes{0x03, 0x02, 0x01, 0x00, 9, 0x0F}));
}

TEST(MotorSimProgram, AnswersAgainAfterTheProgramOnTheLineClosedIt) {
    motor::testing::PortDirectory dir;
    SimProcess sim(dir.path(), {"--quiet"});
    ASSERT_TRUE(sim.wait_ready()) << sim.errors();
    // Each ask opens and closes the line, so the later runs check that answering goes on after a
    // close.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(ask_position(dir.path() / "com1").size(), 6u) << "run " << run;
    }
    EXPECT_EQ(sim.output(), "");
}

TEST(MotorSimProgram, ExplainsItselfAndRefusesWrongOptions) {
    motor::testing::PortDirectory dir;
    SimProcess help(dir.path(), {"--help"});
    EXPECT_EQ(help.wait_exit(), 0);
    // rfind from position 0 tests for a prefix: the usage line must come first.
    EXPECT_EQ(help.output().rfind("Usage: motor-sim [OPTION]...", 0), 0u) << help.output();

    SimProcess wrong(dir.path(), {"--port=0"});
    EXPECT_EQ(wrong.wait_exit(), 2);
    EXPECT_NE(wrong.errors().find("Try 'motor-sim --help'"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace motor::sim
