#include "panel.h"

#include "command_keys.h"
#include "gbk_text.h"
#include "input_rules.h"
#include "port_failure.h"
#include "port_hints.h"
#include "tray_icon_image.h"
#include "tray_tip.h"
#include "window_description.h"

namespace motor::panel {
namespace {

// The menu items' commands, by caption.
constexpr std::string_view menu_exit_program = "退出程序";
constexpr std::string_view menu_show_window = "显示窗口";
constexpr std::string_view menu_minimise_window = "窗口最小化";
constexpr std::string_view menu_exit = "退出";

}  // namespace

Panel::Panel(PanelState& state, WindowSystem& window, std::filesystem::path saved_port_file,
             BytePort* command_port)
    : state_(state),
      window_(window),
      port_([&window](std::function<void()> handover) { window.post(std::move(handover)); }),
      port_switch_(port_),
      selection_(window, port_switch_, std::move(saved_port_file)),
      link_(state, window, command_port ? *command_port : port_),
      keyboard_(window) {
    port_.byte_received = [this](std::int32_t b) { on_received_byte(b); };
    // A port that goes away while open says so where the outcome of starting it is shown, and
    // says so again when it came back by itself.
    port_.device_lost = [this] {
        if (!window_alive()) return;
        selection_.show_port_lost();
        show_port_details();
    };
    port_.reopened = [this](std::int32_t started) {
        if (!window_alive()) return;
        selection_.show_port_restarted(started == 1);
        show_port_details();
    };
}

Panel::~Panel() = default;

bool Panel::start() {
    if (!window_.create_window(*this)) return false;
    window_.set_visible(true);
    return true;
}

void Panel::on_created() {
    created_ = true;
    state_.reply_index = 1;
    selection_.load_saved_port();
    show_port_details();
    window_.set_focus(Control::按钮_通读地址);
    window_.set_tray_icon(tray_icon_image, tray_tip_bytes(utf8_to_gbk(tray_tip)));
}

// Acts on the settled state: the front end reports the change once it is over, and a window
// that is shown at normal size again is not hidden for a late report of an earlier minimise.
void Panel::on_size_change() {
    if (!window_alive()) return;
    if (window_.window_state() == MINIMISED && window_.iconic()) hide_to_tray();
}

// The first activation writes NORMAL, which only activates the shown window again.
void Panel::on_activation(bool active, std::optional<Control> focused) {
    if (!window_alive()) return;
    if (!active) {
        keyboard_.on_deactivated(focused);
        return;
    }
    if (activated_once_) return;
    activated_once_ = true;
    window_.set_window_state(NORMAL);
}

void Panel::on_window_focused() {
    if (window_alive()) keyboard_.on_window_focused();
}

void Panel::on_click(Control button) {
    if (const std::optional<CommandCode> code = command_of_button(button)) {
        link_.request_command(*code);
    }
}

void Panel::on_left_press(Control c) {
    if (c == Control::按钮_COM加) selection_.select_next_port();
    if (c == Control::按钮_COM减) selection_.select_previous_port();
    if (c == Control::按钮_COM加 || c == Control::按钮_COM减) show_port_details();
}

// Tab and Shift+Tab move the focus; Esc, where the description says so, is a close request.
bool Panel::on_key_pressed(std::optional<Control> focused, std::int32_t key_code,
                           std::int32_t held) {
    if (!window_alive()) return false;
    const std::int32_t modifiers = modifier_bits(key_code, held);
    if (closes_window(key_code, modifiers)) {
        on_close_request();
        return true;
    }
    return keyboard_.on_key_pressed(focused, key_code, modifiers);
}

// A window that is not shown (closed by Alt+F4 on the press) takes no keys.
void Panel::on_key_released(Control c, std::int32_t key_code, std::int32_t held) {
    if (!window_alive() || !window_.visible()) return;
    if (!has_event(unit_of(c).events, Event::key_release)) return;
    on_command_key_released(link_, window_, key_code, modifier_bits(key_code, held));
}

std::int32_t Panel::on_char_typed(Control box, std::int32_t code) {
    return typed_char_rule(box, code);
}

// The byte input mode normalises the text before the box's own focus-loss handler runs.
void Panel::on_focus_lost(Control box) {
    if (!window_alive() || unit_of(box).kind != UnitKind::edit_box) return;
    const Unit& unit = unit_of(box);
    if (unit.input_mode == InputMode::byte) {
        const std::string text = window_.text(box);
        const std::string normal = normalise_byte_text(text);
        if (normal != text) window_.set_text(box, normal);
    }
    if (box == Control::编辑框_目标位置) on_position_lost_focus(window_);
}

void Panel::on_tick(Control timer) {
    if (timer == Control::时钟1) link_.on_watchdog_tick();
    if (timer == Control::时钟_闪烁定时) link_.on_highlight_tick();
}

void Panel::on_received_byte(std::int32_t b) {
    if (window_alive()) link_.on_reply_byte(b);
}

void Panel::on_tray_event(TrayEvent kind) {
    if (!window_alive()) return;
    switch (kind) {
        case TRAY_RIGHT_RELEASE:
            // The chosen command runs after this notification has been handled, so that it may
            // remove the tray icon and end the program.
            if (const std::optional<std::string_view> chosen = window_.show_tray_menu()) {
                window_.post([this, caption = *chosen] { on_menu_chosen(caption); });
            }
            break;
        case TRAY_LEFT_RELEASE:
            if (window_.window_state() != NORMAL) {
                window_.restore();  // made visible and set to NORMAL in one step
            } else {
                // Hidden at once: the size-change report of the minimise may come later.
                window_.set_window_state(MINIMISED);
                hide_to_tray();
            }
            break;
        case TRAY_LEFT_DOUBLE_CLICK:
            break;
    }
}

// A window hidden to a tray that has gone could never come back: it becomes an ordinary
// minimised window again, as it would have been without a tray.
void Panel::on_tray_host_changed() {
    if (!window_alive() || window_.tray_icon_shown() || window_.visible()) return;
    window_.set_visible(true);
    window_.set_window_state(MINIMISED);
}

void Panel::on_menu_chosen(std::string_view caption) {
    if (caption == menu_show_window) show_window();
    if (caption == menu_minimise_window) minimise_window();
    if (caption == menu_exit_program || caption == menu_exit) exit_program();
}

void Panel::on_close_request() {
    exit_program();
}

void Panel::show_window() {
    if (window_alive()) window_.restore();  // made visible and set to NORMAL in one step
}

void Panel::minimise_window() {
    if (!window_alive()) return;
    window_.set_window_state(MINIMISED);
    hide_to_tray();
}

// Without a notification area to bring it back from (no tray host, a bare Wayland session),
// a minimised window stays an ordinary minimised window instead of vanishing.
void Panel::hide_to_tray() {
    if (window_.tray_icon_shown()) window_.set_visible(false);
}

// The tooltips of the status and COM labels name the device COMn stands for and, when the port
// is not open, why and how to put it right; the trace gets the same reason as one line.
void Panel::show_port_details() {
    const std::string com = gbk_to_utf8(selection_.port_text);
    const std::string device = port_.device_path();
    const PortHints hints = port_hints(port_.com_number(), com, device, port_.failure().kind);
    window_.set_tip(Control::标签_端口选择,
                    port_status_tip(com, device, port_.failure(), hints.link_command));
    window_.set_tip(Control::标签_COM, hints.com_tip.empty()
                                           ? com_label_tip(com, device, hints.stable_name)
                                           : hints.com_tip);
    if (port_trace_) {
        port_trace_->note(
            port_trace_text(com, device, port_.failure(), port_.last_start_duration()));
    }
}

void Panel::exit_program() {
    window_.remove_tray_icon();
    if (window_alive()) window_.process_pending_events();
    if (!window_alive()) return;  // a close that waited in the queue got there first
    destroy_requested_ = true;
    window_.destroy_window();
}

void Panel::on_destroying() {
    destroy_requested_ = true;
    if (created_) selection_.save_port();
    // The port closes with the window; its reception hands nothing over any more.
    port_.stop_port();
}

void Panel::on_destroyed() {
    destroyed_ = true;
    window_.end_event_loop();  // no window is left
}

}  // namespace motor::panel
