#include "platform_choice.h"

#include <cstdlib>
#include <string_view>

namespace motor::panel {
namespace {

// The Wayland platform's name for "no client buffer integration": it exists under no other
// name, so the platform loads none and says so.
constexpr char no_buffer_integration[] = "none";

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

PlatformChoice choose_platform(const PlatformEnvironment& environment) {
    if (!environment.qpa_platform.empty() || environment.platform_argument) return {};
    if (environment.wayland_display.empty()) return {};  // X11, or nothing Qt can reach
    if (!environment.x11_display.empty()) return {"xcb"};
    return {"wayland"};
}

void apply_platform_choice(std::span<char*> arguments) {
    PlatformEnvironment environment{environment_value("QT_QPA_PLATFORM"),
                                    environment_value("WAYLAND_DISPLAY"),
                                    environment_value("DISPLAY")};
    for (const char* argument : arguments) {
        const std::string_view a = argument ? argument : "";
        if (a == "-platform" || a == "--platform" || a.starts_with("-platform=") ||
            a.starts_with("--platform=")) {
            environment.platform_argument = true;
        }
    }
    const PlatformChoice choice = choose_platform(environment);
    if (choice.qpa_platform) ::setenv("QT_QPA_PLATFORM", choice.qpa_platform->c_str(), 1);
    // Only the Wayland platform reads it; a user's own choice stays.
    ::setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", no_buffer_integration, 0);
}

bool is_buffer_integration_notice(const std::string& category, const std::string& message) {
    if (category != "qt.qpa.wayland") return false;
    return message.starts_with("Failed to load client buffer integration: \"none\"") ||
           message.starts_with("Available client buffer integrations:");
}

}  // namespace motor::panel
