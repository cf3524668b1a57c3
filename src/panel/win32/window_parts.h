#pragma once
// What the files of the Win32 window share: the ids given to its menu items, controls and
// timers, its class name, and where the window stands on the screen.

#include <windows.h>

#include <cstdint>

#include "control.h"
#include "window_description.h"

namespace motor::panel::win32 {

inline constexpr wchar_t window_class[] = L"MotorPanelWindow";
inline constexpr int menu_item_id_base = 1000;

inline int control_id(Control c) {
    return 100 + static_cast<int>(c);
}

// A timer's id on the window: never 0.
inline UINT_PTR timer_id(Control c) {
    return static_cast<UINT_PTR>(c) + 1;
}

// A window of this outer size, centred on the primary display.
RECT centred_outer_rect(SIZE outer);

// The modifier keys held now: 1 Ctrl, 2 Shift, 4 Alt.
std::int32_t modifier_state();

}  // namespace motor::panel::win32
