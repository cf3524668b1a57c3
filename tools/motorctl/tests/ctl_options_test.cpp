/*
 * Checks the command words and the parsing of the command line and batch lines: the defaults,
 * options given before and after the command, which action each form selects, and the exact error
 * text for each refused input. The help text is checked to list every word and exit status.
 */
#include "ctl_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_words.h"

namespace motor::ctl {
namespace {

using namespace std::chrono_literals;
using Action = CtlOptions::Action;

// Each code in all_command_codes needs a non-empty word that maps back to it, and the word table
// has one entry per code.
TEST(CommandWords, NameEachOfTheFourteenCodesOnce) {
    ASSERT_EQ(command_words().size(), all_command_codes.size());
    for (const CommandCode code : all_command_codes) {
        const std::string_view word = word_of(code);
        EXPECT_FALSE(word.empty()) << static_cast<int>(code);
        EXPECT_EQ(command_from_word(word), code) << word;
    }
    EXPECT_EQ(command_from_word("proportional"), CommandCode::PROPORTIONAL_CONTROL);
    EXPECT_EQ(command_from_word("read-address"), CommandCode::BROADCAST_READ_ADDRESS);
    // Word lookup is case-sensitive, so the uppercase word is not found.
    EXPECT_EQ(command_from_word("READ-POSITION"), std::nullopt);
}

TEST(CommandLine, TakesOptionsBeforeAndAfterTheCommand) {
    const auto parsed =
        parse_command_line({"--port", "3", "proportional", "200", "--address=a0b", "--timeout",
                            "150", "--retries=2", "--json", "--trace"});
    ASSERT_EQ(parsed.error, "");
    const CtlOptions& o = parsed.options;
    EXPECT_EQ(o.action, Action::command);
    EXPECT_EQ(o.line.com_number, 3);
    EXPECT_EQ(o.request.code, CommandCode::PROPORTIONAL_CONTROL);
    EXPECT_EQ(o.request.value, 200);
    // Padded with leading zeros as the panel pads its box: 000A0B.
    EXPECT_EQ(o.request.address, (AddressBytes{0x0B, 0x0A, 0x00}));
    EXPECT_EQ(o.exchange.timeout, 150ms);
    EXPECT_EQ(o.exchange.retries, 2);
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.trace);
    EXPECT_FALSE(o.dry_run);
}

TEST(CommandLine, DefaultsAreThePanelsStartingValues) {
    const auto parsed = parse_command_line({"--device", "/dev/ttyUSB0", "open"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.line.device, "/dev/ttyUSB0");
    // Value 50, address 010203 (held as 03, 02, 01), timeout 300 ms and no retries apply when none
    // are given.
    EXPECT_EQ(parsed.options.request.value, 50);
    EXPECT_EQ(parsed.options.request.address, (AddressBytes{0x03, 0x02, 0x01}));
    EXPECT_EQ(parsed.options.exchange.timeout, 300ms);
    EXPECT_EQ(parsed.options.exchange.retries, 0);
}

TEST(CommandLine, KnowsItsOtherActions) {
    // "-" in the command position selects batch mode, reading commands from standard input.
    EXPECT_EQ(parse_command_line({"--port", "3", "-"}).options.action, Action::batch);
    EXPECT_EQ(parse_command_line({"ports"}).options.action, Action::ports);
    EXPECT_EQ(parse_command_line({"--help"}).options.action, Action::help);
    // --version wins over a stray word after it, unlike "ports all", which is refused below.
    EXPECT_EQ(parse_command_line({"--version", "whatever"}).options.action, Action::version);
    const auto link = parse_command_line({"link", "3", "/dev/ttyUSB0"});
    ASSERT_EQ(link.error, "");
    EXPECT_EQ(link.options.action, Action::link);
    EXPECT_EQ(link.options.link_com, 3);
    EXPECT_EQ(link.options.link_device, "/dev/ttyUSB0");
    // A frame to look at needs no port.
    EXPECT_EQ(parse_command_line({"--dry-run", "open", "7"}).error, "");
}

struct RefusedCase {
    std::vector<std::string> args;
    std::string error;
    // Lets a failing case print as its argument list.
    friend void PrintTo(const RefusedCase& c, std::ostream* os) {
        for (const std::string& a : c.args) *os << a << ' ';
    }
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, SaysWhatIsWrong) {
    EXPECT_EQ(parse_command_line(GetParam().args).error, GetParam().error);
}

// Each case checks the whole message. The ranges shown are: port 1 to 255, value 0 to 255 as a
// whole number, address one to six hex digits, timeout 1 to 600000 ms, retries 0 to 100.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, RefusedCommandLine,
    ::testing::Values(
        RefusedCase{{}, "no command given"}, RefusedCase{{"--port", "3"}, "no command given"},
        RefusedCase{{"read-position"}, "which port? give --port N or --device PATH"},
        RefusedCase{{"--port", "3", "--device", "/dev/x", "open"},
                    "--port and --device exclude each other"},
        RefusedCase{{"--port", "0", "open"},
                    "--port expects a whole number from 1 to 255, not '0'"},
        RefusedCase{{"--port", "COM3", "open"},
                    "--port expects a whole number from 1 to 255, not 'COM3'"},
        RefusedCase{{"--port", "3", "open", "256"},
                    "the value must be a whole number from 0 to 255, not '256'"},
        RefusedCase{{"--port", "3", "open", "-1"},
                    "the value must be a whole number from 0 to 255, not '-1'"},
        RefusedCase{{"--port", "3", "open", "2.5"},
                    "the value must be a whole number from 0 to 255, not '2.5'"},
        RefusedCase{{"--port", "3", "open", "1", "2"}, "unexpected argument '2' after the value"},
        RefusedCase{{"--port", "3", "--address", "01020G", "open"},
                    "--address expects one to six hex digits, as in 010203, not '01020G'"},
        RefusedCase{{"--port", "3", "--address", "0102030", "open"},
                    "--address expects one to six hex digits, as in 010203, not '0102030'"},
        RefusedCase{{"--port", "3", "--address=", "open"},
                    "--address expects one to six hex digits, as in 010203, not ''"},
        RefusedCase{{"--port", "3", "--timeout", "0", "open"},
                    "--timeout expects a whole number from 1 to 600000, not '0'"},
        RefusedCase{{"--port", "3", "--retries", "-1", "open"},
                    "--retries expects a whole number from 0 to 100, not '-1'"},
        RefusedCase{{"--port", "3", "--speed", "9", "open"}, "unknown option '--speed'"},
        RefusedCase{{"--port", "3", "--json=yes", "open"}, "--json takes no value"},
        RefusedCase{{"--port", "3", "open", "--timeout"}, "--timeout needs a value (MS)"},
        RefusedCase{{"--port", "3", "turn"}, "unknown command 'turn' (see motorctl --help)"},
        RefusedCase{{"ports", "all"}, "unexpected argument 'all'"},
        RefusedCase{{"link", "3"}, "link expects a port number and a device: link N DEVICE"},
        RefusedCase{{"link", "x", "/dev/ttyUSB0"},
                    "link expects a port number from 1 to 255, not 'x'"}));

TEST(BatchLine, TakesACommandWithItsOwnAddressTimeoutAndRetries) {
    const auto defaults = parse_command_line({"--port", "3", "--json", "--retries", "1", "-"});
    ASSERT_EQ(defaults.error, "");
    const auto parsed =
        parse_batch_line("  --address 0A0B0C --timeout=90 proportional 12\r", defaults.options);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.request.code, CommandCode::PROPORTIONAL_CONTROL);
    EXPECT_EQ(parsed.options.request.value, 12);
    EXPECT_EQ(parsed.options.request.address, (AddressBytes{0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(parsed.options.exchange.timeout, 90ms);
    // Settings a batch line leaves out, such as retries and --json, are inherited from the command
    // line.
    EXPECT_EQ(parsed.options.exchange.retries, 1);  // from the command line
    EXPECT_TRUE(parsed.options.json);

    // The port is fixed for the whole batch, and "-" is not a command word on a batch line.
    EXPECT_EQ(parse_batch_line("--port 4 open", defaults.options).error,
              "--port belongs on the command line, not on a batch line");
    EXPECT_EQ(parse_batch_line("-", defaults.options).error,
              "unknown command '-' (see motorctl --help)");
    EXPECT_EQ(parse_batch_line("open 300", defaults.options).error,
              "the value must be a whole number from 0 to 255, not '300'");
}

TEST(HelpText, ListsEveryCommandWordAndEveryExitStatus) {
    const std::string help = help_text();
    for (const CommandWord& w : command_words()) {
        // Each word must appear as a listed item: two spaces before it and one after.
        EXPECT_NE(help.find("  " + std::string(w.word) + " "), std::string::npos) << w.word;
    }
    // Exit statuses 0 to 5 must each appear as a listed item, padded by two spaces on each side.
    for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  "}) {
        EXPECT_NE(help.find(status), std::string::npos) << status;
    }
}

}  // namespace
}  // namespace motor::ctl
