#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "window_system.h"

namespace motor::panel {

// Window events that go nowhere, for test programs that build the real window to look at it
// rather than run the panel; a program overrides the few events it wants.
class IgnoredPanelEvents : public PanelEvents {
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

}  // namespace motor::panel
