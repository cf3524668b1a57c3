#include "wm_state.h"

// No window manager's record to read on this system: Qt's window state is the only one.

namespace motor::panel {

std::optional<bool> iconic_by_window_manager(QWidget&) {
    return std::nullopt;
}

void map_next_as_normal(QWidget&) {}

}  // namespace motor::panel
