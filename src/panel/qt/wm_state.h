#pragma once
// What the window manager has made of the window, where one says so (X11: the WM_STATE
// property). Qt learns of state changes on X11 from property notices read later, and can report
// a minimise that a restore has already undone; the window manager's own record is settled.

#include <optional>

class QWidget;

namespace motor::panel {

// True when the window manager shows the window as an icon, false when it does not; nothing
// where no window manager keeps such a record.
std::optional<bool> iconic_by_window_manager(QWidget& window);

// Makes the window's next mapping a normal one. Qt maps a window that leaves the minimised state
// before it rewrites the hint that tells the window manager how to map it, so a window hidden
// while minimised would come back as an icon; the hint says "normal" before that.
void map_next_as_normal(QWidget& window);

}  // namespace motor::panel
