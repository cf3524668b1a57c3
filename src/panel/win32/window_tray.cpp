/*
 * Connects MainWindow's tray operations to its Tray, if it has one, and reads back the tray popup
 * menu's choice as a caption from the window description. Mouse notifications from the tray are
 * turned into TrayEvent kinds for the logic.
 */
#include "main_window.h"

#include "window_description.h"
#include "window_parts.h"

namespace motor::panel::win32 {

void MainWindow::set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) {
    if (tray_) tray_->set_tray_icon(ico, tip);
}

void MainWindow::remove_tray_icon() {
    if (tray_) tray_->remove_tray_icon();
}

bool MainWindow::tray_icon_shown() const {
    return tray_ && tray_->has_icon();
}

std::optional<std::string_view> MainWindow::show_tray_menu() {
    if (!window_ || !menu_bar_) return std::nullopt;
    const std::optional<UINT> id = win32::show_tray_menu(window_, GetSubMenu(menu_bar_, 0));
    if (!id) return std::nullopt;
    // A command id maps back to a unit index: 1003 gives unit 3. An id below the base wraps to a
    // huge index and fails the check below.
    const std::size_t index = *id - menu_item_id_base;
    const auto units = window_description();
    if (index >= units.size() || units[index].kind != UnitKind::menu_item) return std::nullopt;
    return units[index].caption;
}

void MainWindow::on_tray_notification(UINT mouse_message) {
    if (!events_) return;
    switch (mouse_message) {
        case WM_LBUTTONUP:
            events_->on_tray_event(TRAY_LEFT_RELEASE);
            break;
        case WM_LBUTTONDBLCLK:
            events_->on_tray_event(TRAY_LEFT_DOUBLE_CLICK);
            break;
        case WM_RBUTTONUP:
        // The keyboard's context-menu request is reported the same way as a right-button release.
        case WM_CONTEXTMENU:
            events_->on_tray_event(TRAY_RIGHT_RELEASE);
            break;
        default:
            break;
    }
}
}  // namespace motor::panel::win32
