// Builds the panel's real window with the Win32 window system, its events going nowhere, and
// prints how many of the window and its controls have an input method's context attached
// (0 when none has). An input context can only be read inside the process that owns the
// window, so the check runs here rather than in the window probe.
#include <windows.h>

#include <imm.h>

#include <cstdio>

#include "ignored_panel_events.h"
#include "main_window.h"

namespace {

using namespace motor::panel;
using motor::Control;

class NoEvents final : public IgnoredPanelEvents {};

BOOL CALLBACK count_input_context(HWND hwnd, LPARAM count) {
    if (HIMC context = ImmGetContext(hwnd)) {
        ++*reinterpret_cast<int*>(count);
        ImmReleaseContext(hwnd, context);
    }
    return TRUE;
}

}  // namespace

int wmain() {
    NoEvents events;
    win32::MainWindow window(GetModuleHandleW(nullptr));
    if (!window.create_window(events)) return 1;
    int count = 0;
    count_input_context(window.handle(), reinterpret_cast<LPARAM>(&count));
    EnumChildWindows(window.handle(), count_input_context, reinterpret_cast<LPARAM>(&count));
    std::printf("%d\n", count);
    return 0;
}
