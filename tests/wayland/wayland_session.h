#pragma once
// A headless Wayland desktop for end-to-end tests: sway on its headless backend (software
// rendering, no input devices), its XWayland, a D-Bus session bus of its own and swaybar as the
// tray host when asked for. sway refuses to run as root, so it and its bar run as an
// unprivileged user with a private runtime directory; the programs under test run as the test
// does and reach the compositor, XWayland and the bus through the addresses given here.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace motor::e2e {

// The input client, alive for the whole session: one virtual keyboard, one virtual pointer.
class WaylandInput {
  public:
    WaylandInput(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env);
    ~WaylandInput();
    WaylandInput(const WaylandInput&) = delete;
    WaylandInput& operator=(const WaylandInput&) = delete;

    // Each returns once the compositor has processed it.
    bool key(int linux_code);  // pressed and released
    bool move(int x, int y);
    bool click(int linux_button = 0x110);

  private:
    bool command(const std::string& line);

    Child child_;
    int to_ = -1;
    int from_ = -1;
};

class WaylandSession {
  public:
    // The output is 1280 × 800.
    static constexpr int width = 1280;
    static constexpr int height = 800;

    explicit WaylandSession(const std::filesystem::path& dir);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // The environment of a program on this desktop: the compositor and the bus, with XWayland's
    // display when `with_x11` (a Wayland session that offers X11, as desktops do).
    std::map<std::string, std::string> environment(bool with_x11) const;
    const std::string& x11_display() const { return x11_display_; }

    void start_tray_host();
    void stop_tray_host();
    // The items the tray's watcher has registered ("service/path"); none without a watcher.
    std::vector<std::string> tray_items();
    // Calls a method of the StatusNotifierItem with a screen position (Activate, ContextMenu).
    bool call_tray_item(const std::string& item, const std::string& method, int x, int y);

    // The compositor's toplevels with this title, as a taskbar sees them: their rectangles.
    std::vector<Rect> toplevels(const std::string& title);
    // A command of the compositor (swaymsg), such as "workspace 2".
    bool command(const std::string& text);
    // The whole output as a PNG (grim).
    bool screenshot(const std::filesystem::path& png);
    WaylandInput& input() { return *input_; }

  private:
    std::vector<std::string> as_user(std::vector<std::string> argv) const;

    std::filesystem::path dir_, runtime_dir_, client_runtime_dir_;
    std::string bus_address_, wayland_socket_, sway_socket_, x11_display_;
    Child bus_, compositor_, tray_host_;
    std::optional<WaylandInput> input_;
};

// Peak resident memory of a running process (VmHWM), in KiB; 0 when it cannot be read.
long peak_rss_kib(pid_t pid);
// The shared libraries a running process has mapped.
std::vector<std::string> mapped_libraries(pid_t pid);

}  // namespace motor::e2e
