/*
 * Finds and drives the panel window from outside by reading screen pixels and window geometry.
 * attach() finds where the orange content starts, and at() measures every point from there, so
 * attach() must run first. Clicks, status checks and popup searches all go through the shared X
 * session.
 */
#include "panel_window.h"

#include <fstream>
#include <sstream>

namespace motor::e2e {

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::pair<int, int> item_centre(const Rect& menu, int k) {
    // Each of the four items takes an eighth on either side of its centre. For a height of 80 and
    // k = 1, the centre is y + 30.
    return {menu.x + menu.width / 2, menu.y + menu.height * (2 * k + 1) / 8};
}

bool PanelWindow::status_shows_failure() {
    const auto [x, y] = at(16 + 2, 48 + 4);
    for (std::uint32_t c : x_.pixels({x, y, 16, 16})) {
        // Orange has a red byte of 0xFF, so any pixel with red below 0x80 in this square is text.
        if ((c >> 16) < 0x80) return true;  // dark text on orange
    }
    return false;
}

bool PanelWindow::wait_for_status(bool failure) {
    return wait_until([&] { return status_shows_failure() == failure; }, 5s);
}

void PanelWindow::press_left(int x, int y) {
    const auto [sx, sy] = at(x, y);
    x_.mouse_down(sx, sy);
    x_.mouse_up();
}

Rect PanelWindow::wait_for_popup() {
    Rect popup;
    wait_until(
        [&] {
            // Only the first window that is not the main window is checked. A zero height keeps
            // the wait going.
            for (const std::string& id : x_.visible_windows_of_instance(instance_)) {
                if (id == window_) continue;
                popup = x_.geometry(id);
                return popup.height > 0;
            }
            return false;
        },
        5s);
    return popup;
}

// The menu bar is part of the client area; the orange starts below it.
void PanelWindow::attach(const std::string& window) {
    window_ = window;
    wait_until([&] {
        client_ = x_.geometry(window_);
        // The search looks 3 pixels in from the left edge, over the top 60 rows. If orange is
        // found at i = 22, the content starts at client_.y + 22.
        const auto column = x_.pixels({client_.x + 3, client_.y, 1, 60});
        for (std::size_t i = 0; i < column.size(); ++i) {
            if (column[i] == orange) {
                content_top_ = client_.y + static_cast<int>(i);
                return true;
            }
        }
        return false;
    });
}

}  // namespace motor::e2e
