#include "main_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "wide_text.h"
#include "window_description.h"
#include "window_parts.h"

namespace motor::panel::win32 {

std::int32_t modifier_state() {
    std::int32_t held = 0;
    if (GetKeyState(VK_CONTROL) < 0) held |= 1;
    if (GetKeyState(VK_SHIFT) < 0) held |= 2;
    if (GetKeyState(VK_MENU) < 0) held |= 4;
    return held;
}

namespace {

// The 8-bit code of a typed character in the window's text: a character outside ASCII gives
// the first byte of its GBK form (128 or above).
std::int32_t typed_char_code(wchar_t c) {
    if (c < 0x80) return static_cast<std::int32_t>(c);
    const std::string gbk = gbk_from_wide(std::wstring_view(&c, 1));
    return gbk.empty() ? 0 : static_cast<unsigned char>(gbk.front());
}

}  // namespace

bool MainWindow::takes_navigation_key(const MSG& message) {
    if (!window_ || message.message != WM_KEYDOWN) return false;
    if (message.hwnd != window_ && !name_of(message.hwnd)) return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0,
               alt = GetKeyState(VK_MENU) < 0;
    if (message.wParam == VK_TAB && !ctrl && !alt) {
        move_focus_in_tab_order(shift);
        return true;
    }
    if (message.wParam == VK_ESCAPE && !ctrl && !shift && !alt && window_unit().style.esc_closes) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

// Tab runs from the last unit of the list to the first and wraps around.
void MainWindow::move_focus_in_tab_order(bool backwards) {
    const std::vector<Control> cycle = tab_cycle();
    const std::optional<Control> focused = name_of(GetFocus());
    const auto at = focused ? std::find(cycle.begin(), cycle.end(), *focused) : cycle.end();
    std::size_t next = backwards ? cycle.size() - 1 : 0;
    if (at != cycle.end()) {
        const auto i = static_cast<std::size_t>(at - cycle.begin());
        next = backwards ? (i + cycle.size() - 1) % cycle.size() : (i + 1) % cycle.size();
    }
    set_focus(cycle[next]);
}

std::optional<Control> MainWindow::name_of(HWND hwnd) const {
    if (!hwnd) return std::nullopt;
    const auto found = std::find(controls_.begin(), controls_.end(), hwnd);
    if (found == controls_.end()) return std::nullopt;
    return static_cast<Control>(found - controls_.begin());
}

void MainWindow::set_focus(Control c) {
    if (control(c)) SetFocus(control(c));
}

// The window passes the focus on at once: to the control that had it when the window was
// deactivated, else to the first control in Tab order.
void MainWindow::on_focus_in() {
    HWND target =
        remembered_focus_ && IsChild(window_, remembered_focus_) ? remembered_focus_ : nullptr;
    remembered_focus_ = nullptr;
    if (!target) target = control(tab_cycle().front());
    SetFocus(target);
}

// A typed character that the box's input rule discards never reaches the box (false); one
// that the rule replaces reaches it replaced.
bool MainWindow::on_char(Control name, WPARAM& w) {
    const Unit& unit = unit_of(name);
    if (unit.kind != UnitKind::edit_box || !events_) return true;
    if (!has_event(unit.events, Event::char_input) && unit.input_mode != InputMode::byte) {
        return true;
    }
    const std::int32_t code = typed_char_code(static_cast<wchar_t>(w));
    const std::int32_t kept = events_->on_char_typed(name, code);
    if (kept == 0) return false;
    if (kept != code) w = static_cast<WPARAM>(kept);
    return true;
}
}  // namespace motor::panel::win32
