// motorctl against motor-sim on a pseudo-terminal: the frames the simulator receives, the
// replies motorctl finds, its exit codes and its JSON, read with a JSON parser.

#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ctl_run.h"
#include "line_io.h"
#include "port_directory.h"
#include "sim_process.h"

namespace motor::ctl {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sim::test::SimProcess;
using test::run_motorctl;

// COM3 is the simulator's line in every test.
const std::vector<std::string> on_sim = {"--port", "3"};

// Time-outs for replies that must come, generous for a loaded machine: a command that gets its
// reply ends at once, so only read-address, which listens to the end, waits them out.
const std::string patient = "5000";
// Shorter than patient because read-address always waits out its whole time-out, so this wait is
// spent on every broadcast.
const std::string broadcast_wait = "2000";

// Prepends the COM3 choice to the test's own arguments.
std::vector<std::string> args(std::vector<std::string> more) {
    std::vector<std::string> all = on_sim;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The simulator is optional so each test can start it with its own options; being declared after
// dir_, it is destroyed first, before the port directory it lives in.
class MotorctlOnSim : public ::testing::Test {
  protected:
    // Starts the simulator on COM3 with these options.
    void start_sim(std::vector<std::string> options) {
        // Put first, so a test's own options follow the port choice.
        options.insert(options.begin(), "--port=3");
        sim_.emplace(dir_.path(), options);
        ASSERT_TRUE(sim_->wait_ready()) << sim_->errors();
    }

    test::CtlRun ctl(std::vector<std::string> more, const std::string& input = {}) {
        // The batch tests pass their command lines as input together with the '-' argument.
        return run_motorctl(dir_.path(), args(std::move(more)), input);
    }

    // Each line of standard output parsed as JSON.
    static std::vector<json> objects(const test::CtlRun& run) {
        std::vector<json> parsed;
        // json::parse throws on any line that is not JSON, so a stray text line fails the test.
        for (const std::string& line : run.lines()) parsed.push_back(json::parse(line));
        return parsed;
    }

    motor::testing::PortDirectory dir_;
    std::optional<SimProcess> sim_;
};

// One command word of motorctl, the code byte its frame must carry, and the name the simulator's
// trace prints.
struct CodeCase {
    const char* word;
    std::uint8_t code;
    const char* name;  // as the simulator's trace names it
};

TEST_F(MotorctlOnSim, EveryCommandWordPutsItsFrameOnTheLine) {
    start_sim({"--motor=010203:9"});
    const CodeCase cases[] = {
        {"read-position", 0x00, "READ_POSITION"},
        {"open", 0x01, "OPEN"},
        {"stop", 0x02, "STOP"},
        {"close", 0x03, "CLOSE"},
        {"proportional", 0x04, "PROPORTIONAL_CONTROL"},
        {"pull-start-on", 0x13, "PULL_START_ON"},
        {"pull-start-off", 0x14, "PULL_START_OFF"},
        {"read-address", 0x20, "BROADCAST_READ_ADDRESS"},
        {"pairing", 0x80, "PAIRING"},
        {"restore-factory-direction", 0xA1, "RESTORE_FACTORY_DIRECTION"},
        {"reserved-on", 0xA3, "RESERVED_ON"},
        {"reserved-off", 0xA4, "RESERVED_OFF"},
        {"restore-factory-reserved", 0xA5, "RESTORE_FACTORY_RESERVED"},
        {"change-direction", 0xB1, "CHANGE_DIRECTION"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.word);
        // 0x20 is read-address, the only command sent to 000000.
        const bool broadcast = c.code == 0x20;
        // Address 0A0B0C... is not the motor's: use its own, 010203, except for the broadcast.
        const std::uint8_t a0 = broadcast ? 0 : 3, a1 = broadcast ? 0 : 2, a2 = broadcast ? 0 : 1;
        const std::uint8_t value = 77;
        // The sum wraps in a byte: open gives 3+2+1+1+77 = 84 = 0x54, change-direction
        // 3+2+1+177+77 = 260, which keeps 0x04.
        const std::uint8_t sum = static_cast<std::uint8_t>(a0 + a1 + a2 + c.code + value);
        char frame[64];
        // The simulator's trace line for the frame it received, with two spaces before the command
        // name.
        std::snprintf(frame, sizeof frame, "RX %02X %02X %02X %02X %02X %02X  %s value 77 to %s",
                      a0, a1, a2, c.code, value, sum, c.name, broadcast ? "000000" : "010203");
        // The value 77 is given on the command line, so it appears as 4D in every frame.
        const auto run = ctl({"--timeout", broadcast ? broadcast_wait : patient, c.word, "77"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(sim_->wait_for_output(frame, 5s)) << frame << "\n" << sim_->output();
    }
}

TEST_F(MotorctlOnSim, ProportionalMovesTheMotorAndReadPositionShowsIt) {
    // Fast enough to be at its target by the time the next command's reply goes out.
    start_sim({"--motor=010203:0", "--speed=10000"});
    const auto before = ctl({"--timeout", patient, "read-position"});
    EXPECT_EQ(before.status, 0) << before.err;
    // The position set by --motor=010203:0, printed with the address first.
    EXPECT_EQ(before.out, "010203 position 0\n");

    const auto move = ctl({"--timeout", patient, "--json", "proportional", "200"});
    ASSERT_EQ(move.status, 0) << move.err;
    const auto moved = objects(move);
    ASSERT_EQ(moved.size(), 1u);
    // 200 is 0xC8, and the checksum is 3+2+1+4+200 = 210 = 0xD2.
    EXPECT_EQ(moved[0]["request"], "03 02 01 04 C8 D2");

    const auto after = ctl({"--timeout", patient, "--json", "read-position"});
    ASSERT_EQ(after.status, 0) << after.err;
    const auto read = objects(after);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["command"], "read-position");
    EXPECT_EQ(read[0]["address"], "010203");
    EXPECT_EQ(read[0]["position"], 200);
    // The reply to read-position carries 200: 3+2+1+0+200 = 206 = 0xCE.
    EXPECT_EQ(read[0]["reply"], "03 02 01 00 C8 CE");
    EXPECT_EQ(read[0]["attempts"], 1);
    EXPECT_EQ(read[0]["status"], "ok");
    EXPECT_TRUE(read[0]["error"].is_null());
    EXPECT_GE(read[0]["elapsed_ms"].get<int>(), 0);
}

TEST_F(MotorctlOnSim, ReadAddressPrintsEveryMotorThatAnswers) {
    start_sim({"--motor=010203:1", "--motor=0A0B0C:2", "--motor=FFFFFE:3"});
    const auto plain = ctl({"--timeout", broadcast_wait, "read-address"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // Plain output gives one line per motor that answered, each with the position set by its
    // --motor option.
    EXPECT_EQ(plain.out, "010203 position 1\n0A0B0C position 2\nFFFFFE position 3\n");

    const auto run = ctl({"--timeout", broadcast_wait, "--json", "read-address"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A set, so the JSON check does not depend on the order the replies came in.
    std::set<std::string> addresses;
    for (const json& reply : objects(run)) {
        // Every reply line repeats the one broadcast request: value 50 by default, 0x20+0x32 =
        // 0x52.
        EXPECT_EQ(reply["request"], "00 00 00 20 32 52");
        addresses.insert(reply["address"].get<std::string>());
    }
    EXPECT_EQ(addresses, (std::set<std::string>{"010203", "0A0B0C", "FFFFFE"}));
}

TEST_F(MotorctlOnSim, SilentMotorGivesTheNoReplyCodeAfterTheTimeout) {
    start_sim({"--silent=100%"});
    const auto run = ctl({"--timeout", "300", "--json", "read-position"});
    // Exit code 4 is no-reply, as the status field below confirms.
    EXPECT_EQ(run.status, 4) << run.err;
    // About the time-out: never before it, and no hang after it.
    EXPECT_GE(run.elapsed, 300ms);
    EXPECT_LT(run.elapsed, 5s);
    const auto result = objects(run);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]["status"], "no-reply");
    EXPECT_TRUE(result[0]["position"].is_null());
    // Even with --json the message goes to standard error.
    EXPECT_NE(run.err.find("no reply from 010203 within 300 ms"), std::string::npos) << run.err;
}

TEST_F(MotorctlOnSim, CorruptChecksumsGiveTheInvalidReplyCode) {
    start_sim({"--corrupt-checksum=100%"});
    const auto run = ctl({"--timeout", "1000", "read-position"});
    // Exit code 5 is invalid-reply, and nothing is printed on standard output.
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no valid reply"), std::string::npos) << run.err;
}

TEST_F(MotorctlOnSim, NoiseBeforeTheReplyDoesNotCostTheReply) {
    start_sim({"--motor=010203:42", "--noise=100%"});
    const auto run = ctl({"--timeout", patient, "--trace", "read-position"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "010203 position 42\n");
    // The trace in the panel's format: the frame sent, the stray byte, the reply.
    EXPECT_NE(run.err.find(" TX 03 02 01 00 32 38  READ_POSITION value 50 to 010203\n"),
              std::string::npos)
        << run.err;
    // The noise byte before the reply is reported in the trace, not treated as a failure.
    EXPECT_NE(run.err.find("1 byte skipped"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" RX 03 02 01 00 2A 30  reply from 010203 position 42\n"),
              std::string::npos)
        << run.err;
    // The simulator's own output confirms it did send noise, so the test cannot pass without any.
    EXPECT_TRUE(sim_->wait_for_output("noise byte", 5s)) << sim_->output();
}

TEST_F(MotorctlOnSim, RetriesWhenTheFirstReplyIsLost) {
    // Unlike --silent=100%, this drops only as many replies as the expected two attempts show:
    // one.
    start_sim({"--silent=1"});
    const auto run = ctl({"--timeout", "2000", "--retries", "2", "--json", "read-position"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto result = objects(run);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]["attempts"], 2);
    EXPECT_EQ(result[0]["status"], "ok");
}

TEST_F(MotorctlOnSim, BatchOfAThousandCommandsGivesAThousandResultsInOrder) {
    start_sim({"--quiet", "--reply-delay=0"});
    std::string input;
    // Values cycle through 0 to 255, so line i carries i % 256.
    for (int i = 0; i < 1000; ++i) input += "read-position " + std::to_string(i % 256) + "\n";
    const auto run = ctl({"--timeout", patient, "--json", "-"}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto results = objects(run);
    ASSERT_EQ(results.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        // The value byte of each request is its line's, so the order shows.
        const std::string request = results[i]["request"];
        char value[3];
        std::snprintf(value, sizeof value, "%02X", i % 256);
        ASSERT_EQ(request.substr(12, 2), value) << "line " << i + 1;
        ASSERT_EQ(results[i]["status"], "ok") << "line " << i + 1;
    }
}

TEST_F(MotorctlOnSim, BatchWritesAResultLineForAFailedCommandAndGoesOn) {
    start_sim({"--motor=010203:5"});
    const auto run = ctl({"--timeout", patient, "-"},
                         "read-position\n\n# a comment\nbogus\n"
                         "--address 0A0B0C --timeout 100 read-position\n"
                         "--address 10203 read-position\n");
    // The exit code is the first failure's, 2 for the unknown command, even though a no-reply (4)
    // comes later.
    EXPECT_EQ(run.status, 2) << run.err;  // the first failure: the line that is no command
    const auto lines = run.lines();
    // The blank line and the comment give no result line, so five command lines give four.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "010203 position 5");
    EXPECT_EQ(lines[1], "error: line 4: unknown command 'bogus' (see motorctl --help)");
    EXPECT_EQ(lines[2], "0A0B0C error: no reply from 0A0B0C within 100 ms");
    // A five-digit address is read as 010203, with its leading zero restored.
    EXPECT_EQ(lines[3], "010203 position 5");
}

TEST_F(MotorctlOnSim, AnUnavailablePortSaysWhy) {
    start_sim({});
    const auto missing = run_motorctl(dir_.path(), {"--port", "9", "--json", "read-position"});
    // Exit code 3 is port-unavailable; no com9 exists in the port directory.
    EXPECT_EQ(missing.status, 3) << missing.err;
    const auto result = objects(missing);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]["status"], "port-unavailable");
    EXPECT_EQ(result[0]["error"], "COM9: no device for this port number");

    // Another program holding the line, without any lock, is named with its process id.
    const int holder = sim::test::open_line(dir_.path() / "com3");
    ASSERT_GE(holder, 0);
    const auto busy = ctl({"--timeout", patient, "read-position"});
    ::close(holder);
    EXPECT_EQ(busy.status, 3) << busy.err;
    const std::string expected = "(process " + std::to_string(::getpid()) + ")";
    EXPECT_NE(busy.err.find("COM3 = /dev/"), std::string::npos) << busy.err;
    EXPECT_NE(busy.err.find("in use by"), std::string::npos) << busy.err;
    EXPECT_NE(busy.err.find(expected), std::string::npos) << busy.err;

    // Free again: the same port answers.
    EXPECT_EQ(ctl({"--timeout", patient, "read-position"}).status, 0);
}

TEST_F(MotorctlOnSim, AHoldersNameIsShownWithItsControlCharactersEscaped) {
    start_sim({});
    // This process holds the line under a name that would clear a terminal and ring its bell.
    char own_name[16] = {};
    // The current name is saved so it can be put back after the check.
    ASSERT_EQ(::prctl(PR_GET_NAME, own_name), 0);
    // The name fits the 16 bytes a thread name may have, counting its closing NUL.
    ASSERT_EQ(::prctl(PR_SET_NAME, "\x1b[2J\x07held"), 0);
    const int holder = sim::test::open_line(dir_.path() / "com3");
    const auto busy = ctl({"--timeout", patient, "read-position"});
    ::close(holder);
    ::prctl(PR_SET_NAME, own_name);
    EXPECT_EQ(busy.status, 3) << busy.err;
    // Control bytes appear as backslash-x escapes with upper-case hex digits.
    EXPECT_NE(busy.err.find("in use by \\x1B[2J\\x07held"), std::string::npos) << busy.err;
    EXPECT_EQ(busy.err.find('\x1b'), std::string::npos) << busy.err;
    EXPECT_EQ(busy.err.find('\x07'), std::string::npos) << busy.err;
}

TEST_F(MotorctlOnSim, PortsListsTheLinkedLineAndTheAbsentOnes) {
    start_sim({"--quiet"});
    // com7 points at a path that does not exist, so it lists as absent.
    std::filesystem::create_symlink(dir_.path() / "gone", dir_.path() / "com7");
    const auto run = run_motorctl(dir_.path(), {"ports", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // com3 is a link, and the listing shows the device it resolves to.
    const std::filesystem::path line = std::filesystem::canonical(dir_.path() / "com3");
    bool saw_line = false, saw_absent = false;
    for (const json& port : objects(run)) {
        if (port["com"] == 3) {
            saw_line = true;
            EXPECT_EQ(port["device"], line.string());
            EXPECT_EQ(port["present"], true);
        }
        if (port["com"] == 7) {
            saw_absent = true;
            // For an absent port the listing shows the link's target as written, not a resolved
            // path.
            EXPECT_EQ(port["device"], (dir_.path() / "gone").string());
            EXPECT_EQ(port["present"], false);
        }
    }
    EXPECT_TRUE(saw_line) << run.out;
    EXPECT_TRUE(saw_absent) << run.out;
    const auto plain = run_motorctl(dir_.path(), {"ports"});
    // Plain output pads COM3 with three spaces before the device path.
    EXPECT_NE(plain.out.find("COM3   " + line.string()), std::string::npos) << plain.out;
}

TEST(MotorctlBatchText, EveryJsonLineIsValidUtf8WhateverTheInput) {
    motor::testing::PortDirectory dir;
    // std::mt19937 is fully specified by the standard, so seed 21 gives the same input everywhere.
    std::mt19937 random(21);
    std::string input(256 * 1024, '\0');
    // Each char keeps the low byte of a 32-bit draw; about one byte in 256 is a newline, so around
    // 1024 lines result.
    for (char& c : input) c = static_cast<char>(random());
    // Some lines the parser takes far enough to quote their words, then garbage.
    input += "\nread-position \xff\xfe\n--address \xc3\x28 open\nbo\xe2\x82gus\n";
    // --dry-run needs no port, so no simulator is started for this test.
    const auto run = run_motorctl(dir.path(), {"--dry-run", "--json", "-"}, input);
    EXPECT_EQ(run.status, 2) << run.err;
    std::size_t lines = 0;
    for (const std::string& line : run.lines()) {
        ++lines;
        // nlohmann's parser refuses a string that is not valid UTF-8.
        EXPECT_NO_THROW({ [[maybe_unused]] auto parsed = json::parse(line); }) << line;
    }
    // More than 1000 lines shows nearly every input line got its result line.
    EXPECT_GT(lines, 1000u);
}

TEST(MotorctlBatchText, AnErrorLineShowsAControlCharacterOrNulAndGoesOnAfterIt) {
    motor::testing::PortDirectory dir;
    const auto run = run_motorctl(dir.path(), {"--dry-run", "-"},
                                  std::string("bo\0gus\x1b[2J\nread-position 1\n", 27));
    EXPECT_EQ(run.status, 2) << run.err;
    // The dry run prints the frame for value 1: 3+2+1+0+1 = 7.
    EXPECT_EQ(run.out,
              "error: line 1: unknown command 'bo\\x00gus\\x1B[2J' (see motorctl --help)\n"
              "03 02 01 00 01 07\n");
}

TEST(MotorctlLink, CreatesAndReplacesLinksButNothingElse) {
    motor::testing::PortDirectory dir;
    const auto& ports = dir.path();
    // A target that does not exist still gets its link, with a warning on standard error.
    auto made = run_motorctl(ports, {"link", "5", "/dev/ttyUSB7"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(std::filesystem::read_symlink(ports / "com5"), "/dev/ttyUSB7");
    EXPECT_NE(made.err.find("/dev/ttyUSB7 does not exist now"), std::string::npos) << made.err;

    made = run_motorctl(ports, {"link", "5", "/dev/null"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(std::filesystem::read_symlink(ports / "com5"), "/dev/null");

    // Anything but a link stays as it is.
    std::filesystem::create_directory(ports / "com6");
    const auto refused = run_motorctl(ports, {"link", "6", "/dev/null"});
    // Exit code 1 for a com entry that is a directory, which is left in place.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("exists and is not a link"), std::string::npos) << refused.err;
    EXPECT_TRUE(std::filesystem::is_directory(ports / "com6"));
    // Exactly two entries prove no staged link was left in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ports),
                            std::filesystem::directory_iterator()),
              2);  // com5 and com6, nothing staged left behind
}

}  // namespace
}  // namespace motor::ctl
