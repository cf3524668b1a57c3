#pragma once
// The panel logic, written once for every front end: the handlers of the window's events
// (commands, keys, input rules, timers, received bytes, the tray and its menu, visibility,
// creation and destruction) and exit_program, over a WindowSystem.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "keyboard_navigation.h"
#include "motor_link.h"
#include "panel_state.h"
#include "port_selection.h"
#include "serial_port.h"
#include "trace_writer.h"
#include "window_system.h"

namespace motor::panel {

class Panel final : public PanelEvents {
  public:
    // Commands go out through command_port when one is given (tests record frames there),
    // else through the port object 串口, which hands received bytes over by window.post.
    Panel(PanelState& state, WindowSystem& window, std::filesystem::path saved_port_file,
          BytePort* command_port = nullptr);
    ~Panel() override;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Watches the link's traffic (--trace); before start().
    void set_link_observer(LinkObserver* observer) { link_.set_observer(observer); }
    // Where each start of the port and its outcome are traced (--trace); before start().
    void set_port_trace(TraceWriter* trace) { port_trace_ = trace; }

    // Builds the window, hidden, with the creation handler as its last step, then shows and
    // activates it. false when the window cannot be built.
    bool start();
    // Removes the tray icon, handles what waits in the queue, and destroys the window. Safe when
    // it runs again inside itself: the window and icon that are gone are not touched again.
    void exit_program();

    void on_created() override;
    void on_size_change() override;
    void on_activation(bool active, std::optional<Control> focused) override;
    void on_window_focused() override;
    void on_click(Control button) override;
    void on_left_press(Control c) override;
    bool on_key_pressed(std::optional<Control> focused, std::int32_t key_code,
                        std::int32_t held) override;
    void on_key_released(Control c, std::int32_t key_code, std::int32_t held) override;
    std::int32_t on_char_typed(Control box, std::int32_t code) override;
    void on_focus_lost(Control box) override;
    void on_tick(Control timer) override;
    void on_tray_event(TrayEvent kind) override;
    void on_tray_host_changed() override;
    void on_menu_chosen(std::string_view caption) override;
    void on_close_request() override;
    void on_destroying() override;
    void on_destroyed() override;

    MotorLink& link() { return link_; }
    SerialPort& serial_port() { return port_; }
    PortSelection& port_selection() { return selection_; }
    // Whether the window is still there: until its destruction begins.
    bool window_alive() const { return !destroy_requested_; }

  private:
    void on_received_byte(std::int32_t b);
    void show_window();
    void minimise_window();
    void hide_to_tray();
    void show_port_details();

    PanelState& state_;
    WindowSystem& window_;
    SerialPort port_;
    PortSwitchFor<SerialPort> port_switch_;
    PortSelection selection_;
    MotorLink link_;
    KeyboardNavigation keyboard_;
    TraceWriter* port_trace_ = nullptr;
    bool created_ = false;
    bool activated_once_ = false;
    bool destroy_requested_ = false;
    bool destroyed_ = false;
};

}  // namespace motor::panel
