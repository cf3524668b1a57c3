/*
 * Checks parse_command_line against a table of argument lists and the help_text wording. Each row
 * gives the trace setting expected and the arguments expected to be left unrecognised. The help
 * tests check that the trace option is described and that only the current platform's files and
 * ports are named.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace motor::panel {
namespace {

// name becomes each instance's test-name suffix through the lambda passed to
// INSTANTIATE_TEST_SUITE_P, so it must stay a valid identifier and be unique within the table.
struct LineCase {
    const char* name;
    std::vector<std::string> args;
    // nullopt means no trace; an empty string means standard error, as the StandardError row
    // shows; anything else is the file path, kept as given, relative or not.
    std::optional<std::string> trace;
    std::vector<std::string> unknown;
};

class TraceOption : public ::testing::TestWithParam<LineCase> {};

TEST_P(TraceOption, GoesToStandardErrorOrAFile) {
    const CommandLine line = parse_command_line(GetParam().args);
    EXPECT_EQ(line.trace, GetParam().trace);
    EXPECT_EQ(line.unknown, GetParam().unknown);
}

// "--trace=" with no file name is reported as unknown rather than read as standard error. When the
// option repeats, the later one wins. The single-dash pairs are neither trace nor unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceOption,
    ::testing::Values(
        LineCase{"Off", {}, std::nullopt, {}}, LineCase{"StandardError", {"--trace"}, "", {}},
        LineCase{"File", {"--trace=/tmp/t.log"}, "/tmp/t.log", {}},
        LineCase{"RelativeFile", {"--trace=t.log"}, "t.log", {}},
        LineCase{"FileNameMissing", {"--trace="}, std::nullopt, {"--trace="}},
        LineCase{"NearMiss", {"--tracer"}, std::nullopt, {"--tracer"}},
        LineCase{"LastOneCounts", {"--trace=a", "--trace"}, "", {}},
        LineCase{"QtsOwnOptions", {"-platform", "offscreen", "-style", "fusion"}, std::nullopt, {}},
        LineCase{"UnknownLongOption", {"--bogus"}, std::nullopt, {"--bogus"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineHelp, DescribesTheTrace) {
    EXPECT_NE(help_text().find("--trace[=FILE]"), std::string::npos);
}

// The help names the files and ports of the system it runs on, and no other's.
TEST(CommandLineHelp, NamesThisSystemsFilesAndPorts) {
    const std::string help = help_text();
#ifdef _WIN32
    const char* here[] = {"motor-panel-trace.txt", "%APPDATA%", "\\\\.\\COMn"};
    const char* elsewhere[] = {"MOTOR_PANEL_PORT_DIR", "/dev/ttyS", "XDG_CONFIG_HOME"};
#else
    const char* here[] = {"MOTOR_PANEL_PORT_DIR", "/dev/ttyS", "XDG_CONFIG_HOME"};
    const char* elsewhere[] = {"motor-panel-trace.txt", "%APPDATA%", "\\\\.\\COMn"};
#endif
    // Each failure message names the string that was missing or wrongly present.
    for (const char* text : here) EXPECT_NE(help.find(text), std::string::npos) << text;
    for (const char* text : elsewhere) EXPECT_EQ(help.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace motor::panel
