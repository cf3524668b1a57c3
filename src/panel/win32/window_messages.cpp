#include "main_window.h"

#include <memory>

#include "window_description.h"
#include "window_parts.h"

namespace motor::panel::win32 {

void MainWindow::run_event_loop() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
}

void MainWindow::end_event_loop() {
    PostQuitMessage(0);
}

// From any thread (the port's reception): the call runs on the event thread, in order. When
// the window is gone, nothing runs any more and the call is dropped.
void MainWindow::post(std::function<void()> event) {
    auto owned = std::make_unique<std::function<void()>>(std::move(event));
    HWND target = window_;
    if (target && PostMessageW(target, WM_APP_RUN, 0, reinterpret_cast<LPARAM>(owned.get()))) {
        owned.release();
    }
}

void MainWindow::dispatch(MSG& message) {
    if (takes_key(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void MainWindow::process_pending_events() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // left for the event loop
            return;
        }
        dispatch(message);
    }
}

LRESULT CALLBACK MainWindow::window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = hwnd;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || self->window_ != hwnd) return DefWindowProcW(hwnd, message, w, l);
    return self->on_message(message, w, l);
}

LRESULT MainWindow::on_message(UINT message, WPARAM w, LPARAM l) {
    // A new taskbar: the icon goes up in it again, and the logic learns whether it is up.
    if (message == taskbar_created_ && taskbar_created_ != 0) {
        if (tray_) tray_->add_again();
        if (events_) events_->on_tray_host_changed();
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            on_command(w, l);
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            if (const LRESULT brush =
                    on_control_colour(reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w))) {
                return brush;
            }
            break;
        case WM_DPICHANGED:
            on_dpi_changed(HIWORD(w), *reinterpret_cast<const RECT*>(l));
            return 0;
        case WM_TIMER:
            for (Control timer : {Control::时钟1, Control::时钟_闪烁定时}) {
                if (w == timer_id(timer) && events_) events_->on_tick(timer);
            }
            if (w == Tray::retry_timer_id && tray_ && tray_->add_again() && events_) {
                events_->on_tray_host_changed();
            }
            return 0;
        case WM_APP_RUN: {
            const std::unique_ptr<std::function<void()>> event(
                reinterpret_cast<std::function<void()>*>(l));
            (*event)();
            return 0;
        }
        case WM_APP_TRAY:
            on_tray_notification(LOWORD(l));
            return 0;
        case WM_SIZE:
            if (events_) events_->on_size_change();
            if (window_ && (w == SIZE_RESTORED || w == SIZE_MAXIMIZED)) on_restored();
            return 0;
        case WM_ACTIVATE:
            if (events_) events_->on_activation(LOWORD(w) != WA_INACTIVE, name_of(GetFocus()));
            // The default takes the focus from the control that has it, to the window itself.
            if (LOWORD(w) != WA_INACTIVE && name_of(GetFocus())) return 0;
            break;
        case WM_SETFOCUS:
            on_focus_in(reinterpret_cast<HWND>(w));
            return 0;
        case WM_CLOSE:
            // Every close request ends the program: the logic destroys the window.
            if (events_) events_->on_close_request();
            return 0;
        case WM_QUERYENDSESSION:
            // The session ends: the window goes the one way out, and may close.
            if (events_) events_->on_close_request();
            return TRUE;
        case WM_DESTROY:
            for (Control timer : {Control::时钟1, Control::时钟_闪烁定时}) {
                set_timer_period(timer, 0);
            }
            if (tray_) tray_->remove_tray_icon();
            if (events_) events_->on_destroying();
            return 0;
        case WM_NCDESTROY: {
            HWND hwnd = window_;
            drop_posted_events();
            window_ = nullptr;
            tips_ = nullptr;
            controls_.fill(nullptr);
            if (events_) events_->on_destroyed();
            return DefWindowProcW(hwnd, message, w, l);
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

// The calls posted to a window that is going: their storage is freed, they do not run.
void MainWindow::drop_posted_events() {
    if (!window_) return;
    MSG message{};
    while (PeekMessageW(&message, window_, WM_APP_RUN, WM_APP_RUN, PM_REMOVE)) {
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
    }
}

void MainWindow::on_command(WPARAM w, LPARAM l) {
    if (!events_) return;
    if (l == 0 && HIWORD(w) == 0) {  // an item of the menu bar
        const std::size_t index = LOWORD(w) - static_cast<std::size_t>(menu_item_id_base);
        const auto units = window_description();
        if (index < units.size() && units[index].kind == UnitKind::menu_item) {
            events_->on_menu_chosen(units[index].caption);
        }
        return;
    }
    // A label's STN_CLICKED (it takes the mouse, for its tooltip) has BN_CLICKED's code.
    if (HIWORD(w) != BN_CLICKED) return;
    const std::optional<Control> name = name_of(reinterpret_cast<HWND>(l));
    if (name && unit_of(*name).kind == UnitKind::button) events_->on_click(*name);
}

LRESULT CALLBACK MainWindow::control_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const std::optional<Control> name = self ? self->name_of(hwnd) : std::nullopt;
    if (!name) return DefWindowProcW(hwnd, message, w, l);
    return self->on_control_message(*name, hwnd, message, w, l);
}

LRESULT MainWindow::on_control_message(Control name, HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    const WNDPROC original = control_procs_[static_cast<std::size_t>(name)];
    switch (message) {
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (events_) {
                const LRESULT result = CallWindowProcW(original, hwnd, message, w, l);
                events_->on_key_released(name, static_cast<std::int32_t>(w), modifier_state());
                return result;
            }
            break;
        case WM_CHAR:
            if (!on_char(name, w)) return 0;
            break;
        case WM_LBUTTONDOWN:
            // COM- and COM+ act as the button goes down; the button's own press goes on.
            if (events_) events_->on_left_press(name);
            break;
        case WM_KILLFOCUS:
            if (unit_of(name).kind == UnitKind::edit_box && events_) {
                const LRESULT result = CallWindowProcW(original, hwnd, message, w, l);
                events_->on_focus_lost(name);
                return result;
            }
            break;
        default:
            break;
    }
    return CallWindowProcW(original, hwnd, message, w, l);
}
}  // namespace motor::panel::win32
