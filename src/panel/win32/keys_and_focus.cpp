#include "main_window.h"

#include <algorithm>
#include <string>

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

// Every key that goes down in the window reaches the logic before the control sees it: Tab,
// Shift+Tab and Esc are the logic's to take.
bool MainWindow::takes_key(const MSG& message) {
    if (!window_ || !events_ || message.message != WM_KEYDOWN) return false;
    if (message.hwnd != window_ && !name_of(message.hwnd)) return false;
    return events_->on_key_pressed(name_of(GetFocus()), static_cast<std::int32_t>(message.wParam),
                                   modifier_state());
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

void MainWindow::select_text(Control box) {
    if (control(box)) SendMessageW(control(box), EM_SETSEL, 0, -1);
}

// The window itself has the keyboard focus (activated, or restored from the taskbar or the
// tray): the logic passes it on to a control. A minimised window takes the focus from its
// control and keeps it (keys reach the icon): for the keyboard that is a deactivation, and the
// control had the focus.
void MainWindow::on_focus_in(HWND previous) {
    if (!events_) return;
    if (IsIconic(window_)) {
        events_->on_activation(false, name_of(previous));
        return;
    }
    events_->on_window_focused();
}

// Restoring a minimised window leaves the keyboard focus on the window itself, where it was
// while the window was an icon: it takes the focus again, once the restore is over, and so
// passes it on.
void MainWindow::on_restored() {
    post([this] {
        if (!window_ || GetActiveWindow() != window_ || name_of(GetFocus())) return;
        if (GetFocus() == window_) {
            on_focus_in(nullptr);
        } else {
            SetFocus(window_);  // its WM_SETFOCUS passes it on
        }
    });
}

// A typed character that the logic discards never reaches the box (false); one that it
// replaces reaches it replaced.
bool MainWindow::on_char(Control name, WPARAM& w) {
    if (unit_of(name).kind != UnitKind::edit_box || !events_) return true;
    const std::int32_t code = typed_char_code(static_cast<wchar_t>(w));
    const std::int32_t kept = events_->on_char_typed(name, code);
    if (kept == 0) return false;
    if (kept != code) w = static_cast<WPARAM>(kept);
    return true;
}

}  // namespace motor::panel::win32
