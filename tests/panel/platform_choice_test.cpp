// Which window-system platform the panel asks Qt for, from the session's environment.

#include <gtest/gtest.h>

#include "platform_choice.h"

namespace motor::panel {
namespace {

// environment is the user's own platform choice, the Wayland display, the X display and whether a
// platform argument was given, in the order the cases fill it in.
struct Case {
    const char* name;
    PlatformEnvironment environment;
    // nullopt means the panel asks Qt for no platform.
    std::optional<std::string> chosen;
};

class PlatformChoiceTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlatformChoiceTest, ChoosesAsTheSessionOffers) {
    EXPECT_EQ(choose_platform(GetParam().environment).qpa_platform, GetParam().chosen);
}

// Only a Wayland display changes the choice: with an X display as well it picks xcb, and alone it
// picks wayland. An explicit user choice, a platform argument or no Wayland display leaves it
// unset.
INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoiceTest,
    ::testing::Values(
        Case{"WaylandWithXWayland", {"", "wayland-0", ":0", false}, "xcb"},
        Case{"WaylandAlone", {"", "wayland-0", "", false}, "wayland"},
        Case{"X11Alone", {"", "", ":0", false}, std::nullopt},
        Case{"NoDisplayAtAll", {"", "", "", false}, std::nullopt},
        Case{"UserChoseWayland", {"wayland", "wayland-0", ":0", false}, std::nullopt},
        Case{"UserChoseOffscreen", {"offscreen", "", "", false}, std::nullopt},
        Case{"PlatformArgument", {"", "wayland-0", ":0", true}, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The category must be qt.qpa.wayland and the message must match exactly; failing to load
// "wayland-egl" is still reported.
TEST(BufferIntegrationNotice, OnlyTheTwoNoticesOfTheWaylandPlatformAreQuiet) {
    EXPECT_TRUE(is_buffer_integration_notice(
        "qt.qpa.wayland", "Failed to load client buffer integration: \"none\""));
    EXPECT_TRUE(is_buffer_integration_notice(
        "qt.qpa.wayland", "Available client buffer integrations: QList(\"wayland-egl\")"));
    EXPECT_FALSE(is_buffer_integration_notice(
        "qt.qpa.wayland", "Failed to load client buffer integration: \"wayland-egl\""));
    EXPECT_FALSE(is_buffer_integration_notice("default", "Available client buffer integrations:"));
    EXPECT_FALSE(is_buffer_integration_notice("qt.qpa.wayland", "Creating a popup with no parent"));
}

}  // namespace
}  // namespace motor::panel
