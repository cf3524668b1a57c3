/*
 * Steps the focus along the description's tab_cycle, tests Esc for closing, and keeps one
 * remembered control that on_deactivated fills and on_window_focused empties.
 */
#include "keyboard_navigation.h"

#include <algorithm>
#include <vector>

#include "window_description.h"

namespace motor::panel {
namespace {

constexpr std::int32_t key_tab = 9;
constexpr std::int32_t key_escape = 27;
constexpr std::int32_t ctrl = 1, shift = 2, alt = 4;

}  // namespace

Control tab_target(std::optional<Control> focused, bool backwards) {
    const std::vector<Control> cycle = tab_cycle();
    const auto at = focused ? std::find(cycle.begin(), cycle.end(), *focused) : cycle.end();
    // No focus, or a control outside the cycle, enters it at an end; the cycle must not be empty.
    if (at == cycle.end()) return backwards ? cycle.back() : cycle.front();
    const auto i = static_cast<std::size_t>(at - cycle.begin());
    // Adding size - 1 steps back with no unsigned wrap: with five controls, index 0 backwards
    // gives 4.
    return cycle[backwards ? (i + cycle.size() - 1) % cycle.size() : (i + 1) % cycle.size()];
}

bool closes_window(std::int32_t virtual_key, std::int32_t modifiers) {
    return virtual_key == key_escape && modifiers == 0 && window_unit().style.esc_closes;
}

bool KeyboardNavigation::on_key_pressed(std::optional<Control> focused, std::int32_t virtual_key,
                                        std::int32_t modifiers) {
    // Tab with Ctrl or Alt is not taken; Shift only reverses the direction.
    if (virtual_key != key_tab || (modifiers & (ctrl | alt))) return false;
    const Control next = tab_target(focused, (modifiers & shift) != 0);
    window_.set_focus(next);
    if (unit_of(next).kind == UnitKind::edit_box) window_.select_text(next);
    return true;
}

void KeyboardNavigation::on_deactivated(std::optional<Control> focused) {
    // A deactivation with nothing focused keeps the earlier memory.
    if (focused) remembered_ = focused;
}

void KeyboardNavigation::on_window_focused() {
    const Control target = remembered_.value_or(tab_cycle().front());
    remembered_.reset();
    window_.set_focus(target);
}

}  // namespace motor::panel
