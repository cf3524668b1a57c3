// Builds the panel's real window with the Win32 window system, its events going nowhere, and
// prints how many of the window and its controls have an input method's context attached
// (0 when none has). An input context can only be read inside the process that owns the
// window, so the check runs here rather than in the window probe.
#include <windows.h>

#include <imm.h>

#include <cstdio>

#include "main_window.h"

namespace {

using namespace motor::panel;
using motor::Control;

class NoEvents final : public PanelEvents {
  public:
    void on_created() override {}
    void on_size_change() override {}
    void on_activation(bool, std::optional<Control>) override {}
    void on_window_focused() override {}
    void on_click(Control) override {}
    void on_left_press(Control) override {}
    bool on_key_pressed(std::optional<Control>, std::int32_t, std::int32_t) override {
        return false;
    }
    void on_key_released(Control, std::int32_t, std::int32_t) override {}
    std::int32_t on_char_typed(Control, std::int32_t code) override { return code; }
    void on_focus_lost(Control) override {}
    void on_tick(Control) override {}
    void on_tray_event(TrayEvent) override {}
    void on_tray_host_changed() override {}
    void on_menu_chosen(std::string_view) override {}
    void on_close_request() override {}
    void on_destroying() override {}
    void on_destroyed() override {}
};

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
