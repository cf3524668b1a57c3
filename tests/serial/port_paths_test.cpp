/*
 * Tests how a COM number becomes a device path. port_directory picks one directory from a
 * PortEnvironment: the override as given, else XDG_CONFIG_HOME/motor-panel/ports, else
 * HOME/.config/motor-panel/ports. port_device_path looks for a comN link there and returns the
 * link's target. A dangling link is returned as the link path itself. A missing entry gives an
 * empty path under the override, but /dev/ttyS(N-1) under a personal directory or with no
 * directory at all. port_environment reads the variables, and anchor_port_environment fixes
 * relative values before the working directory changes.
 */
#include "port_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "port_directory.h"
#include "temporary_directory.h"

namespace motor {
namespace {

namespace fs = std::filesystem;

// A machine in a temporary directory: stand-in devices, an override port directory, a personal
// one under XDG_CONFIG_HOME and one under HOME/.config.
class PortPathsTest : public ::testing::Test {
  protected:
    // One tree serves the whole suite. com4 and com7 are made to dangle because dev/unplugged is
    // never created.
    static void SetUpTestSuite() {
        root = testing::make_temporary_directory();
        fs::create_directories(root / "dev");
        for (const char* device : {"ttyA", "ttyB", "ttyC"}) std::ofstream(root / "dev" / device);
        fs::create_directories(root / "override");
        fs::create_symlink(root / "dev/ttyA", root / "override/com3");
        // Dangling on purpose: the OverrideDanglingLinkStaysToFailOpen row expects this link's own
        // path back.
        fs::create_symlink(root / "dev/unplugged", root / "override/com4");
        fs::create_directories(root / "xdg/motor-panel/ports");
        fs::create_symlink(root / "dev/ttyB", root / "xdg/motor-panel/ports/com5");
        fs::create_directories(root / "home/.config/motor-panel/ports");
        fs::create_symlink(root / "dev/ttyC", root / "home/.config/motor-panel/ports/com6");
        // Dangling on purpose in the personal directory, for PersonalDanglingLinkDoesNotFallBack.
        fs::create_symlink(root / "dev/unplugged", root / "xdg/motor-panel/ports/com7");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    static inline fs::path root;
};

struct MappingCase {
    const char* name;
    bool override_dir, xdg, home;
    std::int32_t com_number;
    // An empty string means no device is expected at all.
    const char* expected;  // relative: under the temporary root; absolute: as it stands
    friend void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }
};

class PortMapping : public PortPathsTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(PortMapping, ResolvesComNumberToDevice) {
    const MappingCase& c = GetParam();
    PortEnvironment env;
    // Each flag left false keeps that optional empty, which is how "unset" reaches
    // port_device_path.
    if (c.override_dir) env.port_dir = (root / "override").string();
    if (c.xdg) env.xdg_config_home = (root / "xdg").string();
    if (c.home) env.home = (root / "home").string();

    const fs::path expected(c.expected);
    // Only relative rows are joined to root: "dev/ttyA" becomes root/dev/ttyA, "/dev/ttyS0" stays
    // as it is, and "" stays empty instead of becoming root with a trailing separator.
    const std::string want =
        expected.empty() || expected.is_absolute() ? expected.string() : (root / expected).string();
    EXPECT_EQ(port_device_path(c.com_number, env), want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortMapping,
    ::testing::Values(
        MappingCase{"OverrideEntryResolvesLink", true, true, true, 3, "dev/ttyA"},
        MappingCase{"OverrideDanglingLinkStaysToFailOpen", true, true, true, 4, "override/com4"},
        MappingCase{"OverrideWithoutEntryHasNoDevice", true, true, true, 1, ""},
        MappingCase{"OverrideHidesPersonalEntries", true, true, true, 5, ""},
        MappingCase{"PersonalEntry", false, true, true, 5, "dev/ttyB"},
        MappingCase{"PersonalDanglingLinkDoesNotFallBack", false, true, true, 7,
                    "xdg/motor-panel/ports/com7"},
        MappingCase{"Com1FallsBackToTtyS0", false, true, true, 1, "/dev/ttyS0"},
        MappingCase{"Com255FallsBackToTtyS254", false, true, true, 255, "/dev/ttyS254"},
        MappingCase{"HomeConfigWhenXdgUnset", false, false, true, 6, "dev/ttyC"},
        MappingCase{"XdgReplacesHomeConfig", false, true, true, 6, "/dev/ttyS5"},
        MappingCase{"NoEnvironmentFallsBack", false, false, false, 2, "/dev/ttyS1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortDirectoryTest, IsTheOverrideElseThePersonalDirectory) {
    // The override is used as given, with no motor-panel/ports appended.
    EXPECT_EQ(port_directory({"/o", "/x", "/h"}), fs::path("/o"));
    EXPECT_EQ(port_directory({std::nullopt, "/x", "/h"}), fs::path("/x/motor-panel/ports"));
    EXPECT_EQ(port_directory({std::nullopt, std::nullopt, "/h"}),
              fs::path("/h/.config/motor-panel/ports"));
    // With nothing set there is no directory, and port_device_path then uses the ttyS fallback,
    // e.g. 2 → /dev/ttyS1.
    EXPECT_EQ(port_directory({}), std::nullopt);
}

TEST(PortEnvironmentTest, EmptyVariablesCountAsUnset) {
    // Unset right after the read and before the checks, so the values do not leak into later
    // tests.
    setenv("MOTOR_PANEL_PORT_DIR", "", 1);
    setenv("XDG_CONFIG_HOME", "/somewhere", 1);
    const PortEnvironment env = port_environment();
    unsetenv("MOTOR_PANEL_PORT_DIR");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(env.port_dir.has_value());
    EXPECT_EQ(env.xdg_config_home, "/somewhere");
}

// Relative values mean one thing in every program, whatever directory it works in later: a
// relative port directory is taken from the directory the program was started in, and a
// relative XDG_CONFIG_HOME counts as unset.
TEST(PortEnvironmentTest, RelativeValuesResolveOneWayEverywhere) {
    const fs::path started_in = fs::current_path();
    const testing::TemporaryDirectory elsewhere;
    setenv("MOTOR_PANEL_PORT_DIR", "ports", 1);
    setenv("XDG_CONFIG_HOME", "config", 1);
    setenv("HOME", "/home/someone", 1);
    const PortEnvironment at_start = port_environment();
    // Fixes the relative port directory against the current directory now, so the read after the
    // chdir below still gives started_in/ports.
    anchor_port_environment();  // as the panel does before it moves to its own directory
    fs::current_path(elsewhere.path());
    const PortEnvironment later = port_environment();
    // The working directory is restored before the checks so other tests run where they started.
    fs::current_path(started_in);
    unsetenv("MOTOR_PANEL_PORT_DIR");
    unsetenv("XDG_CONFIG_HOME");

    for (const PortEnvironment& env : {at_start, later}) {
        EXPECT_EQ(env.port_dir, (started_in / "ports").string());
        // A relative XDG_CONFIG_HOME is dropped rather than resolved, leaving HOME to decide the
        // personal directory.
        EXPECT_FALSE(env.xdg_config_home.has_value());
    }
    EXPECT_EQ(port_directory({std::nullopt, std::nullopt, "/home/someone"}),
              fs::path("/home/someone/.config/motor-panel/ports"));
}

}  // namespace
}  // namespace motor
