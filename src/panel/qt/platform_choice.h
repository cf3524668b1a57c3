#pragma once
// Which of Qt's window-system platforms the panel asks for. On a Wayland session that also
// offers X11 (XWayland), the X11 platform is preferred unless the user named one: there the
// window manager reports the minimised state, the window can be centred, and a held key
// releases once. On Wayland alone, Wayland; and wherever Wayland is used, without the GL
// buffer integration that the widgets never need (it loads the whole GL driver stack).

#include <optional>
#include <span>
#include <string>

namespace motor::panel {

struct PlatformEnvironment {
    std::string qpa_platform;        // QT_QPA_PLATFORM
    std::string wayland_display;     // WAYLAND_DISPLAY
    std::string x11_display;         // DISPLAY
    bool platform_argument = false;  // -platform on the command line
};

struct PlatformChoice {
    std::optional<std::string> qpa_platform;  // to set; nothing leaves Qt's own choice
};

PlatformChoice choose_platform(const PlatformEnvironment& environment);

// Reads the environment and the arguments, and sets QT_QPA_PLATFORM and the Wayland buffer
// integration for the QApplication about to be made.
void apply_platform_choice(std::span<char*> arguments);

// Whether Qt's message is its notice that the GL buffer integration is off, as asked.
bool is_buffer_integration_notice(const std::string& category, const std::string& message);

}  // namespace motor::panel
