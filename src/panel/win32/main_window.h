#pragma once
// The window system on the plain Win32 API (Unicode functions): the window built from the window
// description with its frame, menu bar and title, the controls in list order and the two timers;
// the window operations on the real controls; the tray icon and its popup; the event loop. The
// window's events go to the panel logic, which holds every handler.
//
// The class is written in one file per concern: main_window.cpp builds the window and its
// controls, window_operations.cpp holds the operations on them, window_messages.cpp the event
// loop and the window's and controls' messages, window_tray.cpp the tray icon and its menu,
// keys_and_focus.cpp the keys, typed characters and the keyboard focus, colours.cpp the
// controls' colours.

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "control.h"
#include "dpi_scale.h"
#include "tray.h"
#include "window_system.h"

namespace motor::panel::win32 {

// A message posted to the window: a callable to run on the event thread (the lParam owns it).
inline constexpr UINT WM_APP_RUN = WM_APP + 1;
// The tray icon's notifications (the lParam is the mouse message).
inline constexpr UINT WM_APP_TRAY = WM_APP + 2;

class MainWindow final : public WindowSystem {
  public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Window operations.
    std::string text(Control c) const override;
    void set_text(Control c, std::string_view gbk) override;
    void set_background(Control c, Colour colour) override;
    void set_timer_period(Control c, std::int32_t ms) override;
    void set_focus(Control c) override;
    void process_pending_events() override;
    void select_text(Control box) override;

    // The window system.
    bool create_window(PanelEvents& events) override;
    void destroy_window() override;
    void run_event_loop() override;
    void end_event_loop() override;
    void show_start_error(std::string_view utf8) override;
    void post(std::function<void()> event) override;
    bool visible() const override;
    void set_visible(bool shown) override;
    std::int32_t window_state() const override;
    void set_window_state(std::int32_t state) override;
    void restore() override;
    bool iconic() const override;
    void set_tip(Control c, std::string_view utf8) override;
    void set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) override;
    void remove_tray_icon() override;
    bool tray_icon_shown() const override;
    std::optional<std::string_view> show_tray_menu() override;

    HWND handle() const { return window_; }

  private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK control_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    LRESULT on_message(UINT message, WPARAM w, LPARAM l);
    LRESULT on_control_message(Control name, HWND control, UINT message, WPARAM w, LPARAM l);
    bool build_frame();
    bool build_controls();
    HWND create_control(Control name);
    HFONT font_of(const Unit& unit);
    void on_dpi_changed(int dpi, const RECT& suggested);
    void on_command(WPARAM w, LPARAM l);
    void on_tray_notification(UINT mouse_message);
    LRESULT on_control_colour(HWND control, HDC dc);
    bool on_char(Control name, WPARAM& w);
    void on_focus_in(HWND previous);
    void on_restored();
    // A key going down, before a control sees it. True when the logic took it.
    bool takes_key(const MSG& message);
    void dispatch(MSG& message);
    void drop_posted_events();
    std::optional<Control> name_of(HWND control) const;
    HWND control(Control c) const { return controls_[static_cast<std::size_t>(c)]; }

    HINSTANCE instance_;
    PanelEvents* events_ = nullptr;
    HWND window_ = nullptr;
    DpiScale scale_{96};
    DWORD frame_style_ = 0;
    SIZE outer_size_{};         // at the system DPI
    UINT taskbar_created_ = 0;  // the message a new taskbar broadcasts
    HMENU menu_bar_ = nullptr;
    HFONT control_font_ = nullptr;
    HFONT status_font_ = nullptr;
    HBRUSH window_brush_ = nullptr;
    HWND tips_ = nullptr;
    std::array<HWND, control_count> controls_{};
    std::array<WNDPROC, control_count> control_procs_{};
    std::array<Colour, control_count> backgrounds_{};
    std::array<HBRUSH, control_count> background_brushes_{};
    std::array<std::int32_t, control_count> timer_periods_{};
    std::unique_ptr<Tray> tray_;
};

}  // namespace motor::panel::win32
