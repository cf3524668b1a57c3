#pragma once
// The in-memory window extended to a whole window system, for the panel logic's tests: the
// window's lifetime and visibility, window_state with the size changes it reports, tooltips,
// the tray icon and its popup menu, and an event queue that any thread may post to and that
// process_pending_events and the event loop run. It acts as the Win32 window does: the size
// change of a minimise and the destruction events are delivered inside the call that causes them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event_queue.h"
#include "fake_window.h"
#include "window_system.h"

namespace motor::test {

class FakeWindowSystem final : public panel::WindowSystem {
  public:
    // The window operations, with their record of writes.
    FakeWindow ops;
    testing::EventQueue queue;

    // Set before create_window: the window cannot be built.
    bool cannot_build = false;
    // Whether a notification area shows tray icons.
    bool tray_host = true;
    // What the screen shows when it differs from the state read (a late report).
    std::optional<bool> iconic_on_screen;
    // What the next popup menu returns.
    std::optional<std::string_view> menu_choice;

    bool create_window(panel::PanelEvents& events) override;
    void destroy_window() override;
    void run_event_loop() override;
    void end_event_loop() override {
        steps.push_back("quit");
        loop_ended = true;
    }
    void show_start_error(std::string_view utf8) override { start_error = std::string(utf8); }
    void post(std::function<void()> event) override { queue.poster()(std::move(event)); }

    std::string text(Control c) const override { return ops.text(c); }
    void set_text(Control c, std::string_view gbk) override { ops.set_text(c, gbk); }
    void set_background(Control c, Colour colour) override { ops.set_background(c, colour); }
    void set_timer_period(Control c, std::int32_t ms) override { ops.set_timer_period(c, ms); }
    void set_focus(Control c) override { ops.set_focus(c); }
    // The window's own queue first, then what was posted, until both are empty.
    void process_pending_events() override;

    bool visible() const override { return shown; }
    void set_visible(bool visible) override;
    std::int32_t window_state() const override { return state; }
    void set_window_state(std::int32_t state) override;
    void restore() override;
    bool iconic() const override { return iconic_on_screen.value_or(state == panel::MINIMISED); }

    void select_text(Control box) override { selected.push_back(box); }
    void set_tip(Control c, std::string_view utf8) override { tips[c] = std::string(utf8); }

    void set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) override;
    void remove_tray_icon() override {
        if (tray_icon) steps.push_back("tray-");
        tray_icon = false;
    }
    bool tray_icon_shown() const override { return tray_icon && tray_host; }
    std::optional<std::string_view> show_tray_menu() override;

    // The user's side: an event from the window system, to the logic.
    panel::PanelEvents& events() { return *events_; }
    // Minimises the shown window as the minimise box does.
    void minimise_box();

    bool exists = false;     // from create_window until destroyed
    bool destroyed = false;  // destroy_window has run
    bool shown = false;
    bool active = false;
    std::int32_t state = panel::NORMAL;
    bool loop_ended = false;
    std::string start_error;
    std::map<Control, std::string> tips;
    std::vector<Control> selected;  // the edit boxes whose whole text was selected, in order
    bool tray_icon = false;
    int tray_icons_set = 0;
    std::vector<std::uint8_t> tray_image;
    std::string tray_tip;  // GBK, as the logic gave it
    int popups = 0;
    int destroy_calls = 0;
    // The steps the logic asked for, in order: "create", "show", "hide", "destroy", "tray+",
    // "tray-", "popup", "pending", "quit".
    std::vector<std::string> steps;

  private:
    panel::PanelEvents* events_ = nullptr;
};

}  // namespace motor::test
