#pragma once
// The seam between the panel logic and a front end (Qt widgets on Linux, the Win32 API on
// Windows). The logic is written once against WindowSystem; a front end implements it and
// delivers the window's events to PanelEvents.
//
// The front end builds the window from window_description() and owns every unit in it; the
// logic addresses the parts by name (Control) only. Everything runs on the one event thread,
// one handler at a time, except WindowSystem::post, which any thread may call. A handler may
// process pending events (WindowOps), and other events then run nested inside it.
//
// Texts are GBK bytes unless a comment says UTF-8; the front end converts at its boundary.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "control.h"
#include "window_ops.h"

namespace motor::panel {

// Values of window_state. CENTRED can be written but is never read.
enum WindowState : std::int32_t { NORMAL = 0, CENTRED = 1, MINIMISED = 2, MAXIMISED = 3 };

// The state a write of window_state means: below NORMAL is NORMAL, above MAXIMISED is MAXIMISED.
constexpr WindowState written_window_state(std::int32_t value) {
    return static_cast<WindowState>(value < NORMAL      ? NORMAL
                                    : value > MAXIMISED ? MAXIMISED
                                                        : value);
}

// The kinds of tray notification.
enum TrayEvent : std::int32_t {
    TRAY_LEFT_RELEASE = 1,
    TRAY_LEFT_DOUBLE_CLICK = 2,
    TRAY_RIGHT_RELEASE = 3,  // also the keyboard's context-menu request
};

// The events a front end delivers to the logic, each on the event thread. A front end reports
// what happened in the window system's own terms and decides nothing: which control acts on an
// event, what a key or a typed character does, where the focus goes and what a tip holds are
// the logic's. Key codes are Windows virtual-key codes as the window system reports the key
// (the keypad's keys with their own codes; the Qt front end translates); modifier keys held
// are 1 Ctrl, 2 Shift, 4 Alt, added.
class PanelEvents {
  public:
    virtual ~PanelEvents() = default;

    // The window and all its units exist, still hidden: the last step of create_window.
    virtual void on_created() = 0;
    // The window was minimised, restored or resized (and once while it is built). Delivered
    // once the change is over, so window_state and iconic read the new state.
    virtual void on_size_change() = 0;
    // The window was activated or deactivated; `focused` is the control that has the keyboard
    // focus, if one has. Every activation is reported: the logic knows which one is the first.
    virtual void on_activation(bool active, std::optional<Control> focused) = 0;
    // The window itself, not one of its controls, received the keyboard focus (on Windows, as
    // it is activated or restored; where the window system gives the focus back to a control by
    // itself, only when none has it). The logic passes it on to a control.
    virtual void on_window_focused() = 0;

    // A button was clicked (mouse, Space).
    virtual void on_click(Control button) = 0;
    // The left mouse button went down on a control; the control's own handling of the press
    // goes on.
    virtual void on_left_press(Control c) = 0;
    // A key went down in the window, before the control with the focus (`focused`, if any)
    // sees it. A front end reports at least Tab, Shift+Tab and Esc. Returns true when the logic
    // took the key: the control never sees it then.
    virtual bool on_key_pressed(std::optional<Control> focused, std::int32_t key_code,
                                std::int32_t held) = 0;
    // A key came up on a control. A held key reports one release, when it comes up:
    // auto-repeat is never delivered.
    virtual void on_key_released(Control c, std::int32_t key_code, std::int32_t held) = 0;
    // A character typed into an edit box; code is its 8-bit GBK code (128 and above begin a
    // double-byte character). Returns 0 to discard it, else the code to type. Keys that type
    // nothing are not characters.
    virtual std::int32_t on_char_typed(Control box, std::int32_t code) = 0;
    // An edit box lost the keyboard focus.
    virtual void on_focus_lost(Control box) = 0;
    virtual void on_tick(Control timer) = 0;

    virtual void on_tray_event(TrayEvent kind) = 0;
    // A notification area appeared or went away (a tray host started late, or restarted):
    // tray_icon_shown reads the new answer. The front end shows the icon that is up in every
    // notification area that appears.
    virtual void on_tray_host_changed() = 0;
    // An item of the menu "托盘右键" was chosen on the menu bar; its caption as in the
    // description, UTF-8.
    virtual void on_menu_chosen(std::string_view caption) = 0;
    // The close box, the system menu's close, Alt+F4, the session ending. The front end lets the
    // close go ahead: the logic destroys the window.
    virtual void on_close_request() = 0;
    // The window is being destroyed; its controls are still there.
    virtual void on_destroying() = 0;
    // The window is gone.
    virtual void on_destroyed() = 0;
};

// What the logic needs of a front end: the window operations the protocol uses, plus the
// window itself, its visibility, the tray icon and its popup menu, and the event loop.
class WindowSystem : public WindowOps {
  public:
    // Builds the window hidden from window_description(), units in list order, and delivers
    // events to `events` from then on; on_created is delivered as the last step. false when
    // the window cannot be built.
    virtual bool create_window(PanelEvents& events) = 0;
    // Destroys the window: on_destroying, then on_destroyed. It disappears from the screen at
    // once; a front end may finish the destruction after the running handler has returned (so
    // that a handler below it does not find its controls gone). Nothing when it is gone.
    virtual void destroy_window() = 0;
    // Runs the event loop until end_event_loop; returns then.
    virtual void run_event_loop() = 0;
    // Asks the event loop to end once the running handler has returned.
    virtual void end_event_loop() = 0;
    // Tells the user, in a message box or where the front end can, why the program cannot
    // start (UTF-8). Only when the window cannot be built.
    virtual void show_start_error(std::string_view utf8) = 0;
    // Runs `event` on the event thread, later, in order. Any thread may call it (the serial
    // port's reception hands received bytes over this way).
    virtual void post(std::function<void()> event) = 0;

    virtual bool visible() const = 0;
    // true shows and activates the window in its current state: a minimised one stays so.
    virtual void set_visible(bool visible) = 0;
    virtual std::int32_t window_state() const = 0;
    // Any value, as written_window_state reads it; a hidden window shows no effect.
    virtual void set_window_state(std::int32_t state) = 0;
    // Makes the window visible at normal size, in front and active, in one step.
    virtual void restore() = 0;
    // Whether the window is minimised as the screen has it now: hidden, or shown as an icon.
    // A window system that reports states late (X11) can still read MINIMISED for a window
    // that is back at normal size; this tells the two apart.
    virtual bool iconic() const = 0;

    // Selects the whole text of an edit box, the caret at its end.
    virtual void select_text(Control box) = 0;

    // A control's tooltip, UTF-8; empty removes it.
    virtual void set_tip(Control c, std::string_view utf8) = 0;

    // Adds the tray icon made from icon file data, or replaces the picture and tip of the one
    // that is up. The tip (GBK) fits the notification area: the logic has cut it.
    virtual void set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) = 0;
    // Removes the tray icon at once; nothing when there is none. Safe inside its notification.
    virtual void remove_tray_icon() = 0;
    // An icon is up and a notification area shows it: only then can a hidden window come back.
    virtual bool tray_icon_shown() const = 0;
    // Pops up the items of the menu "托盘右键" at the pointer (its top-right corner 5 px up and
    // left), with the window brought to the front first; only the left button chooses. Returns
    // when the popup has closed: the chosen item's caption (UTF-8, as in the description), or
    // none when it closed without a choice.
    virtual std::optional<std::string_view> show_tray_menu() = 0;
};

}  // namespace motor::panel
