#pragma once
// Moving the keyboard focus inside the window: Tab and Shift+Tab along the Tab order, and the
// control remembered while the window is inactive, which gets the focus back when the window
// itself receives it.

#include <cstdint>
#include <optional>

#include "control.h"
#include "window_system.h"

namespace motor::panel {

// The control Tab (Shift+Tab: backwards) moves the focus to from `focused`, in the Tab order of
// the description, wrapping around; from a control outside the order, the first (the last).
Control tab_target(std::optional<Control> focused, bool backwards);

// Esc alone closes the window where the description says so.
bool closes_window(std::int32_t virtual_key, std::int32_t modifiers);

class KeyboardNavigation {
  public:
    explicit KeyboardNavigation(WindowSystem& window) : window_(window) {}

    // A key went down with `focused` holding the focus. Tab without Ctrl and Alt moves the
    // focus (Shift+Tab backwards), and an edit box it lands on has its whole text selected, so
    // that typing replaces it. true when the key was taken.
    bool on_key_pressed(std::optional<Control> focused, std::int32_t virtual_key,
                        std::int32_t modifiers);
    // The window was deactivated with `focused` holding the focus.
    void on_deactivated(std::optional<Control> focused);
    // The window itself received the focus: it passes it on at once, to the control remembered
    // at deactivation (the memory is then cleared), else to the first control in Tab order.
    void on_window_focused();

  private:
    WindowSystem& window_;
    std::optional<Control> remembered_;
};

}  // namespace motor::panel
